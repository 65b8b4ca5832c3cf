// Failures of the WebP codec: each ends in Aborting with a reason.
#include <gtest/gtest.h>

#include "codecs/webp/Webp.h"
#include "io/TestImages.h"
#include "support/ShortStream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A lossless WebP file that declares a width × height picture and then
// holds `tail` bytes of image data.
Bytes LosslessHeader(std::uint32_t width, std::uint32_t height, std::size_t tail) {
  // Width minus one takes the low 14 bits and height minus one the next 14, since << binds before
  // |; for 16383 x 16383 both fields hold 16382.
  const std::uint32_t bits = (width - 1) | (height - 1) << 14;
  // The chunk payload is the 0x2F byte, the four header bytes and the tail: 21 bytes for a tail of
  // 16.
  const std::uint32_t chunk = 5 + static_cast<std::uint32_t>(tail);
  // The RIFF size counts "WEBP", the 8-byte VP8L chunk header and the payload: 4 + 8 + 21 = 33 for
  // a tail of 16.
  const std::uint32_t riff = 4 + 8 + chunk;
  Bytes file = {'R', 'I', 'F', 'F'};
  // Sizes are stored little-endian, low byte first.
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(riff >> (8 * i)));
  file.insert(file.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', 'L'});
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(chunk >> (8 * i)));
  file.push_back(0x2F);
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  file.resize(file.size() + tail, 0x55);
  return file;
}

struct ReadResult {
  bool aborting = false;
  std::string reason;
  TPxBitmap bitmap;
};

std::unique_ptr<ReadResult> Read(const Bytes& file) {
  auto result = std::make_unique<ReadResult>();
  TPxMemoryStream stream(file);
  TPxIOParams params;
  // The progress object sets the flag that lives inside the result, so the test reads the same
  // flag the reader raised; the reason is copied out after the read.
  TPxIOProgress progress(result->aborting);
  ReadWebpStream(stream, result->bitmap, params, 0, progress);
  result->reason = progress.Reason();
  return result;
}

TEST(WebpTest, AHugePictureInATinyFileIsRefusedBeforeDecoding) {
  // 16 bytes cannot hold 16383 x 16383 pixels, so the reader must refuse from the header alone and
  // leave the bitmap at width 0.
  const auto result = Read(LosslessHeader(16383, 16383, 16));
  EXPECT_TRUE(result->aborting);
  EXPECT_EQ(result->reason, "WebP: a 16383 x 16383 image needs more data than the file holds");
  EXPECT_EQ(result->bitmap.Width(), 0);
}

TEST(WebpTest, DamagedOrShortDataGivesTheLibrarysKindOfFailure) {
  // The first file declares 64 x 64 but holds only 40 bytes of 0x55; the second is a bare RIFF
  // header with no chunk. Both must give the same reason.
  const struct {
    Bytes file;
    const char* reason;
  } cases[] = {
      {LosslessHeader(64, 64, 40), "WebP: the file is damaged"},
      {Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, "WebP: the file is damaged"},
  };
  for (const auto& c : cases) {
    const auto result = Read(c.file);
    EXPECT_TRUE(result->aborting);
    EXPECT_EQ(result->reason, c.reason);
  }
}

TEST(WebpTest, WriterRefusesAPictureWiderThanTheFormatAllows) {
  // 16384 is one pixel past the 16383 limit named in the expected reason.
  TPxBitmap bitmap(16384, 1, px24RGB);
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TPxMemoryStream stream;
  WriteWebpStream(stream, bitmap, params, progress);
  EXPECT_TRUE(aborting);
  EXPECT_EQ(progress.Reason(), "WebP: images wider or higher than 16383 pixels cannot be stored");
}

TEST(WebpTest, AFullDiskIsTheWritersReason) {
  const std::unique_ptr<TPxBitmap> bitmap = PatternBitmap(64, 64, px24RGB);
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  // The expected reason has no "WebP:" prefix, unlike the format-limit reason above.
  ShortStream stream(100);
  WriteWebpStream(stream, *bitmap, params, progress);
  EXPECT_TRUE(aborting);
  EXPECT_EQ(progress.Reason(), "the data cannot be written");
}

}  // namespace
