/*
 * Round-trip and failure tests for the JPEG 2000 reader and writer, driven through the in-memory
 * helpers. Lossless saves of every sample shape in both container kinds must load back sample for
 * sample, with the same pixel format and reported channels and depth. Further tests cover tiny and
 * odd sizes, lossy size and error bounds, and conversion when the native format is off. They also
 * check malformed input, the size limit and a stream that fails while writing.
 */
#include <gtest/gtest.h>

#include "codecs/SampleImage.h"
#include "codecs/jpeg2000/Jpeg2000TestSupport.h"
#include "support/ShortStream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The shapes cover 8 and 16 bits per sample, one and three colours, each with and without alpha,
// except that 16-bit gray has no alpha variant.
constexpr TSampleShape kShapes[] = {
    {"rgb", 3, false, 8},   {"rgba", 3, true, 8},   {"gray", 1, false, 8},
    {"gray+alpha", 1, true, 8}, {"gray16", 1, false, 16}, {"rgb48", 3, false, 16},
    {"rgb48+alpha", 3, true, 16},
};

constexpr TPxJpeg2000Kind kKinds[] = {TPxJpeg2000Kind::file, TPxJpeg2000Kind::codeStream};

// Seven shapes times two kinds gives fourteen round trips. Because LoadJpeg2000 asks for the
// native format, a 16-bit source must come back as a 16-bit bitmap.
TEST(Jpeg2000, LosslessRoundTripKeepsEverySampleOfEveryShape) {
  for (const TSampleShape& shape : kShapes) {
    for (TPxJpeg2000Kind kind : kKinds) {
      SCOPED_TRACE(shape.name);
      const TSampleImage image = MakeSampleImage(37, 19, shape);
      auto bitmap = BitmapOfSamples(image);
      const Bytes file = SaveJpeg2000(*bitmap, kind);
      ASSERT_FALSE(file.empty());
      auto loaded = LoadJpeg2000(file, kind);
      ASSERT_FALSE(loaded->aborting) << loaded->reason;
      EXPECT_EQ(loaded->bitmap.PixelFormat(), bitmap->PixelFormat());
      EXPECT_EQ(loaded->bitmap.HasAlphaChannel(), shape.alpha);
      EXPECT_EQ(SamplesOfBitmap(loaded->bitmap, shape.colours), image.samples);
      EXPECT_EQ(loaded->params.SamplesPerPixel, image.Channels());
      EXPECT_EQ(loaded->params.BitsPerSample, shape.depth);
    }
  }
}

TEST(Jpeg2000, TinyAndOddSizedImagesRoundTrip) {
  // These sizes include a single pixel, a single column, a 3 x 2 image and 65 x 33.
  for (const auto [w, h] : {std::pair{1, 1}, {1, 40}, {3, 2}, {65, 33}}) {
    const TSampleImage image = MakeSampleImage(w, h, 3, false, 8);
    auto bitmap = BitmapOfSamples(image);
    const Bytes file = SaveJpeg2000(*bitmap, TPxJpeg2000Kind::file);
    ASSERT_FALSE(file.empty()) << w << " x " << h;
    auto loaded = LoadJpeg2000(file, TPxJpeg2000Kind::file);
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    EXPECT_EQ(SamplesOfBitmap(loaded->bitmap, 3), image.samples) << w << " x " << h;
  }
}

// Rate 20 must give a file under a quarter of the lossless size. It must also decode to different
// samples whose mean absolute error stays below 16. For 64 x 48 x 3 = 9216 samples, that means a
// summed error below 147456.
TEST(Jpeg2000, RateWritesASmallerLossyFileCloseToThePicture) {
  const TSampleImage image = MakeSampleImage(64, 48, 3, false, 8);
  auto bitmap = BitmapOfSamples(image);
  const Bytes lossless = SaveJpeg2000(*bitmap, TPxJpeg2000Kind::codeStream);
  const Bytes lossy = SaveJpeg2000(*bitmap, TPxJpeg2000Kind::codeStream, 20);
  ASSERT_FALSE(lossy.empty());
  EXPECT_LT(lossy.size() * 4, lossless.size());
  auto loaded = LoadJpeg2000(lossy, TPxJpeg2000Kind::codeStream);
  ASSERT_FALSE(loaded->aborting) << loaded->reason;
  const auto samples = SamplesOfBitmap(loaded->bitmap, 3);
  ASSERT_EQ(samples.size(), image.samples.size());
  double error = 0;
  for (std::size_t i = 0; i < samples.size(); ++i)
    error += std::abs(samples[i] - image.samples[i]);
  EXPECT_NE(samples, image.samples);
  EXPECT_LT(error / samples.size(), 16.0);
}

