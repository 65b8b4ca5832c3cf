// OpenJPEG's own tools as the other side: files they write load with the
// pixels they decode, and what we write decodes in them to our pixels.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "Oracle.h"
#include "codecs/SampleImage.h"
#include "codecs/jpeg2000/Jpeg2000TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The oracle tests skip themselves unless both of these paths are executable files.
constexpr const char* kCompress = "/usr/bin/opj_compress";
constexpr const char* kDecompress = "/usr/bin/opj_decompress";

// One oracle case. The colours, alpha and depth values feed MakeSampleImage. The kind picks the
// .jp2 or .j2k extension and the loader's mode. A positive rate goes to opj_compress as -r and to
// our writer as Jpeg2000Rate.
struct Case {
  const char* name;
  int colours;
  bool alpha;
  int depth;
  TPxJpeg2000Kind kind;
  // With rate 0 both tests also compare the decoded samples exactly with the source; a lossy rate
  // only requires the two decoders to agree.
  int rate;  // 0 lossless
};

constexpr Case kCases[] = {
    {"rgb jp2", 3, false, 8, TPxJpeg2000Kind::file, 0},
    {"rgb j2k lossy", 3, false, 8, TPxJpeg2000Kind::codeStream, 20},
    {"rgba jp2", 3, true, 8, TPxJpeg2000Kind::file, 0},
    {"gray j2k", 1, false, 8, TPxJpeg2000Kind::codeStream, 0},
    {"gray+alpha jp2", 1, true, 8, TPxJpeg2000Kind::file, 0},
    {"gray16 jp2 lossy", 1, false, 16, TPxJpeg2000Kind::file, 10},
    {"rgb48 j2k", 3, false, 16, TPxJpeg2000Kind::codeStream, 0},
};

class Jpeg2000Oracle : public testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP here still lets TearDown run, so dir_ stays empty and the guard in TearDown
    // removes nothing.
    if (access(kCompress, X_OK) != 0 || access(kDecompress, X_OK) != 0)
      GTEST_SKIP() << "OpenJPEG's tools are missing";
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs the writable buffer of a
    // std::string rather than a literal.
    std::string pattern = "/tmp/veilpix-jp2-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  static const char* Extension(const Case& c) {
    return c.kind == TPxJpeg2000Kind::file ? ".jp2" : ".j2k";
  }
  // Each opj tool picks its anymap format from this extension: any image with alpha uses .pnm,
  // otherwise one colour uses .pgm and three use .ppm.
  static const char* AnymapExtension(const TSampleImage& image) {
    if (image.alpha) return ".pnm";
    return image.colours == 1 ? ".pgm" : ".ppm";
  }

  // Writes the source image as an anymap, compresses it with opj_compress and returns the
  // resulting file. A failing command is reported but does not stop the test.
  Bytes ToolWrite(const TSampleImage& image, const Case& c) {
    const fs::path in = dir_ / (std::string("in") + AnymapExtension(image));
    const fs::path out = dir_ / (std::string("tool") + Extension(c));
    WriteFile(in, AnymapOf(image));
    std::string command = std::string(kCompress) + " -i " + in.string() + " -o " + out.string();
    if (c.rate > 0) command += " -r " + std::to_string(c.rate);
    EXPECT_EQ(RunCommand(command + " >/dev/null 2>&1").status, 0) << command;
    return ReadFile(out);
  }

  // Decompresses a file with opj_decompress and parses the anymap it writes. The source image is
  // passed only as the layout that tells SamplesOfAnymap how to read the samples.
  std::vector<std::uint16_t> ToolRead(const Bytes& file, const TSampleImage& layout,
                                      const Case& c) {
    const fs::path in = dir_ / (std::string("ours") + Extension(c));
    const fs::path out = dir_ / (std::string("decoded") + AnymapExtension(layout));
    WriteFile(in, file);
    const std::string command =
        std::string(kDecompress) + " -i " + in.string() + " -o " + out.string();
    EXPECT_EQ(RunCommand(command + " >/dev/null 2>&1").status, 0) << command;
    return SamplesOfAnymap(ReadFile(out), layout);
  }

  fs::path dir_;
};

TEST_F(Jpeg2000Oracle, FilesTheToolWritesLoadWithThePixelsTheToolDecodes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The 45 x 38 size is odd in both dimensions.
    const TSampleImage image = MakeSampleImage(45, 38, c.colours, c.alpha, c.depth);
    const Bytes file = ToolWrite(image, c);
    ASSERT_FALSE(file.empty());
    auto loaded = LoadJpeg2000(file, c.kind);
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    const auto ours = SamplesOfBitmap(loaded->bitmap, c.colours);
    // Our reader must match the tool's own decoding of the tool's file, whether the case is lossy
    // or lossless.
    EXPECT_EQ(ours, ToolRead(file, image, c));
    if (c.rate == 0) EXPECT_EQ(ours, image.samples);
  }
}

TEST_F(Jpeg2000Oracle, WhatWeWriteDecodesInTheToolToOurPixels) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TSampleImage image = MakeSampleImage(45, 38, c.colours, c.alpha, c.depth);
    auto bitmap = BitmapOfSamples(image);
    const Bytes file = SaveJpeg2000(*bitmap, c.kind, c.rate);
    ASSERT_FALSE(file.empty());
    auto loaded = LoadJpeg2000(file, c.kind);
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    const auto ours = SamplesOfBitmap(loaded->bitmap, c.colours);
    // Lossy files must also decode identically in both implementations, not merely come close.
    EXPECT_EQ(ToolRead(file, image, c), ours);
    if (c.rate == 0) EXPECT_EQ(ours, image.samples);
  }
}

}  // namespace
