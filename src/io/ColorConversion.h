#pragma once

#include <cstdint>

class TPxIOParams;

// Pixel kinds of ConvertColorRow.
enum TPxColorKind : int {
  ckRgb = 0,       // red, green, blue bytes
  ckBgr = 1,       // blue, green, red bytes
  ckCmyk = 2,      // C, M, Y, K bytes (inverse ink amounts)
  ckCieLab = 4,    // L* * 255 / 100 unsigned, a* and b* signed bytes
  ckGray = 5,      // one gray byte; target only
  ckRgb16LE = 6,   // red, green, blue little-endian words
  ckRgb16BE = 7,   // red, green, blue big-endian words
  ckYCbCr = 8,     // Y, Cb, Cr bytes
};

// Converts `count` pixels of `sourceKind` into `targetKind`, through blue,
// green, red. Source kinds other than ckGray, targets ckBgr, ckCmyk, ckCieLab
// and ckGray; unknown kinds write nothing. `source` and `target` may be the
// same buffer. `parameters` (may be null) carries the record's ICC profiles,
// applied while colour management is on (io/ColorManagement.h).
using TPxConvertColorRow = void (*)(const std::uint8_t* source, int sourceKind,
                                    std::uint8_t* target, TPxIOParams* parameters, int count,
                                    int targetKind);

// The built-in conversion: through the record's ICC profile when colour
// management applies it, else by formula (integer formulas for CMYK).
void StandardConvertColorRow(const std::uint8_t* source, int sourceKind, std::uint8_t* target,
                             TPxIOParams* parameters, int count, int targetKind);

// Process-wide conversion used by the codecs; StandardConvertColorRow unless
// replaced.
extern TPxConvertColorRow ConvertColorRow;
