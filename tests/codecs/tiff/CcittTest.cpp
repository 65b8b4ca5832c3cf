/*
 * Tests the CCITT bilevel codecs that TIFF uses: modified Huffman, Group 3 one- and
 * two-dimensional, and Group 4. kSchemes pairs each row encoder with the compression and T4Options
 * values the decoder is built with, so each test can loop over all four. Pages are WhiteIsZero bit
 * rows. Encode feeds them row by row through one TPxCcittEncodeState and ends with an empty row.
 * Decode pulls rows back through TPxCcittDecoder, whose plain output has 1 for white, hence the
 * Inverted comparisons. Beyond round trips, the tests fix exact strips, the code tables, the
 * reference cursor, bounds under hostile data, and agreement with libtiff and Pillow.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Oracle.h"
#include "codecs/tiff/Ccitt.h"
#include "codecs/tiff/CcittChanges.h"
#include "codecs/tiff/CcittTables.h"
#include "codecs/tiff/TiffStripFile.h"
#include "support/ShortStream.h"

namespace {

using tiff_test::Bytes;

using EncodeRowFunction = bool (*)(std::span<const std::uint8_t>, int, TPxStream&, int,
                                   TPxCcittEncodeState&);

// compression and t4Options are what the decoder needs to read a strip; of the four schemes, only
// Group 3 2-D sets kT4TwoDimensional.
struct Scheme {
  const char* name;
  EncodeRowFunction encode;
  int compression;
  std::uint32_t t4Options;
};

const Scheme kSchemes[] = {
    {"modified Huffman", ModifiedHuffmanEncodeRow, kCcittModifiedHuffman, 0},
    {"group 3 1-D", Group3OneDEncodeRow, kCcittGroup3, 0},
    {"group 3 2-D", Group3TwoDEncodeRow, kCcittGroup3, kT4TwoDimensional},
    {"group 4", Group4EncodeRow, kCcittGroup4, 0},
};

// A bilevel image: WhiteIsZero rows, padding bits zero.
struct Page {
  int width;
  int height;
  Bytes rows;
  // Rows are padded to whole bytes: width 333 gives 42 bytes.
  std::size_t RowBytes() const { return static_cast<std::size_t>(width + 7) / 8; }
};

// Bits count from the high end of each byte, so x = 10 sets 0x20 in byte 1 of the row.
void SetBlack(Page& page, int x, int y) {
  page.rows[static_cast<std::size_t>(y) * page.RowBytes() + static_cast<std::size_t>(x / 8)] |=
      static_cast<std::uint8_t>(0x80 >> (x % 8));
}

Page BlankPage(int width, int height) {
  return {width, height, Bytes(static_cast<std::size_t>(width + 7) / 8 * height, 0)};
}

// Text-like blocks of strokes on white, as a scanned page.
Page ScannedPage(int width, int height, std::uint32_t seed = 1) {
  Page page = BlankPage(width, height);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    // Rows 14 to 23 of every 24 stay white as gaps between lines of text, and the first and last
    // five columns stay white as margins.
    if (y % 24 >= 14) continue;
    for (int x = 5; x < width - 5; ++x) {
      // In each text line, one 9-column block of every seven stays blank, its place shifting from
      // line to line. Elsewhere about a fifth of the pixels are black at random, plus diagonal
      // stripes where (x + y) % 11 < 2.
      if ((x / 9 + y / 24) % 7 != 0 && (random() % 5 == 0 || (x + y) % 11 < 2)) SetBlack(page, x, y);
    }
  }
  return page;
}

Page NoisePage(int width, int height, std::uint32_t seed) {
  Page page = BlankPage(width, height);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // About a third of the pixels are black at random, which gives short runs of both colours.
      if (random() % 3 == 0) SetBlack(page, x, y);
    }
  }
  return page;
}

Page SolidPage(int width, int height, bool black) {
  Page page = BlankPage(width, height);
  for (int y = 0; y < height && black; ++y) {
    for (int x = 0; x < width; ++x) SetBlack(page, x, y);
  }
  return page;
}

Bytes Encode(const Scheme& scheme, const Page& page, int fillOrder) {
  TPxMemoryStream stream;
  TPxCcittEncodeState state;
  for (int y = 0; y < page.height; ++y) {
    const auto row = std::span(page.rows).subspan(static_cast<std::size_t>(y) * page.RowBytes(),
                                                  page.RowBytes());
    EXPECT_TRUE(scheme.encode(row, page.width, stream, fillOrder, state));
  }
  // The empty row ends the strip: the encoder writes its closing codes and pads to a byte, as
  // KnownStrips shows.
  EXPECT_TRUE(scheme.encode({}, page.width, stream, fillOrder, state));
  return stream.Data();
}

// Decoded rows: 1 white, padding bits white (both 0 when `inverted`).
Bytes Decode(const Scheme& scheme, const Bytes& strip, int width, int height, int fillOrder,
             bool inverted = false) {
  // The decoder keeps its state between DecodeRow calls, so rows must be read in order; the
  // two-dimensional modes code each row against the one before.
  TPxCcittDecoder decoder(strip, width, scheme.compression, scheme.t4Options, fillOrder);
  const std::size_t rowBytes = static_cast<std::size_t>(width + 7) / 8;
  Bytes rows(rowBytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    decoder.DecodeRow(std::span(rows).subspan(static_cast<std::size_t>(y) * rowBytes, rowBytes),
                      inverted);
  }
  return rows;
}

Bytes Inverted(Bytes bytes) {
  for (auto& b : bytes) b = static_cast<std::uint8_t>(~b);
  return bytes;
}

TEST(CcittTables, RunCodesArePrefixFreeAndComplete) {
  for (const TPxFaxColour colour : {kFaxWhite, kFaxBlack}) {
    const auto codes = RunCodes(colour);
    // 64 terminating codes for runs 0 to 63, then 27 make-up codes and 13 extended make-up codes.
    ASSERT_EQ(codes.size(), 64u + 27u + 13u);
    for (int run = 0; run <= kMaxTerminatingRun; ++run) EXPECT_EQ(codes[run].run, run);
    for (std::size_t i = 64; i < codes.size(); ++i) {
      // Make-up entries rise in equal steps: entry 64 is one kMakeUpStep and entry 103 is forty.
      EXPECT_EQ(codes[i].run, static_cast<int>(i - 63) * kMakeUpStep);
    }
    for (const auto& a : codes) {
      for (const auto& b : codes) {
        // Only a code no longer than b can be its prefix; shifting b right by the length
        // difference leaves its leading bits, which must not equal a.
        if (&a == &b || a.code.length > b.code.length) continue;
        EXPECT_NE(b.code.bits >> (b.code.length - a.code.length), a.code.bits)
            << colour << ": " << a.run << " is a prefix of " << b.run;
      }
    }
  }
}

// Along a row a0 only grows; the cursor must find what a fresh search
// finds, including a0 that step back behind a change already passed.
TEST(CcittChanges, CursorFindsWhatASearchFinds) {
  const std::vector<int> reference = {3, 4, 10, 17, 18, 30};
  const int width = 40;
  // The cursor is given a pointer just past a leading -1, and the changes are followed by
  // kReferenceSentinels copies of the width.
  std::vector<int> withSentinels = {-1};
  withSentinels.insert(withSentinels.end(), reference.begin(), reference.end());
  withSentinels.insert(withSentinels.end(), kReferenceSentinels, width);
  const std::vector<std::vector<std::pair<int, int>>> walks = {
      {{-1, 0}, {3, 1}, {4, 0}, {10, 1}, {17, 0}, {18, 1}, {30, 0}, {39, 1}},
      {{-1, 0}, {0, 1}, {1, 0}, {2, 1}, {9, 0}, {16, 1}, {29, 0}},
      {{-1, 0}, {4, 0}, {4, 1}, {17, 1}, {17, 0}, {31, 1}},
      {{-1, 1}, {0, 0}, {35, 0}, {39, 1}},
  };
  for (std::size_t w = 0; w < walks.size(); ++w) {
    TPxReferenceCursor cursor(withSentinels.data() + 1);
    // Each walk uses one cursor, queried in order, and every answer must equal
    // FindReferenceChanges, a fresh search over the same changes.
    for (const auto& [a0, colour] : walks[w]) {
      const auto expected = FindReferenceChanges(reference, a0, colour, width);
      const auto found = cursor.Find(a0, colour);
      EXPECT_EQ(found.b1, expected.b1) << w << " a0 " << a0;
      EXPECT_EQ(found.b2, expected.b2) << w << " a0 " << a0;
    }
  }
}

TEST(Ccitt, KnownStrips) {
  const Page white8 = SolidPage(8, 1, false);
  // Fill order 2 strips hold the same bits with the order inside each byte reversed.
  const struct {
    const char* name;
    const Scheme& scheme;
    int fillOrder;
    Bytes strip;
  } cases[] = {
      // White 8: 10011, padded.
      {"MH white row", kSchemes[0], 1, {0x98}},
      {"MH white row, fill order 2", kSchemes[0], 2, {0x19}},
      // EOL, white 8, then zero bits.
      {"G3 1-D white row", kSchemes[1], 1, {0x00, 0x19, 0x80}},
      // EOL, tag 1, white 8, EOL, then zero bits.
      {"G3 2-D white row", kSchemes[2], 1, {0x00, 0x1C, 0xC0, 0x04}},
      // V0, EOL, EOL, then zero bits.
      {"G4 white row", kSchemes[3], 1, {0x80, 0x08, 0x00, 0x80}},
      {"G4 white row, fill order 2", kSchemes[3], 2, {0x01, 0x10, 0x00, 0x01}},
  };
  // Each case encodes the one white 8-pixel row and also decodes the expected strip, which must
  // give 0xFF: eight white pixels as 1 bits.
  for (const auto& c : cases) {
    EXPECT_EQ(ToHex(Encode(c.scheme, white8, c.fillOrder)), ToHex(c.strip)) << c.name;
    EXPECT_EQ(Decode(c.scheme, c.strip, 8, 1, c.fillOrder), Bytes{0xFF}) << c.name;
  }
}

TEST(Ccitt, PagesRoundTripInEverySchemeAndFillOrder) {
  const struct {
    const char* name;
    Page page;
  } pages[] = {
      {"scanned", ScannedPage(333, 60)},
      {"noise", NoisePage(77, 40, 5)},
      {"white", SolidPage(100, 3, false)},
      {"black", SolidPage(100, 3, true)},
      {"runs beyond 2560", ScannedPage(6000, 4)},
      {"one pixel", NoisePage(1, 9, 2)},
  };
  for (const Scheme& scheme : kSchemes) {
    for (const auto& [name, page] : pages) {
      for (const int fillOrder : {1, 2}) {
        const Bytes strip = Encode(scheme, page, fillOrder);
        // Plain output has 1 for white, so it matches the page's bits flipped, padding included;
        // inverted output matches the page itself.
        EXPECT_EQ(Decode(scheme, strip, page.width, page.height, fillOrder), Inverted(page.rows))
            << scheme.name << ", " << name << ", fill order " << fillOrder;
        EXPECT_EQ(Decode(scheme, strip, page.width, page.height, fillOrder, true), page.rows)
            << scheme.name << ", " << name << ", fill order " << fillOrder << ", inverted";
      }
    }
  }
}

TEST(Ccitt, FailedWriteIsReported) {
  const Page page = ScannedPage(200, 10);
  for (const Scheme& scheme : kSchemes) {
    // Encoding one row into ShortStream(0) must make each encoder return false, its only failure
    // signal.
    ShortStream stream(0);
    TPxCcittEncodeState state;
    EXPECT_FALSE(scheme.encode(std::span(page.rows).first(page.RowBytes()), page.width, stream, 1,
                               state))
        << scheme.name;
  }
}

TEST(Ccitt, HostileStripsStayInsideTheRow) {
  const Page page = ScannedPage(120, 12);
  for (const Scheme& scheme : kSchemes) {
    const Bytes good = Encode(scheme, page, 1);
    const struct {
      const char* name;
      Bytes strip;
      int width;
    } cases[] = {
        {"narrower row than coded", good, 37},
        {"truncated", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 3)), 120},
        {"random bytes", tiff_test::RandomBytes(500, 17), 120},
        {"all zeros", Bytes(64, 0), 120},
        {"all ones", Bytes(64, 0xFF), 120},
        {"nothing", {}, 120},
    };
    for (const auto& c : cases) {
      // Whatever the strip holds, height rows of (width + 7) / 8 bytes must come back without the
      // decoder failing.
      const Bytes rows = Decode(scheme, c.strip, c.width, page.height, 1);
      EXPECT_EQ(rows.size(), static_cast<std::size_t>(c.width + 7) / 8 * page.height);
      // Padding bits stay white whatever the data.
      if (c.width % 8 != 0) {
        // Mask for the padding of a row's last byte: width 37 leaves three bits past the image,
        // 0xFF >> 5 = 0x07.
        const std::uint8_t pad = static_cast<std::uint8_t>(0xFF >> (c.width % 8));
        // Starts at the last byte of the first row and steps one row at a time: for width 37,
        // bytes 4, 9, 14 and so on.
        for (std::size_t at = (c.width + 7) / 8 - 1; at < rows.size(); at += (c.width + 7) / 8) {
          EXPECT_EQ(rows[at] & pad, pad) << scheme.name << ", " << c.name;
        }
      }
    }
  }
}

// Each change takes at least a bit of the strip, so a hostile width must
// not size the decoder's buffers: a few bytes of data allocate a few bytes.
TEST(Ccitt, HugeWidthAllocatesByTheData) {
  const Bytes strip = tiff_test::RandomBytes(64, 5);
  for (const Scheme& scheme : kSchemes) {
    // A width of INT_MAX with a 16-byte row. The second call decodes a row that the
    // two-dimensional schemes code against the first.
    TPxCcittDecoder decoder(strip, std::numeric_limits<int>::max(),
                            scheme.compression, scheme.t4Options, 1);
    Bytes row(16);
    EXPECT_NO_THROW(decoder.DecodeRow(row)) << scheme.name;
    EXPECT_NO_THROW(decoder.DecodeRow(row)) << scheme.name;
  }
}

TEST(Ccitt, RunsPastTheRowAreClamped) {
  // Modified Huffman, width 10: white 100 (make-up 64 + 36), then black 1.
  // 11011 00010101 010 -> 1101 1000 1010 1010
  const Bytes strip = {0xD8, 0xAA, 0x00};
  // The white run is cut at the row's 10 pixels, so the black pixel after it never lands and both
  // bytes are white. In the next case, 0xF3 is four white bits, two black bits where the run was
  // cut at six pixels, and two white padding bits.
  EXPECT_EQ(Decode(kSchemes[0], strip, 10, 1, 1), (Bytes{0xFF, 0xFF}));
  // Black run of 3 after white 4, row of 6: the run ends at the row.
  // 1011 10 -> 1011 1000
  EXPECT_EQ(Decode(kSchemes[0], Bytes{0xB8}, 6, 1, 1), (Bytes{0xF3}));
}

TEST(Ccitt, Group3ResynchronisesAtTheNextEol) {
  const Page page = ScannedPage(64, 6);
  Bytes strip = Encode(kSchemes[1], page, 1);
  // Damage the second row's codes: its EOL begins at the first row's end.
  const Bytes expected = Inverted(page.rows);
  Bytes damaged = strip;
  damaged[5] ^= 0xFF;
  // Flipping all eight bits of byte 5 corrupts the codes, and the decoder must skip to the next
  // EOL. Rows are 8 bytes wide at width 64, so the 16 bytes compared below are the last two rows.
  const Bytes rows = Decode(kSchemes[1], damaged, 64, 6, 1);
  // The last rows come back intact.
  EXPECT_EQ(Bytes(rows.end() - 16, rows.end()), Bytes(expected.end() - 16, expected.end()));
}

TEST(CcittOracle, LibtiffDecodesOurStrips) {
  // tiffcp is libtiff's command-line tool; without it the test is skipped rather than failed.
  if (!tiff_test::HaveTiffcp()) GTEST_SKIP() << "tiffcp is not installed";
  const Page page = ScannedPage(401, 50, 3);
  for (const Scheme& scheme : kSchemes) {
    for (const int fillOrder : {1, 2}) {
      // Width 401 is not a multiple of 8, so libtiff must agree on row padding; its decoded rows
      // are WhiteIsZero and match page.rows directly.
      tiff_test::StripImage image{.width = 401, .height = 50, .bitsPerSample = 1,
                                  .compression = static_cast<std::uint16_t>(scheme.compression),
                                  .photometric = tiff_test::kWhiteIsZero,
                                  .fillOrder = static_cast<std::uint16_t>(fillOrder),
                                  .t4Options = scheme.t4Options};
      image.strip = Encode(scheme, page, fillOrder);
      EXPECT_EQ(tiff_test::DecodeWithLibtiff(image), page.rows)
          << scheme.name << ", fill order " << fillOrder;
    }
  }
}

TEST(CcittOracle, WeDecodeLibtiffStrips) {
  if (!tiff_test::HaveTiffcp()) GTEST_SKIP() << "tiffcp is not installed";
  const Page page = ScannedPage(517, 70, 4);
  const tiff_test::StripImage image{.width = 517, .height = 70, .bitsPerSample = 1,
                                    .photometric = tiff_test::kWhiteIsZero};
  const struct {
    const char* options;
    const Scheme& scheme;
  } cases[] = {
      {"-c g3:1d", kSchemes[1]},
      {"-c g3:1d:fill", kSchemes[1]},
      {"-c g3:2d", kSchemes[2]},
      {"-c g3:2d:fill", kSchemes[2]},
      {"-c g4", kSchemes[3]},
  };
  for (const auto& c : cases) {
    // The empty suffix gives fill order 1, and -f lsb2msb asks tiffcp for fill order 2; the
    // decoder takes the fill order from the parsed file.
    for (const std::string fill : {"", " -f lsb2msb"}) {
      const auto encoded = tiff_test::EncodeWithLibtiff(image, page.rows, c.options + fill);
      // The decoder reads the whole page from one strip, so tiffcp must write exactly one.
      ASSERT_EQ(encoded.strips.size(), 1u) << c.options << fill;
      TPxCcittDecoder decoder(encoded.strips[0], page.width, encoded.compression,
                              encoded.t4Options, encoded.fillOrder);
      Bytes rows(page.rows.size());
      for (int y = 0; y < page.height; ++y) {
        decoder.DecodeRow(std::span(rows).subspan(static_cast<std::size_t>(y) * page.RowBytes(),
                                                  page.RowBytes()));
      }
      EXPECT_EQ(rows, Inverted(page.rows)) << c.options << fill;
    }
  }
}

TEST(CcittOracle, WeDecodePillowStrips) {
  const Page page = ScannedPage(203, 30, 5);
  const struct {
    const char* name;
    const Scheme& scheme;
  } cases[] = {
      {"tiff_ccitt", kSchemes[0]},
      {"group3", kSchemes[1]},
      {"group4", kSchemes[3]},
  };
  for (const auto& c : cases) {
    tiff_test::TempDir dir;
    const auto path = dir / "pillow.tif";
    // The Pillow helper gets the size, the rows in hex, a mode name and the output path; only
    // three modes are tried.
    RunOracle("tiff_ccitt.py", std::to_string(page.width) + " " + std::to_string(page.height) +
                                   " " + ToHex(page.rows) + " " + c.name + " " + path.string());
    const auto parsed = tiff_test::ParseTiff(tiff_test::ReadFile(path));
    ASSERT_EQ(parsed.strips.size(), 1u) << c.name;
    EXPECT_EQ(Decode(c.scheme, parsed.strips[0], page.width, page.height, parsed.fillOrder),
              Inverted(page.rows))
        << c.name;
  }
}

}  // namespace
