/*
 * Manages the separate 8-bit grey bitmap that holds a bitmap's alpha. It is created on demand as
 * fully opaque, with the owner's size and storage settings and never in display storage. It is
 * dropped on request, optionally after blending 24-bit pixels onto a background colour.
 */
#include <algorithm>

#include "bitmap/Bitmap.h"

namespace {

// b + floor((c - b) * a * 1024 / 2^18), kept to 8 bits.
std::uint8_t Blend(int c, int b, int a) {
  // With c 200, b 0 and a 255: 200*255*1024 >> 18 is 199; a of 0 gives b.
  return static_cast<std::uint8_t>(b + (((c - b) * a * 1024) >> 18));
}

}  // namespace

TPxBitmap* TPxBitmap::AlphaChannel() {
  // An alpha bitmap or an empty bitmap gets nullptr, and so does a failed allocation below.
  if (alpha_ || isAlphaChannel_ || IsEmpty()) return alpha_.get();
  auto alpha = std::make_unique<TPxBitmap>();
  alpha->isAlphaChannel_ = true;
  alpha->SetFileStorageThreshold(FileStorageThreshold());
  alpha->SetLocation(Location() == pxTBitmap ? pxMemory : Location());
  if (!alpha->Allocate(Width(), Height(), px8g)) return nullptr;
  alpha->Fill(255);
  alpha_ = std::move(alpha);
  return alpha_.get();
}

void TPxBitmap::RemoveAlphaChannel(bool merge, TColor background) {
  if (!alpha_ || isAlphaChannel_) return;
  if (merge && PixelFormat() == px24RGB) {
    const int bgr[3] = {ColorBlue(background), ColorGreen(background), ColorRed(background)};
    const int width = std::min(Width(), alpha_->Width());
    const int height = std::min(Height(), alpha_->Height());
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* a = alpha_->Scanline(y);
      std::uint8_t* p = Scanline(y);
      if (!a || !p) continue;
      for (int x = 0; x < width; ++x, p += 3)
        for (int c = 0; c < 3; ++c) p[c] = Blend(p[c], bgr[c], a[x]);
    }
  }
  alpha_.reset();
}
