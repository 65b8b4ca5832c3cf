/*
 * Tests Fill in every pixel format together with the AllMax flag it keeps. It also tests the alpha
 * channel: made on demand as an opaque px8g plane of the owner's size, kept across format changes,
 * following the owner's storage, and merged over a background colour when removed. Most table
 * tests run once in memory and once in a temporary file (a storage threshold of zero), so both
 * storages must give the same bytes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "bitmap/Bitmap.h"
#include "bitmap/Mask.h"
#include "bitmap/PixelRows.h"

namespace {

// Concatenates count copies of one pixel's bytes into the row expected after Fill.
Bytes Repeat(const Bytes& pixel, int count) {
  Bytes all;
  for (int i = 0; i < count; ++i) all.insert(all.end(), pixel.begin(), pixel.end());
  return all;
}

// One Fill value, the bytes each pixel must then hold, and whether AllMax must be set afterwards.
struct FillCase {
  const char* name;
  TPxPixelFormat format;
  double value;
  Bytes pixel;  // for px1g: each pixel byte
  bool allMax;
};

// Values are clamped to the format's range: 300 gives 255 and -5 gives 0. For pxRGB48 each 8-bit
// channel is widened by 257, so 0x01, 0x02 and 0x03 become 257, 514 and 771, with the value's low
// byte in the first word. AllMax comes out true only for the maximum of the format; LabWhite and
// FloatMaxByte leave it false.
const FillCase kFills[] = {
    {"BitsSet", px1g, 1, {0xFF}, true},
    {"BitsClear", px1g, 0, {0x00}, false},
    {"Index", px8p, 7, {7}, false},
    {"IndexMax", px8p, 255, {255}, true},
    {"Gray", px8g, 100, {100}, false},
    {"GrayMax", px8g, 255, {255}, true},
    {"GrayAboveRange", px8g, 300, {255}, true},
    {"GrayNegative", px8g, -5, {0}, false},
    {"Gray16", px16g, 0x1234, Word(0x1234), false},
    {"Gray16Max", px16g, 65535, Word(0xFFFF), true},
    {"Rgb", px24RGB, 0x112233, {0x11, 0x22, 0x33}, false},
    {"RgbWhite", px24RGB, 0xFFFFFF, {255, 255, 255}, true},
    {"Float", px32f, 0.25, Float(0.25f), false},
    {"FloatOne", px32f, 1.0, Float(1.0f), true},
    {"FloatMaxByte", px32f, 255, Float(255.0f), false},
    {"Cmyk", pxCMYK, 0x0064C8, {255, 127, 0, 200}, false},
    {"CmykWhite", pxCMYK, 0xFFFFFF, {255, 255, 255, 255}, true},
    {"Rgb48", pxRGB48, 0x030201, Join({Word(257), Word(514), Word(771)}), false},
    {"Rgb48White", pxRGB48, 0xFFFFFF, Join({Word(65535), Word(65535), Word(65535)}), true},
    {"LabWhite", pxCIELab, 0xFFFFFF, {255, 128, 128}, false},
    {"Rgb32", px32RGB, 0x112233, {0x11, 0x22, 0x33, 0xFF}, false},
    {"Rgb32White", px32RGB, 0xFFFFFF, {255, 255, 255, 255}, true},
};

class FillTest : public testing::TestWithParam<FillCase> {};

TEST_P(FillTest, SetsEveryPixelAndAllMax) {
  const FillCase& c = GetParam();
  for (TPxLocation location : {pxMemory, pxTempFile}) {
    TPxBitmap bitmap;
    if (location == pxTempFile) bitmap.SetFileStorageThreshold(0);
    ASSERT_TRUE(bitmap.Allocate(11, 3, c.format));
    // Set to the opposite of the expected result, so the test fails unless Fill itself sets or
    // clears the flag.
    bitmap.SetAllMax(!c.allMax);
    bitmap.Fill(c.value);
    // px1g packs 8 pixels a byte, so 11 pixels take 2 bytes.
    const int count = c.format == px1g ? 2 : 11;
    for (int y = 0; y < 3; ++y)
      EXPECT_EQ(RowBytes(bitmap, y), Repeat(c.pixel, count)) << "row " << y;
    EXPECT_EQ(bitmap.AllMax(), c.allMax);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, FillTest, testing::ValuesIn(kFills),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FillTest, EmptyBitmapIsLeftAlone) {
  TPxBitmap bitmap;
  // Filling a bitmap with no pixels must neither allocate nor raise AllMax.
  bitmap.Fill(255);
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_FALSE(bitmap.AllMax());
}

TEST(AlphaChannelTest, IsCreatedOpaqueOnce) {
  TPxBitmap bitmap(5, 3, px24RGB);
  EXPECT_FALSE(bitmap.HasAlphaChannel());
  // The first call creates the plane; the last check shows that later calls hand back the same
  // object.
  TPxBitmap* alpha = bitmap.AlphaChannel();
  ASSERT_NE(alpha, nullptr);
  EXPECT_TRUE(bitmap.HasAlphaChannel());
  EXPECT_TRUE(alpha->IsAlphaChannel());
  EXPECT_EQ(alpha->PixelFormat(), px8g);
  EXPECT_EQ(alpha->Width(), 5);
  EXPECT_EQ(alpha->Height(), 3);
  EXPECT_TRUE(alpha->AllMax());
  for (int y = 0; y < 3; ++y) EXPECT_EQ(RowBytes(*alpha, y), Bytes(5, 255));
  EXPECT_EQ(bitmap.AlphaChannel(), alpha);
}

TEST(AlphaChannelTest, NoneForAlphaChannelsAndEmptyBitmaps) {
  TPxBitmap bitmap(2, 2, px8g);
  TPxBitmap* alpha = bitmap.AlphaChannel();
  ASSERT_NE(alpha, nullptr);
  // An alpha channel gets no alpha of its own.
  EXPECT_EQ(alpha->AlphaChannel(), nullptr);
  EXPECT_FALSE(alpha->HasAlphaChannel());

  TPxBitmap empty;
  EXPECT_EQ(empty.AlphaChannel(), nullptr);
  EXPECT_FALSE(empty.HasAlphaChannel());
}

// A reader writes its alpha into a mask that NewMask filled opaque; the
// alpha channel must not claim to be all opaque afterwards (writers drop it).
TEST(AlphaChannelTest, TakesReaderMaskAsNotAllOpaque) {
  std::unique_ptr<TPxMask> mask = NewMask(2, 1);
  ASSERT_NE(mask, nullptr);
  // Pixel 1 is made transparent before ApplyMask, so the resulting alpha plane must not keep
  // AllMax.
  mask->Scanline(0)[1] = 0;
  TPxBitmap bitmap(2, 1, px24RGB);
  ApplyMask(bitmap, mask.get());
  ASSERT_TRUE(bitmap.HasAlphaChannel());
  EXPECT_FALSE(bitmap.AlphaChannel()->AllMax());
  EXPECT_EQ(RowBytes(*bitmap.AlphaChannel(), 0), (Bytes{kMaskOpaque, 0}));
}

TEST(AlphaChannelTest, FollowsOwnerLocation) {
  TPxBitmap inFile;
  inFile.SetFileStorageThreshold(0);
  ASSERT_TRUE(inFile.Allocate(4, 2, px24RGB));
  EXPECT_EQ(inFile.AlphaChannel()->Location(), pxTempFile);

  TPxBitmap inMemory(4, 2, px24RGB);
  ASSERT_EQ(inMemory.Location(), pxMemory);
  EXPECT_EQ(inMemory.AlphaChannel()->Location(), pxMemory);

  TPxBitmap displayed(4, 2, px24RGB);
  ASSERT_NE(displayed.PlatformBitmap(), nullptr);
  ASSERT_EQ(displayed.Location(), pxTBitmap);
  // A bitmap held as a platform bitmap still gets its alpha in memory.
  EXPECT_EQ(displayed.AlphaChannel()->Location(), pxMemory);
}

TEST(AlphaChannelTest, SurvivesPixelFormatChange) {
  TPxBitmap bitmap(3, 2, px24RGB);
  bitmap.Fill(0x808080);
  SetRow(*bitmap.AlphaChannel(), 1, {1, 2, 3});
  // The alpha rows written before the format change must still be there after it.
  bitmap.SetPixelFormat(px8g);
  ASSERT_TRUE(bitmap.HasAlphaChannel());
  EXPECT_EQ(RowBytes(*bitmap.AlphaChannel(), 1), (Bytes{1, 2, 3}));
}

struct MergeCase {
  const char* name;
  Bytes pixel;  // blue, green, red
  std::uint8_t alpha;
  TColor background;
  Bytes expected;
};

// Each expected byte lies between pixel and background according to alpha. Black at 128 over white
// gives 127. Alpha 0 gives the background bytes 0x20, 0x40 and 0x80 in blue, green, red order.
// Opaque white over black may drop one step, to 254.
const MergeCase kMerges[] = {
    {"HalfBlackOverWhite", {0, 0, 0}, 128, 0xFFFFFF, {127, 127, 127}},
    {"TransparentIsBackground", {10, 200, 50}, 0, 0x204080, {0x20, 0x40, 0x80}},
    {"OpaqueBlackOverWhite", {0, 0, 0}, 255, 0xFFFFFF, {0, 0, 0}},
    {"OpaqueWhiteOverBlack", {255, 255, 255}, 255, 0x000000, {254, 254, 254}},
    {"Mixed", {10, 200, 50}, 100, 0x204080, {23, 117, 97}},
};

class MergeTest : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeTest, BlendsOverBackground) {
  const MergeCase& c = GetParam();
  for (TPxLocation location : {pxMemory, pxTempFile}) {
    TPxBitmap bitmap;
    if (location == pxTempFile) bitmap.SetFileStorageThreshold(0);
    ASSERT_TRUE(bitmap.Allocate(3, 2, px24RGB));
    const Bytes white = {255, 255, 255};
    // Pixels carrying the case's alpha sit among opaque white ones, so the same run also checks
    // that opaque pixels barely change.
    SetRow(bitmap, 0, Join({c.pixel, white, c.pixel}));
    SetRow(bitmap, 1, Join({white, c.pixel, white}));
    TPxBitmap* alpha = bitmap.AlphaChannel();
    SetRow(*alpha, 0, {c.alpha, 255, c.alpha});
    SetRow(*alpha, 1, {255, c.alpha, 255});

    // true asks for the merge; afterwards the alpha plane is gone in either storage.
    bitmap.RemoveAlphaChannel(true, c.background);

    EXPECT_FALSE(bitmap.HasAlphaChannel());
    const Bytes row0 = RowBytes(bitmap, 0), row1 = RowBytes(bitmap, 1);
    EXPECT_EQ(Bytes(row0.begin(), row0.begin() + 3), c.expected);
    EXPECT_EQ(Bytes(row0.begin() + 6, row0.end()), c.expected);
    EXPECT_EQ(Bytes(row1.begin() + 3, row1.begin() + 6), c.expected);
    // Opaque white moves by at most one step towards the background.
    for (int i = 3; i < 6; ++i) EXPECT_GE(row0[i], 254);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MergeTest, testing::ValuesIn(kMerges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RemoveAlphaChannelTest, KeepsPixelsWithoutMergeOrOutsideRgb) {
  // px24RGB without merge, and px32RGB even with merge, must drop the alpha and keep the pixel
  // bytes, although the alpha is 0 everywhere.
  for (const auto& [format, merge] : {std::pair{px24RGB, false}, std::pair{px32RGB, true}}) {
    TPxBitmap bitmap(2, 1, format);
    bitmap.Fill(0x102030);
    const Bytes before = RowBytes(bitmap, 0);
    SetRow(*bitmap.AlphaChannel(), 0, {0, 0});
    bitmap.RemoveAlphaChannel(merge, 0xFFFFFF);
    EXPECT_FALSE(bitmap.HasAlphaChannel());
    EXPECT_EQ(RowBytes(bitmap, 0), before) << PixelFormatName(format);
  }
}

TEST(RemoveAlphaChannelTest, WithoutAlphaChannelDoesNothing) {
  TPxBitmap bitmap(2, 1, px24RGB);
  bitmap.Fill(0x102030);
  // With no alpha plane, the merge request leaves the pixels untouched.
  bitmap.RemoveAlphaChannel(true, 0);
  EXPECT_EQ(RowBytes(bitmap, 0), (Bytes{0x10, 0x20, 0x30, 0x10, 0x20, 0x30}));
}

}  // namespace
