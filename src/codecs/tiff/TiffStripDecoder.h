#pragma once

#include <cstdint>
#include <vector>

#include "bitmap/Mask.h"
#include "codecs/tiff/TiffLayout.h"

class TPxTiffFile;
class TPxIOParams;
struct TPxIOProgress;

// A page being decoded into its bitmap (allocated to the page's size).
struct TPxTiffPageTarget {
  const TPxTiffFile& file;
  const TPxTiffLayout& layout;
  TPxBitmap& bitmap;
  TPxMask* alpha;  // null: alpha samples are ignored
  TPxIOParams* params;
  TPxIOProgress& progress;
  int tileIndex = -1;  // >= 0: only that tile
};

// The strip loop (planar configuration 1 or 2). Sets Aborting on data that
// cannot be decoded.
void DecodeTiffStrips(const TPxTiffPageTarget& page);

// The tile loop; the tiles come from `offsets` and `byteCounts`.
void DecodeTiffTiles(const TPxTiffPageTarget& page, const std::vector<std::uint32_t>& offsets,
                     const std::vector<std::uint32_t>& byteCounts);

// The most stored bytes a strip or tile of `decodedBytes` can need: no codec
// expands more than 32 times, so a count running to the end of a large file
// is cut there instead of being read once per block.
inline std::uint64_t MostStoredBytes(std::uint64_t decodedBytes) {
  constexpr std::uint64_t kMaxCompressedRatio = 32;
  constexpr std::uint64_t kCompressedSlack = 1024;
  return decodedBytes * kMaxCompressedRatio + kCompressedSlack;
}

// Bytes of the file that the strips or tiles can reach: the sum of their
// counts (to the end of the stream when 0), each cut at the end of the
// stream, and the whole at the stream's size, since blocks may overlap.
std::uint64_t TiffReachableBytes(const TPxTiffFile& file, const std::vector<std::uint32_t>& offsets,
                                 const std::vector<std::uint32_t>& byteCounts);
