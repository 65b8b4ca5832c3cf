/*
 * Tests the TIFF LZW codec. TiffLzwEncode and TiffLzwDecode work one row per call, carrying a
 * TPxLzwState between calls, and a call with an empty span ends the strip and leaves the state
 * null. PackCodes and ListCodes write and read MSB-first code streams with the same width rule, so
 * tests can craft exact code sequences and inspect the encoder's codes. PlainLzwCodes is a
 * reference string-table encoder whose codes the encoder must match. The tests cover exact bit
 * layouts, the switch to 10-bit codes, the table reset near 4093, broken, early-ending and
 * truncated strips, fill order 2 through bit reversal, and libtiff interop.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "codecs/tiff/TiffCodecSupport.h"
#include "codecs/tiff/TiffLzw.h"
#include "codecs/tiff/TiffStripFile.h"
#include "support/ShortStream.h"

namespace {

using tiff_test::Bytes;

constexpr std::uint16_t kLzwCompression = 5;

// Encodes the rows of `pixels` (rowBytes each) as one strip.
Bytes Encode(const Bytes& pixels, std::size_t rowBytes) {
  // The state must survive across rows, so the string table spans the whole strip, not each row.
  TPxMemoryStream stream;
  TPxLzwState state;
  for (std::size_t at = 0; at < pixels.size(); at += rowBytes) {
    EXPECT_TRUE(TiffLzwEncode(std::span(pixels).subspan(at, rowBytes), stream, state));
  }
  // The empty call flushes the strip's end and must release the state.
  EXPECT_TRUE(TiffLzwEncode({}, stream, state));
  EXPECT_EQ(state, nullptr);
  return stream.Data();
}

// Decodes `rows` rows; a failed row ends the result early.
Bytes Decode(const Bytes& strip, std::size_t rowBytes, std::size_t rows, int fillOrder = 1) {
  Bytes pixels;
  TPxLzwState state;
  for (std::size_t r = 0; r < rows; ++r) {
    // The returned row is copied at once, before the next decode call.
    const std::uint8_t* row = TiffLzwDecode(strip, rowBytes, state, fillOrder);
    if (row == nullptr) break;
    pixels.insert(pixels.end(), row, row + rowBytes);
  }
  // The empty call ends decoding and must leave the state null even after a failed row.
  EXPECT_EQ(TiffLzwDecode({}, rowBytes, state, fillOrder), nullptr);
  EXPECT_EQ(state, nullptr);
  return pixels;
}

// Packs codes most significant bit first with the widths a TIFF LZW
// decoder expects: every code after the first of a table adds an entry, and
// the width grows when the entries reach 511, 1023 and 2047.
Bytes PackCodes(const std::vector<int>& codes) {
  Bytes out;
  // `bits` holds pending bits, of which only the low `count` bits are unwritten.
  std::uint64_t bits = 0;
  int count = 0;
  int width = 9;
  int next = kLzwFirstFreeCode;
  bool first = true;
  for (const int code : codes) {
    bits = bits << width | static_cast<std::uint64_t>(code);
    count += width;
    while (count >= 8) {
      // Emits the top 8 pending bits whenever at least a byte has gathered.
      out.push_back(static_cast<std::uint8_t>(bits >> (count - 8)));
      count -= 8;
    }
    if (code == kLzwClearCode) {
      width = 9;
      next = kLzwFirstFreeCode;
      first = true;
      continue;
    }
    // The first code after Clear adds no entry; each later code adds one. Width grows once `next`
    // reaches 511, 1023 or 2047, capped at 12. After Clear, next starts at the first free code;
    // the 254th code raises it to 511, so the 255th code is 10 bits wide.
    if (!first && ++next >= (1 << width) - 1 && width < 12) ++width;
    first = false;
  }
  // The last partial byte is left-justified with zero padding.
  if (count > 0) out.push_back(static_cast<std::uint8_t>(bits << (8 - count)));
  return out;
}

// Lists the codes of a strip, tracking widths as above.
std::vector<int> ListCodes(const Bytes& strip) {
  std::vector<int> codes;
  std::size_t pos = 0;
  int width = 9;
  int next = kLzwFirstFreeCode;
  bool first = true;
  // Stops when fewer bits remain than one whole code.
  while (pos + static_cast<std::size_t>(width) <= strip.size() * 8) {
    int code = 0;
    for (int i = 0; i < width; ++i, ++pos) code = code << 1 | (strip[pos / 8] >> (7 - pos % 8) & 1);
    codes.push_back(code);
    // EOI ends the listing even if padding bits follow.
    if (code == kLzwEoiCode) break;
    if (code == kLzwClearCode) {
      width = 9;
      next = kLzwFirstFreeCode;
      first = true;
      continue;
    }
    if (!first && ++next >= (1 << width) - 1 && width < 12) ++width;
    first = false;
  }
  return codes;
}

// Reads `width` bits MSB first, starting at absolute bit `pos`.
int BitsAt(const Bytes& strip, std::size_t pos, int width) {
  int value = 0;
  for (int i = 0; i < width; ++i, ++pos) value = value << 1 | (strip[pos / 8] >> (7 - pos % 8) & 1);
  return value;
}

// The codes a plain LZW string table gives: Clear first, a new code for
// every string not yet in the table, Clear instead of a code above 4093.
std::vector<int> PlainLzwCodes(const Bytes& pixels) {
  constexpr int kLastCode = 4093;
  std::map<std::pair<int, int>, int> table;
  std::vector<int> codes = {kLzwClearCode};
  int next = kLzwFirstFreeCode;
  // Requires non-empty pixels, since front() on an empty vector is undefined.
  int prefix = pixels.front();
  for (std::size_t i = 1; i < pixels.size(); ++i) {
    const auto found = table.find({prefix, pixels[i]});
    if (found != table.end()) {
      prefix = found->second;
      continue;
    }
    codes.push_back(prefix);
    // Once the table holds 4093, the prefix is written and Clear follows instead of a new entry.
    if (next > kLastCode) {
      table.clear();
      next = kLzwFirstFreeCode;
      codes.push_back(kLzwClearCode);
    } else {
      // Keys are (prefix code, next byte), the string the prefix extends.
      table[{prefix, pixels[i]}] = next++;
    }
    prefix = pixels[i];
  }
  codes.push_back(prefix);
  codes.push_back(kLzwEoiCode);
  return codes;
}

TEST(TiffLzw, OneByteStripIsClearByteEoiPaddedWithZeros) {
  // 100000000 001100001 100000001 00000
  EXPECT_EQ(Encode(Bytes{'a'}, 1), (Bytes{0x80, 0x18, 0x60, 0x20}));
}

TEST(TiffLzw, ThousandEqualBytesRoundTrip) {
  const Bytes pixels(1000, 0x5A);
  for (const std::size_t rowBytes : {std::size_t{1000}, std::size_t{100}, std::size_t{7}}) {
    // For 7-byte rows, (1000 + 6) / 7 = 143 rows, so the data is padded to 1001 bytes.
    const std::size_t rows = (pixels.size() + rowBytes - 1) / rowBytes;
    Bytes padded = pixels;
    padded.resize(rows * rowBytes, 0x5A);
    const Bytes strip = Encode(padded, rowBytes);
    // Under 100 bytes shows that runs keep compressing across row boundaries.
    EXPECT_LT(strip.size(), 100u);
    EXPECT_EQ(Decode(strip, rowBytes, rows), padded) << rowBytes;
  }
}

TEST(TiffLzw, RowsOfEveryKindRoundTripInBothFillOrders) {
  struct Case {
    const char* name;
    Bytes pixels;
    std::size_t rowBytes;
  };
  const Case cases[] = {
      {"random", tiff_test::RandomBytes(64 * 50, 3), 64},
      {"photo", tiff_test::PhotoLikeRgb(300, 40), 900},
      {"single bytes", tiff_test::RandomBytes(9, 4), 1},
      {"one long row", tiff_test::PhotoLikeRgb(2000, 30), 2000 * 30 * 3},
  };
  for (const Case& c : cases) {
    const Bytes strip = Encode(c.pixels, c.rowBytes);
    const std::size_t rows = c.pixels.size() / c.rowBytes;
    EXPECT_EQ(Decode(strip, c.rowBytes, rows), c.pixels) << c.name;
    // Reversing every byte's bits gives the same strip in fill order 2, which the decoder is told
    // to expect.
    EXPECT_EQ(Decode(BitReversed(strip), c.rowBytes, rows, 2), c.pixels) << c.name;
  }
}

TEST(TiffLzw, FullTableWritesClearAfterCode4093AndDecodesAcrossIt) {
  const Bytes pixels = tiff_test::RandomBytes(30000, 11);
  const Bytes strip = Encode(pixels, 1000);
  const std::vector<int> codes = ListCodes(strip);
  // At least 3840 codes are needed so that index 3838 and the final EOI both exist.
  ASSERT_GT(codes.size(), 3839u);
  // Clear, 3837 codes (entries 258 to 4093 and one more prefix), Clear.
  EXPECT_EQ(codes[0], kLzwClearCode);
  for (std::size_t i = 1; i < 3838; ++i) ASSERT_NE(codes[i], kLzwClearCode) << i;
  EXPECT_EQ(codes[3838], kLzwClearCode);
  EXPECT_EQ(codes.back(), kLzwEoiCode);
  // Decoding must carry on across the Clear with a fresh table.
  EXPECT_EQ(Decode(strip, 1000, 30), pixels);
}

TEST(TiffLzw, CodesAreThoseOfAPlainStringTable) {
  Bytes runs;
  // Runs of 300 equal bytes cycling through 0, 1 and 2.
  for (int i = 0; i < 20000; ++i) runs.push_back(static_cast<std::uint8_t>(i / 300 % 3));
  const struct {
    const char* name;
    Bytes pixels;
    std::size_t rowBytes;
  } cases[] = {
      {"random, several tables", tiff_test::RandomBytes(100000, 21), 1000},
      {"photo", tiff_test::PhotoLikeRgb(400, 100), 1200},
      {"long runs", runs, 20000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ListCodes(Encode(c.pixels, c.rowBytes)), PlainLzwCodes(c.pixels)) << c.name;
  }
}

TEST(TiffLzw, CodeThatMakes511EntriesIsNineBitsTheNextTen) {
  // Every pair of neighbours differs, so each byte is written as its own code.
  Bytes pixels;
  // 0 to 255 followed by the even bytes 0 to 254, 384 bytes in all.
  for (int i = 0; i < 256; ++i) pixels.push_back(static_cast<std::uint8_t>(i));
  for (int i = 0; i < 128; ++i) pixels.push_back(static_cast<std::uint8_t>(2 * i));
  const Bytes strip = Encode(pixels, pixels.size());
  EXPECT_EQ(BitsAt(strip, 0, 9), kLzwClearCode);
  // Code k (after Clear) is pixels[k - 1]; code 254 makes the table 511 long.
  EXPECT_EQ(BitsAt(strip, 9 * 254, 9), pixels[253]);
  // The 255th code is the first 10-bit one, starting right after 255 nine-bit codes.
  EXPECT_EQ(BitsAt(strip, 9 * 255, 10), pixels[254]);
  EXPECT_EQ(BitsAt(strip, 9 * 255 + 10, 10), pixels[255]);
  EXPECT_EQ(Decode(strip, pixels.size(), 1), pixels);
}

TEST(TiffLzw, BrokenCodeStreamsGiveNoRow) {
  // After Clear, the first 'a' adds no entry and the other 3839 would add entries 258 to 4096, one
  // past what 12 bits can name.
  std::vector<int> overfull = {kLzwClearCode};
  overfull.insert(overfull.end(), 3840, 'a');
  const struct {
    const char* name;
    std::vector<int> codes;
  } cases[] = {
      {"code beyond the table after Clear", {kLzwClearCode, 300, 'a'}},
      {"next free code after Clear", {kLzwClearCode, kLzwFirstFreeCode}},
      {"more than 4096 codes", overfull},
  };
  for (const auto& c : cases) {
    TPxLzwState state;
    // Rows of 5000 bytes are longer than any case can decode, so failure cannot come from a filled
    // row.
    const std::size_t rowBytes = 5000;
    EXPECT_EQ(TiffLzwDecode(PackCodes(c.codes), rowBytes, state, 1), nullptr) << c.name;
  }
}

TEST(TiffLzw, EarlyEndGivesTheRowAsFarAsDecodedThenZeros) {
  const struct {
    const char* name;
    std::vector<int> codes;
  } cases[] = {
      {"EOI", {kLzwClearCode, 'a', 'b', kLzwEoiCode}},
      {"end of data", {kLzwClearCode, 'a', 'b'}},
      {"code above the next free code", {kLzwClearCode, 'a', 'b', 400, 'c'}},
  };
  for (const auto& c : cases) {
    const Bytes strip = PackCodes(c.codes);
    // Two rows of 4 are asked for: the first gets 'a' and 'b' followed by zeros, and the second is
    // all zeros. Code 400 lies above the next free code, 259, and ends decoding just as EOI or
    // running out of data does.
    EXPECT_EQ(Decode(strip, 4, 2), (Bytes{'a', 'b', 0, 0, 0, 0, 0, 0})) << c.name;
  }
}

TEST(TiffLzw, TruncatedStripsNeverReadPastTheirEnd) {
  const Bytes pixels = tiff_test::PhotoLikeRgb(50, 20);
  const Bytes strip = Encode(pixels, 150);
  // Cuts the strip at 1, 38, 75 and further sizes.
  for (std::size_t keep = 1; keep < strip.size(); keep += 37) {
    const Bytes cut(strip.begin(), strip.begin() + static_cast<std::ptrdiff_t>(keep));
    const Bytes decoded = Decode(cut, 150, 20);
    // Even a truncated strip must give every row in full, padded out.
    ASSERT_EQ(decoded.size(), pixels.size());
    // Every whole code in the kept bytes gives at least one correct byte.
    std::size_t same = 0;
    while (same < pixels.size() && decoded[same] == pixels[same]) ++same;
    // Codes are at most 12 bits, so keep * 8 / 12 whole codes were kept, with 2 bytes of slack.
    // Keeping 38 bytes means 304 / 12 = 25, so at least 23 matching bytes.
    EXPECT_GE(same + 2, keep * 8 / 12) << keep;
  }
}

TEST(TiffLzw, StripWithoutLeadingClearStillDecodes) {
  // The first code is not Clear, so the decoder starts from its initial table. The expected bytes
  // fix its output for code 258, and EOI leaves the fifth byte zero.
  EXPECT_EQ(Decode(PackCodes({'x', 'y', kLzwFirstFreeCode, kLzwEoiCode}), 5, 1),
            (Bytes{'x', 'y', 'x', 'x', 0}));
}

TEST(TiffLzw, FailedWriteIsReported) {
  // Relies on ShortStream(10) refusing the writes. The final empty call runs only if the row call
  // succeeded.
  ShortStream stream(10);
  TPxLzwState state;
  const Bytes pixels = tiff_test::RandomBytes(2000, 5);
  EXPECT_FALSE(TiffLzwEncode(pixels, stream, state) && TiffLzwEncode({}, stream, state));
}

TEST(TiffLzwOracle, LibtiffDecodesOurStrips) {
  if (!tiff_test::HaveTiffcp()) GTEST_SKIP() << "tiffcp is not installed";
  const struct {
    const char* name;
    tiff_test::StripImage image;
    Bytes pixels;
  } cases[] = {
      {"rgb photo", {.width = 120, .height = 90, .samplesPerPixel = 3, .photometric = tiff_test::kRgb},
       tiff_test::PhotoLikeRgb(120, 90)},
      {"gray random", {.width = 257, .height = 150}, tiff_test::RandomBytes(257 * 150, 8)},
  };
  // Taken by value so that compression and strip can be set on the copy.
  for (auto c : cases) {
    c.image.compression = kLzwCompression;
    // One strip holds the whole image, encoded row by row.
    c.image.strip = Encode(c.pixels, c.image.RowBytes());
    EXPECT_EQ(tiff_test::DecodeWithLibtiff(c.image), c.pixels) << c.name;
  }
}

TEST(TiffLzwOracle, WeDecodeLibtiffStripsInBothFillOrders) {
  if (!tiff_test::HaveTiffcp()) GTEST_SKIP() << "tiffcp is not installed";
  const tiff_test::StripImage image{.width = 200, .height = 120, .samplesPerPixel = 3,
                                    .photometric = tiff_test::kRgb};
  const Bytes pixels = tiff_test::PhotoLikeRgb(200, 120);
  // lsb2msb makes tiffcp write fill order 2, and the decoder receives the fill order libtiff
  // reports.
  for (const char* options : {"-c lzw", "-c lzw -f lsb2msb"}) {
    const auto encoded = tiff_test::EncodeWithLibtiff(image, pixels, options);
    ASSERT_EQ(encoded.strips.size(), 1u) << options;
    EXPECT_EQ(Decode(encoded.strips[0], image.RowBytes(), image.height, encoded.fillOrder), pixels)
        << options;
  }
}

}  // namespace
