#include "io/LzwFunctions.h"

#include "codecs/tiff/TiffLzw.h"

TPxLzwCodecs& LzwCodecs() {
  static TPxLzwCodecs codecs = {.tiffDecompress = TiffLzwDecode, .tiffCompress = TiffLzwEncode};
  return codecs;
}
