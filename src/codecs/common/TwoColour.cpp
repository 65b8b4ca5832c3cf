/*
 * Makes the 1-bit picture a one-bit writer stores. TwoColourToMono reads a px24RGB view from
 * RgbSource and keeps the first two colours it meets. A third colour stops it. It puts the pair in
 * order by rounded gray and sets one bit for each pixel that equals the lighter colour. MonoSource
 * uses a px1g source as it is, then tries that two-colour path, and otherwise uses the bitmap's
 * own px1g conversion.
 */
#include "codecs/common/TwoColour.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "bitmap/GrayWeights.h"
#include "bitmap/RgbPixels.h"
#include "codecs/common/RgbSource.h"

namespace {

constexpr TPxMonoPalette kBlackWhite{TPxRGB{0, 0, 0}, TPxRGB{255, 255, 255}};

// The +50 rounds the weighted sum to the nearest whole value. On equal gray the caller does not
// swap, so the colour met first stays darker.
int RoundedGray(TPxRGB c) {
  const TPxGrayWeights& w = GrayWeights();
  return (c.r * w.red + c.g * w.green + c.b * w.blue + 50) / 100;
}

// The two colours in order of appearance, or nothing when there are not
// exactly two.
std::optional<TPxMonoPalette> ExactlyTwoColours(const TPxBitmap& rgb) {
  TPxMonoPalette found{};
  int count = 0;
  // The counts guard the comparisons, so the zero-initialized entries never match a pixel.
  // Returning false stops the visit at a third distinct colour.
  const bool fits = VisitRgbPixels(rgb, [&](TPxRGB c) {
    if (count > 0 && c == found[0]) return true;
    if (count > 1 && c == found[1]) return true;
    if (count == 2) return false;
    found[count++] = c;
    return true;
  });
  if (!fits || count != 2) return std::nullopt;
  return found;
}

void SetBit(std::uint8_t* row, int x) {
  // Bits run from the most significant bit first: x = 10 sets 0x80 >> 2 = 0x20 in byte 1.
  row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
}

}  // namespace

bool TwoColourToMono(const TPxBitmap& source, TPxBitmap& mono, TPxMonoPalette& palette) {
  if (source.IsEmpty()) return false;
  TPxBitmap converted;
  const TPxBitmap* rgb = &RgbSource(source, converted);
  // Checks again that the view is px24RGB, because the loop below steps 3 bytes per pixel.
  if (rgb->PixelFormat() != px24RGB) return false;
  auto colours = ExactlyTwoColours(*rgb);
  if (!colours) return false;
  if (RoundedGray((*colours)[1]) < RoundedGray((*colours)[0]))
    std::swap((*colours)[0], (*colours)[1]);
  if (!mono.Allocate(rgb->Width(), rgb->Height(), px1g)) return false;
  const TPxRGB lighter = (*colours)[1];
  const int width = rgb->Width();
  for (int y = 0; y < rgb->Height(); ++y) {
    const std::uint8_t* in = rgb->Scanline(y);
    std::uint8_t* out = mono.Scanline(y);
    // Clears the row first because SetBit only ORs bits in, so the darker colour is bit 0 by
    // default.
    std::fill_n(out, mono.RowLength(), 0);
    for (int x = 0; x < width; ++x, in += 3) {
      if (TPxRGB{in[0], in[1], in[2]} == lighter) SetBit(out, x);
    }
  }
  palette = *colours;
  return true;
}

const TPxBitmap& MonoSource(const TPxBitmap& source, TPxBitmap& scratch, TPxMonoPalette& palette) {
  palette = kBlackWhite;
  if (source.PixelFormat() == px1g || TwoColourToMono(source, scratch, palette)) {
    return source.PixelFormat() == px1g ? source : scratch;
  }
  scratch.Assign(source);
  scratch.SetBlackWhiteMode(source.BlackWhiteMode());
  scratch.SetPixelFormat(px1g);
  return scratch;
}