// ReadJpeg2000Stream is called directly with default params, so NativePixelFormat is not set. A
// 16-bit gray image then loads as px24RGB holding each sample's high byte; a sample of 0x1234
// gives 0x12 in the first and third bytes of the pixel.
TEST(Jpeg2000, WithoutNativeFormatEveryImageBecomesColourBytes) {
  const TSampleImage image = MakeSampleImage(9, 7, 1, false, 16);
  auto bitmap = BitmapOfSamples(image);
  const Bytes file = SaveJpeg2000(*bitmap, TPxJpeg2000Kind::file);
  TPxBitmap loaded;
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TPxMemoryStream stream(file);
  ReadJpeg2000Stream(stream, loaded, params, TPxJpeg2000Kind::file, 0, progress);
  ASSERT_FALSE(aborting) << progress.Reason();
  ASSERT_EQ(loaded.PixelFormat(), px24RGB);
  EXPECT_EQ(loaded.Scanline(0)[0], image.samples[0] >> 8);
  EXPECT_EQ(loaded.Scanline(0)[2], image.samples[0] >> 8);
}

// SIZ of a code stream: the image size at offsets 8 and 12 and the tile
// size at 24 and 28 (big-endian), one tile for the whole image.
void SetCodeStreamSize(Bytes& file, std::uint32_t width, std::uint32_t height) {
  // Each value is stored most significant byte first. Byte i takes bits 24 - 8i and up, so 60000
  // (0x0000EA60) becomes 00 00 EA 60. Image and tile sizes are written together so the file still
  // describes a single tile.
  for (int i = 0; i < 4; ++i) {
    file[8 + i] = file[24 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    file[12 + i] = file[28 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
}

// The huge case keeps the data of a 32 x 32 file but declares 60000 x 60000 in its header. Only
// that case checks the full message; the others check the prefix and that some text follows it.
TEST(Jpeg2000, BadFilesFailWithTheirReason) {
  auto bitmap = BitmapOfSamples(MakeSampleImage(32, 32, 3, false, 8));
  const Bytes good = SaveJpeg2000(*bitmap, TPxJpeg2000Kind::codeStream);
  Bytes huge = good;
  SetCodeStreamSize(huge, 60000, 60000);
  const struct {
    const char* name;
    Bytes file;
    TPxJpeg2000Kind kind;
    const char* reason;
  } cases[] = {
      {"empty", {}, TPxJpeg2000Kind::codeStream, "JPEG 2000: "},
      {"not a code stream", Bytes(200, 0x41), TPxJpeg2000Kind::codeStream, "JPEG 2000: "},
      {"code stream read as a file", good, TPxJpeg2000Kind::file, "JPEG 2000: "},
      {"header only", Bytes(good.begin(), good.begin() + 60), TPxJpeg2000Kind::codeStream,
       "JPEG 2000: "},
      {"size beyond the data", huge, TPxJpeg2000Kind::codeStream,
       "JPEG 2000: a 60000 x 60000 image needs more data than the file holds"},
  };
  for (const auto& c : cases) {
    auto loaded = LoadJpeg2000(c.file, c.kind);
    EXPECT_TRUE(loaded->aborting) << c.name;
    // Calling rfind with position 0 returns 0 only when the reason begins with the expected text.
    EXPECT_EQ(loaded->reason.rfind(c.reason, 0), 0u) << c.name << ": " << loaded->reason;
    EXPECT_GT(loaded->reason.size(), std::string("JPEG 2000: ").size()) << c.name;
  }
}

// The file is padded with 100 extra bytes. A limit equal to the real length still loads, while
// half that length cuts the data short and must abort.
TEST(Jpeg2000, TheSizeLimitEndsTheData) {
  auto bitmap = BitmapOfSamples(MakeSampleImage(32, 32, 3, false, 8));
  Bytes file = SaveJpeg2000(*bitmap, TPxJpeg2000Kind::file);
  const auto size = static_cast<std::int64_t>(file.size());
  file.resize(file.size() + 100, 0xEE);
  EXPECT_FALSE(LoadJpeg2000(file, TPxJpeg2000Kind::file, size)->aborting);
  EXPECT_TRUE(LoadJpeg2000(file, TPxJpeg2000Kind::file, size / 2)->aborting);
}

// The ShortStream built with 100 makes the writer fail. The reason expected here is the plain
// write-failure text, not a "JPEG 2000: " message.
TEST(Jpeg2000, AShortWriteFailsAsAWriteFailure) {
  auto bitmap = BitmapOfSamples(MakeSampleImage(32, 32, 3, false, 8));
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  ShortStream stream(100);
  WriteJpeg2000Stream(stream, *bitmap, params, TPxJpeg2000Kind::file, progress);
  EXPECT_TRUE(aborting);
  EXPECT_EQ(progress.Reason(), "the data cannot be written");
}

}  // namespace
