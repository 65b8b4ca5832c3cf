#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/Endian.h"
#include "codecs/RgbaOracle.h"
#include "codecs/psd/Psd.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct LoadedPsd {
  TPxBitmap bitmap;
  TPxIOParams params;
  std::unique_ptr<TPxMask> mask;
  bool aborting = false;
  std::string reason;
};

std::unique_ptr<LoadedPsd> LoadPsd(const Bytes& file, bool native = false) {
  auto loaded = std::make_unique<LoadedPsd>();
  TPxMemoryStream stream(file);
  TPxIOProgress progress(loaded->aborting);
  loaded->params.NativePixelFormat = native;
  ReadPsdStream(stream, loaded->bitmap, loaded->params, progress, loaded->mask);
  loaded->reason = progress.Reason();
  return loaded;
}

Bytes SavePsd(TPxBitmap& bitmap, int compression, bool* aborting = nullptr) {
  bool failed = false;
  TPxIOProgress progress(failed);
  TPxIOParams params;
  params.PsdCompression = static_cast<std::uint8_t>(compression);
  TPxMemoryStream stream;
  WritePsdStream(stream, bitmap, params, progress);
  if (aborting != nullptr) *aborting = failed;
  return stream.Data();
}

constexpr int kWidth = 21;
constexpr int kHeight = 9;

class PsdOracle : public TRgbaOracle {};

// Every sample of `ours` within `tolerance` of `theirs`, sizes equal.
void ExpectClose(const Bytes& ours, const Bytes& theirs, int tolerance, const char* tool) {
  ASSERT_EQ(ours.size(), theirs.size()) << tool;
  int worst = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(ours[i] - theirs[i]));
  EXPECT_LE(worst, tolerance) << tool;
}

// Fully opaque: the alpha bytes set to 255.
Bytes Opaque(Bytes rgba) {
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return rgba;
}

TEST_F(PsdOracle, FilesWrittenByImageMagickLoadWithItsPixels) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is missing";
  // ImageMagick cannot read its own indexed files ("improper image header");
  // Pillow reads 8-bit files only and takes a set bit of a bitmap file for
  // white, where the format (and ImageMagick) have black. The CMYK formula
  // of our colour conversion truncates where both tools round, and
  // ImageMagick turns 16-bit gray into 8 bits through its own gray, each a
  // difference of 1.
  const struct {
    const char* options;
    int colours;
    int alphaKind;
    int mode;
    int depth;
    bool magickReads;
    bool pillowReads;
    int tolerance;
  } cases[] = {
      {"-alpha off", 0, 0, 3, 8, true, true, 0},
      {"-alpha off -compress RLE", 0, 0, 3, 8, true, true, 0},
      {"-compress RLE", 0, 2, 3, 8, true, true, 0},
      {"-alpha off -colorspace Gray", 0, 0, 1, 8, true, true, 0},
      {"-colorspace Gray -compress RLE", 0, 2, 1, 8, true, false, 0},
      {"-alpha off -type palette", 12, 0, 2, 8, false, true, 0},
      {"-alpha off -type palette -compress RLE", 0, 0, 2, 8, false, true, 0},
      {"-alpha off -type bilevel -depth 1", 2, 0, 0, 1, true, false, 0},
      {"-alpha off -colorspace CMYK", 0, 0, 4, 8, true, true, 1},
      {"-colorspace CMYK -compress RLE", 0, 2, 4, 8, true, false, 1},
      {"-alpha off -depth 16", 0, 0, 3, 16, true, false, 0},
      {"-depth 16 -compress RLE", 0, 2, 3, 16, true, false, 0},
      {"-alpha off -colorspace Gray -depth 16", 0, 0, 1, 16, true, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const Bytes file = MagickWrite({RgbaPattern(kWidth, kHeight, c.colours, c.alphaKind)},
                                   kWidth, kHeight, c.options, "PSD");
    const auto ours = LoadPsd(file);
    ASSERT_FALSE(ours->aborting) << ours->reason;
    EXPECT_EQ(ours->params.PsdColorMode, c.mode);
    EXPECT_EQ(ours->params.BitsPerSample, c.depth);
    const Bytes pixels = RgbaDump(ours->bitmap, ours->mask.get());
    if (c.magickReads) {
      // With alpha ImageMagick also writes the picture as a layer, image 1,
      // and takes the merged picture for one blended with white, which its
      // writer did not do: its reading of the layer is the picture.
      ExpectClose(pixels, MagickDecode(file, "PSD", c.alphaKind != 0 ? 1 : 0).rgba, c.tolerance,
                  "ImageMagick");
    }
    if (HavePillow() && c.pillowReads) {
      ExpectClose(pixels, PillowDecode(file, 0).rgba, c.tolerance, "Pillow");
    }
  }
}

