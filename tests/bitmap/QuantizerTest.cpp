/*
 * Tests how TPxQuantizer builds a palette of at most the requested size and maps colours to
 * indexes. Few colours give an exact list, gray images and colourless formats give a gray ramp,
 * and px8p sources lend their own palette. Other images get a palette computed by NeuralPalette or
 * VarianceCutPalette, chosen by QuantizerSettings().QuantizerMethod and the colour count. Images
 * come from RgbImage, mostly with the seeded Photo gradient, and the fixture resets the global
 * settings around each test so a method choice cannot leak. The last tests send the same pixels to
 * external scripts through RunOracle and compare palettes and per-pixel indexes as hex.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Oracle.h"
#include "bitmap/Bitmap.h"
#include "bitmap/GrayBitmap.h"
#include "bitmap/NeuralPalette.h"
#include "bitmap/Quantizer.h"
#include "bitmap/VarianceCutPalette.h"

namespace {

using Palette = std::vector<TPxRGB>;
using PixelFn = std::function<TPxRGB(int x, int y)>;

// Marks palette entries that nothing wrote.
constexpr TPxRGB kUntouched{1, 2, 3};

TPxRGB Gray(int level) {
  const auto v = static_cast<std::uint8_t>(level);
  return TPxRGB{v, v, v};
}

// The default threshold is the largest int64, so no image here reaches it; passing 0 gives
// pxTempFile, as TempFileStorageGivesTheSamePalette checks.
std::unique_ptr<TPxBitmap> RgbImage(int width, int height, const PixelFn& pixel,
                                    std::int64_t fileStorageThreshold = std::numeric_limits<std::int64_t>::max()) {
  auto bitmap = std::make_unique<TPxBitmap>();
  bitmap->SetFileStorageThreshold(fileStorageThreshold);
  // EXPECT rather than ASSERT, since gtest's ASSERT cannot return from a function that returns a
  // value.
  EXPECT_TRUE(bitmap->Allocate(width, height, px24RGB));
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->Scanline(y);
    for (int x = 0; x < width; ++x) {
      const TPxRGB c = pixel(x, y);
      // Stored blue, green, red, the order PixelsOf reads back.
      row[3 * x] = c.b;
      row[3 * x + 1] = c.g;
      row[3 * x + 2] = c.r;
    }
  }
  return bitmap;
}

std::uint8_t Clamp8(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Smooth gradients with noise of the given amplitude: many distinct colours.
PixelFn Photo(int width, int height, int noise) {
  // The seed sits in a shared_ptr so every copy of the returned function, std::function copies
  // included, advances one sequence. Each Photo call restarts at 12345, so equal arguments give
  // equal images when pixels are asked for in the same order.
  auto seed = std::make_shared<std::uint32_t>(12345);
  return [=](int x, int y) {
    auto jitter = [&] {
      *seed = *seed * 1664525u + 1013904223u;
      // Top byte of the new seed modulo 2 * noise + 1, shifted to -noise..noise: noise 20 gives
      // -20..20. The seed advances even when noise is 0.
      return noise == 0 ? 0 : static_cast<int>(*seed >> 24) % (2 * noise + 1) - noise;
    };
    // Red ramps 0 to 255 across, green 0 to 255 down, and blue is 128 + (r - g) / 2; max(..., 1)
    // avoids dividing by zero on a side of one pixel.
    const int r = 255 * x / std::max(width - 1, 1);
    const int g = 255 * y / std::max(height - 1, 1);
    const int b = 128 + (r - g) / 2;
    // A braced list evaluates left to right, so jitter is drawn for blue, then green, then red.
    return TPxRGB{Clamp8(b + jitter()), Clamp8(g + jitter()), Clamp8(r + jitter())};
  };
}

std::vector<TPxRGB> PixelsOf(const TPxBitmap& bitmap) {
  std::vector<TPxRGB> pixels;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.Scanline(y);
    for (int x = 0; x < bitmap.Width(); ++x) pixels.push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
  }
  return pixels;
}

// Sum of the three channel differences, from 0 to 765.
int CityBlock(TPxRGB a, TPxRGB b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

class QuantizerTest : public ::testing::Test {
 protected:
  // QuantizerSettings() is shared global state, so each test starts and ends with defaults.
  void SetUp() override { QuantizerSettings() = TPxQuantizerSettings{}; }
  void TearDown() override { QuantizerSettings() = TPxQuantizerSettings{}; }
};

// ---- Gray test --------------------------------------------------------------

TEST(GrayTest, ChecksPixelsOfColourImagesAndPaletteOfIndexedOnes) {
  struct Case {
    const char* name;
    TPxPixelFormat format;
    bool colourful;  // one pixel or palette entry has differing channels
    bool gray;
  };
  const Case cases[] = {
      {"24-bit gray", px24RGB, false, true}, {"24-bit colour", px24RGB, true, false},
      {"8p gray palette", px8p, false, true}, {"8p colour entry", px8p, true, false},
      {"8g", px8g, false, true},              {"1g", px1g, false, true},
      {"16g", px16g, false, true},            {"32RGB colour", px32RGB, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPxBitmap bitmap(5, 3, c.format);
    // Every byte, padding included, is 0x40: a gray in the RGB formats and index 64 in px8p.
    for (int y = 0; y < 3; ++y) std::fill_n(bitmap.Scanline(y), bitmap.RowLength(), 0x40);
    for (int i = 0; i < bitmap.PaletteCount(); ++i) bitmap.SetPaletteEntry(i, Gray(i));
    if (c.colourful) {
      bitmap.Scanline(2)[2] = 0x41;  // red of the first pixel in colour formats
      // No pixel uses entry 255, yet the px8p colour case expects non-gray, so the check covers
      // palette entries beyond those in use.
      bitmap.SetPaletteEntry(255, TPxRGB{255, 255, 254});
    }
    EXPECT_EQ(IsGrayBitmap(bitmap), c.gray);
  }
  // A default-constructed bitmap without pixels counts as gray.
  EXPECT_TRUE(IsGrayBitmap(TPxBitmap()));
}

// ---- Palette choice ---------------------------------------------------------

TEST_F(QuantizerTest, FewColoursGiveTheExactPaletteInOrderOfFirstAppearance) {
  // 200 colours, each on two pixels; the second half of the image repeats
  // the first in reverse, so only the first half fixes the order.
  auto colourOf = [](int k) { return TPxRGB{static_cast<std::uint8_t>(k * 7), static_cast<std::uint8_t>(k), 9}; };
  // Colour (i * 37) % 200: 37 shares no factor with 200, so pixels 0 to 199 show each colour once,
  // and pixels 200 to 399 run 399 - i from 199 down to 0, repeating them in reverse.
  auto bitmap = RgbImage(25, 16, [&](int x, int y) {
    const int i = y * 25 + x;
    return colourOf(i < 200 ? (i * 37) % 200 : (399 - i) * 37 % 200);
  });
  Palette palette(256, kUntouched);
  TPxQuantizer quantizer(*bitmap, 256, palette.data());
  EXPECT_FALSE(quantizer.IsGray());
  // Entry i is the colour first seen at pixel i: entry 1 is colourOf(37).
  for (int i = 0; i < 200; ++i) EXPECT_EQ(palette[i], colourOf((i * 37) % 200)) << i;
  for (int i = 200; i < 256; ++i) EXPECT_EQ(palette[i], kUntouched) << i;
  for (const TPxRGB& c : PixelsOf(*bitmap)) EXPECT_EQ(palette[quantizer.ColourIndex(c)], c);
  // A colour absent from the exact palette falls back to index 0.
  EXPECT_EQ(quantizer.ColourIndex(TPxRGB{1, 1, 1}), 0);  // not in the image
}

TEST_F(QuantizerTest, ExactPaletteHoldsUpToTheColourCount) {
  // Sixteen colours with blue 40x + 1 and green 60y + 3; the last pixel, (3, 3), is {121, 183, 7}
  // and lands in entry 15.
  auto bitmap = RgbImage(4, 4, [](int x, int y) { return TPxRGB{static_cast<std::uint8_t>(40 * x + 1), static_cast<std::uint8_t>(60 * y + 3), 7}; });
  Palette exact(16, kUntouched);
  TPxQuantizer fits(*bitmap, 16, exact.data());
  EXPECT_EQ(exact[15], (TPxRGB{121, 183, 7}));
  // One colour too many: the variance cut's grid values instead.
  Palette computed(15, kUntouched);
  TPxQuantizer overflows(*bitmap, 15, computed.data());
  // Fifteen entries cannot hold sixteen colours, so the entries are variance-cut grid values, each
  // channel a multiple of 8.
  for (const TPxRGB& c : computed) EXPECT_TRUE(c.r % 8 == 0 && c.g % 8 == 0 && c.b % 8 == 0);
}

TEST_F(QuantizerTest, GrayImagesGetAGrayRamp) {
  struct Case {
    int colours;
    std::vector<int> ramp;  // the first entries
  };
  const Case cases[] = {
      {16, {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240}},
      {3, {0, 85, 170}},
      {1, {0}},
      {256, {0, 1, 2, 3}},
  };
  // The 300 x 2 image holds every gray level, so only its grayness decides the ramp.
  auto bitmap = RgbImage(300, 2, [](int x, int) { return Gray(x % 256); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colours);
    Palette palette(c.colours);
    TPxQuantizer quantizer(*bitmap, c.colours, palette.data());
    EXPECT_TRUE(quantizer.IsGray());
    // The ramps fit i * 256 / colours truncated: 3 colours give 0, 85, 170.
    for (std::size_t i = 0; i < c.ramp.size(); ++i) EXPECT_EQ(palette[i], Gray(c.ramp[i])) << i;
    EXPECT_EQ(quantizer.ColourIndex(Gray(255)), c.colours - 1);
    EXPECT_EQ(quantizer.ColourIndex(Gray(0)), 0);
  }
  Palette sixteen(16);
  // Gray 200 with 16 entries maps to 12, fitting 200 * 16 / 256 = 12.5 truncated; gray 255 gives
  // 15.
  EXPECT_EQ(TPxQuantizer(*bitmap, 16, sixteen.data()).ColourIndex(Gray(200)), 12);
}

TEST_F(QuantizerTest, FormatsWithoutColourGetTheRampToo) {
  // The px8g bitmap is never written: its format alone makes it gray, and 4 entries give 0, 64,
  // 128, 192.
  TPxBitmap bitmap(7, 3, px8g);
  Palette palette(4);
  TPxQuantizer quantizer(bitmap, 4, palette.data());
  EXPECT_TRUE(quantizer.IsGray());
  EXPECT_EQ(palette, (Palette{Gray(0), Gray(64), Gray(128), Gray(192)}));
  EXPECT_EQ(quantizer.ColourIndex(Gray(130)), 2);
}

TEST_F(QuantizerTest, IndexedSourcesLendTheirPalette) {
  TPxBitmap bitmap(3, 3, px8p);
  // Entry i is {i, 0, 200} in blue, green, red order; only the first 16 entries are copied into
  // `palette`.
  for (int i = 0; i < 256; ++i) bitmap.SetPaletteEntry(i, TPxRGB{static_cast<std::uint8_t>(i), 0, 200});
  bitmap.SetPaletteEntry(5, TPxRGB{2, 0, 200});  // a second entry of colour 2
  Palette palette(16, kUntouched);
  TPxQuantizer quantizer(bitmap, 16, palette.data());
  EXPECT_FALSE(quantizer.IsGray());
  EXPECT_EQ(palette[15], (TPxRGB{15, 0, 200}));
  EXPECT_EQ(quantizer.ColourIndex(TPxRGB{5, 0, 200}), 0);  // entry 5 now holds colour 2
  // Entries 2 and 5 now hold the same colour, and the lower index is returned.
  EXPECT_EQ(quantizer.ColourIndex(TPxRGB{2, 0, 200}), 2);
  EXPECT_EQ(quantizer.ColourIndex(TPxRGB{9, 0, 200}), 9);
  EXPECT_EQ(quantizer.ColourIndex(TPxRGB{100, 0, 200}), 0);  // beyond the 16 copied entries
}

// Method -1 chooses neural from 128 colours up and variance cut below, 0 forces neural, and 1 and
// 7 give variance cut. Each expected palette comes from the same class, with the same sampling
// factor for neural.
TEST_F(QuantizerTest, MethodFollowsTheSettingAndTheColourCount) {
  struct Case {
    int method;
    int colours;
    bool neural;
  };
  const Case cases[] = {{-1, 256, true}, {-1, 128, true}, {-1, 127, false}, {-1, 16, false},
                        {0, 16, true},   {1, 256, false}, {7, 16, false}};
  auto bitmap = RgbImage(60, 50, Photo(60, 50, 20));
  const int factor = NeuralSamplingFactor(60 * 50, -1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " " << c.colours);
    QuantizerSettings().QuantizerMethod = c.method;
    Palette palette(c.colours, kUntouched);
    TPxQuantizer quantizer(*bitmap, c.colours, palette.data());
    Palette expected(c.colours, kUntouched);
    if (c.neural) {
      NeuralPalette(*bitmap, c.colours, factor).WritePalette(expected.data());
    } else {
      VarianceCutPalette(*bitmap, c.colours).WritePalette(expected.data());
      for (const TPxRGB& e : palette) EXPECT_TRUE(e.r % 8 == 0 && e.g % 8 == 0 && e.b % 8 == 0);
    }
    EXPECT_EQ(palette, expected);
  }
}

TEST(NeuralSamplingFactorTest, FollowsQualityOrImageSize) {
  struct Case {
    std::int64_t pixels;
    int quality;
    int factor;
  };
  // Quality -1 follows the pixel count: 1999 pixels give 1, 2000 give 2, and 2^40 stops at 30.
  // Other qualities ignore size: 0 gives 30, 50 gives 15, and 99 or more give 1.
  const Case cases[] = {
      {640 * 480, -1, 29}, {40 * 40, -1, 1},   {1999, -1, 1},    {2000, -1, 2},
      {20000, -1, 4},      {std::int64_t{1} << 40, -1, 30},      {100, 0, 30},
      {100, 50, 15},       {100, 99, 1},       {100, 100, 1},    {100, 500, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NeuralSamplingFactor(c.pixels, c.quality), c.factor) << c.pixels << " " << c.quality;
  }
}

// ---- Index ranges and robustness --------------------------------------------

TEST_F(QuantizerTest, EveryIndexIsInRangeForEveryMethodAndColourCount) {
  auto bitmap = RgbImage(37, 23, Photo(37, 23, 60));
  std::vector<TPxRGB> probes = PixelsOf(*bitmap);
  // 52 extra probes for v = 0 to 255; v * 3 wraps in the cast, so red jumps around.
  for (int v = 0; v < 256; v += 5) probes.push_back(TPxRGB{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v * 3)});
  for (int method : {0, 1}) {
    QuantizerSettings().QuantizerMethod = method;
    // Includes both ends, 1 and 256, and both sides of 128.
    for (int colours : {1, 2, 7, 16, 127, 128, 200, 256}) {
      SCOPED_TRACE(testing::Message() << "method " << method << ", colours " << colours);
      Palette palette(colours);
      TPxQuantizer quantizer(*bitmap, colours, palette.data());
      for (const TPxRGB& c : probes) {
        const int index = quantizer.ColourIndex(c);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, colours);
      }
    }
  }
}

TEST_F(QuantizerTest, ColourCountsOutsideOneTo256AreClampedOrRefused) {
  auto bitmap = RgbImage(20, 20, Photo(20, 20, 30));
  for (int colours : {0, -4}) {
    Palette palette(4, kUntouched);
    TPxQuantizer quantizer(*bitmap, colours, palette.data());
    // Counts of zero or below write nothing and map every colour to 0.
    EXPECT_EQ(palette, Palette(4, kUntouched));
    EXPECT_EQ(quantizer.ColourIndex(TPxRGB{10, 20, 30}), 0);
  }
  Palette large(1000, kUntouched);
  TPxQuantizer quantizer(*bitmap, 1000, large.data());
  // Above 256, only the first 256 entries are written and every index stays below 256.
  EXPECT_TRUE(std::all_of(large.begin() + 256, large.end(), [](TPxRGB c) { return c == kUntouched; }));
  for (const TPxRGB& c : PixelsOf(*bitmap)) EXPECT_LT(quantizer.ColourIndex(c), 256);
}

TEST_F(QuantizerTest, TinyAndEmptyImages) {
  auto one = RgbImage(1, 1, [](int, int) { return TPxRGB{10, 20, 30}; });
  Palette palette(256, kUntouched);
  TPxQuantizer quantizer(*one, 256, palette.data());
  EXPECT_EQ(palette[0], (TPxRGB{10, 20, 30}));
  EXPECT_EQ(palette[1], kUntouched);
  EXPECT_EQ(quantizer.ColourIndex(TPxRGB{10, 20, 30}), 0);

  // The computed methods directly, on one pixel and on no pixels at all.
  const TPxBitmap empty;
  // The computed methods run on a single pixel and on a bitmap with no pixels at all.
  for (const TPxBitmap* source : {static_cast<const TPxBitmap*>(one.get()), &empty}) {
    const TPxBitmap& image = *source;
    VarianceCutPalette cut(image, 16);
    // Even with no pixels there is one box, and every colour maps to it.
    EXPECT_EQ(cut.BoxCount(), 1);
    EXPECT_EQ(cut.ColourIndex(TPxRGB{200, 0, 9}), 0);
    NeuralPalette neural(image, 256, 1);
    Palette learnt(256);
    neural.WritePalette(learnt.data());
    const int index = neural.ColourIndex(TPxRGB{10, 20, 30});
    EXPECT_GE(index, 0);
    EXPECT_LT(index, 256);
  }
}

TEST_F(QuantizerTest, TempFileStorageGivesTheSamePalette) {
  for (int method : {0, 1}) {
    QuantizerSettings().QuantizerMethod = method;
    auto inMemory = RgbImage(45, 31, Photo(45, 31, 25));
    // Photo restarts its seed per call, so both images hold the same pixels and only their storage
    // differs.
    auto inFile = RgbImage(45, 31, Photo(45, 31, 25), 0);
    ASSERT_EQ(inFile->Location(), pxTempFile);
    Palette a(64);
    Palette b(64);
    TPxQuantizer qa(*inMemory, 64, a.data());
    TPxQuantizer qb(*inFile, 64, b.data());
    EXPECT_EQ(a, b) << method;
    for (const TPxRGB& c : PixelsOf(*inMemory)) ASSERT_EQ(qa.ColourIndex(c), qb.ColourIndex(c));
  }
}

// ---- Neural network ---------------------------------------------------------

TEST(NeuralPaletteTest, SmoothGradientMapsToNearbyColours) {
  auto bitmap = RgbImage(128, 96, Photo(128, 96, 0));
  Palette palette(256);
  NeuralPalette neural(*bitmap, 256, NeuralSamplingFactor(128 * 96, -1));
  neural.WritePalette(palette.data());
  double total = 0;
  const std::vector<TPxRGB> pixels = PixelsOf(*bitmap);
  for (const TPxRGB& c : pixels) total += CityBlock(c, palette[neural.ColourIndex(c)]);
  EXPECT_LT(total / pixels.size(), 20.0);  // 17.2 here; untrained neurons give over 100
}

TEST(NeuralPaletteTest, IndexSearchFindsANearestEntry) {
  auto bitmap = RgbImage(50, 40, Photo(50, 40, 40));
  for (int colours : {1, 3, 64, 256}) {
    SCOPED_TRACE(colours);
    Palette palette(colours);
    // Factor 1 passed directly instead of one from NeuralSamplingFactor.
    NeuralPalette neural(*bitmap, colours, 1);
    neural.WritePalette(palette.data());
    for (int v = 0; v < 4096; v += 7) {
      // Blue v * 16 and red v / 16 * 16 wrap in the cast, so the probes mix many channel
      // combinations.
      const TPxRGB c{static_cast<std::uint8_t>(v * 16), static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v / 16 * 16)};
      // 1000 exceeds the largest city-block distance, 765.
      int nearest = 1000;
      for (const TPxRGB& e : palette) nearest = std::min(nearest, CityBlock(c, e));
      // Only distances are compared, so a tie between entries passes with either index.
      ASSERT_EQ(CityBlock(c, palette[neural.ColourIndex(c)]), nearest);
    }
  }
}

// ---- Variance cut -----------------------------------------------------------

TEST(VarianceCutPaletteTest, OneColourMakesOneBox) {
  auto bitmap = RgbImage(9, 5, [](int, int) { return TPxRGB{77, 150, 3}; });
  VarianceCutPalette cut(*bitmap, 16);
  EXPECT_EQ(cut.BoxCount(), 1);
  Palette palette(16, kUntouched);
  cut.WritePalette(palette.data());
  EXPECT_EQ(palette[0], (TPxRGB{72, 144, 0}));  // cells 9, 18, 0 times 8
  EXPECT_EQ(palette[1], kUntouched);
  // With a single box, every colour, near or far, maps to 0.
  for (const TPxRGB& c : {TPxRGB{77, 150, 3}, TPxRGB{0, 0, 0}, TPxRGB{255, 255, 255}}) {
    EXPECT_EQ(cut.ColourIndex(c), 0);
  }
}

TEST(VarianceCutPaletteTest, EachPaletteColourMapsToItsOwnBox) {
  auto bitmap = RgbImage(64, 48, Photo(64, 48, 50));
  for (int colours : {2, 16, 100, 256}) {
    SCOPED_TRACE(colours);
    VarianceCutPalette cut(*bitmap, colours);
    // The noisy image is expected to fill enough cells to reach every count asked, up to 256.
    EXPECT_EQ(cut.BoxCount(), colours);
    Palette palette(colours);
    cut.WritePalette(palette.data());
    // Each palette colour falls in the box it came from.
    for (int i = 0; i < cut.BoxCount(); ++i) EXPECT_EQ(cut.ColourIndex(palette[i]), i);
  }
}

TEST(VarianceCutPaletteTest, StopsWhenNoBoxCanBeCut) {
  // Four colours in four cells: four boxes at most, whatever is asked.
  auto bitmap = RgbImage(4, 3, [](int x, int) { return Gray(x * 64); });
  VarianceCutPalette cut(*bitmap, 16);
  EXPECT_EQ(cut.BoxCount(), 4);
}

// ---- Computed palettes against the independent scripts -----------------------

std::string Hex(const Palette& palette) {
  std::vector<std::uint8_t> bytes;
  // Blue, green, red per entry, the byte order of the pixel rows.
  for (const TPxRGB& e : palette) bytes.insert(bytes.end(), {e.b, e.g, e.r});
  return ToHex(bytes);
}

struct OracleCase {
  // `factor` reaches only the neural script; the variance-cut cases leave it 0.
  int width, height, colours, noise, factor;
};

// What both scripts print after their own first lines: the palette, and the
// index of every pixel.
template <class Method>
void ExpectPaletteAndIndices(std::istream& oracle, const Method& method, int entries,
                             const TPxBitmap& bitmap) {
  Palette palette(entries);
  method.WritePalette(palette.data());
  std::vector<std::uint8_t> indices;
  // Indexes fit a byte since every palette here has at most 256 entries.
  for (const TPxRGB& p : PixelsOf(bitmap)) indices.push_back(static_cast<std::uint8_t>(method.ColourIndex(p)));
  std::string expectedPalette, expectedIndices;
  // Reads the next two whitespace-separated tokens; ASSERT stops the case if the script printed
  // fewer.
  ASSERT_TRUE(oracle >> expectedPalette >> expectedIndices);
  EXPECT_EQ(Hex(palette), expectedPalette);
  EXPECT_EQ(ToHex(indices), expectedIndices);
}

std::string OracleArguments(const OracleCase& c, const TPxBitmap& bitmap, bool withFactor) {
  // Arguments are width, height, colours, the sampling factor when asked, then every pixel as one
  // hex string.
  std::string arguments =
      std::to_string(c.width) + " " + std::to_string(c.height) + " " + std::to_string(c.colours);
  if (withFactor) arguments += " " + std::to_string(c.factor);
  return arguments + " " + Hex(PixelsOf(bitmap));
}

TEST(VarianceCutPaletteTest, MatchesTheIndependentScript) {
  // The last case asks 255 colours with noise 127, the widest jitter Photo can give.
  const OracleCase cases[] = {{23, 17, 16, 40, 0}, {40, 30, 7, 90, 0}, {31, 9, 64, 10, 0}, {12, 11, 255, 127, 0}};
  for (const OracleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.colours);
    auto bitmap = RgbImage(c.width, c.height, Photo(c.width, c.height, c.noise));
    VarianceCutPalette cut(*bitmap, c.colours);
    std::istringstream oracle(RunOracle("variance_cut.py", OracleArguments(c, *bitmap, false)));
    int boxes = 0;
    // The variance-cut script prints its box count before the palette and indexes.
    ASSERT_TRUE(oracle >> boxes);
    EXPECT_EQ(cut.BoxCount(), boxes);
    ExpectPaletteAndIndices(oracle, cut, cut.BoxCount(), *bitmap);
  }
}

TEST(NeuralPaletteTest, MatchesTheIndependentScript) {
  const OracleCase cases[] = {{30, 20, 256, 30, 1}, {41, 13, 16, 60, 2}, {25, 25, 128, 10, 5}, {7, 3, 64, 90, 1}};
  for (const OracleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.colours);
    auto bitmap = RgbImage(c.width, c.height, Photo(c.width, c.height, c.noise));
    NeuralPalette neural(*bitmap, c.colours, c.factor);
    std::istringstream oracle(RunOracle("neural_palette.py", OracleArguments(c, *bitmap, true)));
    ExpectPaletteAndIndices(oracle, neural, c.colours, *bitmap);
  }
}

}  // namespace
