/*
 * Fills a TPxTiffLayout from one IFD's tags, giving each absent tag the default the layout struct
 * also starts with, and evens out a few values so later code sees one form. ReadTiffLayout first
 * resets the layout and reads the sizes, because the RowsPerStrip default and its clamp need the
 * height. Sample counts, bits and compression are read before the final bilevel check that can
 * rewrite the photometric value. Unequal bits per sample is the only case that reports failure.
 */
#include "codecs/tiff/TiffLayout.h"

#include <algorithm>
#include <string_view>

#include "codecs/tiff/TiffIfd.h"

namespace {

constexpr std::string_view kMolliSoftware = "Look@Molli v1.1";
constexpr std::uint32_t kMaxColors = 256;
constexpr std::uint32_t kColorMapPlanes = 3;
constexpr std::uint32_t kRowsToHeight = 0xFFFFFFFF;

// An absent BitsPerSample leaves bits at 1 and succeeds; {8, 8, 8} gives 8 and true, while {8, 8,
// 16} sets bits to 8 and returns false.
bool ReadBits(const TPxTiffIfd& ifd, TPxTiffLayout& layout) {
  const std::vector<std::uint32_t> bits = ifd.IntegerArray(kTagBitsPerSample);
  if (bits.empty()) return true;
  layout.bits = bits[0];
  return std::ranges::all_of(bits, [&](std::uint32_t b) { return b == layout.bits; });
}

// Reds, then greens, then blues, 16 bits each; the high byte is kept.
void ReadColorMap(const TPxTiffIfd& ifd, TPxTiffLayout& layout) {
  // Each plane's stride is the full size divided by three, even when more than 256 entries are
  // kept; 768 values give a stride of 256, and fewer than three values leave the map empty. A
  // value of 0x1234 becomes 0x12.
  const std::vector<std::uint32_t> map = ifd.IntegerArray(kTagColorMap);
  const std::uint32_t entries =
      std::min<std::uint32_t>(static_cast<std::uint32_t>(map.size() / kColorMapPlanes), kMaxColors);
  const std::size_t plane = map.size() / kColorMapPlanes;
  layout.colorMap.resize(entries);
  for (std::uint32_t i = 0; i < entries; ++i) {
    TPxRGB& entry = layout.colorMap[i];
    entry.r = static_cast<std::uint8_t>(map[i] >> 8);
    entry.g = static_cast<std::uint8_t>(map[plane + i] >> 8);
    entry.b = static_cast<std::uint8_t>(map[2 * plane + i] >> 8);
  }
}

// Each kind is read with a default of 0. The number of kinds read is capped at kMaxExtraSamples,
// so extra ones are dropped.
void ReadExtraSamples(const TPxTiffIfd& ifd, TPxTiffLayout& layout) {
  const std::uint32_t count =
      std::min<std::uint32_t>(ifd.Count(kTagExtraSamples), kMaxExtraSamples);
  for (std::uint32_t i = 0; i < count; ++i) {
    layout.extraSamples.push_back(ifd.IntegerAt(kTagExtraSamples, i, 0));
  }
}

}  // namespace

