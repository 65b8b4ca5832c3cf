#pragma once

#include <cstdint>

#include "bitmap/Bitmap.h"

// True when turning `from` pixels into `to` pixels needs the colour quantizer:
// every conversion into px8p except the one from px1g. ConvertRows does it
// from px24RGB only; other sources go through px24RGB first.
bool NeedsQuantizer(TPxPixelFormat from, TPxPixelFormat to);

// Converts every row of `source` into `target`, allocated beforehand with the
// same size in the wanted format. Palette, value range and BlackWhiteMode are
// taken from the source; padding bytes of the target rows are zeroed.
void ConvertRows(const TPxBitmap& source, TPxBitmap& target);

// Writes `count` pixels of `format` for `count` blue, green, red triples.
// Only for formats whose pixel depends on its colour alone, i.e. neither
// pxNone, px1g nor px8p; for those it writes nothing.
void PixelsFromBgr(TPxPixelFormat format, const std::uint8_t* bgr, std::uint8_t* out, int count);

// Writes `count` blue, green, red triples for `count` pixels of `format`.
// Not for pxNone and px8p, whose pixels need more than themselves; for those
// it writes nothing.
void BgrFromPixels(TPxPixelFormat format, const std::uint8_t* in, std::uint8_t* bgr, int count);
