#include "codecs/common/InterleavedRows.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/Endian.h"

namespace {

struct WordCase {
  int significantBits;
  std::uint16_t stored;  // as the library gave it
  std::uint16_t loaded;  // in the bitmap
  std::uint8_t alpha;
};

// Words of fewer bits land at the top of 16 bits with zero low bits, as
// libheif's tool writes them; alpha keeps the top byte.
const WordCase kWordCases[] = {
    {10, 1023, 0xFFC0, 0xFF}, {10, 1, 0x0040, 0x00},     {10, 0x2AA, 0xAA80, 0xAA},
    {12, 0xABC, 0xABC0, 0xAB}, {16, 0x1234, 0x1234, 0x12}, {9, 0x1FF, 0xFF80, 0xFF},
};

TEST(InterleavedRowsTest, WordsMoveToTheTopOfSixteenBits) {
  for (const WordCase& c : kWordCases) {
    SCOPED_TRACE(c.significantBits);
    const TPxInterleavedLayout layout{.width = 1, .height = 1, .alpha = true, .bytesPerSample = 2,
                                      .significantBits = c.significantBits};
    // Red, green, blue, alpha.
    std::vector<std::uint8_t> data(8);
    for (int s = 0; s < 4; ++s) StoreLE16(data.data() + s * 2, c.stored);
    TPxBitmap bitmap;
    ASSERT_TRUE(AllocateFor(layout, bitmap));
    bool aborting = false;
    TPxIOProgress progress(aborting);
    StoreInterleavedRows(data.data(), data.size(), layout, bitmap, progress);
    ASSERT_EQ(bitmap.PixelFormat(), pxRGB48);
    for (int channel = 0; channel < 3; ++channel)
      EXPECT_EQ(LoadLE16(bitmap.Scanline(0) + channel * 2), c.loaded) << channel;
    EXPECT_EQ(bitmap.AlphaChannel()->Scanline(0)[0], c.alpha);
  }
}

}  // namespace
