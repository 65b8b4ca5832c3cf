/*
 * Converts between the engine's TPxBitmap and QImage by copying 24-bit scanlines row by row.
 * BitmapToImage works on a memory copy of the bitmap that is converted to 24-bit RGB when needed.
 * It then copies the rows into a BGR888 image and, if an alpha channel exists, converts that image
 * to ARGB32 and writes the alpha bytes into each pixel. ImageToBitmap goes the other way and
 * produces a 24-bit bitmap without alpha.
 */
#include "widgets/BitmapImage.h"

#include <cstring>

#include "bitmap/Bitmap.h"

namespace {

constexpr int kRgbBytes = 3;

// Rows of a 24-bit bitmap into an image of the same size.
QImage RgbRows(const TPxBitmap& rgb) {
  QImage image(rgb.Width(), rgb.Height(), QImage::Format_BGR888);
  if (image.isNull()) return image;
  // Only width × 3 bytes are copied per row, so neither side's row padding is touched.
  const auto bytes = static_cast<std::size_t>(rgb.Width()) * kRgbBytes;
  for (int y = 0; y < rgb.Height(); ++y) std::memcpy(image.scanLine(y), rgb.Scanline(y), bytes);
  return image;
}

void SetAlpha(QImage& image, const TPxBitmap& alpha) {
  image = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
    const std::uint8_t* a = alpha.Scanline(y);
    // Keeps the colour bits and puts the alpha byte in the top 8 bits; alpha 0x80 gives
    // 0x80RRGGBB.
    for (int x = 0; x < image.width(); ++x) pixels[x] = (pixels[x] & RGB_MASK) | (QRgb(a[x]) << 24);
  }
}

}  // namespace

QImage BitmapToImage(const TPxBitmap& bitmap) {
  if (bitmap.IsEmpty()) return {};
  TPxBitmap rgb;
  rgb.SetLocation(pxMemory);
  rgb.Assign(bitmap);
  rgb.SetLocation(pxMemory);
  if (rgb.PixelFormat() != px24RGB) rgb.SetPixelFormat(px24RGB);
  // An empty image is returned if the conversion did not produce a usable 24-bit bitmap.
  if (rgb.PixelFormat() != px24RGB || rgb.IsEmpty()) return {};
  QImage image = RgbRows(rgb);
  if (!image.isNull() && rgb.HasAlphaChannel()) SetAlpha(image, *rgb.AlphaChannel());
  return image;
}

bool ImageToBitmap(const QImage& image, TPxBitmap& bitmap) {
  if (image.isNull()) return false;
  // convertToFormat accepts any source format, so every image arrives here as 3 bytes per pixel in
  // blue, green, red order.
  const QImage rgb = image.convertToFormat(QImage::Format_BGR888);
  if (!bitmap.Allocate(rgb.width(), rgb.height(), px24RGB)) return false;
  bitmap.RemoveAlphaChannel(false);
  const auto bytes = static_cast<std::size_t>(rgb.width()) * kRgbBytes;
  for (int y = 0; y < rgb.height(); ++y)
    std::memcpy(bitmap.Scanline(y), rgb.constScanLine(y), bytes);
  return true;
}
