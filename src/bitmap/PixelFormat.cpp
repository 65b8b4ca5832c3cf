/*
 * Answers the name, bit depth and channel count of each format from one table indexed by format
 * value, where invalid values fall back to the pxNone row. Also computes the byte length of a
 * padded row.
 */
#include "bitmap/PixelFormat.h"

#include <climits>

namespace {

struct FormatFacts {
  const char* name;
  int bits;
  int channels;
};

// Indexed by format value, so the order must follow TPxPixelFormat.
constexpr FormatFacts kFacts[kPixelFormatCount] = {
    {"pxNone", 0, 0},  {"px1g", 1, 1},    {"px8p", 8, 1},     {"px8g", 8, 1},
    {"px16g", 16, 1},  {"px24RGB", 24, 3}, {"px32f", 32, 1},  {"pxCMYK", 32, 4},
    {"pxRGB48", 48, 3}, {"pxCIELab", 24, 3}, {"px32RGB", 32, 4},
};

const FormatFacts& Facts(TPxPixelFormat format) {
  // An invalid value reads the pxNone row: name "pxNone", 0 bits, 0 channels.
  return kFacts[IsValidPixelFormat(format) ? format : pxNone];
}

}  // namespace

bool IsValidPixelFormat(int value) { return value >= 0 && value < kPixelFormatCount; }

std::int64_t RowLengthFor(int width, int bits, int alignment) {
  const std::int64_t rowBits = std::int64_t{width} * bits;
  // Rounds up to whole alignment units. Example: width 10 at 24 bits with alignment 32 gives 240
  // bits, 8 units, 32 bytes. Width 10 at 1 bit gives 1 unit, 4 bytes.
  const std::int64_t length = (rowBits + alignment - 1) / alignment * (alignment / 8);
  return length > INT_MAX ? -1 : length;
}

int PixelFormatBits(TPxPixelFormat format) { return Facts(format).bits; }

int PixelFormatChannels(TPxPixelFormat format) { return Facts(format).channels; }

const char* PixelFormatName(TPxPixelFormat format) { return Facts(format).name; }
