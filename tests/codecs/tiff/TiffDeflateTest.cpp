/*
 * Tests the TIFF Deflate strip codec. Deflate feeds rows one at a time into TPxTiffDeflateWriter,
 * calls Finish and returns the bytes the memory stream collected. Inflate decompresses one strip
 * with TiffInflateStrip into a buffer of the expected size and reports how many bytes it filled.
 * The tests check the zlib header level bits for each zip level, that the rows of a page form one
 * stream, and how inflation behaves on oversized, cut, damaged and foreign input. They also check
 * that a failing stream is reported, and that libtiff agrees in both directions when tiffcp is
 * installed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "codecs/tiff/TiffDeflate.h"
#include "codecs/tiff/TiffStripFile.h"
#include "support/ShortStream.h"

namespace {

using tiff_test::Bytes;

// Written into the Compression tag of the oracle image so that libtiff inflates the strip.
constexpr std::uint16_t kDeflateCompression = 32946;

// Each row is the rowBytes-long subspan starting at `at`, so pixels.size() must be a whole
// multiple of rowBytes. Finish runs only after the last row and must also succeed.
Bytes Deflate(const Bytes& pixels, std::size_t rowBytes, int zipLevel = 1) {
  TPxMemoryStream stream;
  TPxTiffDeflateWriter writer(stream, zipLevel);
  for (std::size_t at = 0; at < pixels.size(); at += rowBytes) {
    EXPECT_TRUE(writer.WriteRow(std::span(pixels).subspan(at, rowBytes)));
  }
  EXPECT_TRUE(writer.Finish());
  return stream.Data();
}

Bytes Inflate(const Bytes& compressed, std::size_t size, std::size_t* produced = nullptr) {
  // Pre-filling with 0xEE makes any byte the inflater neither wrote nor cleared stand out. The
  // tests below expect zeros after the produced part.
  Bytes strip(size, 0xEE);
  const std::size_t n = TiffInflateStrip(compressed, strip);
  if (produced != nullptr) *produced = n;
  return strip;
}

TEST(TiffDeflate, ZipLevelsPickTheZlibLevel) {
  // The second header byte carries zlib's level class: 0 fastest, 2 default, 3 best.
  const struct {
    int zipLevel, zlibLevel, levelClass;
  } cases[] = {{0, 1, 0}, {1, Z_DEFAULT_COMPRESSION, 2}, {2, 9, 3}, {7, Z_DEFAULT_COMPRESSION, 2}};
  const Bytes pixels = tiff_test::PhotoLikeRgb(100, 10);
  for (const auto& c : cases) {
    EXPECT_EQ(ZlibLevelOf(c.zipLevel), c.zlibLevel) << c.zipLevel;
    const Bytes stream = Deflate(pixels, 300, c.zipLevel);
    ASSERT_GE(stream.size(), 2u);
    EXPECT_EQ(stream[0], 0x78);
    // Shifting by 6 keeps only the two level bits of the flag byte. For example, 0x01 >> 6 is 0,
    // 0x9C >> 6 is 2 and 0xDA >> 6 is 3.
    EXPECT_EQ(stream[1] >> 6, c.levelClass) << c.zipLevel;
    // Every level must still inflate back to the exact pixels.
    EXPECT_EQ(Inflate(stream, pixels.size()), pixels) << c.zipLevel;
  }
}

// 77 * 300 bytes in rows of 77 means 300 WriteRow calls. One inflate of the output must return all
// of them, so the writer keeps a single zlib stream across rows.
TEST(TiffDeflate, RowsOfOnePageFormOneStream) {
  const Bytes pixels = tiff_test::RandomBytes(77 * 300, 9);
  const Bytes stream = Deflate(pixels, 77);
  std::size_t produced = 0;
  EXPECT_EQ(Inflate(stream, pixels.size(), &produced), pixels);
  EXPECT_EQ(produced, pixels.size());
}

TEST(TiffDeflate, InflationStaysWithinTheExpectedStrip) {
  const Bytes pixels = tiff_test::PhotoLikeRgb(64, 64);
  const Bytes stream = Deflate(pixels, 192);
  // Keeps only the first half of the compressed bytes.
  const Bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(stream.size() / 2));
  Bytes damaged = stream;
  // Flips every bit of one byte a third of the way in.
  damaged[damaged.size() / 3] ^= 0xFF;
  const struct {
    const char* name;
    Bytes compressed;
    std::size_t size;
  } cases[] = {
      {"more data than the strip", stream, pixels.size() / 2},
      {"cut stream", cut, pixels.size()},
      {"damaged stream", damaged, pixels.size()},
      {"not zlib", {1, 2, 3, 4, 5}, 16},
      {"nothing", {}, 16},
  };
  // Cases: an expected size half the real data, half a stream, a corrupted stream, bytes that are
  // not zlib, and empty input.
  for (const auto& c : cases) {
    std::size_t produced = 0;
    const Bytes strip = Inflate(c.compressed, c.size, &produced);
    // The inflater must never report more than the strip it was given room for.
    ASSERT_LE(produced, c.size) << c.name;
    // What came out is the image's start; the rest is zero.
    EXPECT_TRUE(std::equal(strip.begin(), strip.begin() + static_cast<std::ptrdiff_t>(produced),
                           pixels.begin()) ||
                c.compressed == damaged)
        << c.name;
    // Bytes past `produced` must be zero rather than the 0xEE fill, so the inflater clears what it
    // could not fill.
    EXPECT_TRUE(std::all_of(strip.begin() + static_cast<std::ptrdiff_t>(produced), strip.end(),
                            [](std::uint8_t b) { return b == 0; }))
        << c.name;
  }
}

// The test relies on ShortStream(4) refusing the output of 200000 random bytes. With &&, Finish is
// not called once WriteRow has already failed.
TEST(TiffDeflate, FailedWriteIsReported) {
  ShortStream stream(4);
  TPxTiffDeflateWriter writer(stream, 1);
  const Bytes pixels = tiff_test::RandomBytes(200000, 1);
  EXPECT_FALSE(writer.WriteRow(pixels) && writer.Finish());
}

TEST(TiffDeflateOracle, LibtiffInflatesOurStrips) {
  if (!tiff_test::HaveTiffcp()) GTEST_SKIP() << "tiffcp is not installed";
  // Compression is set to the Deflate value so that libtiff inflates the strip with zip level 2
  // data.
  tiff_test::StripImage image{.width = 190, .height = 70, .samplesPerPixel = 3,
                              .compression = kDeflateCompression, .photometric = tiff_test::kRgb};
  const Bytes pixels = tiff_test::PhotoLikeRgb(190, 70);
  image.strip = Deflate(pixels, image.RowBytes(), 2);
  EXPECT_EQ(tiff_test::DecodeWithLibtiff(image), pixels);
}

TEST(TiffDeflateOracle, WeInflateLibtiffStrips) {
  if (!tiff_test::HaveTiffcp()) GTEST_SKIP() << "tiffcp is not installed";
  const tiff_test::StripImage image{.width = 250, .height = 50};
  const Bytes pixels = tiff_test::RandomBytes(250 * 50, 12);
  // tiffcp compresses with zip; the test needs the page in one strip so a single Inflate covers
  // all 250 * 50 bytes.
  const auto encoded = tiff_test::EncodeWithLibtiff(image, pixels, "-c zip");
  ASSERT_EQ(encoded.strips.size(), 1u);
  EXPECT_EQ(Inflate(encoded.strips[0], pixels.size()), pixels);
}

}  // namespace
