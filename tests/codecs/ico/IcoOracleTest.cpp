/*
 * Checks the icon reader and writer against ImageMagick and Pillow. Files made by either tool are
 * loaded and compared pixel for pixel with the tool's own decoding, as RGBA bytes with the mask
 * folded in. A hand-edited cursor checks the hot spot, and files we write must decode to the
 * source pixels in both tools and in our reader. Each test is skipped when a tool it needs is
 * missing, and StoredBits first confirms that the tool stored the bit depth the case names.
 */
#include <gtest/gtest.h>

#include "base/Endian.h"
#include "codecs/RgbaOracle.h"
#include "codecs/ico/IcoTestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class IcoOracle : public TRgbaOracle {};

struct Variant {
  const char* name;
  int width;
  int height;
  int colours;    // of RgbaPattern
  int alphaKind;  // of RgbaPattern
  const char* how;  // ImageMagick options or Pillow's kind and mode
  int bits;       // of the stored image; 0 for PNG
};

// The bit count of image 0 as its bitmap header gives it; 0 for PNG.
int StoredBits(const Bytes& file) {
  // Offset 18 is the data offset of the first directory entry: the 6 header bytes, then 12 bytes
  // into the 16-byte entry.
  const std::uint32_t offset = LoadLE32(&file.at(18));
  // Image data starting with 0x89 is PNG; otherwise it is a bitmap header, whose bit count sits 14
  // bytes in.
  if (file.at(offset) == 0x89) return 0;
  return LoadLE16(&file.at(offset + 14));
}

void ExpectSameAs(const LoadedIco& ours, const TRgbaOracle::Decoded& theirs) {
  // An ASSERT here returns from this helper only, so the caller's loop goes on with its next case.
  ASSERT_FALSE(ours.aborting) << ours.reason;
  EXPECT_EQ(ours.bitmap.Width(), theirs.width);
  EXPECT_EQ(ours.bitmap.Height(), theirs.height);
  EXPECT_EQ(RgbaDump(ours.bitmap, ours.mask.get()), theirs.rgba);
}

TEST_F(IcoOracle, IconsWrittenByImageMagickLoadWithItsPixels) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is missing";
  const Variant cases[] = {
      {"alpha levels", 21, 9, 0, 2, "", 32},
      {"alpha on and off", 21, 9, 0, 1, "", 32},
      {"16 colours", 21, 9, 12, 0, "-alpha off -type palette", 4},
      {"256 colours", 21, 9, 0, 0, "-alpha off -type palette -colors 200", 8},
      {"256 pixels", 256, 256, 0, 2, "", 0},
  };
  for (const Variant& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = MagickWrite({RgbaPattern(c.width, c.height, c.colours, c.alphaKind)},
                                   c.width, c.height, c.how, "ICO");
    // Outside a helper, this ASSERT ends the whole test at the first case whose stored depth
    // differs.
    ASSERT_EQ(StoredBits(file), c.bits);
    const auto ours = LoadIco(file);
    ExpectSameAs(*ours, MagickDecode(file, "ICO", 0));
    // IcoPngCompressed must be set exactly for the PNG-stored case, where StoredBits gives 0.
    EXPECT_EQ(ours->params.IcoPngCompressed, c.bits == 0);
  }
}

TEST_F(IcoOracle, IconsWrittenByPillowLoadWithItsPixels) {
  if (!HavePillow()) GTEST_SKIP() << "Pillow is missing";
  const Variant cases[] = {
      {"32 bits", 21, 9, 0, 2, "bmp RGBA", 32}, {"24 bits", 21, 9, 0, 0, "bmp RGB", 24},
      {"8 bits", 21, 9, 12, 0, "bmp P", 8},     {"gray", 21, 9, 0, 0, "bmp L", 8},
      {"1 bit", 21, 9, 2, 0, "bmp 1", 1},       {"PNG", 40, 30, 0, 2, "png RGBA", 0},
  };
  for (const Variant& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = PillowWrite(std::string("encode_ico ") + c.how,
                                   RgbaPattern(c.width, c.height, c.colours, c.alphaKind),
                                   c.width, c.height, "ico");
    ASSERT_EQ(StoredBits(file), c.bits);
    // Below 32 bits Pillow writes an AND mask of unpadded rows, all opaque,
    // but reads the mask back from the end of the image in padded rows, so
    // its alpha there is made of colour bytes: only its colours count.
    TRgbaOracle::Decoded theirs = PillowDecode(file, 0);
    // The 32-bit and PNG cases keep Pillow's alpha; for the other depths every fourth byte, from
    // index 3 on, is forced to 255.
    if (c.bits != 32 && c.bits != 0) {
      for (std::size_t i = 3; i < theirs.rgba.size(); i += 4) theirs.rgba[i] = 255;
    }
    ExpectSameAs(*LoadIco(file), theirs);
  }
}

