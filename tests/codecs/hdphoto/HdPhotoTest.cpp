/*
 * Round-trip and failure tests for the HD Photo reader and writer, driven by SaveHdPhoto,
 * LoadHdPhoto and WriteHdPhotoStream from the support header. Sample images of several shapes are
 * written, probed and loaded back sample for sample. Lossy quantization, resolution and odd sizes
 * are checked the same way. Failure tests patch or cut files, replay crash files from the fuzz
 * corpus, cap the readable size and write into a stream that stops early, each expecting aborting
 * and a specific reason.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "codecs/SampleImage.h"
#include "codecs/hdphoto/HdPhotoTestSupport.h"
#include "codecs/tiff/TiffProbe.h"
#include "support/ShortStream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each shape gives a name, colour count, alpha flag and a sample depth of 8 or 16; all six must
// survive a lossless round trip.
constexpr TSampleShape kShapes[] = {
    {"rgb", 3, false, 8},     {"rgba", 3, true, 8},          {"gray", 1, false, 8},
    {"gray16", 1, false, 16}, {"rgb48", 3, false, 16},       {"rgb48+alpha", 3, true, 16},
};

// The written file must also pass IsHdPhotoStream, and the loaded params must report one sample
// per channel.
TEST(HdPhoto, LosslessRoundTripKeepsEverySampleOfEveryShape) {
  for (const TSampleShape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const TSampleImage image = MakeSampleImage(37, 19, shape);
    auto bitmap = BitmapOfSamples(image);
    const Bytes file = SaveHdPhoto(*bitmap);
    ASSERT_FALSE(file.empty());
    TPxMemoryStream probe(file);
    EXPECT_TRUE(IsHdPhotoStream(probe));
    auto loaded = LoadHdPhoto(file);
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    EXPECT_EQ(loaded->bitmap.PixelFormat(), bitmap->PixelFormat());
    EXPECT_EQ(loaded->bitmap.HasAlphaChannel(), shape.alpha);
    EXPECT_EQ(SamplesOfBitmap(loaded->bitmap, shape.colours), image.samples);
    EXPECT_EQ(loaded->params.SamplesPerPixel, image.Channels());
  }
}

// A gray image with alpha loads back as px24RGB, yet reading it with one colour still gives the
// source samples.
TEST(HdPhoto, GrayWithAlphaIsWrittenAsColourWithAlpha) {
  const TSampleImage image = MakeSampleImage(8, 5, 1, true, 8);
  auto bitmap = BitmapOfSamples(image);
  auto loaded = LoadHdPhoto(SaveHdPhoto(*bitmap));
  ASSERT_FALSE(loaded->aborting) << loaded->reason;
  EXPECT_EQ(loaded->bitmap.PixelFormat(), px24RGB);
  EXPECT_EQ(SamplesOfBitmap(loaded->bitmap, 1), image.samples);
}

// Sizes of one pixel, one row and a narrow column.
TEST(HdPhoto, OddSizesRoundTrip) {
  for (const auto& [w, h] : {std::pair{1, 1}, {17, 1}, {3, 33}}) {
    const TSampleImage image = MakeSampleImage(w, h, 3, false, 8);
    auto bitmap = BitmapOfSamples(image);
    auto loaded = LoadHdPhoto(SaveHdPhoto(*bitmap));
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    EXPECT_EQ(SamplesOfBitmap(loaded->bitmap, 3), image.samples) << w << " x " << h;
  }
}

// Quantization 40 must at least halve the file size and change some samples, while keeping the
// mean absolute error below 16.
TEST(HdPhoto, QuantizationWritesASmallerLossyFile) {
  const TSampleImage image = MakeSampleImage(64, 48, 3, false, 8);
  auto bitmap = BitmapOfSamples(image);
  const Bytes lossless = SaveHdPhoto(*bitmap);
  const Bytes lossy = SaveHdPhoto(*bitmap, 40);
  ASSERT_FALSE(lossy.empty());
  EXPECT_LT(lossy.size() * 2, lossless.size());
  auto loaded = LoadHdPhoto(lossy);
  ASSERT_FALSE(loaded->aborting) << loaded->reason;
  const auto samples = SamplesOfBitmap(loaded->bitmap, 3);
  ASSERT_EQ(samples.size(), image.samples.size());
  double error = 0;
  for (std::size_t i = 0; i < samples.size(); ++i)
    error += std::abs(samples[i] - image.samples[i]);
  EXPECT_NE(samples, image.samples);
  EXPECT_LT(error / samples.size(), 16.0);
}

// DpiX and DpiY set before writing must come back unchanged, including when they differ.
TEST(HdPhoto, TheResolutionTravels) {
  auto bitmap = BitmapOfSamples(MakeSampleImage(8, 8, 3, false, 8));
  TPxIOParams params;
  params.DpiX = 150;
  params.DpiY = 72;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TPxMemoryStream stream;
  WriteHdPhotoStream(stream, *bitmap, params, progress);
  auto loaded = LoadHdPhoto(stream.Data());
  ASSERT_FALSE(loaded->aborting) << loaded->reason;
  EXPECT_EQ(loaded->params.DpiX, 150);
  EXPECT_EQ(loaded->params.DpiY, 72);
}

// The image size in the code stream's header: after the "WMPHOTO"
// signature and three bytes of flags (the first of them with the short
// header bit), the width and height less one as 16-bit big-endian words.
void SetImageSize(Bytes& file, std::uint16_t width, std::uint16_t height) {
  const std::string signature = "WMPHOTO";
  const auto at = std::search(file.begin(), file.end(), signature.begin(), signature.end());
  ASSERT_NE(at, file.end());
  const std::size_t header = static_cast<std::size_t>(at - file.begin()) + 8;
  ASSERT_NE(file[header + 2] & 0x80, 0) << "not a short header";
  // 60000 is stored as 59999, which is 0xEA5F: the byte 0xEA, then 0x5F.
  file[header + 4] = static_cast<std::uint8_t>((width - 1) >> 8);
  file[header + 5] = static_cast<std::uint8_t>(width - 1);
  file[header + 6] = static_cast<std::uint8_t>((height - 1) >> 8);
  file[header + 7] = static_cast<std::uint8_t>(height - 1);
}

// Each reason is matched as a prefix. Only the oversized case has a full message, naming the
// patched 60000 x 60000 size.
TEST(HdPhoto, BadFilesFailWithTheirReason) {
  auto bitmap = BitmapOfSamples(MakeSampleImage(32, 32, 3, false, 8));
  const Bytes good = SaveHdPhoto(*bitmap);
  Bytes huge = good;
  // Claims 60000 x 60000 pixels with the data of a 32 x 32 image.
  SetImageSize(huge, 60000, 60000);
  const struct {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"empty", {}, "HD Photo: "},
      {"not HD Photo", Bytes(200, 0x41), "HD Photo: "},
      {"header only", Bytes(good.begin(), good.begin() + 40), "HD Photo: "},
      {"size beyond the data", huge,
       "HD Photo: a 60000 x 60000 image needs more data than the file holds"},
  };
  for (const auto& c : cases) {
    auto loaded = LoadHdPhoto(c.file);
    EXPECT_TRUE(loaded->aborting) << c.name;
    // rfind with position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(loaded->reason.rfind(c.reason, 0), 0u) << c.name << ": " << loaded->reason;
  }
}

// Files on which the library's decoder crashes or fails.
TEST(HdPhoto, DamagedEntropyDataFailsWithTheDecodersCrash) {
  // The macro is a string literal, joined at compile time with the subdirectory name.
  const std::filesystem::path corpus = VEILPIX_FUZZ_CORPUS_DIR "/hdp_read_fuzz";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    // Only files whose names begin with crash- are replayed.
    if (entry.path().filename().string().rfind("crash-", 0) != 0) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), {}};
    auto loaded = LoadHdPhoto(file);
    EXPECT_TRUE(loaded->aborting) << entry.path();
    EXPECT_EQ(loaded->reason, "HD Photo: the library crashed on damaged data") << entry.path();
    ++seen;
  }
  // At least four crash files must be found, so a missing or emptied corpus does not pass.
  EXPECT_GE(seen, 4);
}

// The second argument limits how many bytes the reader may use. At the true size, the 100 trailing
// 0xEE bytes are ignored and the file loads; at 24 the load must abort.
TEST(HdPhoto, TheSizeLimitEndsTheData) {
  auto bitmap = BitmapOfSamples(MakeSampleImage(32, 32, 3, false, 8));
  Bytes file = SaveHdPhoto(*bitmap);
  const auto size = static_cast<std::int64_t>(file.size());
  file.resize(file.size() + 100, 0xEE);
  EXPECT_FALSE(LoadHdPhoto(file, size)->aborting);
  EXPECT_TRUE(LoadHdPhoto(file, 24)->aborting);
}

TEST(HdPhoto, AShortWriteFailsAsAWriteFailure) {
  auto bitmap = BitmapOfSamples(MakeSampleImage(32, 32, 3, false, 8));
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  // The writer must turn the failure of a ShortStream built with 100 into aborting, with the
  // write-failure reason.
  ShortStream stream(100);
  WriteHdPhotoStream(stream, *bitmap, params, progress);
  EXPECT_TRUE(aborting);
  EXPECT_EQ(progress.Reason(), "the data cannot be written");
}

}  // namespace
