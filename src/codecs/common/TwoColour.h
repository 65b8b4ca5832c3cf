#pragma once

#include <array>

#include "bitmap/Bitmap.h"
#include "bitmap/Color.h"

// Palette of a 1-bit image: entry 0 for bit 0, entry 1 for bit 1.
using TPxMonoPalette = std::array<TPxRGB, 2>;

// When `source` holds exactly two distinct colours, makes `mono` a px1g
// copy in which bit 0 marks the darker one (by rounded gray; on equal gray
// the one met first from the top left), sets `palette` to darker, lighter
// and returns true. Otherwise returns false and leaves both alone.
bool TwoColourToMono(const TPxBitmap& source, TPxBitmap& mono, TPxMonoPalette& palette);

// What a 1-bit writer stores: a px1g source itself with black, white; else
// the TwoColourToMono copy; else a copy converted by the bitmap's own px1g
// conversion (with the source's BlackWhiteMode) with black, white. `scratch` holds any copy.
const TPxBitmap& MonoSource(const TPxBitmap& source, TPxBitmap& scratch, TPxMonoPalette& palette);
