#pragma once

#include <png.h>

#include "io/IOProgress.h"
#include "io/Stream.h"

// The stream and progress record behind a library read or write state.
struct PngStreamContext {
  TPxStream* stream;
  TPxIOProgress* progress;
};

// Read callback: exactly the requested bytes, else a library error.
void PngReadData(png_structp png, png_bytep data, png_size_t length);
// Write callback: a short write sets Aborting and drops further output.
void PngWriteData(png_structp png, png_bytep data, png_size_t length);
void PngFlush(png_structp png);
// Error handler: the library's message becomes the reason of the progress
// record of the context given as the error pointer, then back to the setjmp
// point; warnings are ignored.
void PngError(png_structp png, png_const_charp message);
void PngWarning(png_structp png, png_const_charp message);

// Resolution from pixels per metre; 0 gives the default resolution.
int PngDpiFromPixelsPerMetre(png_uint_32 pixelsPerMetre);
png_uint_32 PngPixelsPerMetreFromDpi(int dpi);