bool ReadTiffLayout(const TPxTiffIfd& ifd, bool tileSized, TPxTiffLayout& layout) {
  // The reset matters: ReadExtraSamples appends, and no value may carry over from a previously
  // read page.
  layout = TPxTiffLayout{};
  constexpr std::int64_t kNoTiles = -1;
  // An absent tag gives -1 and a present zero gives 0; Tiled() treats both as untiled.
  layout.tileWidth =
      ifd.Has(kTagTileWidth) ? std::int64_t{ifd.Integer(kTagTileWidth, 0)} : kNoTiles;
  layout.tileLength =
      ifd.Has(kTagTileLength) ? std::int64_t{ifd.Integer(kTagTileLength, 0)} : kNoTiles;
  // With tileSized, a missing tile tag gives a size of 0.
  layout.width = tileSized ? ifd.Integer(kTagTileWidth, 0) : ifd.Integer(kTagImageWidth, 0);
  layout.height = tileSized ? ifd.Integer(kTagTileLength, 0) : ifd.Integer(kTagImageLength, 0);
  layout.samples = ifd.Integer(kTagSamplesPerPixel, 1);
  if (!ReadBits(ifd, layout)) return false;
  layout.rowsPerStrip = ifd.Integer(kTagRowsPerStrip, layout.height);
  // Zero, all ones, or more rows than the page all mean one strip; height 100 with RowsPerStrip
  // 256 gives 100.
  if (layout.rowsPerStrip == 0 || layout.rowsPerStrip == kRowsToHeight ||
      layout.rowsPerStrip > layout.height) {
    layout.rowsPerStrip = layout.height;
  }
  layout.photometric = ifd.Integer(kTagPhotometric, kTiffRgb);
  layout.planar = ifd.Integer(kTagPlanarConfig, 1);
  layout.orientation = ifd.Integer(kTagOrientation, 1);
  layout.compression = ifd.Integer(kTagCompression, kTiffCompressNone);
  layout.predictor = ifd.Integer(kTagPredictor, 1);
  layout.resolutionUnit = ifd.Integer(kTagResolutionUnit, 2);
  layout.xResolution = ifd.Rational(kTagXResolution, 300);
  layout.yResolution = ifd.Rational(kTagYResolution, 300);
  layout.t4Options = ifd.Integer(kTagT4Options, 0);
  layout.t6Options = ifd.Integer(kTagT6Options, 0);
  const std::uint32_t fillOrder = ifd.Integer(kTagFillOrder, 1);
  // Any FillOrder other than 2 is read as 1.
  layout.fillOrder = fillOrder == 2 ? 2 : 1;
  layout.xPosition = ifd.Rational(kTagXPosition, 0);
  layout.yPosition = ifd.Rational(kTagYPosition, 0);
  ReadExtraSamples(ifd, layout);
  layout.subsamplingX = ifd.IntegerAt(kTagYCbCrSubSampling, 0, 2);
  layout.subsamplingY = ifd.IntegerAt(kTagYCbCrSubSampling, 1, 2);
  // A zero subsampling factor is treated like an absent one.
  if (layout.subsamplingX == 0) layout.subsamplingX = 2;
  if (layout.subsamplingY == 0) layout.subsamplingY = 2;
  layout.inkSet = ifd.Integer(kTagInkSet, 1);
  layout.numberOfInks = ifd.Integer(kTagNumberOfInks, 4);
  layout.jpegProc = ifd.Integer(kTagJpegProc, 0);
  layout.jpegInterchangeFormat = ifd.Integer(kTagJpegInterchangeFormat, 0);
  layout.stripOffsets = ifd.IntegerArray(kTagStripOffsets);
  layout.stripByteCounts = ifd.IntegerArray(kTagStripByteCounts);
  layout.tileOffsets = ifd.IntegerArray(kTagTileOffsets);
  layout.tileByteCounts = ifd.IntegerArray(kTagTileByteCounts);
  ReadColorMap(ifd, layout);
  // The match is on the start of Software, and the flag makes 16-bit gray keep bits 4 to 11 when
  // it is narrowed to 8 bits.
  layout.molliSoftware = ifd.Ascii(kTagSoftware).starts_with(kMolliSoftware);
  // One bit of one sample is bilevel whatever the photometric says.
  if (layout.samples == 1 && layout.bits == 1 && layout.photometric == kTiffRgb &&
      layout.compression >= kTiffCompressNone && layout.compression <= kTiffCompressCcittT6) {
    // The row converter then inverts the bits unless the compression is CCITT, whose decoder
    // already gives 1 for white.
    layout.photometric = kTiffWhiteIsZero;
  }
  // Reached whenever the bits of all samples agree.
  return true;
}
