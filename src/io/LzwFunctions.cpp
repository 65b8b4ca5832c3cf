#include "io/LzwFunctions.h"

#include "codecs/tiff/TiffLzw.h"

TPxLzwCodecs& LzwCodecs() {
  static TPxLzwCodecs codecs = {.tiffCompress = TiffLzwCompressStrip};
  return codecs;
}
