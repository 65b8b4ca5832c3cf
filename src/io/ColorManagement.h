#pragma once

#include <cstdint>

class TPxBitmap;
class TPxIOParams;

// The process-wide colour-management switch, off by default. When on, the
// ICC profile a file carries turns its pixels into sRGB as they load.
void SetColorManagement(bool on);
bool ColorManagementOn();

// The colour-managed step of ConvertColorRow: `count` pixels of `sourceKind`
// (ckRgb, ckBgr or ckCmyk) become blue, green, red bytes (`targetKind`
// ckBgr) through the record's profile still to apply (the input profile, or
// the output profile when there is no input profile) and its default
// profile (sRGB while that is empty). False, writing nothing, when colour
// management is off, there is no such profile, or it cannot transform that
// kind; the conversion by formula applies then.
bool ManagedConvertColorRow(const std::uint8_t* source, int sourceKind, std::uint8_t* target,
                            TPxIOParams* parameters, int count, int targetKind);

// For a codec that passed rows of `sourceKind` through ConvertColorRow:
// marks the profile that colour management applied to them (so that no
// writer embeds it again). False when it applied none.
bool MarkIccProfileApplied(TPxIOParams& parameters, int sourceKind);

// For a codec that decoded a whole image: with colour management on, turns
// every pixel of a px24RGB bitmap from the record's profile into sRGB and
// marks the profile applied (so that no writer embeds it again). False,
// changing nothing, when no profile was applied.
bool ApplyInputIccProfile(TPxBitmap& bitmap, TPxIOParams& parameters);
