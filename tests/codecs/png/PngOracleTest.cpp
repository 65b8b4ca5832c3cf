/*
 * Checks this PNG codec against two outside decoders and encoders: Pillow, through a Python script
 * run by RunOracle, and ImageMagick, run with std::system. Files made by either tool must decode
 * to the tool's own pixels, and files made here must decode in both tools to the pixels this
 * reader sees. Pattern builds the RGBA source bytes, which are turned into a bitmap with BitmapOf
 * or handed to a tool. The fixture makes a temporary directory for the files passed between
 * processes and skips every test when the Python interpreter cannot be run. A last test runs the
 * command-line encrypt and decrypt on a BMP and checks the decrypted PNG.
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
#include "codecs/png/PngTestSupport.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 19;
constexpr int kHeight = 11;

// RGBA bytes of the test image: `colours` 0 gives many colours, 2 black and
// white, -2 two other colours, -1 gray levels; `alpha` varies the alpha,
// else it is opaque.
Bytes Pattern(int colours, bool alpha) {
  Bytes rgba;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      TPxRGB c;
      if (colours == 0) {
        c = TPxRGB{static_cast<std::uint8_t>(x * 12), static_cast<std::uint8_t>(y * 23 + x),
                   static_cast<std::uint8_t>(255 - x * y)};
      } else if (colours == 2) {
        const std::uint8_t v = (x + y) % 3 == 0 ? 255 : 0;
        c = TPxRGB{v, v, v};
      } else if (colours == -2) {
        c = PatternColour(x, y, 2);
      } else if (colours == -1) {
        const auto v = static_cast<std::uint8_t>(x * 13 + y);
        c = TPxRGB{v, v, v};
      } else {
        c = PatternColour(x, y, colours);
      }
      // Alpha is 0 in column 0 and 255 - x y elsewhere. At most that is 255 - 18 * 10 = 75, so the
      // value never wraps.
      const auto a = static_cast<std::uint8_t>(alpha ? (x == 0 ? 0 : 255 - x * y) : 255);
      rgba.insert(rgba.end(), {c.r, c.g, c.b, a});
    }
  }
  return rgba;
}

// TPxRGB takes blue, green, red, so the RGBA bytes are passed in reverse as p[2], p[1], p[0].
// Alpha goes into the bitmap's alpha channel one byte per pixel.
std::unique_ptr<TPxBitmap> BitmapOf(const Bytes& rgba, bool alpha) {
  auto bitmap = RgbImage(kWidth, kHeight, [&](int x, int y) {
    const std::uint8_t* p = &rgba[4 * (y * kWidth + x)];
    return TPxRGB{p[2], p[1], p[0]};
  });
  if (alpha) {
    TPxBitmap* mask = bitmap->AlphaChannel();
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) mask->Scanline(y)[x] = rgba[4 * (y * kWidth + x) + 3];
    mask->SetAllMax(false);
  }
  return bitmap;
}

class PngOracle : public testing::Test {
 protected:
  // GTEST_SKIP returns before dir_ is set, so TearDown then sees an empty path and removes
  // nothing. The process id in the name keeps concurrent test processes from sharing a directory.
  void SetUp() override {
    if (access(VEILPIX_PYTHON, X_OK) != 0) GTEST_SKIP() << "no " << VEILPIX_PYTHON;
    dir_ = fs::temp_directory_path() / ("veilpix-png-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }


  // The script prints width, height and one hex string of pixel bytes, separated by whitespace.
  Bytes PillowDecode(const fs::path& file) {
    std::istringstream out(RunOracle("png_pixels.py", "decode " + file.string()));
    int width = 0, height = 0;
    std::string hex;
    out >> width >> height >> hex;
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    return FromHex(hex);
  }

  // Everything the script needs is passed on the command line, the pixels as one hex argument.
  // Returns the path the script writes to.
  fs::path PillowEncode(const std::string& mode, const Bytes& rgba) {
    const fs::path out = dir_ / ("pillow-" + mode + ".png");
    RunOracle("png_pixels.py", "encode " + mode + " " + std::to_string(kWidth) + " " +
                                   std::to_string(kHeight) + " " + ToHex(rgba) + " " +
                                   out.string());
    return out;
  }

  // Converts to raw 8-bit RGBA in one shared file, which each call overwrites.
  Bytes MagickDecode(const fs::path& file) {
    const fs::path raw = dir_ / "decoded.rgba";
    const std::string command =
        std::string(kImageMagick) + " " + file.string() + " -depth 8 rgba:" + raw.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFile(raw);
  }

  // `options` end with the output format prefix, such as "PNG24:".
  fs::path MagickEncode(const std::string& name, const std::string& options, const Bytes& rgba) {
    const fs::path raw = dir_ / "source.rgba";
    const fs::path out = dir_ / ("magick-" + name + ".png");
    WriteFile(raw, rgba);
    // options is joined directly to the output path, so "PNG24:" yields an argument such as
    // PNG24:/tmp/.../magick-name.png.
    const std::string command = std::string(kImageMagick) + " -size " + std::to_string(kWidth) +
                                "x" + std::to_string(kHeight) + " -depth 8 rgba:" + raw.string() +
                                " " + options + out.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
  }

  fs::path dir_;
};

// mode is passed to the script as it stands; colours and alpha select the Pattern.
struct PillowCase {
  const char* mode;
  int colours;
  bool alpha;
};

// Each Pillow mode is paired with a pattern it can hold: gray levels for L, LA and I16, black and
// white for 1, and nine colours for the palette modes.
TEST_F(PngOracle, PillowFilesDecodeToPillowPixels) {
  const PillowCase cases[] = {{"RGB", 0, false}, {"RGBA", 0, true}, {"L", -1, false},
                              {"LA", -1, true},  {"1", 2, false},   {"P", 9, false},
                              {"PT", 9, false},  {"I16", -1, false}};
  for (const PillowCase& c : cases) {
    const fs::path file = PillowEncode(c.mode, Pattern(c.colours, c.alpha));
    auto loaded = LoadPng(ReadFile(file));
    ASSERT_FALSE(loaded->aborting) << c.mode;
    EXPECT_EQ(RgbaDump(loaded->bitmap), PillowDecode(file)) << c.mode;
  }
}

// Covers what the Pillow cases do not: interlacing, 16-bit RGB, and a 1-bit interlaced palette
// from two colours.
TEST_F(PngOracle, ImageMagickFilesDecodeToImageMagickPixels) {
  if (!HaveImageMagick()) GTEST_SKIP() << "no " << kImageMagick;
  struct Case {
    const char* name;
    const char* options;
    int colours;
    bool alpha;
  };
  const Case cases[] = {
      {"rgb-interlaced", "-interlace PNG PNG24:", 0, false},
      {"rgba-interlaced", "-interlace PNG PNG32:", 0, true},
      {"rgb48", "-depth 16 PNG48:", 0, false},
      {"palette", "PNG8:", 9, false},
      {"mono-palette-interlaced",
       "-interlace PNG -define png:bit-depth=1 -define png:color-type=3 PNG8:", -2, false},
  };
  for (const Case& c : cases) {
    const fs::path file = MagickEncode(c.name, c.options, Pattern(c.colours, c.alpha));
    auto loaded = LoadPng(ReadFile(file));
    ASSERT_FALSE(loaded->aborting) << c.name;
    EXPECT_EQ(RgbaDump(loaded->bitmap), MagickDecode(file)) << c.name;
  }
}

struct WriterCase {
  const char* name;
  int colours;
  bool alpha;
  int samplesPerPixel;
  int bitsPerSample;
  bool interlaced;
};

// Both tools are compared with this reader's own decoding of the file rather than with the source
// pattern. So the test checks that the file means the same to every decoder.
TEST_F(PngOracle, OurFilesDecodeInPillowAndImageMagick) {
  const WriterCase cases[] = {
      {"colour", 0, false, 3, 8, false},      {"colour-interlaced", 0, false, 3, 8, true},
      {"colour-alpha", 0, true, 3, 8, false}, {"palette", 9, false, 1, 8, false},
      {"palette-alpha", 9, true, 1, 8, true}, {"gray", -1, false, 1, 8, false},
      {"gray16", -1, false, 1, 16, false},    {"mono", 2, false, 1, 1, true},
  };
  for (const WriterCase& c : cases) {
    auto bitmap = BitmapOf(Pattern(c.colours, c.alpha), c.alpha);
    TPxIOParams params;
    params.SamplesPerPixel = c.samplesPerPixel;
    params.BitsPerSample = c.bitsPerSample;
    params.PngInterlaced = c.interlaced;
    const Bytes file = SavePng(*bitmap, params);
    const fs::path path = dir_ / (std::string(c.name) + ".png");
    WriteFile(path, file);
    const Bytes ours = RgbaDump(LoadPng(file)->bitmap);
    EXPECT_EQ(PillowDecode(path), ours) << c.name;
    // ImageMagick rounds 16-bit samples down to 8 bits instead of taking the high byte.
    if (HaveImageMagick() && c.bitsPerSample != 16) {
      EXPECT_EQ(MagickDecode(path), ours) << c.name;
    }
  }
}

// PNG keeps an encrypted image exactly, so decrypting gives the source back.
TEST_F(PngOracle, CliEncryptsIntoPngAndBack) {
  auto bitmap = BitmapOf(Pattern(0, false), false);
  TPxIOParams params;
  const fs::path source = dir_ / "in.bmp";
  const fs::path encrypted = dir_ / "enc.png";
  const fs::path decrypted = dir_ / "dec.png";
  WriteFile(source, SaveBmp(*bitmap, params));
  for (const std::string& command :
       {std::string(VEILPIX_CLI) + " encrypt -k x " + source.string() + " " + encrypted.string(),
        std::string(VEILPIX_CLI) + " decrypt -k x " + encrypted.string() + " " +
            decrypted.string()}) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  const Bytes expected = RgbaDump(*bitmap);
  EXPECT_NE(RgbaDump(LoadPng(ReadFile(encrypted))->bitmap), expected);
  EXPECT_EQ(RgbaDump(LoadPng(ReadFile(decrypted))->bitmap), expected);
}

}  // namespace
