#include "io/LzwFunctions.h"

#include "codecs/GifLzw.h"
#include "codecs/tiff/TiffLzw.h"

TPxLzwCodecs& LzwCodecs() {
  static TPxLzwCodecs codecs = {.tiffDecompress = TiffLzwDecode, .tiffCompress = TiffLzwEncode,
                                 .gifDecompress = DecodeGifLzw,
                                 .gifCompress = EncodeGifLzw};
  return codecs;
}
