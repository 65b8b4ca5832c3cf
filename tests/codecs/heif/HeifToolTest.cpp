// The HEIF and AVIF reader against libheif's own tools: files heif-enc
// makes decode to the pixels heif-convert gives.

#include "codecs/LibraryToolFixture.h"
#include "codecs/heif/Heif.h"

namespace {

// One row of the table: the heif-enc options, whether the input PNG has alpha, and two flags that
// together choose the expected pixel format and sample depth.
struct HeifCase {
  const char* name;
  const char* options;  // of heif-enc
  bool alpha;
  bool deep;    // a 16-bit input stored with 10 bits
  bool native;  // read with NativePixelFormat
};

class HeifToolTest : public TLibraryToolTest, public testing::WithParamInterface<HeifCase> {
 protected:
  // Each case is skipped when either libheif tool cannot be found, before anything is written.
  void SetUp() override {
    if (!Have({"heif-enc", "heif-convert"})) GTEST_SKIP() << "libheif's tools are missing";
  }
};

TEST_P(HeifToolTest, DecodesToThePixelsOfHeifConvert) {
  const HeifCase& c = GetParam();
  // A deep case starts from the 16-bit PNG; the others start from the 8-bit pattern, with or
  // without alpha.
  const std::string input = c.deep ? Pattern16Png("in.png") : PatternPng("in.png", c.alpha);
  // The extension follows the options: -A makes heif-enc write AVIF, so the file is in.avif, and
  // every other case is in.heic.
  const std::string heif = File(std::string("in.") + (std::string(c.options).find("-A") != std::string::npos ? "avif" : "heic"));
  Run(std::string("heif-enc ") + c.options + " " + input + " -o " + heif);
  const std::string png = File("convert.png");
  Run("heif-convert " + heif + " " + png);
  const auto loaded = Load(ReadHeifStream, heif, c.native);
  ASSERT_FALSE(loaded->aborting) << loaded->reason;
  // Only a deep case read natively stays at 48-bit RGB; every other case, alpha included, arrives
  // as 24-bit RGB.
  EXPECT_EQ(loaded->bitmap.PixelFormat(), c.deep && c.native ? pxRGB48 : px24RGB);
  EXPECT_EQ(loaded->bitmap.HasAlphaChannel(), c.alpha);
  // BitsPerSample gives the depth stored in the file, 10 for the deep case, even when the pixels
  // were widened to 16 bits.
  EXPECT_EQ(loaded->params.BitsPerSample, c.deep ? 10 : 8);
  EXPECT_EQ(loaded->params.Width, kWidth);
  EXPECT_EQ(loaded->params.Height, kHeight);
  // heif-convert's PNG is read at 16 bits only when our bitmap holds 16-bit samples, so both sides
  // compare at one depth.
  EXPECT_EQ(OurSamples(loaded->bitmap), ToolSamples(png, c.deep && c.native ? 16 : 8));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HeifToolTest,
    testing::Values(HeifCase{"Heic", "-q 70", false, false, false},
                    HeifCase{"HeicAlpha", "-q 70", true, false, false},
                    HeifCase{"HeicLossless", "-L", false, false, false},
                    HeifCase{"Heic10BitNative", "-q 70 -b 10", false, true, true},
                    HeifCase{"Avif", "-A -q 70", false, false, false},
                    HeifCase{"AvifAlpha", "-A -q 70", true, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

class HeifSizeTest : public TLibraryToolTest {};

// heif-enc codes a flat 12-megapixel picture in under a kilobyte; it is a
// picture like any other.
TEST_F(HeifSizeTest, AFlatLargePictureOfAFewBytesLoads) {
  if (!Have({"heif-enc"})) GTEST_SKIP() << "libheif's tools are missing";
  const std::string png = File("flat.png");
  Run(std::string(kImageMagick) + " -size 4000x3000 xc:#4080C0 PNG24:" + png);
  const std::string avif = File("flat.avif");
  Run("heif-enc -A " + png + " -o " + avif);
  // The size check confirms the file really is tiny for so large a picture before the reader is
  // tried.
  ASSERT_LT(ReadFile(avif).size(), 4096u);
  const auto loaded = Load(ReadHeifStream, avif);
  ASSERT_FALSE(loaded->aborting) << loaded->reason;
  EXPECT_EQ(loaded->bitmap.Width(), 4000);
  EXPECT_EQ(loaded->bitmap.Height(), 3000);
}

class HeifFailureTest : public TLibraryToolTest {};

// A cut file and a file whose boxes were overwritten fail with the
// library's message; nothing is taken from them.
TEST_F(HeifFailureTest, DamagedFilesFailWithTheLibrarysMessage) {
  if (!Have({"heif-enc"})) GTEST_SKIP() << "libheif's tools are missing";
  const std::string heif = File("in.heic");
  Run("heif-enc -q 50 " + PatternPng("in.png", false) + " -o " + heif);
  Bytes cut = ReadFile(heif);
  // Halving keeps the start of the file and drops the rest.
  cut.resize(cut.size() / 2);
  Bytes overwritten = ReadFile(heif);
  // From byte 32 on, every byte becomes 0xEE, so only the opening bytes stay intact.
  std::fill(overwritten.begin() + 32, overwritten.end(), 0xEE);
  for (const Bytes& file : {cut, overwritten}) {
    WriteFile(File("bad.heic"), file);
    const auto loaded = Load(ReadHeifStream, File("bad.heic"));
    EXPECT_TRUE(loaded->aborting);
    // The reason must begin with the prefix and carry text after it, so an empty library message
    // fails the second check.
    EXPECT_TRUE(loaded->reason.starts_with("HEIF: ")) << loaded->reason;
    EXPECT_GT(loaded->reason.size(), std::string("HEIF: ").size());
  }
}

}  // namespace
