#pragma once

#include <cstdint>

#include "bitmap/Bitmap.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

constexpr std::uint32_t kDcxMagic = 0x3ADE68B1;
// Offsets of the page table, the last one always 0.
constexpr int kDcxTableEntries = 1024;
constexpr int kDcxMaxPages = kDcxTableEntries - 1;

// Reads the page the record's DcxImageIndex names, through the PCX codec,
// from the multi-page PCX file at the stream's position; returns the number
// of pages (0 when the page table cannot be read). Failure sets Aborting.
int ReadDcxStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                  TPxIOProgress& progress);

// Writes `bitmap` as a page through the PCX codec: the first page makes a
// new file at the stream's position, later ones are added to the file that
// starts there. Failure sets Aborting.
void WriteDcxStream(TPxStream& stream, bool append, TPxBitmap& bitmap, TPxIOParams& parameters,
                    TPxIOProgress& progress);
