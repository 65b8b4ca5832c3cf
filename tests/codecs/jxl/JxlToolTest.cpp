// The JPEG XL codec against libjxl's own tools: files cjxl makes decode to
// the pixels djxl gives, and what we write decodes in djxl to our pixels
// (exactly, in the lossless mode).

#include "codecs/LibraryToolFixture.h"
#include "codecs/jxl/Jxl.h"

namespace {

// Fixture for comparing with libjxl's command-line tools; SetUp skips every test built on it, the
// parameterised ones included, when cjxl or djxl cannot be found.
class JxlToolTest : public TLibraryToolTest {
 protected:
  void SetUp() override {
    if (!Have({"cjxl", "djxl"})) GTEST_SKIP() << "libjxl's tools are missing";
  }

  // Decodes `jxl` with djxl into djxl.png, then reads that PNG's samples at `depth`. Only a depth
  // of 16 asks djxl for 16 bits a sample; any other value leaves djxl's default. Each call
  // overwrites the same PNG.
  Bytes DjxlSamples(const std::string& jxl, int depth) {
    const std::string png = File("djxl.png");
    Run("djxl " + jxl + " " + png + (depth == 16 ? " --bits_per_sample=16" : ""));
    return ToolSamples(png, depth);
  }
};

// One cjxl encoding to read back. `options` go to cjxl as given, `alpha` and `gray` shape the
// 8-bit input, and `deep` swaps in the 16-bit pattern instead. `native` is passed to Load, and
// `format` is the pixel format the reader must then produce.
struct CjxlCase {
  const char* name;
  const char* options;
  bool alpha;
  bool gray;
  bool deep;
  bool native;
  TPxPixelFormat format;
};

class JxlFromCjxlTest : public JxlToolTest, public testing::WithParamInterface<CjxlCase> {};

TEST_P(JxlFromCjxlTest, DecodesToThePixelsOfDjxl) {
  const CjxlCase& c = GetParam();
  // A deep case ignores `alpha` and `gray`, so those stay false in its row.
  const std::string input = c.deep ? Pattern16Png("in.png") : PatternPng("in.png", c.alpha, c.gray);
  const std::string jxl = File("in.jxl");
  Run(std::string("cjxl ") + input + " " + jxl + " " + c.options);
  // The cases show what `native` changes: gray read natively stays px8g, while gray read otherwise
  // becomes px24RGB.
  const auto loaded = Load(ReadJxlStream, jxl, c.native);
  ASSERT_FALSE(loaded->aborting) << loaded->reason;
  EXPECT_EQ(loaded->bitmap.PixelFormat(), c.format);
  EXPECT_EQ(loaded->bitmap.HasAlphaChannel(), c.alpha);
  EXPECT_EQ(loaded->params.BitsPerSample, c.deep ? 16 : 8);
  // djxl is asked for 16 bits only when our bitmap kept them, which takes deep and native
  // together; every other case compares at 8 bits. Lossy cases compare with djxl's decoding, not
  // with the input pattern.
  EXPECT_EQ(OurSamples(loaded->bitmap), DjxlSamples(jxl, c.deep && c.native ? 16 : 8));
}

// `-d 0` is cjxl's lossless distance; the larger distances are lossy. The lambda turns each case's
// name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, JxlFromCjxlTest,
    testing::Values(CjxlCase{"Lossless", "-d 0", false, false, false, false, px24RGB},
                    CjxlCase{"LosslessAlpha", "-d 0", true, false, false, false, px24RGB},
                    CjxlCase{"Lossy", "-d 1.5", false, false, false, false, px24RGB},
                    CjxlCase{"LossyAlpha", "-d 2", true, false, false, false, px24RGB},
                    CjxlCase{"GrayNative", "-d 0", false, true, false, true, px8g},
                    CjxlCase{"Gray", "-d 0", false, true, false, false, px24RGB},
                    CjxlCase{"Deep16Native", "-d 0", false, false, true, true, pxRGB48}),
    [](const auto& info) { return std::string(info.param.name); });

// One write: the pattern's pixel format, whether it carries alpha, and whether the encoder is
// asked for lossless output.
struct WriteCase {
  const char* name;
  TPxPixelFormat format;
  bool alpha;
  bool lossless;
};

class JxlToDjxlTest : public JxlToolTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(JxlToDjxlTest, DjxlDecodesWhatWeWrite) {
  const WriteCase& c = GetParam();
  const std::unique_ptr<TPxBitmap> bitmap = PatternPicture(c.format, c.alpha);
  TPxIOParams params;
  params.JxlLossless = c.lossless;
  params.JxlEffort = 3;
  const std::string jxl = File("ours.jxl");
  std::string reason;
  ASSERT_TRUE(Save(WriteJxlStream, *bitmap, params, jxl, &reason)) << reason;
  // 16-bit formats are compared at 16 bits from djxl, and all others at 8.
  const bool deep = c.format == pxRGB48 || c.format == px16g;
  const Bytes decoded = DjxlSamples(jxl, deep ? 16 : 8);
  // Lossless output must give back the pattern itself. Lossy output is held to our own reader's
  // decoding of the same file, read natively so its depth matches what djxl was asked for.
  if (c.lossless) {
    EXPECT_EQ(decoded, OurSamples(*bitmap));
  } else {
    const auto loaded = Load(ReadJxlStream, jxl, true);
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    EXPECT_EQ(decoded, OurSamples(loaded->bitmap));
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, JxlToDjxlTest,
                         testing::Values(WriteCase{"Lossless", px24RGB, false, true},
                                         WriteCase{"LosslessAlpha", px24RGB, true, true},
                                         WriteCase{"LosslessGray", px8g, false, true},
                                         WriteCase{"Lossless16", pxRGB48, true, true},
                                         WriteCase{"Lossy", px24RGB, false, false},
                                         WriteCase{"LossyAlpha", px24RGB, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The input is complete when decoding starts: a cut file is damaged too.
TEST_F(JxlToolTest, DamagedFilesFail) {
  const std::string jxl = File("in.jxl");
  Run("cjxl " + PatternPng("in.png", true) + " " + jxl + " -d 0");
  Bytes cut = ReadFile(jxl);
  // Keeps only the first half of the file.
  cut.resize(cut.size() / 2);
  Bytes overwritten = ReadFile(jxl);
  // Keeps the first two bytes and overwrites every later byte with 0xEE.
  std::fill(overwritten.begin() + 2, overwritten.end(), 0xEE);
  const struct {
    const Bytes& file;
    const char* reason;
  } cases[] = {{cut, "JPEG XL: the file is damaged"}, {overwritten, "JPEG XL: the file is damaged"}};
  // Both damaged files go through the same name, each overwriting the last, and must abort with
  // the same reason.
  for (const auto& c : cases) {
    WriteFile(File("bad.jxl"), c.file);
    const auto loaded = Load(ReadJxlStream, File("bad.jxl"));
    EXPECT_TRUE(loaded->aborting);
    EXPECT_EQ(loaded->reason, c.reason);
  }
}

}  // namespace