TEST_F(IcoOracle, EveryImageOfAnIconLoadsByItsIndex) {
  if (!HaveImageMagick() || !HavePillow()) GTEST_SKIP() << "ImageMagick or Pillow is missing";
  // Two 16 x 16 images in one file: the first with alpha levels, the second with 12 colours and
  // alpha on and off.
  const Bytes file =
      MagickWrite({RgbaPattern(16, 16, 0, 2), RgbaPattern(16, 16, 12, 1)}, 16, 16, "", "ICO");
  for (int index = 0; index < 2; ++index) {
    SCOPED_TRACE(index);
    const auto ours = LoadIco(file, index);
    EXPECT_EQ(ours->count, 2);
    ExpectSameAs(*ours, MagickDecode(file, "ICO", index));
    // Our image at each index must match what both tools decode at that same index.
    ExpectSameAs(*ours, PillowDecode(file, index));
  }
}

TEST_F(IcoOracle, ACursorLoadsWithItsPixelsAndHotSpot) {
  if (!HaveImageMagick() || !HavePillow()) GTEST_SKIP() << "ImageMagick or Pillow is missing";
  Bytes file = MagickWrite({RgbaPattern(21, 9, 0, 1)}, 21, 9, "", "ICO");
  // As a cursor, the entry's bytes 4 and 6, at file offsets 10 and 12, hold the hot spot instead
  // of planes and bit count.
  StoreLE16(&file[2], kIcoTypeCursor);
  StoreLE16(&file[10], 7);  // hot spot
  StoreLE16(&file[12], 3);
  const auto ours = LoadIco(file);
  // ImageMagick is told to read the same bytes as a CUR file.
  ExpectSameAs(*ours, MagickDecode(file, "CUR", 0));
  ExpectSameAs(*ours, PillowDecode(file, 0));
  EXPECT_EQ(ours->params.CurHotSpotX, 7);
  EXPECT_EQ(ours->params.CurHotSpotY, 3);
}

TEST_F(IcoOracle, WhatWeWriteDecodesToOurPixelsInImageMagickAndPillow) {
  if (!HaveImageMagick() || !HavePillow()) GTEST_SKIP() << "ImageMagick or Pillow is missing";
  const Variant cases[] = {
      {"alpha levels", 21, 9, 0, 2, "", 32},   {"opaque", 21, 9, 0, 0, "", 32},
      {"below PNG", 255, 3, 0, 1, "", 32},     {"PNG", 256, 256, 0, 2, "", 0},
      {"one pixel", 1, 1, 0, 0, "", 32},
  };
  for (const Variant& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes rgba = RgbaPattern(c.width, c.height, c.colours, c.alphaKind);
    auto bitmap = RgbaBitmap(c.width, c.height, rgba);
    // The flag starts true, so the check below proves that SaveIco wrote false.
    bool aborting = true;
    const Bytes file = SaveIco(*bitmap, &aborting);
    ASSERT_FALSE(aborting);
    // The cases cross the PNG threshold: 255 wide stays a 32-bit bitmap, and 256 x 256 is stored
    // as PNG.
    EXPECT_EQ(StoredBits(file), c.bits);
    EXPECT_EQ(MagickDecode(file, "ICO", 0).rgba, rgba) << "ImageMagick";
    EXPECT_EQ(PillowDecode(file, 0).rgba, rgba) << "Pillow";
    const auto ours = LoadIco(file);
    EXPECT_EQ(RgbaDump(ours->bitmap, ours->mask.get()), rgba) << "ours";
  }
}

}  // namespace
