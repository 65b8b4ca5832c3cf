/*
 * Unit tests of the BMP codec that need no outside tool. Images written for each supported kind
 * are read back and their header bytes checked at fixed offsets; further tests pin the writer's
 * exact byte layout, its aborts on oversized sides and short streams, and its progress reports.
 * The RLE8 and RLE4 row encoders and the decoders, which keep every run inside the image, are
 * tested on hand-made data. Files assembled by BmpFile::Build exercise the reader's header
 * parsing, its 1-, 16- and 32-bit rules and its aborts on hostile input. The two-colour reduction
 * and MonoSource used by 1-bit writing are tested last.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "codecs/bmp/BmpRle.h"
#include "codecs/bmp/BmpTestSupport.h"
#include "codecs/common/TwoColour.h"
#include "support/ShortStream.h"

namespace {

// 13 pixels make a 39-byte 24-bit row, padded to 40.
constexpr int kWidth = 13;  // odd, so rows carry padding
constexpr int kHeight = 7;

// One round-trip case: the parameters asked of the writer, then `storedBits` and
// `storedCompression`, the bit count and compression the written header must hold.
struct WriteCase {
  const char* name;
  int bitsPerSample;
  int samplesPerPixel;
  std::uint8_t version;
  std::uint8_t compression;
  int colours;  // of the test image; 0: many
  bool alpha;
  int storedBits;
  std::uint32_t storedCompression;
};

// Red, green, blue of every pixel of a px1g bitmap looked up in a table.
Bytes MonoThroughTable(const TPxBitmap& mono, const std::vector<TPxRGB>& table) {
  Bytes rgb;
  for (int y = 0; y < mono.Height(); ++y) {
    for (int x = 0; x < mono.Width(); ++x) {
      // Pixel x sits in byte x / 8, most significant bit first; for example x = 9 is bit 6 of byte
      // 1, and that bit picks entry 0 or 1 of the table.
      const TPxRGB c = table.at((mono.Scanline(y)[x / 8] >> (7 - x % 8)) & 1);
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  }
  return rgb;
}

class BmpRoundTrip : public testing::TestWithParam<WriteCase> {};

TEST_P(BmpRoundTrip, GivesBackThePixelsAndTheHeaderFields) {
  const WriteCase& c = GetParam();
  auto image = RgbImage(kWidth, kHeight, [&](int x, int y) {
    return c.colours > 0
               ? PatternColour(x, y, c.colours)
               : TPxRGB{static_cast<std::uint8_t>(x * 19 + y), static_cast<std::uint8_t>(y * 31),
                        static_cast<std::uint8_t>(x ^ y)};
  });
  if (c.alpha) {
    TPxBitmap* alpha = image->AlphaChannel();
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x)
        alpha->Scanline(y)[x] = static_cast<std::uint8_t>(x * 20 + y);
    }
  }
  TPxIOParams params;
  params.BitsPerSample = c.bitsPerSample;
  params.SamplesPerPixel = c.samplesPerPixel;
  params.BmpVersion = c.version;
  params.BmpCompression = c.compression;
  // It starts true, so the check below passes only when the save leaves it false.
  bool aborting = true;
  const Bytes file = SaveBmp(*image, params, c.alpha, &aborting);
  ASSERT_FALSE(aborting);
  // Version 2 writes a 12-byte core header and version 3 a 64-byte one; versions 0 and 1 both give
  // 40 bytes.
  const std::size_t infoSize = c.version == 2 ? 12 : c.version == 3 ? 64 : 40;
  ASSERT_GT(file.size(), 14 + infoSize);
  EXPECT_EQ(LoadLE32(&file[2]), file.size());
  EXPECT_EQ(LoadLE32(&file[14]), infoSize);
  // In a 12-byte header the bit count follows the 4-byte size and the 2-byte width, height and
  // planes, at 14 + 10 = 24; in longer headers the width and height take 4 bytes each, which puts
  // it at 14 + 14 = 28.
  EXPECT_EQ(infoSize == 12 ? LoadLE16(&file[24]) : LoadLE16(&file[28]), c.storedBits);
  // The 12-byte core header has no compression field.
  if (infoSize != 12) {
    EXPECT_EQ(LoadLE32(&file[30]), c.storedCompression);
  }

  // Alpha is ignored unless this case writes it, so the check of `loaded->alpha` below also covers
  // cases without alpha.
  auto loaded = LoadBmp(file, {.ignoreAlpha = !c.alpha});
  ASSERT_FALSE(loaded->aborting);
  // A 1-bit file loads black and white; its two colours stay in the table.
  EXPECT_EQ(c.storedBits == 1 ? MonoThroughTable(loaded->bitmap, loaded->params.ColorMap)
                              : RgbDump(loaded->bitmap),
            RgbDump(*image));
  // Version 0 is written like version 1 and reads back as 1; both stored RLE codes, 1 and 2, read
  // back as BmpCompression 1.
  EXPECT_EQ(loaded->params.BmpVersion, c.version == 0 ? 1 : c.version);
  EXPECT_EQ(loaded->params.BmpCompression, c.storedCompression == 1 || c.storedCompression == 2);
  ASSERT_EQ(loaded->alpha != nullptr, c.alpha);
  if (c.alpha) {
    for (int y = 0; y < kHeight; ++y) {
      EXPECT_EQ(RowBytes(*loaded->alpha, y), RowBytes(*image->AlphaChannel(), y));
    }
  }
}

// Asking for RLE under the core version stores compression 0, and 4-bit RLE stores code 2 where
// 8-bit RLE stores 1.
INSTANTIATE_TEST_SUITE_P(
    EveryWrittenKind, BmpRoundTrip,
    testing::Values(WriteCase{"Rgb24", 8, 3, 1, 0, 0, false, 24, 0},
                    WriteCase{"Rgb24Version0", 8, 3, 0, 0, 0, false, 24, 0},
                    WriteCase{"Rgb24Core", 8, 3, 2, 0, 0, false, 24, 0},
                    WriteCase{"Rgb24Os2", 8, 3, 3, 0, 0, false, 24, 0},
                    WriteCase{"Rgba32", 8, 3, 1, 0, 0, true, 32, 0},
                    WriteCase{"Indexed8", 8, 1, 1, 0, 12, false, 8, 0},
                    WriteCase{"Indexed8Rle", 8, 1, 1, 1, 12, false, 8, 1},
                    WriteCase{"Indexed8RleOs2", 8, 1, 3, 1, 12, false, 8, 1},
                    WriteCase{"Indexed8CoreNeverRle", 8, 1, 2, 1, 12, false, 8, 0},
                    WriteCase{"Indexed4", 4, 1, 1, 0, 12, false, 4, 0},
                    WriteCase{"Indexed4Rle", 4, 1, 1, 1, 12, false, 4, 2},
                    WriteCase{"Indexed4Core", 4, 1, 2, 0, 12, false, 4, 0},
                    WriteCase{"TwoColourMono", 1, 1, 1, 0, 2, false, 1, 0},
                    WriteCase{"TwoColourMonoCore", 1, 1, 2, 0, 2, false, 1, 0}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(BmpWriter, Default24BitFileHasTheDocumentedLayout) {
  auto image = RgbImage(kWidth, kHeight, [](int x, int y) { return PatternColour(x, y, 5); });
  TPxIOParams params;
  params.SetDpiX(72);
  params.SetDpiY(300);
  const Bytes file = SaveBmp(*image, params);
  // (13 * 3 + 3) / 4 * 4 = 40 bytes per row after the 54 bytes of the 14-byte file header and the
  // 40-byte info header.
  const std::size_t rowLength = (kWidth * 3 + 3) / 4 * 4;
  ASSERT_EQ(file.size(), 54 + kHeight * rowLength);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(LoadLE32(&file[10]), 54u);
  EXPECT_EQ(LoadLE32(&file[34]), kHeight * rowLength);  // image size
  // Resolution is stored in pixels per metre: 72 / 0.0254 = 2834.6 rounds to 2835, and 300 dpi
  // gives 11811.
  EXPECT_EQ(LoadLE32(&file[38]), 2835u);                // 72 dpi
  EXPECT_EQ(LoadLE32(&file[42]), 11811u);               // 300 dpi
  EXPECT_EQ(LoadLE32(&file[46]), 0u);                   // colours used
  // 2^24, every colour a 24-bit pixel can hold.
  EXPECT_EQ(LoadLE32(&file[50]), 16777216u);            // colours important
  // Bottom row first.
  EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 54 + kWidth * 3),
            RowBytes(*image, kHeight - 1));
}

TEST(BmpWriter, ThirtyTwoBitsWithoutWriteAlphaStoreOpaqueAndOneImportantColour) {
  auto image = RgbImage(3, 2, [](int x, int y) { return PatternColour(x, y, 4); });
  image->AlphaChannel()->Fill(7);
  TPxIOParams params;
  const Bytes file = SaveBmp(*image, params, false);
  // A 3-pixel row of 4-byte pixels is 12 bytes, already a multiple of four, so two rows add 24
  // bytes with no padding.
  ASSERT_EQ(file.size(), 54u + 2 * 3 * 4);
  EXPECT_EQ(LoadLE16(&file[28]), 32);
  EXPECT_EQ(LoadLE32(&file[50]), 1u);
  // Byte 57 is the fourth byte of the first pixel, and every fourth byte after it is another alpha
  // byte; all are 255 despite the channel's 7, because alpha writing is off.
  for (std::size_t i = 54 + 3; i < file.size(); i += 4) EXPECT_EQ(file[i], 255);
  EXPECT_EQ(LoadBmp(file)->alpha, nullptr);  // all opaque loads without alpha
}

TEST(BmpWriter, TwoColoursStoreTheDarkerAsEntryZero) {
  const TPxRGB light{200, 220, 240};
  const TPxRGB dark{10, 40, 30};
  auto image = RgbImage(9, 2, [&](int x, int) { return x % 3 == 0 ? light : dark; });
  TPxIOParams params;
  params.BitsPerSample = 1;
  params.SamplesPerPixel = 1;
  const Bytes file = SaveBmp(*image, params);
  // The two 4-byte table entries follow the 54 header bytes, the darker colour first even though
  // the light one appears first in the image.
  EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 62), (Bytes{10, 40, 30, 0, 200, 220, 240, 0}));
  ASSERT_EQ(params.ColorMapCount(), 2);
  EXPECT_EQ(params.ColorMap[0], dark);
  // Both rows match, so the first stored row serves: light pixels at x 0, 3 and 6 take index 1,
  // giving 10010010 then a top bit of 0 for x = 8, padded to four bytes.
  EXPECT_EQ(Bytes(file.begin() + 62, file.begin() + 66), (Bytes{0x92, 0x00, 0, 0}));  // 100100100
}

TEST(BmpWriter, CoreVersionWritesThreeByteTableAndNoRunLength) {
  auto image = RgbImage(4, 2, [](int x, int y) { return PatternColour(x, y, 3); });
  TPxIOParams params;
  params.SamplesPerPixel = 1;
  params.BmpVersion = 2;
  params.BmpCompression = 1;
  const Bytes file = SaveBmp(*image, params);
  EXPECT_EQ(LoadLE32(&file[14]), 12u);
  // The core table stores 3 bytes per entry, so the pixels start after 256 * 3 table bytes; each
  // row holds four one-byte indices, uncompressed although RLE was asked for.
  EXPECT_EQ(LoadLE32(&file[10]), 14u + 12 + 256 * 3);
  EXPECT_EQ(file.size(), 14u + 12 + 256 * 3 + 2 * 4);
}

// 70000 exceeds 65535, the largest value that fits the 16-bit width field of a core header.
TEST(BmpWriter, CoreVersionRefusesSidesBeyondSixteenBits) {
  TPxBitmap image(70000, 1, px24RGB);
  TPxIOParams params;
  params.BmpVersion = 2;
  bool aborting = false;
  SaveBmp(image, params, false, &aborting);
  EXPECT_TRUE(aborting);
}

TEST(BmpWriter, ShortWriteAbortsAndLeavesTheHeadersIncomplete) {
  auto image = RgbImage(8, 8, [](int x, int y) { return PatternColour(x, y, 7); });
  TPxIOParams params;
  // The stream accepts the 54 header bytes and three 24-byte rows (8 pixels * 3 bytes, no
  // padding), then refuses the fourth row.
  ShortStream stream(54 + 3 * 24);
  bool aborting = false;
  TPxIOProgress progress(aborting);
  WriteBmpStream(stream, *image, params, false, progress);
  EXPECT_TRUE(aborting);
  // After the failed write, the file size and bit count in the header still read zero.
  EXPECT_EQ(LoadLE32(&stream.Data()[2]), 0u);   // file size
  EXPECT_EQ(LoadLE16(&stream.Data()[28]), 0u);  // bit count
}

TEST(BmpCodec, EncryptedPixelsSurviveA24BitRoundTripByteForByte) {
  // Seeded random bytes, so the check can be repeated, fill the pixel rows, and every byte must
  // survive the round trip unchanged.
  std::mt19937 random(7);
  TPxBitmap image(31, 17, px24RGB);
  for (int y = 0; y < image.Height(); ++y) {
    for (int i = 0; i < image.PixelBytesPerRow(); ++i)
      image.Scanline(y)[i] = static_cast<std::uint8_t>(random());
  }
  TPxIOParams params;
  auto loaded = LoadBmp(SaveBmp(image, params));
  ASSERT_EQ(loaded->bitmap.PixelFormat(), px24RGB);
  for (int y = 0; y < image.Height(); ++y)
    EXPECT_EQ(RowBytes(loaded->bitmap, y), RowBytes(image, y));
}

TEST(BmpWriter, PaletteSourcesWriteTheirIndices) {
  TPxBitmap image(5, 2, px8p);
  image.SetPaletteCount(16);
  for (int i = 0; i < 16; ++i) image.SetPaletteEntry(i, TPxRGB{static_cast<std::uint8_t>(i), 0, 0});
  SetRow(image, 0, {15, 0, 3, 3, 9});
  SetRow(image, 1, {1, 2, 3, 4, 5});
  TPxIOParams params;
  params.BitsPerSample = 4;
  params.SamplesPerPixel = 1;
  const Bytes file = SaveBmp(image, params);
  // A 16-entry table of 4 bytes follows the 54 header bytes.
  const std::size_t pixels = 54 + 16 * 4;
  EXPECT_EQ(Bytes(file.begin() + pixels, file.end()),
            (Bytes{0x12, 0x34, 0x50, 0, 0xF0, 0x33, 0x90, 0}));
  // A native load keeps the indices in px8p with the 16-entry palette rather than converting to
  // RGB.
  auto loaded = LoadBmp(file, {.native = true});
  ASSERT_EQ(loaded->bitmap.PixelFormat(), px8p);
  EXPECT_EQ(loaded->bitmap.PaletteCount(), 16);
  EXPECT_EQ(RowBytes(loaded->bitmap, 0), (Bytes{15, 0, 3, 3, 9}));
}

TEST(BmpCodec, ProgressCountsRowsAndAnAbortFromTheHandlerStopsTheLoop) {
  auto image = RgbImage(4, 10, [](int x, int y) { return PatternColour(x, y, 3); });
  TPxIOParams params;
  const Bytes file = SaveBmp(*image, params);
  // Both directions must report 0 and then a step of 10 for each of the 10 rows; setting the abort
  // flag at 50 must end the loop, so no later value is heard. The write goes to an empty memory
  // stream.
  for (bool reading : {false, true}) {
    bool aborting = false;
    TPxIOProgress progress(aborting);
    std::vector<int> heard;
    progress.Handler = [&](TPxObject*, int per) {
      heard.push_back(per);
      if (per == 50) aborting = true;
    };
    TPxMemoryStream stream(reading ? file : Bytes{});
    TPxBitmap loaded;
    std::unique_ptr<TPxMask> alpha;
    if (reading) {
      ReadBmpStream(stream, loaded, 0, params, progress, alpha, {});
    } else {
      WriteBmpStream(stream, *image, params, false, progress);
      EXPECT_EQ(LoadLE32(&stream.Data()[2]), 0u);  // headers left incomplete
    }
    EXPECT_EQ(heard, (std::vector<int>{0, 10, 20, 30, 40, 50})) << reading;
    EXPECT_TRUE(aborting);
  }
}

TEST(BmpRle, EncodesRunsLiteralsAndRowEnds) {
  struct Case {
    Bytes row;
    Bytes rle8;
    Bytes rle4;
  };
  // A run is a count then a value, closed by 0, 0 at the row's end. RLE8 codes one or two pixels
  // as runs of 1, since 0 followed by 1 or 2 is an escape. A literal is 0, count, then the pixels
  // padded to an even byte count, so {1, 2, 3} gives 0, 3, 1, 2, 3, 0. RLE4 packs two nibbles per
  // byte: a run of {1, 2} alternates its two nibbles as 2, 0x12, and six literal nibbles take 3
  // bytes padded to 4.
  const Case cases[] = {
      {{5, 5, 5}, {3, 5, 0, 0}, {3, 0x55, 0, 0}},
      {{1}, {1, 1, 0, 0}, {1, 0x10, 0, 0}},
      {{1, 2}, {1, 1, 1, 2, 0, 0}, {2, 0x12, 0, 0}},
      {{1, 2, 3}, {0, 3, 1, 2, 3, 0, 0, 0}, {0, 3, 0x12, 0x30, 0, 0}},
      {{1, 2, 3, 4, 4}, {0, 3, 1, 2, 3, 0, 2, 4, 0, 0}, {0, 3, 0x12, 0x30, 2, 0x44, 0, 0}},
      {{1, 2, 3, 4, 5, 6}, {0, 6, 1, 2, 3, 4, 5, 6, 0, 0}, {0, 6, 0x12, 0x34, 0x56, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Bytes out(RleRowBound(static_cast<int>(c.row.size())));
    out.resize(EncodeRle8Row(c.row.data(), static_cast<int>(c.row.size()), out.data()));
    EXPECT_EQ(out, c.rle8) << testing::PrintToString(c.row);
    out.assign(RleRowBound(static_cast<int>(c.row.size())), 0);
    out.resize(EncodeRle4Row(c.row.data(), static_cast<int>(c.row.size()), out.data()));
    EXPECT_EQ(out, c.rle4) << testing::PrintToString(c.row);
  }
}

TEST(BmpRle, LongRowsSplitRunsAndLiteralsAt255AndDecodeBack) {
  // 300 varying pixels and then 300 pixels of 9: a count is one byte, so neither stretch fits in
  // one piece, and decoding must put the split pieces back exactly.
  Bytes row(600);
  for (std::size_t i = 0; i < row.size(); ++i)
    row[i] = i < 300 ? static_cast<std::uint8_t>(i % 7) : 9;
  for (bool fourBit : {false, true}) {
    Bytes out(RleRowBound(600));
    out.resize(fourBit ? EncodeRle4Row(row.data(), 600, out.data())
                       : EncodeRle8Row(row.data(), 600, out.data()));
    // RleRowBound must hold even for rows that need splitting.
    ASSERT_LE(out.size(), RleRowBound(600));
    TPxBitmap decoded(600, 1, px8p);
    decoded.Fill(0);
    if (fourBit) {
      DecodeRle4(out, decoded, false, nullptr, {});
    } else {
      DecodeRle8(out, decoded, false, nullptr, {});
    }
    EXPECT_EQ(RowBytes(decoded, 0), row) << fourBit;
  }
}

TEST(BmpRle, DecoderKeepsRunsInsideTheImage) {
  struct Case {
    const char* what;
    bool fourBit;
    Bytes data;
    Bytes top;     // row 0 after decoding, bottom-up 3x2 image
    Bytes bottom;  // row 1
  };
  // The bitmap is 3 by 2 and stored bottom-up, so decoding begins at row 1. In the first case the
  // run of 5 fills the three bottom pixels, the two left over are dropped rather than wrapped, and
  // the following run of 9 also lands past the row's end. A delta of (1, 1) moves to x = 1 of the
  // top row, while a literal of 5 with only 2 bytes left writes nothing. After three end-of-line
  // codes the rows have run out, and 4 is never written.
  const Case cases[] = {
      // Encoders that code the row padding too rely on this.
      {"rle8 run past the row is dropped", false, {5, 7, 1, 9}, {0, 0, 0}, {7, 7, 7}},
      {"rle4 run past the row is dropped", true, {5, 0x12, 1, 0x90}, {0, 0, 0}, {1, 2, 1}},
      {"end of line moves up a row", false, {1, 4, 0, 0, 2, 6}, {6, 6, 0}, {4, 0, 0}},
      {"delta moves right and up", false, {0, 2, 1, 1, 1, 8}, {0, 8, 0}, {0, 0, 0}},
      {"delta beyond the image stops", false, {0, 2, 0, 5, 1, 8}, {0, 0, 0}, {0, 0, 0}},
      {"end of bitmap stops", false, {1, 3, 0, 1, 1, 8}, {0, 0, 0}, {3, 0, 0}},
      {"literal cut short stops", false, {0, 5, 1, 2}, {0, 0, 0}, {0, 0, 0}},
      {"rows run out", false, {1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0, 1, 4}, {2, 0, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    TPxBitmap bitmap(3, 2, px8p);
    bitmap.Fill(0);
    if (c.fourBit) {
      DecodeRle4(c.data, bitmap, false, nullptr, {});
    } else {
      DecodeRle8(c.data, bitmap, false, nullptr, {});
    }
    EXPECT_EQ(RowBytes(bitmap, 0), c.top) << c.what;
    EXPECT_EQ(RowBytes(bitmap, 1), c.bottom) << c.what;
  }
}

TEST(BmpReader, HeaderFieldsReachTheRecord) {
  struct Case {
    const char* what;
    BmpFile file;
    std::uint8_t version;
    int bitsPerSample;
    int samplesPerPixel;
    int dpi;
    std::uint8_t compression;
  };
  // The header size decides the reported version: 12 gives 2, 40 gives 1, 64 gives 3 and 108 gives
  // 0. 16-bit pixels report 5 bits by 3 samples, and 32-bit ones 8 by 4. A pelsPerMeter of 3780
  // gives 96 dpi (3780 * 0.0254 = 96.01), and cases that don't set it expect 300. RLE4 reports
  // compression 1, the same as RLE8.
  const Case cases[] = {
      {"core",
       {.headerSize = 12, .bits = 1, .table = Bytes(6, 0), .pixels = Bytes(4, 0)},
       2,
       1,
       1,
       300,
       0},
      {"windows", {.bits = 24, .pelsPerMeter = 3780, .pixels = Bytes(4, 0)}, 1, 8, 3, 96, 0},
      {"os2 2.x", {.headerSize = 64, .bits = 16, .pixels = Bytes(4, 0)}, 3, 5, 3, 300, 0},
      {"v4", {.headerSize = 108, .bits = 32, .pixels = Bytes(4, 0)}, 0, 8, 4, 300, 0},
      {"rle8",
       {.bits = 8, .compression = 1, .colorsUsed = 1, .table = Bytes(4, 0), .pixels = {0, 1}},
       1,
       8,
       1,
       300,
       1},
      {"rle4",
       {.bits = 4, .compression = 2, .colorsUsed = 1, .table = Bytes(4, 0), .pixels = {0, 1}},
       1,
       4,
       1,
       300,
       1},
  };
  for (const Case& c : cases) {
    auto loaded = LoadBmp(c.file.Build());
    EXPECT_FALSE(loaded->aborting) << c.what;
    EXPECT_EQ(loaded->params.BmpVersion, c.version) << c.what;
    EXPECT_EQ(loaded->params.BitsPerSample, c.bitsPerSample) << c.what;
    EXPECT_EQ(loaded->params.SamplesPerPixel, c.samplesPerPixel) << c.what;
    EXPECT_EQ(loaded->params.DpiX, c.dpi) << c.what;
    EXPECT_EQ(loaded->params.BmpCompression, c.compression) << c.what;
    EXPECT_EQ(loaded->params.Width, 1) << c.what;
    EXPECT_EQ(loaded->params.StoredHeight, 1) << c.what;
    EXPECT_EQ(loaded->params.ImageCount, 1) << c.what;
  }
}

TEST(BmpReader, OneBitWhiteBlackTableInvertsTheBits) {
  for (bool whiteFirst : {false, true}) {
    BmpFile file{.width = 8, .height = 1, .bits = 1, .pixels = {0xF0, 0, 0, 0}};
    file.table =
        whiteFirst ? Table({{255, 255, 255}, {0, 0, 0}}) : Table({{0, 0, 0}, {255, 255, 255}});
    auto loaded = LoadBmp(file.Build());
    ASSERT_EQ(loaded->bitmap.PixelFormat(), px1g);
    // The loaded px1g bits follow the colours, not the table order: with white as entry 0 the
    // stored 0xF0 becomes 0x0F.
    EXPECT_EQ(loaded->bitmap.Scanline(0)[0], whiteFirst ? 0x0F : 0xF0);
  }
}

TEST(BmpReader, SixteenBitPixelsFollowTheirMasks) {
  // With no masks the pixels are 5-5-5: 0x7C1F has red and blue at 0x1F, scaled to 0xF8, and
  // 0x03E0 has green only.
  BmpFile plain{.width = 2, .bits = 16, .pixels = {0x1F, 0x7C, 0xE0, 0x03}};  // 0x7C1F, 0x03E0
  EXPECT_EQ(RgbDump(LoadBmp(plain.Build())->bitmap), (Bytes{0xF8, 0, 0xF8, 0, 0xF8, 0}));
  BmpFile masked{.width = 2, .bits = 16, .compression = 3, .pixels = {0x1F, 0xF8, 0xE0, 0x07}};
  // The masks, little-endian, are 0xF800, 0x07E0 and 0x001F (5-6-5), so the second pixel's six
  // green bits 0x3F come out as 0xFC.
  masked.masks = {0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
  EXPECT_EQ(RgbDump(LoadBmp(masked.Build())->bitmap), (Bytes{0xF8, 0, 0xF8, 0, 0xFC, 0}));
}

TEST(BmpReader, ThirtyTwoBitAlphaKeepsItsRowsAndUniformAlphaIsDropped) {
  // Top-down: the first stored row is the top one.
  BmpFile file{.width = 1, .height = -2, .bits = 32, .pixels = {1, 2, 3, 10, 4, 5, 6, 20}};
  auto loaded = LoadBmp(file.Build());
  ASSERT_NE(loaded->alpha, nullptr);
  EXPECT_EQ(loaded->alpha->Scanline(0)[0], 10);
  EXPECT_EQ(loaded->alpha->Scanline(1)[0], 20);
  // Pixels are stored blue, green, red, alpha, so {1, 2, 3, 10} is red 3, green 2, blue 1 with
  // alpha 10.
  EXPECT_EQ(RgbDump(loaded->bitmap), (Bytes{3, 2, 1, 6, 5, 4}));
  EXPECT_EQ(LoadBmp(file.Build(), {.ignoreAlpha = true})->alpha, nullptr);
  // An alpha that is 0 or 255 everywhere carries no shape, and the reader drops it.
  for (std::uint8_t uniform : {0, 255}) {
    file.pixels[3] = file.pixels[7] = uniform;
    EXPECT_EQ(LoadBmp(file.Build())->alpha, nullptr) << int{uniform};
  }
}

TEST(BmpReader, LongHeadersAreFollowedByTheirColourTable) {
  for (int headerSize : {108, 124}) {
    BmpFile file{.headerSize = headerSize,
                 .width = 2,
                 .bits = 8,
                 .colorsUsed = 2,
                 .table = Table({{1, 2, 3}, {4, 5, 6}}),
                 .pixels = {1, 0, 0, 0}};
    // Index 1 and then index 0; each entry's three bytes come out reversed, since BMP tables store
    // blue first.
    EXPECT_EQ(RgbDump(LoadBmp(file.Build())->bitmap), (Bytes{6, 5, 4, 3, 2, 1})) << headerSize;
  }
}

TEST(BmpReader, StreamWithoutFileHeaderStartsAtTheInfoHeader) {
  BmpFile file{.width = 1, .bits = 24, .pixels = {1, 2, 3, 0}};
  const Bytes full = file.Build();
  // Without the 14-byte file header the stream begins at the info header.
  auto loaded = LoadBmp(Bytes(full.begin() + 14, full.end()), {.noFileHeader = true});
  EXPECT_FALSE(loaded->aborting);
  EXPECT_EQ(RgbDump(loaded->bitmap), (Bytes{3, 2, 1}));
}

TEST(BmpReader, HeaderOnlyAndZeroSizeFillOnlyTheRecord) {
  BmpFile file{.width = 4, .height = 3, .bits = 24, .pixels = Bytes(48, 0)};
  auto loaded = LoadBmp(file.Build(), {.headerOnly = true});
  EXPECT_TRUE(loaded->bitmap.IsEmpty());
  EXPECT_EQ(loaded->params.Width, 4);
  // A zero width must load without aborting and leave the bitmap empty.
  file.width = 0;
  loaded = LoadBmp(file.Build());
  EXPECT_FALSE(loaded->aborting);
  EXPECT_TRUE(loaded->bitmap.IsEmpty());
}

TEST(BmpReader, HostileFilesAbortWithoutHarm) {
  const Bytes valid = BmpFile{.width = 2, .height = 2, .bits = 24, .pixels = Bytes(16, 9)}.Build();
  // Patches a 32-bit field of a valid 2 by 2 file: offset 10 is the pixel offset, 14 the header
  // size, 18 the width and 22 the height.
  auto patched = [&](std::size_t at, std::uint32_t value) {
    Bytes b = valid;
    StoreLE32(&b[at], value);
    return b;
  };
  struct Case {
    const char* what;
    Bytes file;
  };
  // 0xFFFFFFFE is a width of -2, and 0x80000000 is the one height whose negation does not fit in
  // 32 bits. The 60000 by 60000 RLE image has 2 bytes of data, and the table of 200 four-byte
  // entries gets only 40 bytes; each case must abort.
  const Case cases[] = {
      {"no signature", Bytes{'B', 'X', 0, 0}},
      {"empty", {}},
      {"truncated file header", Bytes(valid.begin(), valid.begin() + 10)},
      {"truncated info header", Bytes(valid.begin(), valid.begin() + 30)},
      {"truncated pixels", Bytes(valid.begin(), valid.end() - 5)},
      {"huge width", patched(18, 0x7FFFFFFF)},
      {"huge height", patched(22, 0x7FFFFFFF)},
      {"huge width and height",
       BmpFile{.width = 0x7FFFFFFF, .height = 0x55000000, .bits = 32, .pixels = Bytes(16, 0)}
           .Build()},
      {"negative width", patched(18, 0xFFFFFFFE)},
      {"most negative height", patched(22, 0x80000000)},
      {"offset past the end", patched(10, 0x10000)},
      {"header size past the end", patched(14, 0x1000)},
      {"header size too small", patched(14, 5)},
      {"unknown bit count", BmpFile{.width = 2, .bits = 2, .pixels = Bytes(4, 0)}.Build()},
      {"huge run-length image", BmpFile{.width = 60000,
                                        .height = 60000,
                                        .bits = 8,
                                        .compression = 1,
                                        .colorsUsed = 1,
                                        .table = Bytes(4, 0),
                                        .pixels = {0, 1}}
                                    .Build()},
      {"truncated colour table",
       BmpFile{.bits = 8, .colorsUsed = 200, .table = Bytes(40, 0)}.Build()},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(LoadBmp(c.file)->aborting) << c.what;
  }
}

TEST(BmpReader, OversizedColourCountMeansAFullTable) {
  // A colour count above 256 is read as a full 256-entry table, so index 255 is found and its
  // first byte, 77, comes out as blue.
  BmpFile file{.width = 1, .bits = 8, .colorsUsed = 300, .pixels = {255, 0, 0, 0}};
  file.table = Bytes(256 * 4, 0);
  file.table[255 * 4] = 77;
  auto loaded = LoadBmp(file.Build());
  ASSERT_FALSE(loaded->aborting);
  EXPECT_EQ(loaded->params.ColorMapCount(), 256);
  EXPECT_EQ(RgbDump(loaded->bitmap), (Bytes{0, 0, 77}));
}

TEST(BmpReader, RunLengthFileStopsAtTheDataEndAndLeavesTheRestBlack) {
  // 4x2 RLE8 whose only run overruns the row; the top row is never reached.
  BmpFile file{.width = 4,
               .height = 2,
               .bits = 8,
               .compression = 1,
               .colorsUsed = 2,
               .table = Table({{0, 0, 0}, {9, 9, 9}}),
               .pixels = {6, 1}};
  // The 4-wide bottom row takes four of the run's six pixels, the rest are dropped, and the data
  // ends there, so the top row, which the dump lists first, stays black.
  auto loaded = LoadBmp(file.Build());
  ASSERT_FALSE(loaded->aborting);
  EXPECT_EQ(RgbDump(loaded->bitmap),
            (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}));
}

TEST(TwoColour, ReducesOnlyImagesOfExactlyTwoColours) {
  const TPxRGB a{50, 50, 50};
  const TPxRGB b{50, 50, 50 + 1};
  TPxBitmap mono;
  TPxMonoPalette palette;
  // One colour and three colours both refuse; only exactly two pass.
  EXPECT_FALSE(TwoColourToMono(*RgbImage(2, 2, [&](int, int) { return a; }), mono, palette));
  EXPECT_FALSE(TwoColourToMono(*RgbImage(3, 1, [&](int x, int) { return PatternColour(x, 0, 3); }),
                               mono, palette));
  // Equal rounded gray: the colour met first counts as darker.
  ASSERT_TRUE(
      TwoColourToMono(*RgbImage(2, 1, [&](int x, int) { return x == 0 ? b : a; }), mono, palette));
  // The two colours differ by 1 in blue and round to the same gray, so b, met first at x = 0,
  // becomes entry 0, and x = 1 sets the second bit: 0x40.
  EXPECT_EQ(palette[0], b);
  EXPECT_EQ(mono.Scanline(0)[0] & 0xC0, 0x40);
  // A non-RGB source is looked at through its colours.
  TPxBitmap gray(2, 1, px8g);
  SetRow(gray, 0, {200, 20});
  ASSERT_TRUE(TwoColourToMono(gray, mono, palette));
  // Gray 20 is darker and becomes entry 0, so the 200 at x = 0 takes bit 1: 0x80.
  EXPECT_EQ(palette[0], (TPxRGB{20, 20, 20}));
  EXPECT_EQ(mono.Scanline(0)[0] & 0xC0, 0x80);
}

// A 1-bit writer converts a many-coloured source the way the source's own
// BlackWhiteMode says (dithered or thresholded), not by a default.
TEST(MonoSourceTest, ConvertsByTheSourcesBlackWhiteMode) {
  for (const int mode : {0, 1}) {
    TPxBitmap gray(64, 4, px8g);
    for (int y = 0; y < gray.Height(); ++y) {
      // A gradient from 0 to 252 along each row holds many grays, so a 1-bit result depends on the
      // conversion mode.
      for (int x = 0; x < gray.Width(); ++x) gray.Scanline(y)[x] = static_cast<std::uint8_t>(4 * x);
    }
    gray.SetBlackWhiteMode(mode);
    TPxBitmap expected;
    expected.Assign(gray);
    // The expected bits come from the bitmap's own conversion under the same mode, which
    // MonoSource must match exactly.
    expected.SetBlackWhiteMode(mode);
    expected.SetPixelFormat(px1g);
    TPxBitmap scratch;
    TPxMonoPalette palette;
    const TPxBitmap& mono = MonoSource(gray, scratch, palette);
    EXPECT_EQ(PixelBytes(mono), PixelBytes(expected)) << "mode " << mode;
  }
}

}  // namespace
