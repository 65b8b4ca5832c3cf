/*
 * Checks this GIF reader and writer against outside tools: ImageMagick, Pillow through an oracle
 * script, and giflib's gif2rgb when it is installed. Tests build 37×23 patterns with a chosen
 * number of colours. GIFs written by the other tools are loaded here, and the bitmap's RGB dump is
 * compared with the same tool's decode. GIFs saved here are decoded by the other tools and must
 * give back the source pattern. Each test works in a fresh temporary directory that TearDown
 * removes, under fixed file names that later steps overwrite.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "Oracle.h"
#include "codecs/bmp/BmpTestSupport.h"
#include "codecs/gif/GifTestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kGif2Rgb = "/usr/bin/gif2rgb";
// Pattern and BitmapOf both index with these sizes: 851 pixels, 2553 RGB bytes.
constexpr int kWidth = 37;
constexpr int kHeight = 23;

// Red, green, blue bytes with at most `colours` colours (2: black and white;
// 256: 256 distinct colours).
Bytes Pattern(int colours) {
  Bytes rgb;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // (7x + 11y) mod colours picks the index; for x = 1, y = 1 and 5 colours, 18 % 5 = 3.
      const int i = (x * 7 + y * 11) % colours;
      // Colour i is (i, 255 - i, 37i mod 256). Red alone differs for each i below 256, so
      // different indices never share a colour.
      TPxRGB c{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
               static_cast<std::uint8_t>((i * 37) % 256)};
      // With two colours, index 0 becomes black and index 1 white.
      if (colours == 2) c = i == 0 ? TPxRGB{0, 0, 0} : TPxRGB{255, 255, 255};
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  }
  return rgb;
}

std::unique_ptr<TPxBitmap> BitmapOf(const Bytes& rgb) {
  return RgbImage(kWidth, kHeight, [&](int x, int y) {
    const std::uint8_t* p = &rgb[3 * (y * kWidth + x)];
    // Pixel (x, y) starts at byte 3(37y + x); its three bytes go to TPxRGB last first.
    return TPxRGB{p[2], p[1], p[0]};
  });
}

class GifOracle : public testing::Test {
 protected:
  void SetUp() override {
    // A char array, so that mkdtemp can rewrite the XXXXXX in place.
    char pattern[] = "/tmp/veilpix-gif-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }


  void Magick(const std::string& arguments) {
    const std::string command = std::string(kImageMagick) + " " + arguments;
    // A nonzero exit records a failure with the full command; the test carries on.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }

  // ImageMagick turns a PPM of the pixels into a GIF with `options`.
  fs::path MagickGif(const Bytes& rgb, const std::string& options) {
    const fs::path ppm = dir_ / "in.ppm";
    // Binary PPM header: width, height and a maximum of 255, followed by the RGB bytes unchanged.
    const std::string header =
        "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    Bytes file(header.begin(), header.end());
    file.insert(file.end(), rgb.begin(), rgb.end());
    WriteFile(ppm, file);
    const fs::path out = dir_ / "magick.gif";
    Magick(ppm.string() + " " + options + " " + out.string());
    return out;
  }

  Bytes MagickPixels(const fs::path& gif) {
    const fs::path out = dir_ / "pixels.rgb";
    // [0] selects the first image, and rgb: with -depth 8 writes raw 8-bit red, green and blue
    // bytes with no header.
    Magick(gif.string() + "[0] -depth 8 rgb:" + out.string());
    return ReadFile(out);
  }

  // giflib's red, green, blue bytes, from its three planes.
  Bytes GiflibPixels(const fs::path& gif) {
    const fs::path base = dir_ / "planes";
    const std::string command =
        std::string(kGif2Rgb) + " -o " + base.string() + " " + gif.string() + " 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const Bytes r = ReadFile(base.string() + ".R");
    const Bytes g = ReadFile(base.string() + ".G");
    const Bytes b = ReadFile(base.string() + ".B");
    Bytes rgb;
    // The three planes are interleaved up to the shortest one, so a missing or short plane gives a
    // shorter result that fails the comparison.
    for (std::size_t i = 0; i < r.size() && i < g.size() && i < b.size(); ++i) {
      rgb.insert(rgb.end(), {r[i], g[i], b[i]});
    }
    return rgb;
  }

  // Pillow's pixels and alpha ("-" when it sees no transparency).
  std::pair<Bytes, std::string> PillowPixels(const fs::path& gif) {
    // The script prints width, height, the pixels as one hex word and the alpha as hex or "-";
    // they are read in that order, split on whitespace.
    std::istringstream result(RunOracle("gif_pixels.py", "decode " + gif.string()));
    int width = 0;
    int height = 0;
    std::string hex;
    std::string alpha;
    result >> width >> height >> hex >> alpha;
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    return {FromHex(hex), alpha};
  }

  fs::path PillowGif(const Bytes& rgb, bool interlaced) {
    const fs::path out = dir_ / "pillow.gif";
    RunOracle("gif_pixels.py", "encode " + std::to_string(kWidth) + " " +
                                   std::to_string(kHeight) + " " + ToHex(rgb) + " " +
                                   out.string() + (interlaced ? " I" : ""));
    return out;
  }

  fs::path Ours(TPxBitmap& bitmap, TPxIOParams& params) {
    const fs::path out = dir_ / "ours.gif";
    // Starts true, so the check below passes only if SaveGif has set it false.
    bool aborting = true;
    WriteFile(out, SaveGif(bitmap, params, &aborting));
    EXPECT_FALSE(aborting);
    return out;
  }

  fs::path dir_;
};

TEST_F(GifOracle, ReadsWhatImageMagickWrites) {
  if (!HaveImageMagick()) GTEST_SKIP() << "no ImageMagick";
  struct Case {
    int colours;
    const char* options;
  };
  for (const Case& c : {Case{256, ""}, Case{16, "-interlace GIF"}, Case{2, "-type bilevel"},
                        Case{5, "-colors 5"}}) {
    const fs::path gif = MagickGif(Pattern(c.colours), c.options);
    const auto loaded = LoadGif(ReadFile(gif));
    ASSERT_FALSE(loaded->aborting) << c.options;
    // The result is compared with ImageMagick's decode of its own file, not with the source
    // pattern.
    EXPECT_EQ(RgbDump(loaded->bitmap), MagickPixels(gif)) << c.options;
  }
}

TEST_F(GifOracle, ReadsWhatPillowWrites) {
  if (!HavePillow()) GTEST_SKIP() << "no Pillow";
  for (bool interlaced : {false, true}) {
    for (int colours : {256, 3}) {
      const fs::path gif = PillowGif(Pattern(colours), interlaced);
      const auto loaded = LoadGif(ReadFile(gif));
      ASSERT_FALSE(loaded->aborting);
      EXPECT_EQ(RgbDump(loaded->bitmap), PillowPixels(gif).first) << colours;
    }
  }
}

TEST_F(GifOracle, OurFilesDecodeElsewhere) {
  if (!HaveImageMagick() || !HavePillow()) GTEST_SKIP() << "no ImageMagick or Pillow";
  struct Case {
    int colours;
    int bits;
    bool interlaced;
  };
  for (const Case& c : {Case{256, 8, false}, Case{256, 8, true}, Case{16, 4, false},
                        Case{2, 1, true}, Case{3, 2, false}}) {
    const Bytes rgb = Pattern(c.colours);
    auto bitmap = BitmapOf(rgb);
    TPxIOParams params;
    // The bit depth is chosen so that 2^bits entries hold the colours: 3 colours need 2 bits (4
    // entries).
    params.BitsPerSample = c.bits;
    params.GifInterlaced = c.interlaced;
    const fs::path gif = Ours(*bitmap, params);
    EXPECT_EQ(MagickPixels(gif), rgb) << c.colours;
    EXPECT_EQ(PillowPixels(gif).first, rgb) << c.colours;
    // The giflib check runs only when gif2rgb is executable.
    if (access(kGif2Rgb, X_OK) == 0) {
      EXPECT_EQ(GiflibPixels(gif), rgb) << c.colours;
    }
  }
}

// Data that passes the full table: random indices clear it every 3839 codes,
// a long run of one index grows strings up to the 12-bit limit.
TEST_F(GifOracle, FullTablesDecodeElsewhere) {
  if (!HaveImageMagick()) GTEST_SKIP() << "no ImageMagick";
  Bytes table;
  // 256-entry global table in which entry i is (i, 255 - i, 37i truncated to a byte).
  for (int i = 0; i < 256; ++i) {
    table.insert(table.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                               static_cast<std::uint8_t>(i * 37)});
  }
  struct Case {
    int width, height;
    bool run;
  };
  // The run case is a single 3000×3000 frame, 9,000,000 pixels of index 77 except the last.
  for (const Case& c : {Case{300, 100, false}, Case{3000, 3000, true}}) {
    const std::size_t count = static_cast<std::size_t>(c.width) * c.height;
    Bytes indices(count, 77);
    for (std::size_t i = 0; i < count; ++i) {
      // The random case multiplies i by a large odd constant and keeps bits 13 to 20 of the
      // product as the index; the run case leaves every index at 77.
      if (!c.run) indices[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    }
    // The final index differs from its neighbours, so the last code must also decode correctly.
    indices.back() = 78;
    GifFile file;
    file.screenWidth = c.width;
    file.screenHeight = c.height;
    file.globalTable = table;
    // No control extension, and 8-bit codes over the 256-entry global table.
    file.frames = {GifFrame{.width = c.width, .height = c.height, .control = false,
                            .indices = indices, .bits = 8}};
    const fs::path gif = dir_ / "full.gif";
    WriteFile(gif, file.Build());
    Bytes rgb;
    // The expected RGB looks up each index in the table, three bytes per pixel.
    for (std::uint8_t i : indices) rgb.insert(rgb.end(), &table[3 * i], &table[3 * i] + 3);
    EXPECT_EQ(MagickPixels(gif), rgb) << c.width;
    if (access(kGif2Rgb, X_OK) == 0) {
      EXPECT_EQ(GiflibPixels(gif), rgb) << c.width;
    }
  }
}

TEST_F(GifOracle, OurTransparencyDecodesInPillow) {
  if (!HavePillow()) GTEST_SKIP() << "no Pillow";
  auto bitmap = BitmapOf(Pattern(16));
  // The bitmap's alpha plane is made fully opaque and then given one transparent pixel.
  TPxBitmap* alpha = bitmap->AlphaChannel();
  ASSERT_NE(alpha, nullptr);
  alpha->Fill(255);
  // Row 3, column 4; in Pillow's flat alpha that is index 3 × 37 + 4 = 115, which the loop below
  // expects to be 0.
  alpha->Scanline(3)[4] = 0;
  TPxIOParams params;
  const auto [pixels, alphaHex] = PillowPixels(Ours(*bitmap, params));
  const Bytes alphaBytes = FromHex(alphaHex);
  ASSERT_EQ(alphaBytes.size(), std::size_t{kWidth} * kHeight);
  for (std::size_t i = 0; i < alphaBytes.size(); ++i) {
    EXPECT_EQ(alphaBytes[i], i == 3 * kWidth + 4 ? 0 : 255) << i;
  }
}

}  // namespace
