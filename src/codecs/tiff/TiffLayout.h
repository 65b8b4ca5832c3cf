#pragma once

#include <cstdint>
#include <vector>

#include "bitmap/Color.h"

class TPxTiffIfd;

// How one page is laid out, with the defaults of absent tags.
struct TPxTiffLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t samples = 1;
  std::uint32_t bits = 1;
  std::uint32_t rowsPerStrip = 0;
  std::uint32_t photometric = 2;
  std::uint32_t planar = 1;
  std::uint32_t orientation = 1;
  std::uint32_t compression = 1;
  std::uint32_t predictor = 1;
  std::uint32_t resolutionUnit = 2;
  double xResolution = 300;
  double yResolution = 300;
  std::uint32_t t4Options = 0;
  std::uint32_t t6Options = 0;
  int fillOrder = 1;
  double xPosition = 0;
  double yPosition = 0;
  std::int64_t tileWidth = -1;
  std::int64_t tileLength = -1;
  std::vector<std::uint32_t> extraSamples;  // at most kMaxExtraSamples kinds
  std::uint32_t subsamplingX = 2;
  std::uint32_t subsamplingY = 2;
  std::uint32_t inkSet = 1;
  std::uint32_t numberOfInks = 4;
  std::uint32_t jpegProc = 0;
  std::uint32_t jpegInterchangeFormat = 0;
  std::vector<std::uint32_t> stripOffsets;
  std::vector<std::uint32_t> stripByteCounts;
  std::vector<std::uint32_t> tileOffsets;
  std::vector<std::uint32_t> tileByteCounts;
  std::vector<TPxRGB> colorMap;  // at most 256 entries
  bool molliSoftware = false;    // 16-bit gray keeps bits 4 to 11

  bool Tiled() const { return tileWidth > 0 || tileLength > 0; }
  // Kind of the first extra sample; 0 when there is none.
  std::uint32_t FirstExtraSample() const { return extraSamples.empty() ? 0 : extraSamples[0]; }
};

constexpr std::size_t kMaxExtraSamples = 10;

// Kinds of ExtraSamples.
constexpr std::uint32_t kExtraAssociatedAlpha = 1;
constexpr std::uint32_t kExtraUnassociatedAlpha = 2;

// Reads the page's layout; with `tileSized` the page is one tile, its size
// taken from TileWidth and TileLength. False when the samples do not all
// have the same number of bits.
bool ReadTiffLayout(const TPxTiffIfd& ifd, bool tileSized, TPxTiffLayout& layout);
