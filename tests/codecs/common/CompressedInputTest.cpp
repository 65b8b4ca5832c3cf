/*
 * Tests the shared checks for compressed inputs: whether a decoded size is plausible for the data
 * behind it, how a refusal is reported through the progress object, and how a compressed block is
 * read from the stream position.
 */
#include <gtest/gtest.h>

#include "codecs/common/CompressedInput.h"

namespace {

struct SizeCase {
  std::uint64_t width;
  std::uint64_t height;
  unsigned bytesPerPixel;
  std::uint64_t dataBytes;
  bool plausible;
};

// Any file may hold a 64 MiB picture; beyond it, 4096 bytes per byte.
const SizeCase kSizeCases[] = {
    {4096, 4096, 4, 1, true},
    {4096, 4097, 4, 1, false},
    {8192, 8192, 4, 65536, true},
    {8192, 8193, 4, 65536, false},
    {std::uint64_t{1} << 32, 1, 1, std::uint64_t{1} << 40, false},
    {0, 0, 4, 0, true},
};

// Worked sizes: 4096 x 4096 x 4 is exactly 64 MiB, so 1 byte is enough, and one more row is not.
// 8192 x 8192 x 4 is 256 MiB, which equals 65536 x 4096.
TEST(CompressedInputTest, DecodedSizeIsBoundedByTheData) {
  for (const SizeCase& c : kSizeCases) {
    EXPECT_EQ(PlausibleDecodedSize(c.width, c.height, c.bytesPerPixel, c.dataBytes), c.plausible)
        << c.width << " x " << c.height << " from " << c.dataBytes;
  }
}

TEST(CompressedInputTest, ARefusedSizeIsTheReason) {
  bool aborting = false;
  TPxIOProgress progress(aborting);
  // 20000 x 20000 x 4 bytes far exceeds what 30 bytes allow, so the call sets the flag and records
  // the reason.
  EXPECT_FALSE(CheckDecodedSize(20000, 20000, 4, 30, progress, "WebP"));
  EXPECT_TRUE(aborting);
  EXPECT_EQ(progress.Reason(), "WebP: a 20000 x 20000 image needs more data than the file holds");
}

TEST(CompressedInputTest, ReadsFromThePositionToTheEndOrTheLimit) {
  TPxMemoryStream stream(std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6});
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TPxStreamBlock data;
  const auto bytes = [&data] {
    return std::vector<std::uint8_t>(data.bytes.get(), data.bytes.get() + data.length);
  };
  ASSERT_TRUE(stream.Seek(1));
  // From position 1 with a limit of 3, bytes 2, 3, 4 are read and the position moves past them.
  ASSERT_TRUE(ReadCompressedImage(stream, 3, data, progress, "X"));
  EXPECT_EQ(bytes(), (std::vector<std::uint8_t>{2, 3, 4}));
  // A limit of 0 reads to the end, here the remaining 5 and 6.
  ASSERT_TRUE(ReadCompressedImage(stream, 0, data, progress, "X"));
  EXPECT_EQ(bytes(), (std::vector<std::uint8_t>{5, 6}));
  EXPECT_FALSE(aborting);
}

}  // namespace
