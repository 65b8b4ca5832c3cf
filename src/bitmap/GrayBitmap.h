#pragma once

#include "bitmap/Bitmap.h"

// px24RGB: every pixel has red = green = blue; px8p: every palette entry has.
// Every other format counts as gray.
bool IsGrayBitmap(const TPxBitmap& bitmap);
