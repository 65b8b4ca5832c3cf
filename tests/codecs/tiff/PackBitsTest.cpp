/*
 * Tests the PackBits row codec used in TIFF strips. EncodeRows packs each row on its own into one
 * stream. DecodeRows moves one TPxByteCursor through the whole strip, so each row starts where the
 * previous one stopped. The tests fix exact packets, the handling of malformed packets, round
 * trips in both fill orders, a failing stream, and agreement with libtiff in both directions.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "base/ByteCursor.h"
#include "codecs/tiff/PackBits.h"
#include "codecs/tiff/TiffCodecSupport.h"
#include "codecs/tiff/TiffStripFile.h"
#include "support/ShortStream.h"

namespace {

using tiff_test::Bytes;

// TIFF's compression tag value for PackBits.
constexpr std::uint16_t kPackBitsCompression = 32773;

Bytes EncodeRows(const Bytes& pixels, std::size_t rowBytes) {
  TPxMemoryStream stream;
  bool aborting = false;
  for (std::size_t at = 0; at < pixels.size(); at += rowBytes) {
    // Rows are encoded one at a time, so no packet spans two rows; pixels must hold a whole number
    // of rows of rowBytes.
    PackBitsEncodeRow(std::span(pixels).subspan(at, rowBytes), stream, aborting);
  }
  EXPECT_FALSE(aborting);
  return stream.Data();
}

Bytes EncodeRow(const Bytes& row) {
  TPxMemoryStream stream;
  bool aborting = false;
  PackBitsEncodeRow(row, stream, aborting);
  EXPECT_FALSE(aborting);
  return stream.Data();
}

Bytes DecodeRows(const Bytes& strip, std::size_t rowBytes, std::size_t rows, int fillOrder = 1) {
  TPxByteCursor cursor(strip);
  Bytes pixels(rowBytes * rows);
  for (std::size_t r = 0; r < rows; ++r) {
    // pixels starts zeroed, so bytes that no packet supplies stay 0, as the "short literal" case
    // shows.
    PackBitsDecodeRow(cursor, std::span(pixels).subspan(r * rowBytes, rowBytes), fillOrder);
  }
  return pixels;
}

Bytes Repeated(std::size_t n, std::uint8_t value) { return Bytes(n, value); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Bytes Counting(std::size_t n) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

TEST(PackBits, EncodesRowsAsTheRulesSay) {
  const struct {
    const char* name;
    Bytes row, packed;
  } cases[] = {
      {"runs below four stay literal", {1, 1, 1, 2, 3}, {4, 1, 1, 1, 2, 3}},
      {"200 zeros", Repeated(200, 0), {0x81, 0, 0xB9, 0}},
      {"run of four", {7, 7, 7, 7}, {0xFD, 7}},
      {"literals before a run", {1, 2, 5, 5, 5, 5}, {1, 1, 2, 0xFD, 5}},
      {"129 literals", Counting(129), Concat({{127}, Counting(128), {0, 128}})},
      {"run of 130", Repeated(130, 9), {0x81, 9, 1, 9, 9}},
      {"empty row", {}, {}},
  };
  // Runs shorter than four bytes go into literal packets, and no packet holds more than 128 bytes,
  // so 130 equal bytes become a run of 128 and a literal of two.
  for (const auto& c : cases) EXPECT_EQ(EncodeRow(c.row), c.packed) << c.name;
}

TEST(PackBits, DecodesPacketsIntoTheRow) {
  const struct {
    const char* name;
    Bytes strip;
    std::size_t rowBytes, rows;
    Bytes pixels;
  } cases[] = {
      {"-128 is skipped", {0x80, 0, 7}, 1, 1, {7}},
      {"run beyond the row is dropped", {0xFB, 9, 0, 4}, 3, 2, {9, 9, 9, 4, 0, 0}},
      {"literal beyond the row is dropped", {3, 1, 2, 3, 4, 0, 5}, 2, 2, {1, 2, 5, 0}},
      {"short literal", {5, 1, 2}, 4, 1, {1, 2, 0, 0}},
      {"run without its byte", {0xFE}, 2, 1, {0, 0}},
      {"no data", {}, 2, 1, {0, 0}},
  };
  for (const auto& c : cases) {
    // A header of -128 does nothing. A run or literal that overshoots the row is cut at its end,
    // and the next row starts at the next packet. A missing run byte or an empty strip leaves
    // zeros.
    EXPECT_EQ(DecodeRows(c.strip, c.rowBytes, c.rows), c.pixels) << c.name;
  }
}

TEST(PackBits, RowsRoundTripInBothFillOrders) {
  const struct {
    const char* name;
    Bytes pixels;
    std::size_t rowBytes;
  } cases[] = {
      {"random", tiff_test::RandomBytes(333 * 20, 2), 333},
      {"photo", tiff_test::PhotoLikeRgb(210, 30), 630},
      {"long runs", Concat({Repeated(1000, 3), Counting(300), Repeated(5, 1)}), 1305},
  };
  for (const auto& c : cases) {
    const Bytes strip = EncodeRows(c.pixels, c.rowBytes);
    const std::size_t rows = c.pixels.size() / c.rowBytes;
    EXPECT_EQ(DecodeRows(strip, c.rowBytes, rows), c.pixels) << c.name;
    // Fill order 2 data has the bits of each byte reversed, so decoding the reversed strip with
    // fill order 2 must give the same pixels.
    EXPECT_EQ(DecodeRows(BitReversed(strip), c.rowBytes, rows, 2), c.pixels) << c.name;
  }
}

TEST(PackBits, FailedWriteSetsAborting) {
  ShortStream stream(0);
  bool aborting = false;
  PackBitsEncodeRow(Bytes{1, 2, 3}, stream, aborting);
  // The encoder reports a failed write only through the aborting flag.
  EXPECT_TRUE(aborting);
}

TEST(PackBitsOracle, LibtiffDecodesOurStrips) {
  if (!tiff_test::HaveTiffcp()) GTEST_SKIP() << "tiffcp is not installed";
  tiff_test::StripImage image{.width = 150, .height = 60, .samplesPerPixel = 3,
                              .compression = kPackBitsCompression, .photometric = tiff_test::kRgb};
  Bytes pixels = tiff_test::PhotoLikeRgb(150, 60);
  // The first 600 bytes, one 450-byte row and part of the next, are made equal so that the strip
  // also holds long runs.
  std::fill(pixels.begin(), pixels.begin() + 600, 0x42);
  image.strip = EncodeRows(pixels, image.RowBytes());
  EXPECT_EQ(tiff_test::DecodeWithLibtiff(image), pixels);
}

TEST(PackBitsOracle, WeDecodeLibtiffStripsInBothFillOrders) {
  if (!tiff_test::HaveTiffcp()) GTEST_SKIP() << "tiffcp is not installed";
  const tiff_test::StripImage image{.width = 301, .height = 40};
  Bytes pixels = tiff_test::RandomBytes(301 * 40, 6);
  // Zeroes bytes 100 to 1999, a run that spans several 301-byte rows between random data.
  std::fill(pixels.begin() + 100, pixels.begin() + 2000, 0);
  for (const char* options : {"-c packbits", "-c packbits -f lsb2msb"}) {
    const auto encoded = tiff_test::EncodeWithLibtiff(image, pixels, options);
    ASSERT_EQ(encoded.strips.size(), 1u) << options;
    EXPECT_EQ(DecodeRows(encoded.strips[0], image.RowBytes(), image.height, encoded.fillOrder),
              pixels)
        << options;
  }
}

}  // namespace
