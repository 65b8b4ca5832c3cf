/*
 * Holds the one process-wide set of LZW codec pointers, created on first use and all null until
 * installed.
 */
#include "io/LzwFunctions.h"

TPxLzwCodecs& LzwCodecs() {
  static TPxLzwCodecs codecs;
  return codecs;
}
