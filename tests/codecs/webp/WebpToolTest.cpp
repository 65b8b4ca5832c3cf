// The WebP codec against libwebp's own tools: files cwebp and img2webp make
// decode to the pixels dwebp gives, and what we write decodes in dwebp to
// our pixels (exactly, in the lossless mode).

#include "codecs/LibraryToolFixture.h"
#include "codecs/webp/Webp.h"

namespace {

// Fixture for comparing with libwebp's command-line tools: each test is skipped unless cwebp,
// dwebp and img2webp are all available, and TearDown restores the default storage settings so that
// a lowered fileStorageThreshold does not leak into later tests.
class WebpToolTest : public TLibraryToolTest {
 protected:
  void SetUp() override {
    if (!Have({"cwebp", "dwebp", "img2webp"})) GTEST_SKIP() << "webp tools are missing";
  }
  void TearDown() override { StorageSettings() = TPxStorageSettings{}; }

  // dwebp's samples of a file.
  Bytes DwebpSamples(const std::string& webp) {
    // dwebp writes PAM, which the fixture turns into raw samples that can be compared with
    // OurSamples.
    const std::string pam = File("dwebp.pam");
    Run("dwebp -quiet " + webp + " -pam -o " + pam);
    return ToolSamples(pam, 8);
  }
};

// One cwebp run: options go on the command line, alpha picks the pattern picture with
// transparency, and lossless is the WebpLossless flag the reader must report.
struct CwebpCase {
  const char* name;
  bool alpha;
  const char* options;
  bool lossless;
  // Rows in a temporary file: decoded into a buffer, not into the bitmap.
  bool inTempFile = false;
};

class WebpFromCwebpTest : public WebpToolTest, public testing::WithParamInterface<CwebpCase> {};

TEST_P(WebpFromCwebpTest, DecodesToThePixelsOfDwebp) {
  const CwebpCase& c = GetParam();
  const std::string webp = File("in.webp");
  Run(std::string("cwebp -quiet ") + c.options + " " + PatternPng("in.png", c.alpha) + " -o " + webp);
  // A threshold of 0 makes the loaded bitmap live in a temporary file, which the next assertion
  // checks.
  if (c.inTempFile) StorageSettings().fileStorageThreshold = 0;
  const auto loaded = Load(ReadWebpStream, webp);
  ASSERT_FALSE(loaded->aborting) << loaded->reason;
  ASSERT_EQ(loaded->bitmap.Location(), c.inTempFile ? pxTempFile : pxMemory);
  EXPECT_EQ(loaded->bitmap.PixelFormat(), px24RGB);
  EXPECT_EQ(loaded->bitmap.HasAlphaChannel(), c.alpha);
  // The bitmap stays px24RGB with a separate alpha channel, while the parameters report 4 samples
  // per pixel with alpha and 3 without.
  EXPECT_EQ(loaded->params.SamplesPerPixel, c.alpha ? 4 : 3);
  EXPECT_EQ(loaded->params.WebpLossless, c.lossless);
  EXPECT_EQ(OurSamples(loaded->bitmap), DwebpSamples(webp));
}

// With -exact, cwebp keeps the colour under fully transparent pixels, so the lossless-with-alpha
// case can match dwebp byte for byte; the lambda names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(Kinds, WebpFromCwebpTest,
                         testing::Values(CwebpCase{"LosslessAlpha", true, "-lossless -exact", true},
                                         CwebpCase{"Lossless", false, "-lossless", true},
                                         CwebpCase{"Lossy", false, "-q 80", false},
                                         CwebpCase{"LossyAlpha", true, "-q 60 -alpha_q 50", false},
                                         CwebpCase{"LosslessInATemporaryFile", false, "-lossless",
                                                   true, true},
                                         CwebpCase{"LossyInATemporaryFile", false, "-q 80", false,
                                                   true}),
                         [](const auto& info) { return std::string(info.param.name); });

// img2webp builds a two-frame animation, opaque first and then with alpha; the reader must report
// 2 images but return only the first frame's pixels.
TEST_F(WebpToolTest, AnimationGivesItsFirstFrameAndCountsItsFrames) {
  const std::string first = PatternPng("first.png", false);
  const std::string second = PatternPng("second.png", true);
  const std::string webp = File("anim.webp");
  Run("img2webp -lossless " + first + " " + second + " -o " + webp);
  const auto loaded = Load(ReadWebpStream, webp);
  ASSERT_FALSE(loaded->aborting) << loaded->reason;
  EXPECT_EQ(loaded->params.ImageCount, 2);
  EXPECT_EQ(OurSamples(loaded->bitmap), ToolSamples(first, 8));
}

struct WriteCase {
  const char* name;
  bool lossless;
  bool alpha;
};

class WebpToDwebpTest : public WebpToolTest, public testing::WithParamInterface<WriteCase> {};

// Lossless: dwebp gives every byte back, colour under transparent pixels
// included. Lossy: dwebp and our reader agree on the file.
TEST_P(WebpToDwebpTest, DwebpDecodesWhatWeWrite) {
  const WriteCase& c = GetParam();
  const std::unique_ptr<TPxBitmap> bitmap = PatternPicture(px24RGB, c.alpha);
  TPxIOParams params;
  params.WebpLossless = c.lossless;
  params.WebpQuality = 70;
  const std::string webp = File("ours.webp");
  ASSERT_TRUE(Save(WriteWebpStream, *bitmap, params, webp));
  const Bytes decoded = DwebpSamples(webp);
  // A lossless file must give the source samples back exactly. A lossy one cannot, so dwebp's
  // decode is compared with our own reader's decode of the same file instead.
  if (c.lossless) {
    EXPECT_EQ(decoded, OurSamples(*bitmap));
  } else {
    const auto loaded = Load(ReadWebpStream, webp);
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    EXPECT_EQ(decoded, OurSamples(loaded->bitmap));
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, WebpToDwebpTest,
                         testing::Values(WriteCase{"Lossless", true, false},
                                         WriteCase{"LosslessAlpha", true, true},
                                         WriteCase{"Lossy", false, false},
                                         WriteCase{"LossyAlpha", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