TEST_F(PsdOracle, WhatWeWriteDecodesToOurPixelsInImageMagickAndPillow) {
  if (!HaveImageMagick() || !HavePillow()) GTEST_SKIP() << "ImageMagick or Pillow is missing";
  const struct {
    const char* name;
    int alphaKind;
    TPxPixelFormat format;
    int compression;
  } cases[] = {
      {"RGB raw", 0, px24RGB, 0},     {"RGB PackBits", 0, px24RGB, 1},
      {"RGBA PackBits", 2, px24RGB, 1}, {"RGBA raw", 1, px24RGB, 0},
      {"gray PackBits", 0, px8g, 1},  {"gray raw", 0, px8g, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bitmap = RgbaBitmap(kWidth, kHeight, RgbaPattern(kWidth, kHeight, 0, c.alphaKind));
    bitmap->SetPixelFormat(c.format);
    const Bytes expected = RgbaDump(*bitmap);
    bool aborting = true;
    const Bytes file = SavePsd(*bitmap, c.compression, &aborting);
    ASSERT_FALSE(aborting);
    EXPECT_EQ(LoadBE16(&file.at(24)), c.format == px8g ? 1 : 3);
    // ImageMagick reads the alpha of a file only from its layers; the file
    // has none, so it sees the colours alone.
    EXPECT_EQ(MagickDecode(file, "PSD", 0).rgba, Opaque(expected)) << "ImageMagick";
    EXPECT_EQ(PillowDecode(file, 0).rgba, expected) << "Pillow";
    const auto ours = LoadPsd(file);
    EXPECT_EQ(RgbaDump(ours->bitmap, ours->mask.get()), expected) << "ours";
  }
}

TEST(PsdCodec, NativeReadsKeepGrayAndIndexedPixelsAndTheWriterKeeps16BitGray) {
  TPxBitmap gray(5, 3, px16g);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) StoreLE16(gray.Scanline(y) + 2 * x, static_cast<std::uint16_t>(x * 9001 + y));
  const Bytes file = SavePsd(gray, 1);
  const auto loaded = LoadPsd(file, true);
  ASSERT_FALSE(loaded->aborting) << loaded->reason;
  ASSERT_EQ(loaded->bitmap.PixelFormat(), px16g);
  for (int y = 0; y < 3; ++y)
    EXPECT_EQ(std::memcmp(loaded->bitmap.Scanline(y), gray.Scanline(y), 10), 0) << y;
}

// A Photoshop file: header, colour mode data, no resources, no layers,
// then the image data as given.
Bytes PsdFile(std::uint16_t channels, std::uint32_t height, std::uint32_t width, std::uint16_t depth,
              std::uint16_t mode, const Bytes& colourData, const Bytes& imageData) {
  Bytes file(26, 0);
  std::memcpy(file.data(), "8BPS", 4);
  StoreBE16(&file[4], 1);
  StoreBE16(&file[12], channels);
  StoreBE32(&file[14], height);
  StoreBE32(&file[18], width);
  StoreBE16(&file[22], depth);
  StoreBE16(&file[24], mode);
  Bytes length(4);
  StoreBE32(length.data(), static_cast<std::uint32_t>(colourData.size()));
  file.insert(file.end(), length.begin(), length.end());
  file.insert(file.end(), colourData.begin(), colourData.end());
  file.insert(file.end(), 8, 0);  // no resources, no layers
  file.insert(file.end(), imageData.begin(), imageData.end());
  return file;
}

TEST(PsdReader, HostileFilesFailWithAReasonBeforeAllocating) {
  const Bytes raw = {0, 0};
  const Bytes packBits = {0, 1};
  const struct {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"57 channels", PsdFile(57, 1, 1, 8, 3, {}, raw), "57 channels"},
      {"56 channels, no data", PsdFile(56, 1000, 1000, 8, 3, {}, raw), "too short"},
      {"300000 x 300000", PsdFile(3, 300000, 300000, 8, 3, {}, raw), "300000 x 300000"},
      {"large document", [&] { Bytes f = PsdFile(3, 1, 1, 8, 3, {}, raw); f[5] = 2; return f; }(),
       "large document"},
      {"32 bits", PsdFile(3, 1, 1, 32, 3, {}, raw), "32 bits"},
      {"Lab", PsdFile(3, 1, 1, 8, 9, {}, raw), "colour mode 9"},
      {"RGB of two channels", PsdFile(2, 1, 1, 8, 3, {}, raw), "needs 3 channels"},
      {"short palette", PsdFile(1, 1, 1, 8, 2, Bytes(700, 0), raw), "shorter than 256"},
      {"colour data past the end", [&] { Bytes f = PsdFile(1, 1, 1, 8, 1, {}, raw); f[29] = 99; return f; }(),
       "colour mode data"},
      {"row counts past the end", PsdFile(3, 5000, 30000, 8, 3, {}, packBits), "row byte counts"},
      {"rows beyond PackBits' reach",
       PsdFile(1, 1000, 30000, 8, 1, {}, [] { Bytes d(2 + 2000 + 8, 0); StoreBE16(&d[0], 1); return d; }()),
       "too short"},
      {"ZIP data", PsdFile(1, 1, 1, 8, 1, {}, Bytes{0, 2, 0}), "compression 2"},
      {"not a PSD", Bytes(40, 'x'), "Photoshop header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto loaded = LoadPsd(c.file);
    EXPECT_TRUE(loaded->aborting);
    EXPECT_NE(loaded->reason.find(c.reason), std::string::npos) << loaded->reason;
    EXPECT_TRUE(loaded->bitmap.IsEmpty());
  }
}

TEST(PsdReader, RowCountsThatLieGiveZeroRowsNotAFault) {
  // 2 x 2 gray, PackBits: the first row's count claims 200 bytes, the second
  // 0; only 3 bytes of data follow.
  const Bytes data = {0, 1, 0, 200, 0, 0, 1, 7, 9};
  const auto loaded = LoadPsd(PsdFile(1, 2, 2, 8, 1, {}, data), true);
  ASSERT_FALSE(loaded->aborting) << loaded->reason;
  EXPECT_EQ(loaded->bitmap.Scanline(0)[0], 7);
  EXPECT_EQ(loaded->bitmap.Scanline(0)[1], 9);
  EXPECT_EQ(loaded->bitmap.Scanline(1)[0], 0);
}

TEST(PsdWriter, RefusesImagesLargerThanTheFormat) {
  TPxBitmap wide(30001, 1, px8g);
  bool aborting = false;
  SavePsd(wide, 1, &aborting);
  EXPECT_TRUE(aborting);
}

}  // namespace
