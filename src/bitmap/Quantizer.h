#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bitmap/Color.h"
#include "bitmap/ExactPalette.h"

class NeuralPalette;
class VarianceCutPalette;

// Process-wide quantizer settings.
struct TPxQuantizerSettings {
  // -1 automatic (neural network from 128 colours up, else variance cut),
  // 0 neural network, 1 variance cut; other values count as automatic.
  int QuantizerMethod = -1;
  // Learning quality 0 .. 100 of the neural network (values above 100 count
  // as 100); negative: chosen from the image size.
  int QuantizerQuality = -1;
};
TPxQuantizerSettings& QuantizerSettings();

// Builds a palette of at most `colours` entries for a bitmap and maps colours
// to its indices. `colours` above 256 counts as 256; below 1 nothing is built
// and every colour maps to 0. The source must outlive the quantizer.
class TPxQuantizer {
 public:
  TPxQuantizer(const TPxBitmap& source, int colours, TPxRGB* palette);
  ~TPxQuantizer();
  TPxQuantizer(const TPxQuantizer&) = delete;
  TPxQuantizer& operator=(const TPxQuantizer&) = delete;

  // An index 0 .. colours - 1 (0 when nothing was built).
  int ColourIndex(TPxRGB colour) const {
    return exact_ ? std::max(exact_->Find(colour), 0) : ComputedColourIndex(colour);
  }
  // The source passed the gray test; the palette is then a gray ramp (or the
  // bitmap's own palette) and indices are gray levels scaled to the colours.
  bool IsGray() const { return gray_; }

 private:
  bool CollectExactPalette();
  void BuildComputedPalette(TPxRGB* palette);
  int ComputedColourIndex(TPxRGB colour) const;
  int SourcePaletteIndex(TPxRGB colour) const;

  const TPxBitmap& source_;
  int colours_;
  bool gray_;
  std::unique_ptr<TExactPalette> exact_;
  std::unique_ptr<NeuralPalette> neural_;
  std::unique_ptr<VarianceCutPalette> varianceCut_;
};
