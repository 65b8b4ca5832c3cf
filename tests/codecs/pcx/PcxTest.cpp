/*
 * Tests the PCX codec at three levels: the run-length line encoder and decoder called directly,
 * the writer's header and line bytes, and the reader fed hand-built files. LoadPcx and SavePcx
 * wrap the stream calls so that each test works on a plain byte vector and learns of failure only
 * through the aborting flag. PcxFile writes a header with a fixed colour table and appends the
 * given bytes, so reader tests supply only the image data. Pixel colours are written as TPxRGB in
 * blue, green, red order, while RgbDump yields red, green, blue.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Oracle.h"
#include "codecs/bmp/BmpTestSupport.h"
#include "codecs/pcx/Pcx.h"
#include "codecs/pcx/PcxRle.h"
#include "support/ShortStream.h"

namespace {

// Everything one read produces: the decoded bitmap, the parameter record the reader fills in, and
// the flag the reader sets on failure.
struct LoadedPcx {
  TPxBitmap bitmap;
  TPxIOParams params;
  bool aborting = false;
};

// Reads the whole vector through a memory stream, passing its full size as the length available.
// With headerOnly only the parameter record is filled and the bitmap is left empty.
std::unique_ptr<LoadedPcx> LoadPcx(const Bytes& file, bool headerOnly = false) {
  auto loaded = std::make_unique<LoadedPcx>();
  TPxMemoryStream stream(file);
  TPxIOProgress progress(loaded->aborting);
  ReadPcxStream(stream, loaded->bitmap, loaded->params, headerOnly, progress, stream.Size());
  return loaded;
}

// Writes into a memory stream and returns all bytes written. For a depth the writer refuses, the
// result is empty. The failure flag is copied out only when the caller asks for it.
Bytes SavePcx(TPxBitmap& bitmap, TPxIOParams& params, bool* aborting = nullptr) {
  bool failed = false;
  TPxIOProgress progress(failed);
  TPxMemoryStream stream;
  WritePcxStream(stream, bitmap, params, progress);
  if (aborting != nullptr) *aborting = failed;
  return stream.Data();
}

// A header for a width x height image; the data follows it.
Bytes PcxFile(int width, int height, std::uint8_t bits, std::uint8_t planes,
              std::uint16_t bytesPerLine, const Bytes& data, std::uint8_t encoding = 1) {
  // Version 5, with 72 and 96 dpi, so the reader's resolution handling can be checked. Maxima are
  // inclusive, so a width of 4 is stored as xMax 3. Entry i of the table gets blue and green 16 i
  // and red 255 - 16 i.
  TPxPcxHeader h;
  h.version = 5;
  h.encoding = encoding;
  h.bitsPerPixel = bits;
  h.xMax = static_cast<std::uint16_t>(width - 1);
  h.yMax = static_cast<std::uint16_t>(height - 1);
  h.dpiX = 72;
  h.dpiY = 96;
  h.planes = planes;
  h.bytesPerLine = bytesPerLine;
  for (int i = 0; i < kPcxHeaderColours; ++i) {
    const auto v = static_cast<std::uint8_t>(i * 16);
    h.colours[i] = TPxRGB{v, v, static_cast<std::uint8_t>(255 - v)};
  }
  // The header takes the first kSize bytes and the image data follows directly after it.
  Bytes file(TPxPcxHeader::kSize);
  h.Write(file.data());
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// Uses at() so that a file shorter than the offset fails the test instead of reading past the end.
std::uint8_t Header(const Bytes& file, std::size_t offset) { return file.at(offset); }

// Encodes every stride-th byte from offset. For 12 bytes, stride 3 and offset 2, count is (10 + 2)
// / 3 = 4, taking the bytes at 2, 5, 8 and 11. The buffer allows for every sample becoming a pair,
// plus one pad byte. It is then cut to the length the encoder reports.
Bytes Encode(const Bytes& source, std::size_t stride = 1, std::size_t offset = 0) {
  const std::size_t count = (source.size() - offset + stride - 1) / stride;
  Bytes out(2 * count + 1);
  out.resize(EncodePcxLine(out.data(), source.data(), count, stride, offset));
  return out;
}

// A run is stored as 192 + count followed by the value, with at most 63 per run. So 100 sevens
// become 255,7 and then 229,7 for the remaining 37. Any byte of 192 or more needs a pair even
// alone, so 200 becomes 193,200, while 191 stays literal. An odd sample count gets a zero
// appended, as with 1,2,3 and with the 63 bytes of 192.
TEST(PcxRle, EncodesRunsAndHighBytesAsPairs) {
  const struct {
    Bytes source;
    Bytes encoded;
  } cases[] = {
      {Bytes(100, 7), {255, 7, 229, 7}}, {{200, 5}, {193, 200, 5}},       {{1, 2, 3}, {1, 2, 3, 0}},
      {{9, 9, 9, 191}, {195, 9, 191}},   {Bytes(63, 192), {255, 192, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(c.source), c.encoded) << ToHex(c.source);
}

// With offset 0 the samples are 1,1,1,4: a run of three and a literal. With offset 2 they are
// 3,6,9,9, ending in a run of two.
TEST(PcxRle, EncodesEveryStrideFromTheOffset) {
  const Bytes bgr = {1, 2, 3, 1, 5, 6, 1, 8, 9, 4, 8, 9};
  EXPECT_EQ(Encode(bgr, 3, 0), (Bytes{195, 1, 4}));
  EXPECT_EQ(Encode(bgr, 3, 2), (Bytes{3, 6, 194, 9}));
}

// 197 is a run of five 4s, but a line holds only two of them after the leading 1. The other three
// must be kept in state and finish the second line. The third call gets the 2, then runs out of
// data, returns false and zeroes the rest of the line.
TEST(PcxRle, CarriesARunIntoTheNextLine) {
  const Bytes data = {1, 197, 4, 2};
  TPxPcxRunState state;
  state.data = data;
  Bytes line(3);
  EXPECT_TRUE(DecodePcxLine(state, line, true));
  EXPECT_EQ(line, (Bytes{1, 4, 4}));
  EXPECT_TRUE(DecodePcxLine(state, line, true));
  EXPECT_EQ(line, (Bytes{4, 4, 4}));
  EXPECT_FALSE(DecodePcxLine(state, line, true));
  EXPECT_EQ(line, (Bytes{2, 0, 0}));
}

// Each line starts as 0xEE so the expected zeros prove that unfilled cells are cleared. A run byte
// with no value after it writes nothing, and 192 is a run of zero length, so 192,7,193 fills no
// cell at all.
TEST(PcxRle, StopsAtTheEndOfTheData) {
  const struct {
    Bytes data;
    bool runLength;
    Bytes line;
  } cases[] = {
      {{5, 6}, false, {5, 6, 0, 0}},
      {{5, 194}, true, {5, 0, 0, 0}},
      {{192, 7, 193}, true, {0, 0, 0, 0}},
      {{}, true, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    TPxPcxRunState state;
    state.data = c.data;
    Bytes line(4, 0xEE);
    EXPECT_FALSE(DecodePcxLine(state, line, c.runLength));
    EXPECT_EQ(line, c.line) << ToHex(c.data);
  }
}

// The header bytes checked are the manufacturer, version 5, encoding 1 (run length), 8 bits per
// pixel, and 3 planes at offset 65. Bytes per line are at 66 and the word at 68 is 0. The
// resolution and the 8 x 3 depth must come back from the reader unchanged.
TEST(PcxWriter, DefaultRecordWritesRunLengthRgbThatReadsBackIdentically) {
  auto image = RgbImage(7, 5, [](int x, int y) {
    return TPxRGB{static_cast<std::uint8_t>(x * 30), static_cast<std::uint8_t>(y * 50),
                  static_cast<std::uint8_t>(x == y ? 250 : 3)};
  });
  TPxIOParams params;
  params.DpiX = 150;
  params.DpiY = 75;
  const Bytes file = SavePcx(*image, params);
  EXPECT_EQ(Header(file, 0), kPcxManufacturer);
  EXPECT_EQ(Header(file, 1), 5);
  EXPECT_EQ(Header(file, 2), 1);
  EXPECT_EQ(Header(file, 3), 8);
  EXPECT_EQ(Header(file, 65), 3);
  EXPECT_EQ(LoadLE16(&file[66]), 8);  // 7 rounded up to even
  EXPECT_EQ(LoadLE16(&file[68]), 0);
  auto loaded = LoadPcx(file);
  ASSERT_FALSE(loaded->aborting);
  EXPECT_EQ(loaded->bitmap.PixelFormat(), px24RGB);
  EXPECT_EQ(RgbDump(loaded->bitmap), RgbDump(*image));
  EXPECT_EQ(loaded->params.DpiX, 150);
  EXPECT_EQ(loaded->params.DpiY, 75);
  EXPECT_EQ(loaded->params.BitsPerSample, 8);
  EXPECT_EQ(loaded->params.SamplesPerPixel, 3);
  EXPECT_EQ(loaded->params.ImageCount, 1);
}

// Each depth is given only as many colours as it can store: 16 for 4 bits, 2 for 1 bit, and up to
// 200 for 8-bit indices. Compression 0 and 1 are both tried. Colours 0 means a many-coloured image
// written as three 8-bit planes.
TEST(PcxWriter, EveryDepthRoundTripsAnImageItCanHold) {
  const struct {
    int bits;
    int samples;
    int colours;
    int compression;
  } cases[] = {
      {8, 3, 0, 1},  {8, 3, 0, 0}, {8, 1, 200, 1}, {8, 1, 16, 0},
      {4, 1, 16, 1}, {4, 1, 5, 0}, {1, 1, 2, 1},   {1, 1, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << "x" << c.samples << " colours " << c.colours
                                    << " compression " << c.compression);
    auto image = RgbImage(13, 6, [&](int x, int y) {
      if (c.colours == 0)
        return TPxRGB{static_cast<std::uint8_t>(x * 19), 7, static_cast<std::uint8_t>(y)};
      if (c.colours == 2) return (x + y) % 3 == 0 ? TPxRGB{0, 220, 200} : TPxRGB{10, 10, 10};
      const int i = (x + 13 * y) % c.colours;
      return TPxRGB{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 40};
    });
    TPxIOParams params;
    params.BitsPerSample = c.bits;
    params.SamplesPerPixel = c.samples;
    params.PcxCompression = static_cast<std::uint8_t>(c.compression);
    const Bytes file = SavePcx(*image, params);
    EXPECT_EQ(Header(file, 2), c.compression);
    auto loaded = LoadPcx(file);
    ASSERT_FALSE(loaded->aborting);
    // At (0, 0), (x + y) % 3 is 0, so the pixel is the lighter colour and its bit is set. At (1,
    // 0) the pixel is the dark one, so the next bit is clear.
    if (c.bits == 1) {
      // The two colours are in the header, darker first; pixels read as black and white.
      EXPECT_EQ(loaded->bitmap.PixelFormat(), px1g);
      EXPECT_EQ(loaded->params.ColorMap[0], (TPxRGB{10, 10, 10}));
      EXPECT_EQ(loaded->params.ColorMap[1], (TPxRGB{0, 220, 200}));
      const std::uint8_t* row = loaded->bitmap.Scanline(0);
      EXPECT_EQ(row[0] & 0x80, 0x80);  // (0, 0) is the lighter colour
      EXPECT_EQ(row[0] & 0x40, 0);
    } else {
      EXPECT_EQ(RgbDump(loaded->bitmap), RgbDump(*image));
    }
  }
}

// Width 3 gives 4 bytes per plane line. The first row is red 2,2,2,pad as 195,2,0, then green
// 195,1,0, then blue 0,1,2,0 stored literally. That makes 10 bytes starting right after the
// 128-byte header.
TEST(PcxWriter, OddLinesArePaddedToEvenLength) {
  auto image = RgbImage(3, 2, [](int x, int) {
    return TPxRGB{static_cast<std::uint8_t>(x), 1, 2};  // blue x, green 1, red 2
  });
  TPxIOParams params;
  const Bytes file = SavePcx(*image, params);
  EXPECT_EQ(LoadLE16(&file[66]), 4);
  const Bytes firstRow(file.begin() + 128, file.begin() + 138);
  EXPECT_EQ(firstRow, (Bytes{195, 2, 0, 195, 1, 0, 0, 1, 2, 0}));
}

// The writer lowers SamplesPerPixel from 4 to 3 in the caller's record and writes three 8-bit
// planes.
TEST(PcxWriter, FourSamplesAreWrittenAsThreePlanes) {
  auto image = RgbImage(2, 2, [](int, int) { return TPxRGB{1, 2, 3}; });
  TPxIOParams params;
  params.SamplesPerPixel = 4;
  const Bytes file = SavePcx(*image, params);
  EXPECT_EQ(params.SamplesPerPixel, 3);
  EXPECT_EQ(Header(file, 65), 3);
  EXPECT_EQ(Header(file, 3), 8);
}

// For 2 x 1, 16 x 1, 8 x 2 and 5 x 3 nothing at all is written and the progress flag is set.
TEST(PcxWriter, RefusesDepthsItCannotStore) {
  auto image = RgbImage(2, 2, [](int, int) { return TPxRGB{}; });
  for (const auto& [bits, samples] : {std::pair{2, 1}, {16, 1}, {8, 2}, {5, 3}}) {
    TPxIOParams params;
    params.BitsPerSample = bits;
    params.SamplesPerPixel = samples;
    bool aborting = false;
    EXPECT_TRUE(SavePcx(*image, params, &aborting).empty());
    EXPECT_TRUE(aborting) << bits << "x" << samples;
  }
}

// The stream accepts at most 200 bytes, far less than a 40 x 40 one-sample image needs. The writer
// must notice the short write, set aborting, and write nothing past the limit.
TEST(PcxWriter, AShortWriteAbortsAndLeavesOutThePalette) {
  auto image = RgbImage(40, 40, [](int x, int y) {
    return TPxRGB{static_cast<std::uint8_t>(x * y), 0, 0};
  });
  TPxIOParams params;
  params.SamplesPerPixel = 1;
  ShortStream stream(200);
  bool aborting = false;
  TPxIOProgress progress(aborting);
  WritePcxStream(stream, *image, params, progress);
  EXPECT_TRUE(aborting);
  EXPECT_LE(stream.Data().size(), 200u);
}

// 193,0 and 193,1 are single indices and 194,255 is two pixels of 255. The palette is then read
// from the last 768 bytes in red, green, blue order. So entry 1, stored as 1,7,254, appears as
// TPxRGB{254, 7, 1}.
TEST(PcxReader, TakesThe256ColourPaletteFromTheLast768Bytes) {
  Bytes data = {193, 0, 193, 1, 194, 255};  // indices 0, 1, 255, 255
  data.push_back(99);                       // the marker is not checked
  for (int i = 0; i < 256; ++i)
    data.insert(data.end(), {static_cast<std::uint8_t>(i), 7, static_cast<std::uint8_t>(255 - i)});
  auto loaded = LoadPcx(PcxFile(4, 1, 8, 1, 4, data));
  ASSERT_FALSE(loaded->aborting);
  EXPECT_EQ(RgbDump(loaded->bitmap), (Bytes{0, 7, 255, 1, 7, 254, 255, 7, 0, 255, 7, 0}));
  ASSERT_EQ(loaded->params.ColorMapCount(), 256);
  EXPECT_EQ(loaded->params.ColorMap[1], (TPxRGB{254, 7, 1}));
}

TEST(PcxReader, DecodesFourBitAndFourPlaneImagesThroughTheHeaderTable) {
  // Header entry i is red 255 - 16 i, green and blue 16 i.
  auto colour = [](int i) {
    const auto v = static_cast<std::uint8_t>(16 * i);
    return Bytes{static_cast<std::uint8_t>(255 - v), v, v};
  };
  // Two nibbles per byte, high first: 0x3F,0x20 gives indices 3, 15 and 2, and the final nibble
  // lies beyond width 3.
  auto fourBit = LoadPcx(PcxFile(3, 1, 4, 1, 2, {0x3F, 0x20}, 0));
  ASSERT_FALSE(fourBit->aborting);
  Bytes expected;
  for (int i : {3, 15, 2}) {
    const Bytes c = colour(i);
    expected.insert(expected.end(), c.begin(), c.end());
  }
  EXPECT_EQ(RgbDump(fourBit->bitmap), expected);

  // Pixel 0: planes 0 and 2 set (index 5); pixel 1: plane 3 (index 8).
  auto planes = LoadPcx(PcxFile(2, 1, 1, 4, 2, {0x80, 0, 0, 0, 0x80, 0, 0x40, 0}, 0));
  ASSERT_FALSE(planes->aborting);
  EXPECT_EQ(planes->params.BitsPerSample, 4);
  EXPECT_EQ(planes->params.SamplesPerPixel, 1);
  EXPECT_EQ(planes->params.ColorMapCount(), 16);
  expected = colour(5);
  const Bytes eight = colour(8);
  expected.insert(expected.end(), eight.begin(), eight.end());
  EXPECT_EQ(RgbDump(planes->bitmap), expected);
}

TEST(PcxReader, MonoFilesLoadAsStoredWhateverTheirColours) {
  // 1-bit data is copied bit for bit: 0xA5 stays 0xA5 and the header colours are not applied to
  // the pixels. Only a two-entry map is reported.
  auto loaded = LoadPcx(PcxFile(10, 1, 1, 1, 2, {0xA5, 0xC0}, 0));
  ASSERT_FALSE(loaded->aborting);
  ASSERT_EQ(loaded->bitmap.PixelFormat(), px1g);
  EXPECT_EQ(loaded->bitmap.Scanline(0)[0], 0xA5);
  EXPECT_EQ(loaded->bitmap.Scanline(0)[1] & 0xC0, 0xC0);
  EXPECT_EQ(loaded->params.ColorMapCount(), 2);
}

TEST(PcxReader, AZeroResolutionGivesTheDefaultInBothDirections) {
  // Only the word at 14 is zeroed, yet the X resolution, written as 72, also becomes 300. So a
  // zero in either direction resets both.
  Bytes file = PcxFile(1, 1, 8, 3, 2, Bytes(6, 0), 0);
  StoreLE16(&file[14], 0);
  auto loaded = LoadPcx(file, true);
  EXPECT_FALSE(loaded->aborting);
  EXPECT_EQ(loaded->params.DpiX, 300);
  EXPECT_EQ(loaded->params.DpiY, 300);
  EXPECT_EQ(loaded->bitmap.Width(), 0);  // header only
  EXPECT_EQ(loaded->params.Width, 1);
}

TEST(PcxReader, ShortDataLeavesDefinedPixels) {
  // Lines shorter than the width and data that ends early: the rest is 0.
  auto shortLines = LoadPcx(PcxFile(4, 2, 8, 3, 1, {9, 8, 7, 6}, 0));
  ASSERT_FALSE(shortLines->aborting);
  EXPECT_EQ(RgbDump(shortLines->bitmap),
            (Bytes{9, 8, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // 194,1 fills the first two samples and the data then ends, so the last sample stays 0 and the
  // read still succeeds.
  auto truncated = LoadPcx(PcxFile(4, 4, 8, 3, 4, {194, 1}));
  ASSERT_FALSE(truncated->aborting);
  EXPECT_EQ(RgbDump(truncated->bitmap)[0], 1);
  EXPECT_EQ(RgbDump(truncated->bitmap).back(), 0);
}

// Each case changes one thing in an otherwise valid 2 x 2 file. backwards puts xMin 5 above xMax
// 0. huge declares 65535 x 65535 with 4 data bytes, and noPlanes does the same with zero planes.
// The last case has 8-bit indices with no trailing palette.
TEST(PcxReader, HostileHeadersAbort) {
  const Bytes good = PcxFile(2, 2, 8, 3, 2, Bytes(12, 0), 0);
  auto with = [&](std::size_t offset, std::uint8_t value) {
    Bytes file = good;
    file[offset] = value;
    return file;
  };
  Bytes backwards = good;
  StoreLE16(&backwards[8], 0);
  StoreLE16(&backwards[4], 5);
  Bytes huge = PcxFile(65535, 65535, 8, 3, 65535, {255, 0, 255, 0});
  Bytes noPlanes = PcxFile(65535, 65535, 2, 0, 0, {255, 0});
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"manufacturer", with(0, 11)},
      {"bits above 8", with(3, 9)},
      {"encoding 2", with(2, 2)},
      {"short header", Bytes(good.begin(), good.begin() + 100)},
      {"xmax below xmin", backwards},
      {"size beyond the data", huge},
      {"no planes, huge size", noPlanes},
      {"256 colours without palette", PcxFile(2, 2, 8, 1, 2, {1, 2, 3, 4})},
  };
  for (const auto& c : cases) {
    auto loaded = LoadPcx(c.file);
    EXPECT_TRUE(loaded->aborting) << c.name;
  }
}

}  // namespace
