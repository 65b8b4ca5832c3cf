#pragma once

#include <cstdint>

// CIE L*a*b* pixels of pxCIELab bitmaps, for 8-bit sRGB colours (white D65).
// Byte 0 holds L* (0 .. 100) as round(L* * 255 / 100); bytes 1 and 2 hold a*
// and b* as round(a*) + 128 and round(b*) + 128. Every byte is clamped to
// 0 .. 255, so a* and b* cover -128 .. 127.

// bgr: blue, green, red; lab: the three bytes above.
void BgrToLab(const std::uint8_t* bgr, std::uint8_t* lab);
// Colours outside the sRGB gamut are clamped channel by channel.
void LabToBgr(const std::uint8_t* lab, std::uint8_t* bgr);
