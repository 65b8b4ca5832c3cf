/*
 * Checks the BMP codec against ImageMagick and Pillow in both directions: files the tools write in
 * several BMP subtypes must load to the pixels they hold and report the expected bit count,
 * compression and version, and files this codec writes must decode in the tools to the exact
 * input. The TRgbOracle fixture, set up for "bmp" at 21 by 9, passes pixels to and from the tools
 * as red, green, blue dumps of three bytes per pixel. Each test skips when its tools are missing.
 * FirstDifference turns a mismatch into a pixel position for the failure message.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "Oracle.h"
#include "codecs/RgbOracleFixture.h"
#include "codecs/bmp/BmpTestSupport.h"

namespace {

namespace fs = std::filesystem;

// 21 pixels make a 63-byte 24-bit row, so each stored row needs one byte of padding to reach a
// multiple of four.
constexpr int kWidth = 21;
constexpr int kHeight = 9;

Bytes Pattern(int colours) { return RgbPattern(kWidth, kHeight, colours); }

// Where two pixel dumps part, for failure messages.
std::string FirstDifference(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size())
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      // Dumps hold three bytes per pixel; for example i = 65 gives pixel 21, reported as (0, 1)
      // byte 2.
      const std::size_t pixel = i / 3;
      return "pixel (" + std::to_string(pixel % kWidth) + ", " + std::to_string(pixel / kWidth) +
             ") byte " + std::to_string(i % 3) + ": " + std::to_string(a[i]) + " vs " +
             std::to_string(b[i]);
    }
  }
  return "none";
}

std::unique_ptr<TPxBitmap> BitmapOf(const Bytes& rgb) { return RgbBitmap(kWidth, kHeight, rgb); }

class BmpOracle : public TRgbOracle {
 protected:
  BmpOracle() : TRgbOracle("bmp", kWidth, kHeight) {}
};

// One ImageMagick subtype: `colours` is the pattern's colour count (0 for many) and `version` the
// BmpVersion the reader must report.
struct ForeignCase {
  const char* options;
  int colours;
  int bits;         // bit count we must have seen
  int compression;  // BmpCompression we must have seen
  std::uint8_t version;
};

TEST_F(BmpOracle, FilesWrittenByImageMagickLoadWithTheSamePixels) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is missing";
  const ForeignCase cases[] = {
      {"BMP3:", 0, 24, 0, 1},
      {"BMP2:", 0, 24, 0, 2},
      {"-type palette BMP3:", 12, 4, 0, 1},
      {"-type palette BMP2:", 12, 4, 0, 2},
      {"-type palette -compress RLE BMP3:", 12, 8, 1, 1},
      {"-colors 200 -type palette -compress RLE BMP3:", 0, 8, 1, 1},
      {"-type bilevel BMP3:", 2, 1, 0, 1},
      {"-define bmp:subtype=RGB565 BMP:", 0, 16, 0, 0},
  };
  for (const ForeignCase& c : cases) {
    const Bytes rgb = Pattern(c.colours);
    const Bytes file = MagickWrite(rgb, c.options);
    auto loaded = LoadBmp(file);
    ASSERT_FALSE(loaded->aborting) << c.options;
    // The reader reports 16-bit pixels as BitsPerSample 5, which this turns into 5 * 3 + 1 = 16;
    // 4- and 1-bit files report their own count, and 8-bit samples are checked through
    // SamplesPerPixel below, giving 24 for RGB and 8 for indices.
    const int bits = loaded->params.BitsPerSample * (loaded->params.BitsPerSample == 5 ? 3 : 1) +
                     (loaded->params.BitsPerSample == 5 ? 1 : 0);
    if (loaded->params.BitsPerSample == 8) {
      EXPECT_EQ(8 * loaded->params.SamplesPerPixel, c.bits) << c.options;
    } else {
      EXPECT_EQ(bits, c.bits) << c.options;
    }
    EXPECT_EQ(loaded->params.BmpCompression, c.compression) << c.options;
    EXPECT_EQ(loaded->params.BmpVersion, c.version) << c.options;
    // What 200 colours and 16-bit pixels hold is ImageMagick's choice; of
    // its 16-bit pixels we give the top 5, 6 and 5 bits of red, green, blue.
    Bytes expected = c.colours == 0 && c.bits <= 16 ? MagickPixels(file) : rgb;
    // Masking keeps the top bits; for example a red of 0x9B becomes 0x98, and a green of 0x9B
    // becomes 0x98 as well, while 0x9E in green stays 0x9C.
    if (c.bits == 16) {
      for (std::size_t i = 0; i < expected.size(); ++i) expected[i] &= i % 3 == 1 ? 0xFC : 0xF8;
    }
    const Bytes ours = RgbDump(loaded->bitmap);
    EXPECT_TRUE(ours == expected) << c.options << ", " << FirstDifference(ours, expected);
  }
}

TEST_F(BmpOracle, FilesWrittenByPillowLoadWithTheSamePixels) {
  if (!HavePillow()) GTEST_SKIP() << "Pillow is missing";
  const struct {
    const char* mode;
    int colours;
  } cases[] = {{"RGB", 0}, {"RGBA", 0}, {"P", 12}, {"L", 0}, {"1", 2}};
  for (const auto& c : cases) {
    const Bytes file = PillowWrite(Pattern(c.colours), c.mode);
    auto loaded = LoadBmp(file);
    ASSERT_FALSE(loaded->aborting) << c.mode;
    EXPECT_EQ(RgbDump(loaded->bitmap), PillowPixels(file)) << c.mode;
    // Only the 12-colour palette and two-colour cases must also equal the pattern itself; the
    // other modes are held to what Pillow reads back from its own file.
    if (c.colours != 0) {
      EXPECT_EQ(RgbDump(loaded->bitmap), Pattern(c.colours)) << c.mode;
    }
  }
}

// One file this codec writes: the requested BitsPerSample, SamplesPerPixel, BmpVersion and
// BmpCompression, the pattern's colour count, and whether an alpha channel is written.
struct OwnCase {
  const char* name;
  int bitsPerSample;
  int samplesPerPixel;
  std::uint8_t version;
  std::uint8_t compression;
  int colours;
  bool alpha;
};

TEST_F(BmpOracle, FilesWeWriteDecodeToTheSamePixelsElsewhere) {
  const bool magick = HaveImageMagick();
  const bool pillow = HavePillow();
  if (!magick && !pillow) GTEST_SKIP() << "neither ImageMagick nor Pillow is installed";
  const OwnCase cases[] = {
      {"24", 8, 3, 1, 0, 0, false},
      {"24 core", 8, 3, 2, 0, 0, false},
      {"24 os2", 8, 3, 3, 0, 0, false},
      {"32", 8, 3, 1, 0, 0, true},
      {"8", 8, 1, 1, 0, 12, false},
      {"8 rle", 8, 1, 1, 1, 12, false},
      {"8 core", 8, 1, 2, 0, 12, false},
      {"4", 4, 1, 1, 0, 12, false},
      {"4 rle", 4, 1, 1, 1, 12, false},
      {"1 two colours", 1, 1, 1, 0, 2, false},
      {"1 coloured pair", 1, 1, 1, 0, 0, false},
  };
  for (const OwnCase& c : cases) {
    // The coloured pair: two colours that are not black and white.
    Bytes rgb = Pattern(c.colours);
    // Every fourth pixel takes the first colour and all others the second, so the image has
    // exactly two colours, neither black nor white, and the 1-bit file must keep both in its
    // table.
    if (std::string(c.name) == "1 coloured pair") {
      for (std::size_t i = 0; i < rgb.size(); i += 3) {
        const bool first = (i / 3) % 4 == 0;
        rgb[i] = first ? 200 : 30;
        rgb[i + 1] = first ? 180 : 60;
        rgb[i + 2] = first ? 20 : 90;
      }
    }
    auto image = BitmapOf(rgb);
    // The alpha is half-transparent everywhere, yet the tools' red, green and blue must still
    // equal `rgb`.
    if (c.alpha) image->AlphaChannel()->Fill(128);
    TPxIOParams params;
    params.BitsPerSample = c.bitsPerSample;
    params.SamplesPerPixel = c.samplesPerPixel;
    params.BmpVersion = c.version;
    params.BmpCompression = c.compression;
    const Bytes file = SaveBmp(*image, params, c.alpha);
    if (magick) {
      const Bytes theirs = MagickPixels(file);
      EXPECT_TRUE(theirs == rgb) << "ImageMagick, " << c.name << ", "
                                 << FirstDifference(theirs, rgb);
    }
    // Pillow 9 reads odd-length literal groups of RLE4 data one pixel short.
    if (pillow && std::string(c.name) != "4 rle") {
      const Bytes theirs = PillowPixels(file);
      EXPECT_TRUE(theirs == rgb) << "Pillow, " << c.name << ", " << FirstDifference(theirs, rgb);
    }
  }
}

}  // namespace
