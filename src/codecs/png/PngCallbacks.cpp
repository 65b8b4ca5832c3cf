/*
 * Connects libpng to the program's stream and progress record. The I/O callbacks reach the stream
 * through the context set as the I/O pointer. Errors are recorded and then longjmp back to the
 * caller's setjmp point. Resolutions are converted between dots per inch and the pixels per metre
 * used by the pHYs chunk.
 */
#include "codecs/png/PngCallbacks.h"

#include <string>

#include "codecs/common/Resolution.h"
#include "io/IOParams.h"

namespace {

PngStreamContext& Context(png_structp png) {
  return *static_cast<PngStreamContext*>(png_get_io_ptr(png));
}

}  // namespace

void PngReadData(png_structp png, png_bytep data, png_size_t length) {
  // A short read goes through png_error, which calls PngError and does not return here.
  if (!Context(png).stream->ReadExact(data, length)) png_error(png, "the file is cut short");
}

void PngWriteData(png_structp png, png_bytep data, png_size_t length) {
  PngStreamContext& context = Context(png);
  // Once the record is aborting, later output is dropped, so only the first write failure is
  // reported.
  if (context.progress->IsAborting()) return;
  if (!context.stream->Write(data, length)) context.progress->FailWrite(*context.stream);
}

void PngFlush(png_structp) {}

void PngError(png_structp png, png_const_charp message) {
  // The error pointer may be null, and then nothing is recorded before the jump.
  if (auto* context = static_cast<PngStreamContext*>(png_get_error_ptr(png))) {
    context->progress->Fail(std::string("PNG: ") + message);
  }
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

int PngDpiFromPixelsPerMetre(png_uint_32 pixelsPerMetre) {
  const int dpi = DpiFromPixelsPerMetre(pixelsPerMetre);
  return dpi == 0 ? kDefaultDpi : dpi;
}

png_uint_32 PngPixelsPerMetreFromDpi(int dpi) {
  if (dpi <= 0) return 0;
  return static_cast<png_uint_32>(PixelsPerMetreFromDpi(dpi));
}
