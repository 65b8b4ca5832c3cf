/*
 * Picks a palette of up to 256 colours for a bitmap and gives the palette index for a colour. A
 * px8p source has its own palette copied. A gray image gets evenly spaced grays. An image with few
 * enough colours keeps exactly those colours. Any other image gets a neural or variance-cut
 * palette. Which helper object was made decides how ComputedColourIndex answers. QuantizerSettings
 * is one shared object, whose method and quality choose the computed palette and its sampling.
 */
#include "bitmap/Quantizer.h"

#include <algorithm>

#include "bitmap/GrayBitmap.h"
#include "bitmap/NeuralPalette.h"
#include "bitmap/RgbPixels.h"
#include "bitmap/VarianceCutPalette.h"

namespace {

constexpr int kMaxColours = 256;
constexpr int kNeuralFromColours = 128;

bool UseNeuralNetwork(int colours) {
  // Method 0 always uses the neural network and method 1 never does. Any other value uses it from
  // 128 colours up.
  switch (QuantizerSettings().QuantizerMethod) {
    case 0:
      return true;
    case 1:
      return false;
    default:
      return colours >= kNeuralFromColours;
  }
}

}  // namespace

TPxQuantizerSettings& QuantizerSettings() {
  static TPxQuantizerSettings settings;
  return settings;
}

TPxQuantizer::TPxQuantizer(const TPxBitmap& source, int colours, TPxRGB* palette)
    : source_(source), colours_(std::clamp(colours, 0, kMaxColours)), gray_(IsGrayBitmap(source)) {
  // With zero colours, the palette is left untouched and no helper object is made.
  if (colours_ == 0) return;
  if (source.PixelFormat() == px8p) {
    for (int i = 0; i < colours_; ++i) source.GetPaletteEntry(i, palette[i]);
  } else if (gray_) {
    for (int i = 0; i < colours_; ++i) {
      // Example: 4 colours give levels 0, 64, 128 and 192.
      const auto level = static_cast<std::uint8_t>(256 * i / colours_);
      palette[i] = TPxRGB{level, level, level};
    }
  } else if (CollectExactPalette()) {  // only px24RGB is left here
    std::copy(exact_->Colours().begin(), exact_->Colours().end(), palette);
  } else {
    BuildComputedPalette(palette);
  }
}

TPxQuantizer::~TPxQuantizer() = default;

// The colours of the image in order of first appearance, unless there are
// more than colours_ of them.
bool TPxQuantizer::CollectExactPalette() {
  auto found = std::make_unique<TExactPalette>();
  const bool fits = VisitRgbPixels(source_, [&](TPxRGB c) {
    if (found->Find(c) >= 0) return true;
    // Known colours pass. A new colour is refused once colours_ colours are held, which makes fits
    // false, and the partial list is then dropped.
    return static_cast<int>(found->Colours().size()) < colours_ && found->Add(c);
  });
  if (fits) exact_ = std::move(found);
  return fits;
}

void TPxQuantizer::BuildComputedPalette(TPxRGB* palette) {
  if (UseNeuralNetwork(colours_)) {
    const std::int64_t pixels = std::int64_t{source_.Width()} * source_.Height();
    const int factor = NeuralSamplingFactor(pixels, QuantizerSettings().QuantizerQuality);
    neural_ = std::make_unique<NeuralPalette>(source_, colours_, factor);
    neural_->WritePalette(palette);
  } else {
    varianceCut_ = std::make_unique<VarianceCutPalette>(source_, colours_);
    varianceCut_->WritePalette(palette);
  }
}

int TPxQuantizer::ComputedColourIndex(TPxRGB colour) const {
  // Gray palettes are evenly spaced, so the index follows from the red level. Example: 4 colours
  // and red 200 give 800 / 256 = 3.
  if (gray_) return colour.r * colours_ / 256;
  if (neural_) return neural_->ColourIndex(colour);
  if (varianceCut_) return varianceCut_->ColourIndex(colour);
  // A px8p source gets an exact match against its copied palette.
  if (source_.PixelFormat() == px8p) return SourcePaletteIndex(colour);
  return 0;
}

// The first of the copied palette entries equal to the colour, or 0.
int TPxQuantizer::SourcePaletteIndex(TPxRGB colour) const {
  // Bounded by both the copied entry count and the source palette's size.
  const int count = std::min(colours_, source_.PaletteCount());
  for (int i = 0; i < count; ++i) {
    TPxRGB entry;
    source_.GetPaletteEntry(i, entry);
    if (entry == colour) return i;
  }
  return 0;
}
