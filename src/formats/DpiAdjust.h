#pragma once

class TPxBitmap;
class TPxIOParams;

// AutoAdjustDPI: when the record's resolutions differ, rescales the record's
// height (when it is below the width) or width so that both resolutions
// become equal, and stretches the bitmap to the record's new size:
// nearest-neighbour in its own pixel format, or as px24RGB with a linear
// filter when `filtered`. With `keepAlpha` the alpha channel is stretched
// along. Nothing changes when the resolutions are equal, either size is
// below 1 or the new size is out of range. False when the stretch failed.
bool AdjustResolution(TPxBitmap& bitmap, TPxIOParams& params, bool filtered, bool keepAlpha);

// After a read: a resolution below 2 takes the default of 300.
void ApplyDefaultDpi(TPxIOParams& params);

// Nearest-neighbour stretch in the source's pixel format: target column k
// takes source column trunc(k * source width / width), rows likewise. The
// palette is copied. False when the target cannot be allocated.
bool StretchNearest(const TPxBitmap& source, TPxBitmap& target, int width, int height);

// Bilinear stretch of a px24RGB bitmap into a px24RGB target (rfFastLinear).
bool StretchFastLinear(const TPxBitmap& source, TPxBitmap& target, int width, int height);
