/*
 * Supplies the two depth rules that a format declaration's lossReason can point at.
 */
#include "io/FormatDeclaration.h"

#include "bitmap/Bitmap.h"
#include "io/IOParams.h"

std::string DepthFromImage(const TPxIOParams&, const TPxBitmap&) { return {}; }

std::string RecordDepthLossReason(const TPxIOParams& params, const TPxBitmap& image) {
  const int written = params.BitsPerSample * params.SamplesPerPixel;
  // For example, 8 bits per sample times 3 samples gives 24, so a 32-bit image gets a reason and a
  // 24-bit one gets none.
  if (written >= image.BitsPerPixel()) return {};
  return "the chosen setting writes " + std::to_string(written) + " bits per pixel, fewer than the image's " +
         std::to_string(image.BitsPerPixel());
}
