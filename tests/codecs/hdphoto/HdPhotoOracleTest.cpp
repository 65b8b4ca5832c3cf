// jxrlib's own tools as the other side: files they write load with the
// pixels they decode, and what we write decodes in them to our pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "Oracle.h"
#include "codecs/SampleImage.h"
#include "codecs/hdphoto/HdPhotoTestSupport.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Fixed tool paths; the fixture skips every test when either one is not executable.
constexpr const char* kEncoder = "/usr/bin/JxrEncApp";
constexpr const char* kDecoder = "/usr/bin/JxrDecApp";
// The tools take and give 16-bit anymap samples low byte first.
constexpr bool kToolsBigEndian = false;

// One exchange: name traces failures, colours and depth shape the sample image, and quantization
// is passed to the encoder as -q.
struct Case {
  const char* name;
  int colours;
  int depth;
  int quantization;  // 1 lossless
};

constexpr Case kCases[] = {
    {"rgb", 3, 8, 1},
    {"rgb lossy", 3, 8, 40},
    {"gray", 1, 8, 1},
    {"rgb48", 3, 16, 1},
};

class HdPhotoOracle : public testing::Test {
 protected:
  // Creates a private directory from the mkdtemp pattern to hold this test's anymap and .wdp
  // files.
  void SetUp() override {
    if (access(kEncoder, X_OK) != 0 || access(kDecoder, X_OK) != 0)
      GTEST_SKIP() << "jxrlib's tools are missing";
    std::string pattern = "/tmp/veilpix-hdp-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // dir_ stays empty when SetUp skipped, so nothing is removed then.
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Gray images go through .pgm and colour images through .ppm.
  static const char* AnymapExtension(const TSampleImage& image) {
    return image.colours == 1 ? ".pgm" : ".ppm";
  }

  // Writes the sample image as an anymap, runs the encoder on it and returns the file it wrote. A
  // failing command is reported, but the output file is still read.
  Bytes ToolWrite(const TSampleImage& image, const Case& c) {
    const fs::path in = dir_ / (std::string("in") + AnymapExtension(image));
    const fs::path out = dir_ / "tool.wdp";
    WriteFile(in, AnymapOf(image, kToolsBigEndian));
    const std::string command = std::string(kEncoder) + " -i " + in.string() + " -o " +
                                out.string() + " -q " + std::to_string(c.quantization);
    EXPECT_EQ(RunCommand(command + " >/dev/null 2>&1").status, 0) << command;
    return ReadFile(out);
  }

  // Runs the decoder on file and reads its anymap back in the sample image's layout.
  std::vector<std::uint16_t> ToolRead(const Bytes& file, const TSampleImage& layout) {
    const fs::path in = dir_ / "ours.wdp";
    const fs::path out = dir_ / "decoded.pnm";
    WriteFile(in, file);
    const std::string command = std::string(kDecoder) + " -i " + in.string() + " -o " + out.string();
    EXPECT_EQ(RunCommand(command + " >/dev/null 2>&1").status, 0) << command;
    return SamplesOfAnymap(ReadFile(out), layout, kToolsBigEndian);
  }

  fs::path dir_;
};

// Equality with the tool's decode must hold for every case; equality with the source only for
// lossless quantization 1.
TEST_F(HdPhotoOracle, FilesTheToolWritesLoadWithThePixelsTheToolDecodes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TSampleImage image = MakeSampleImage(45, 38, c.colours, false, c.depth);
    const Bytes file = ToolWrite(image, c);
    ASSERT_FALSE(file.empty());
    auto loaded = LoadHdPhoto(file);
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    const auto ours = SamplesOfBitmap(loaded->bitmap, c.colours);
    EXPECT_EQ(ours, ToolRead(file, image));
    if (c.quantization == 1) {
      EXPECT_EQ(ours, image.samples);
    }
  }
}

// The same comparison from the other side: the file is ours, and our decode is compared with the
// tool's.
TEST_F(HdPhotoOracle, WhatWeWriteDecodesInTheToolToOurPixels) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TSampleImage image = MakeSampleImage(45, 38, c.colours, false, c.depth);
    auto bitmap = BitmapOfSamples(image);
    const Bytes file = SaveHdPhoto(*bitmap, c.quantization);
    ASSERT_FALSE(file.empty());
    auto loaded = LoadHdPhoto(file);
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    const auto ours = SamplesOfBitmap(loaded->bitmap, c.colours);
    EXPECT_EQ(ToolRead(file, image), ours);
    if (c.quantization == 1) {
      EXPECT_EQ(ours, image.samples);
    }
  }
}

}  // namespace
