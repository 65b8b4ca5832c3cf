#pragma once

#include <cstdint>
#include <memory>

#include "bitmap/Bitmap.h"
#include "bitmap/Mask.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

// Resource types of the directory header.
constexpr std::uint16_t kIcoTypeIcon = 1;
constexpr std::uint16_t kIcoTypeCursor = 2;

// Reads the image the record's IcoImageIndex names from the icon or cursor
// file at the stream's position and returns the number of images of the
// file (0 when the directory cannot be read). BMP-style images come back
// with their AND mask or alpha bytes in `alphaMask`; PNG-compressed ones
// carry their alpha channel. A cursor's hot spot goes to the record.
// Failure sets Aborting.
int ReadIcoStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                  TPxIOProgress& progress, std::unique_ptr<TPxMask>& alphaMask);

// Writes `bitmap` as an icon file of one image: 32-bit BMP-style with an AND
// mask below 256 pixels a side, PNG-compressed from 256 on. The alpha
// channel, if any, is kept. Failure sets Aborting.
void WriteIcoStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                    TPxIOProgress& progress);
