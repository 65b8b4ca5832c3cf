#pragma once

#include <cstdint>

#include "bitmap/Bitmap.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

// Pixels per inch of a metafile drawn without a size of its own.
constexpr int kMetafileDpi = 96;

// The record of a metafile drawn at width × height: 24-bit colour, one
// image, 96 dpi.
void FillMetafileParams(TPxIOParams& params, int width, int height);

// Draws the Windows Metafile at the stream's position (at most `sizeLimit`
// bytes when not 0) into `bitmap` (px24RGB on white) at the size its
// placeable header gives, else at 96 dpi. Failure sets Aborting with the
// library's reason.
void ReadWmfStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                   std::int64_t sizeLimit, TPxIOProgress& progress);

// Plays the Enhanced Metafile at the stream's position into `bitmap`
// (px24RGB on white) at the size of its frame at 96 dpi: the common drawing
// records, others skipped. Failure sets Aborting with the reason.
void ReadEmfStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                   std::int64_t sizeLimit, TPxIOProgress& progress);
