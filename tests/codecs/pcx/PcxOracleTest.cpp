/*
 * Checks the PCX codec against ImageMagick and Pillow on a 21 x 9 pattern. Files either tool
 * writes must load to the pixels that tool decodes, and to the pattern itself when the pattern was
 * made with a set number of colours. Files we write in each listed layout must decode in the tools
 * back to the pattern. The command-line tool must encrypt a picture into a PCX file and decrypt it
 * back. Each test skips when the tools it needs are missing.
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
#include "codecs/RgbOracleFixture.h"
#include "codecs/bmp/BmpTestSupport.h"
#include "codecs/pcx/Pcx.h"
#include "support/CommandOutput.h"

namespace {

namespace fs = std::filesystem;

// 21 pixels fill no whole number of bytes at 1 or 4 bits a pixel.
constexpr int kWidth = 21;
constexpr int kHeight = 9;

// `colours` goes to RgbPattern. The cases use 0 for a pattern that is compared only with the
// tool's own decoding.
Bytes Pattern(int colours) { return RgbPattern(kWidth, kHeight, colours); }

std::unique_ptr<TPxBitmap> BitmapOf(const Bytes& rgb) { return RgbBitmap(kWidth, kHeight, rgb); }

struct Loaded {
  TPxBitmap bitmap;
  TPxIOParams params;
  bool aborting = false;
};

// The reader's abort lands in `aborting` through the progress object; no reason is kept.
std::unique_ptr<Loaded> Load(const Bytes& file) {
  auto loaded = std::make_unique<Loaded>();
  TPxMemoryStream stream(file);
  TPxIOProgress progress(loaded->aborting);
  ReadPcxStream(stream, loaded->bitmap, loaded->params, false, progress, stream.Size());
  return loaded;
}

class PcxOracle : public TRgbOracle {
 protected:
  PcxOracle() : TRgbOracle("pcx", kWidth, kHeight) {}

  // The options come before the PCX: output name, so they shape what ImageMagick writes.
  Bytes MagickPcx(const Bytes& rgb, const std::string& options) {
    return MagickWrite(rgb, options + " PCX:");
  }
};

TEST_F(PcxOracle, FilesWrittenByImageMagickLoadWithTheSamePixels) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is missing";
  const struct {
    const char* options;
    int colours;
  } cases[] = {
      {"", 0}, {"-type palette", 12}, {"-colors 200 -type palette", 0}, {"-type bilevel", 2}};
  for (const auto& c : cases) {
    const Bytes file = MagickPcx(Pattern(c.colours), c.options);
    auto loaded = Load(file);
    ASSERT_FALSE(loaded->aborting) << c.options;
    EXPECT_EQ(RgbDump(loaded->bitmap), MagickPixels(file)) << c.options;
    // A pattern of 2 or 12 colours must also come through unchanged.
    if (c.colours != 0) {
      EXPECT_EQ(RgbDump(loaded->bitmap), Pattern(c.colours)) << c.options;
    }
  }
}

TEST_F(PcxOracle, FilesWrittenByPillowLoadWithTheSamePixels) {
  if (!HavePillow()) GTEST_SKIP() << "Pillow is missing";
  const struct {
    const char* mode;
    int colours;
  } cases[] = {{"RGB", 0}, {"P", 12}, {"L", 0}, {"1", 2}};
  for (const auto& c : cases) {
    const Bytes file = PillowWrite(Pattern(c.colours), c.mode);
    auto loaded = Load(file);
    ASSERT_FALSE(loaded->aborting) << c.mode;
    EXPECT_EQ(RgbDump(loaded->bitmap), PillowPixels(file)) << c.mode;
    if (c.colours != 0) {
      EXPECT_EQ(RgbDump(loaded->bitmap), Pattern(c.colours)) << c.mode;
    }
  }
}

TEST_F(PcxOracle, WhatWeWriteDecodesToTheSamePixelsInPillowAndImageMagick) {
  const bool pillow = HavePillow();
  const bool magick = HaveImageMagick();
  if (!pillow && !magick) GTEST_SKIP() << "neither Pillow nor ImageMagick is installed";
  // Pillow reads neither uncompressed files nor one 4-bit plane; ImageMagick
  // takes a set bit of a 1-bit file for black, where the format (and Pillow)
  // have white.
  const struct {
    // Each case writes with these bits a sample, samples a pixel and compression byte (1
    // run-length, 0 none), and says which tool can read the result.
    int bits;
    int samples;
    int colours;
    int compression;
    bool pillowReads;
    bool magickReads;
  } cases[] = {
      {8, 3, 0, 1, true, true},   {8, 3, 0, 0, false, true},  {8, 1, 12, 1, true, true},
      {8, 1, 12, 0, false, true}, {4, 1, 12, 1, false, true}, {4, 1, 12, 0, false, true},
      {1, 1, 2, 1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.bits << "x" << c.samples << " compression " << c.compression);
    const Bytes rgb = Pattern(c.colours);
    auto bitmap = BitmapOf(rgb);
    TPxIOParams params;
    params.BitsPerSample = c.bits;
    params.SamplesPerPixel = c.samples;
    params.PcxCompression = static_cast<std::uint8_t>(c.compression);
    bool aborting = false;
    TPxIOProgress progress(aborting);
    TPxMemoryStream stream;
    WritePcxStream(stream, *bitmap, params, progress);
    ASSERT_FALSE(aborting);
    // Each tool checks only the layouts it reads, as the note above lists.
    if (pillow && c.pillowReads) {
      EXPECT_EQ(PillowPixels(stream.Data()), rgb) << "Pillow";
    }
    if (magick && c.magickReads) {
      EXPECT_EQ(MagickPixels(stream.Data()), rgb) << "ImageMagick";
    }
  }
}

// ImageMagick writes a PCX and turns it into a BMP for input. The CLI encrypts that BMP into PCX
// with key x, then decrypts it.
TEST_F(PcxOracle, CliEncryptsIntoPcxAndDecryptsBack) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is missing";
  const Bytes rgb = Pattern(0);
  WriteFile(dir_ / "in.pcx", MagickPcx(rgb, ""));
  const std::string magick = std::string(kImageMagick) + " PCX:" + (dir_ / "in.pcx").string() +
                             " BMP3:" + (dir_ / "in.bmp").string();
  ASSERT_EQ(std::system(magick.c_str()), 0);
  const std::string cli = std::string(VEILPIX_CLI) + " ";
  const fs::path sealed = dir_ / "sealed.pcx";
  const fs::path opened = dir_ / "opened.pcx";
  std::string log =
      RunTool(cli + "encrypt -k x " + (dir_ / "in.bmp").string() + " " + sealed.string());
  ASSERT_TRUE(fs::exists(sealed)) << log;
  const Bytes enciphered = ReadFile(sealed);
  // Byte 3 of a PCX header is bits per pixel and byte 65 the plane count, so the sealed file is 8
  // bits in 3 planes. Its pixels must differ from the input, and decryption must give them back
  // exactly.
  EXPECT_EQ(enciphered.at(3), 8);
  EXPECT_EQ(enciphered.at(65), 3);
  EXPECT_NE(MagickPixels(enciphered), rgb);
  log = RunTool(cli + "decrypt -k x " + sealed.string() + " " + opened.string());
  ASSERT_TRUE(fs::exists(opened)) << log;
  EXPECT_EQ(MagickPixels(ReadFile(opened)), rgb);
}

}  // namespace
