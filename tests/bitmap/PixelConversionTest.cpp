/*
 * Checks TPxBitmap::SetPixelFormat against worked expected bytes: a table of single conversions,
 * round trips through other formats within a byte tolerance, the black-and-white threshold and
 * ordered dither, conversion in memory and in a temporary file, every format pair on small sizes,
 * palette quantization, and the CieLab byte helpers. Each test writes raw row bytes with SetRow,
 * converts, and reads them back with RowBytes or Scanline. Expectations are therefore in stored
 * byte order, which for px24RGB is blue, green, red.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "bitmap/Bitmap.h"
#include "bitmap/CieLab.h"
#include "bitmap/PixelConversion.h"
#include "bitmap/PixelRows.h"

namespace {

// Each value as a blue, green, red triple.
Bytes Triples(std::initializer_list<int> values) {
  // Builds gray px24RGB pixels: Triples({5, 9}) gives {5, 5, 5, 9, 9, 9}; values above 255 wrap in
  // the cast.
  Bytes b;
  for (int v : values) b.insert(b.end(), 3, static_cast<std::uint8_t>(v));
  return b;
}

// Palette of px8p sources: entry i is blue i, green 255 - i, red (7 * i) mod 256.
TPxRGB TestEntry(int i) {
  // Entry 200 is blue 200, green 55 and red 1400 mod 256 = 120, the bytes IndexesToRgb expects for
  // index 200.
  return TPxRGB{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                static_cast<std::uint8_t>(7 * i)};
}

// Sets all 256 entries, so any index byte a case writes maps to a known colour.
void SetTestPalette(TPxBitmap& bitmap) {
  for (int i = 0; i < 256; ++i) bitmap.SetPaletteEntry(i, TestEntry(i));
}

// One table row: `pixels` goes into both rows of a `width` x 2 bitmap of format `from`, and after
// conversion to `to` each row must equal `expected`.
struct ConversionCase {
  const char* name;
  TPxPixelFormat from;
  // Pixels per row; px1g packs eight pixels per byte, most significant bit first, so in BitsToRgb
  // width 10 reads 0xA0, 0x40 as 1,0,1,0,0,0,0,0,0,1 and a set bit becomes 255.
  int width;
  // One row without padding; 16-bit and float samples are little-endian through Word and Float,
  // and pxRGB48 holds red, green, blue words, so Rgb48ToRgb keeps the high bytes 0x12, 0xFF, 0x00
  // and writes them blue first.
  Bytes pixels;
  // The CMYK rows fit each of the first three bytes, red first, being a channel times the fourth
  // byte over 255: 128 * 200 / 255 = 100 in CmykToRgb, and 200 * 257 = 51400 when the target is
  // pxRGB48.
  TPxPixelFormat to;
  // Compared with the pixel bytes only, so padding never enters; 8 to 16 bits multiplies by 257 (2
  // becomes 514) and 16 to 8 bits keeps the high byte.
  Bytes expected;
  // Value range of px16g sources: in Gray16ValueRange, 1000 to 2000 maps 1500 to 500 * 255 / 1000
  // = 127, 1004 to 1, and values outside clamp to 0 or 255.
  int rangeMin = 0;
  int rangeMax = 0;
};

// In FloatToRgb, NaN and -0.2 both give 0 and 1.5 gives 255; values in range scale by 255 and
// truncate, so 0.999 gives 254 and 0.5 gives 127.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// clang-format off
const ConversionCase kConversions[] = {
    // Into px24RGB.
    {"BitsToRgb", px1g, 10, {0xA0, 0x40}, px24RGB, Triples({255, 0, 255, 0, 0, 0, 0, 0, 0, 255})},
    {"IndexesToRgb", px8p, 2, {3, 200}, px24RGB, {3, 252, 21, 200, 55, 120}},
    {"GrayToRgb", px8g, 3, {0, 100, 255}, px24RGB, Triples({0, 100, 255})},
    {"Gray16HighByte", px16g, 3, Join({Word(0x1234), Word(0xFFFF), Word(0x00FF)}), px24RGB,
     Triples({0x12, 0xFF, 0})},
    {"Gray16ValueRange", px16g, 5,
     Join({Word(500), Word(1500), Word(2000), Word(3000), Word(1004)}), px24RGB,
     Triples({0, 127, 255, 255, 1}), 1000, 2000},
    {"FloatToRgb", px32f, 7,
     Join({Float(0), Float(0.5f), Float(1), Float(1.5f), Float(-0.2f), Float(0.999f), Float(kNaN)}),
     px24RGB, Triples({0, 127, 255, 255, 0, 254, 0})},
    {"CmykToRgb", pxCMYK, 3, {255, 255, 255, 255, 255, 128, 0, 200, 10, 20, 30, 0},
     px24RGB, {255, 255, 255, 0, 100, 200, 0, 0, 0}},
    {"Rgb48ToRgb", pxRGB48, 1, Join({Word(0x12AB), Word(0xFF00), Word(0x00FF)}),
     px24RGB, {0x00, 0xFF, 0x12}},
    {"LabToRgb", pxCIELab, 2, {255, 128, 128, 0, 128, 128}, px24RGB, Triples({255, 0})},
    {"Rgb32ToRgb", px32RGB, 2, {1, 2, 3, 4, 5, 6, 7, 8}, px24RGB, {1, 2, 3, 5, 6, 7}},
    // Out of px24RGB.
    {"RgbToBitsThreshold", px24RGB, 3, Triples({0, 200, 100}), px1g, {0x60}},
    {"RgbToGray", px24RGB, 3, {0, 0, 255, 0, 255, 0, 255, 0, 0}, px8g, {53, 181, 20}},
    {"RgbToGray16", px24RGB, 3, {255, 255, 255, 0, 0, 255, 0, 0, 0},
     px16g, Join({Word(65535), Word(13893), Word(0)})},
    {"RgbToFloat", px24RGB, 3, {255, 255, 255, 0, 0, 0, 0, 255, 0},
     px32f, Join({Float(1), Float(0), Float(0.7152f)})},
    {"RgbToCmyk", px24RGB, 2, {0, 100, 200, 0, 0, 0}, pxCMYK, {255, 127, 0, 200, 0, 0, 0, 1}},
    {"RgbToRgb48", px24RGB, 1, {255, 2, 1}, pxRGB48, Join({Word(257), Word(514), Word(65535)})},
    {"RgbToLab", px24RGB, 1, {255, 255, 255}, pxCIELab, {255, 128, 128}},
    {"RgbToRgb32", px24RGB, 2, {1, 2, 3, 4, 5, 6}, px32RGB, {1, 2, 3, 255, 4, 5, 6, 255}},
    // Between other formats.
    {"IndexesToGray", px8p, 2, {3, 200}, px8g, {183, 80}},
    {"IndexesToBits", px8p, 3, {0, 255, 0}, px1g, {0xA0}},
    {"BitsToGray", px1g, 9, {0x80, 0x80}, px8g, {255, 0, 0, 0, 0, 0, 0, 0, 255}},
    {"BitsToGray16", px1g, 2, {0x40}, px16g, Join({Word(0), Word(65535)})},
    {"BitsToRgb32", px1g, 2, {0x80}, px32RGB, {255, 255, 255, 255, 0, 0, 0, 255}},
    {"BitsToFloat", px1g, 2, {0x80}, px32f, Join({Float(1), Float(0)})},
    {"BitsToIndexes", px1g, 3, {0xA0}, px8p, {1, 0, 1}},
    {"GrayToGray16", px8g, 2, {100, 255}, px16g, Join({Word(25700), Word(65535)})},
    {"Gray16ToGray", px16g, 1, Word(0xAB12), px8g, {0xAB}},
    {"FloatToGray", px32f, 1, Float(0.5f), px8g, {127}},
    {"Rgb48ToRgb32", pxRGB48, 1, Join({Word(0x1000), Word(0x2000), Word(0x3000)}),
     px32RGB, {0x30, 0x20, 0x10, 255}},
    {"CmykToRgb48", pxCMYK, 1, {255, 128, 0, 200},
     pxRGB48, Join({Word(51400), Word(25700), Word(0)})},
    {"Rgb32ToGray", px32RGB, 1, {0, 0, 255, 9}, px8g, {53}},
};
// clang-format on

class ConversionTest : public testing::TestWithParam<ConversionCase> {};

// Two identical rows catch a conversion that handles only the first row; palette and value range
// are set before the pixels so the source is complete when SetPixelFormat runs.
TEST_P(ConversionTest, ConvertsEveryRow) {
  const ConversionCase& c = GetParam();
  TPxBitmap bitmap(c.width, 2, c.from);
  if (c.from == px8p) SetTestPalette(bitmap);
  // Cases without a range leave both bounds at 0 and are skipped here.
  if (c.rangeMax > c.rangeMin) bitmap.SetValueRange(c.rangeMin, c.rangeMax);
  for (int y = 0; y < 2; ++y) SetRow(bitmap, y, c.pixels);

  bitmap.SetPixelFormat(c.to);

  // ASSERT stops the case before rows are read with a layout the bitmap does not have.
  ASSERT_EQ(bitmap.PixelFormat(), c.to);
  ASSERT_EQ(bitmap.Width(), c.width);
  for (int y = 0; y < 2; ++y) EXPECT_EQ(RowBytes(bitmap, y), c.expected) << "row " << y;
}

// Each case is named by its `name` field, so a failure reads as, for example,
// Table/ConversionTest.ConvertsEveryRow/GrayToRgb.
INSTANTIATE_TEST_SUITE_P(Table, ConversionTest, testing::ValuesIn(kConversions),
                         [](const auto& info) { return std::string(info.param.name); });

// The top four bits of 0x50 are 0101, so the indexes come out 0, 1, 0, 1 into a two-entry palette
// of black then white.
TEST(BitsToIndexesTest, UsesABlackAndWhitePalette) {
  TPxBitmap bitmap(4, 1, px1g);
  SetRow(bitmap, 0, {0x50});
  bitmap.SetPixelFormat(px8p);
  // `black` starts at {9, 9, 9} so the check shows GetPaletteEntry wrote it.
  TPxRGB black{9, 9, 9}, white{};
  bitmap.GetPaletteEntry(0, black);
  bitmap.GetPaletteEntry(1, white);
  EXPECT_EQ(black, (TPxRGB{0, 0, 0}));
  EXPECT_EQ(white, (TPxRGB{255, 255, 255}));
  EXPECT_EQ(bitmap.PaletteUsed(), 2);
  EXPECT_EQ(RowBytes(bitmap, 0), (Bytes{0, 1, 0, 1}));
}

// The threshold is the integer mean of the rows' integer means (0 here), not
// the mean of all pixels (1).
TEST(BlackWhiteTest, ThresholdIsMeanOfRowMeans) {
  TPxBitmap bitmap(2, 2, px8g);
  SetRow(bitmap, 0, {0, 1});
  SetRow(bitmap, 1, {1, 2});
  // Every pixel, 0 included, is at or above the threshold 0, so all four come out white as 0xC0;
  // RgbToBitsThreshold fits the same rule, its row mean 100 making 100 and 200 white and 0 black.
  bitmap.SetPixelFormat(px1g);
  EXPECT_EQ(RowBytes(bitmap, 0), Bytes{0xC0});
  EXPECT_EQ(RowBytes(bitmap, 1), Bytes{0xC0});
}

// Set bits of a uniformly gray 16 x 16 image dithered to one bit.
std::bitset<256> DitheredBits(int gray) {
  TPxBitmap bitmap(16, 16, px24RGB);
  // The dither test below expects this mode to give a pattern that tiles every 8 pixels.
  bitmap.SetBlackWhiteMode(0);
  bitmap.Fill(MakeColor(gray, gray, gray));
  bitmap.SetPixelFormat(px1g);
  std::bitset<256> bits;
  for (int y = 0; y < 16; ++y) {
    const Bytes row = RowBytes(bitmap, y);
    // Pixel x lives in byte x / 8, most significant bit first: x = 10 reads bit 5 of byte 1.
    for (int x = 0; x < 16; ++x) bits[y * 16 + x] = (row[x / 8] >> (7 - x % 8)) & 1;
  }
  return bits;
}

TEST(BlackWhiteTest, OrderedDitherCoversTheGrayLevels) {
  EXPECT_TRUE(DitheredBits(0).none());
  EXPECT_TRUE(DitheredBits(255).all());
  std::bitset<256> previous;
  // Levels step gray by 4, from 0 to 252; the 16 x 16 image holds four 8 x 8 tiles, so count / 4
  // is white pixels per tile, expected near level * 64 / 63, reaching 64 at level 63.
  for (int level = 0; level < 64; ++level) {
    const std::bitset<256> bits = DitheredBits(level * 4);
    // Each level adds pixels to the ones of the level below.
    EXPECT_EQ(bits & previous, previous) << "level " << level;
    // About level / 63 of every 8 x 8 tile is white.
    EXPECT_NEAR(bits.count() / 4.0, level * 64 / 63.0, 1.0) << "level " << level;
    // The pattern repeats every 8 pixels.
    for (int i = 0; i < 256; ++i) {
      const int x = i % 16, y = i / 16;
      // Compares each pixel with the same spot in the top-left 8 x 8 tile.
      EXPECT_EQ(bits[i], bits[(y % 8) * 16 + x % 8]) << x << "," << y;
    }
    previous = bits;
  }
}

// A 64 x 64 px24RGB bitmap of pseudo-random pixels, black and white included.
void FillRandom(TPxBitmap& bitmap) {
  // ASSERT in a void helper returns from the helper only; the calling test goes on after a failed
  // allocation.
  ASSERT_TRUE(bitmap.Allocate(64, 64, px24RGB));
  std::uint32_t seed = 12345;
  for (int y = 0; y < 64; ++y) {
    Bytes row(64 * 3);
    for (std::uint8_t& b : row)
      b = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    // The first pixel of row 0 is forced black and that of row 1 white, so both extremes always
    // pass through the conversions.
    if (y == 0) std::fill(row.begin(), row.begin() + 3, 0);
    if (y == 1) std::fill(row.begin(), row.begin() + 3, 255);
    SetRow(bitmap, y, row);
  }
}

// Largest byte difference between the pixels of two bitmaps of one size and format.
int LargestDifference(const TPxBitmap& a, const TPxBitmap& b) {
  // Walks both bitmaps by a's height and row length, so b must match a in size and format; a
  // bitmap with no rows gives 0.
  int worst = 0;
  for (int y = 0; y < a.Height(); ++y) {
    const Bytes rowA = RowBytes(a, y), rowB = RowBytes(b, y);
    for (std::size_t i = 0; i < rowA.size(); ++i)
      worst = std::max(worst, std::abs(rowA[i] - rowB[i]));
  }
  return worst;
}

struct RoundTrip {
  TPxPixelFormat via;
  int tolerance;
};

class RoundTripTest : public testing::TestWithParam<RoundTrip> {};

TEST_P(RoundTripTest, ComesBackWithinTolerance) {
  TPxBitmap original, bitmap;
  FillRandom(original);
  // `original` keeps the reference pixels while `bitmap` goes through the two conversions.
  bitmap.Assign(original);
  bitmap.SetPixelFormat(GetParam().via);
  bitmap.SetPixelFormat(px24RGB);
  EXPECT_LE(LargestDifference(bitmap, original), GetParam().tolerance);
}

// RGB48 and 32RGB must come back exactly; CMYK may be off by one because its scaling truncates, as
// 100 * 255 / 200 = 127.5 is stored as 127.
INSTANTIATE_TEST_SUITE_P(Formats, RoundTripTest,
                         testing::Values(RoundTrip{pxRGB48, 0}, RoundTrip{px32RGB, 0},
                                         RoundTrip{pxCMYK, 1}),
                         [](const auto& info) {
                           return std::string(PixelFormatName(info.param.via));
                         });

// Eight-bit L*a*b* cannot bring back every RGB colour (dark saturated ones
// move most), but the L*a*b* bytes of the colour it gives back stay put.
TEST(RoundTripTest, LabBytesAreStable) {
  TPxBitmap lab, again;
  FillRandom(lab);
  lab.SetPixelFormat(pxCIELab);
  again.Assign(lab);
  again.SetPixelFormat(px24RGB);
  again.SetPixelFormat(pxCIELab);
  // The bound is on the Lab bytes after one more trip, not on the RGB pixels.
  EXPECT_LE(LargestDifference(again, lab), 1);
}

TEST(RoundTripTest, GrayKeepsGrayPixels) {
  TPxBitmap bitmap(256, 1, px24RGB);
  Bytes row;
  // Every gray level from 0 to 255 appears once.
  for (int v = 0; v < 256; ++v) row.insert(row.end(), 3, static_cast<std::uint8_t>(v));
  SetRow(bitmap, 0, row);
  // The second pass starts from the result of the first, which must already equal `row`.
  for (TPxPixelFormat via : {px8g, px16g}) {
    bitmap.SetPixelFormat(via);
    bitmap.SetPixelFormat(px24RGB);
    EXPECT_EQ(RowBytes(bitmap, 0), row) << PixelFormatName(via);
  }
}

// Rows stay in order and padding bytes are zeroed, in memory and in a file.
class StorageConversionTest : public testing::TestWithParam<TPxLocation> {};

TEST_P(StorageConversionTest, KeepsRowsAndLocation) {
  // Width 5 forces padding: px8g rows are 8 bytes and px24RGB rows 16 bytes for 15 pixel bytes, so
  // the padding checked is bytes 5 to 7, then byte 15.
  constexpr int kWidth = 5, kHeight = 7;
  TPxBitmap bitmap;
  // Threshold 0 puts even this small bitmap in a temporary file; the memory case leaves the
  // threshold as it is and expects pxMemory.
  if (GetParam() == pxTempFile) bitmap.SetFileStorageThreshold(0);
  ASSERT_TRUE(bitmap.Allocate(kWidth, kHeight, px24RGB));
  ASSERT_EQ(bitmap.Location(), GetParam());
  // Row y holds grays y, 10y, 20y, 30y and 40y, so every row differs and any reordering shows; 40
  // * 6 = 240 stays below 256.
  for (int y = 0; y < kHeight; ++y) SetRow(bitmap, y, Triples({y, 10 * y, 20 * y, 30 * y, 40 * y}));

  bitmap.SetPixelFormat(px8g);
  EXPECT_EQ(bitmap.Location(), GetParam());
  ASSERT_EQ(bitmap.RowLength(), 8);
  for (int y = 0; y < kHeight; ++y) {
    const std::uint8_t* row = bitmap.Scanline(y);
    EXPECT_EQ(Bytes(row, row + 8),
              (Bytes{static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(10 * y),
                     static_cast<std::uint8_t>(20 * y), static_cast<std::uint8_t>(30 * y),
                     static_cast<std::uint8_t>(40 * y), 0, 0, 0}));
  }

  bitmap.SetPixelFormat(px24RGB);
  EXPECT_EQ(bitmap.Location(), GetParam());
  for (int y = 0; y < kHeight; ++y) {
    const std::uint8_t* row = bitmap.Scanline(y);
    EXPECT_EQ(Bytes(row + 15, row + 16), Bytes{0}) << "padding of row " << y;
    EXPECT_EQ(RowBytes(bitmap, y), Triples({y, 10 * y, 20 * y, 30 * y, 40 * y}));
  }
}

INSTANTIATE_TEST_SUITE_P(Locations, StorageConversionTest, testing::Values(pxMemory, pxTempFile),
                         [](const auto& info) {
                           return info.param == pxMemory ? "Memory" : "TempFile";
                         });

// Every pair of formats on small and odd sizes converts.
class AllPairsTest : public testing::TestWithParam<std::pair<int, int>> {};

TEST_P(AllPairsTest, Converts) {
  const auto [width, height] = GetParam();
  // Pairs every enum value from px1g up to kPixelFormatCount with every other, itself included.
  for (int f = px1g; f < kPixelFormatCount; ++f) {
    for (int t = px1g; t < kPixelFormatCount; ++t) {
      const auto from = static_cast<TPxPixelFormat>(f);
      const auto to = static_cast<TPxPixelFormat>(t);
      TPxBitmap bitmap(width, height, from);
      // px32f sources get 0.5; all other formats get 0x4080C0.
      bitmap.Fill(from == px32f ? 0.5 : 0x4080C0);
      bitmap.SetPixelFormat(to);
      ASSERT_EQ(bitmap.PixelFormat(), to) << PixelFormatName(from) << " to " << PixelFormatName(to);
      EXPECT_EQ(bitmap.Width(), width);
      EXPECT_EQ(bitmap.Height(), height);
    }
  }
}

// Few colours get an exact palette: indexes give back every colour.
TEST(QuantizedConversionTest, FewColoursComeBackExactly) {
  // Pixel (x * 30, y * 50, x + y) differs for every x and y, giving 35 colours, few enough for an
  // exact palette; the detours through px32RGB and pxRGB48 must lose nothing either.
  for (TPxPixelFormat from : {px24RGB, px32RGB, pxRGB48}) {
    TPxBitmap bitmap(7, 5, px24RGB);
    for (int y = 0; y < 5; ++y) {
      Bytes row;
      for (int x = 0; x < 7; ++x) row.insert(row.end(), {std::uint8_t(x * 30), std::uint8_t(y * 50), std::uint8_t(x + y)});
      SetRow(bitmap, y, row);
    }
    std::vector<Bytes> original;
    for (int y = 0; y < 5; ++y) original.push_back(RowBytes(bitmap, y));
    bitmap.SetPixelFormat(from);
    bitmap.SetPixelFormat(px8p);
    ASSERT_EQ(bitmap.PixelFormat(), px8p) << PixelFormatName(from);
    bitmap.SetPixelFormat(px24RGB);
    for (int y = 0; y < 5; ++y) EXPECT_EQ(RowBytes(bitmap, y), original[y]) << PixelFormatName(from);
  }
}

// 64 x 4 pixels hold 256 distinct colours, so 16 entries cannot be exact; SetPaletteUsed before
// the conversion caps both the palette size and every index.
TEST(QuantizedConversionTest, PaletteUsedLimitsTheColours) {
  TPxBitmap bitmap(64, 4, px24RGB);
  for (int y = 0; y < 4; ++y) {
    Bytes row;
    for (int x = 0; x < 64; ++x) row.insert(row.end(), {std::uint8_t(x * 4), std::uint8_t(y * 60), std::uint8_t(255 - x * 4)});
    SetRow(bitmap, y, row);
  }
  bitmap.SetPaletteUsed(16);
  bitmap.SetPixelFormat(px8p);
  ASSERT_EQ(bitmap.PixelFormat(), px8p);
  EXPECT_EQ(bitmap.PaletteUsed(), 16);
  for (int y = 0; y < 4; ++y) {
    for (std::uint8_t index : RowBytes(bitmap, y)) EXPECT_LT(index, 16);
  }
}

// 9 x 1 spans two bytes of a px1g row; 1 x 1 and 1 x 5 have single-pixel rows.
INSTANTIATE_TEST_SUITE_P(Sizes, AllPairsTest,
                         testing::Values(std::pair{1, 1}, std::pair{3, 2}, std::pair{9, 1},
                                         std::pair{1, 5}));

struct LabCase {
  Bytes rgb;  // red, green, blue
  Bytes lab;
};

TEST(CieLabTest, KnownColours) {
  const LabCase cases[] = {
      {{255, 255, 255}, {255, 128, 128}}, {{0, 0, 0}, {0, 128, 128}},
      {{128, 128, 128}, {137, 128, 128}}, {{255, 0, 0}, {136, 208, 195}},
      {{0, 255, 0}, {224, 42, 211}},      {{0, 0, 255}, {82, 207, 20}},
  };
  for (const LabCase& c : cases) {
    // LabCase lists red first, while BgrToLab takes blue first, hence the reversal.
    const std::uint8_t bgr[3] = {c.rgb[2], c.rgb[1], c.rgb[0]};
    Bytes lab(3);
    BgrToLab(bgr, lab.data());
    EXPECT_EQ(lab, c.lab) << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
  }
}

TEST(CieLabTest, OutOfGamutClampsChannels) {
  const std::uint8_t lab[3] = {255, 255, 0};  // brighter magenta than sRGB holds
  std::uint8_t bgr[3];
  // Only blue and red are checked: they clamp at 255 instead of wrapping.
  LabToBgr(lab, bgr);
  EXPECT_EQ(bgr[0], 255);
  EXPECT_EQ(bgr[2], 255);
}

}  // namespace
