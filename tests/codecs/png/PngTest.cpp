/*
 * Round-trips images through the PNG writer and reader and checks the written bytes directly. The
 * checks cover the IHDR colour type, depth and interlace flag, the pHYs, PLTE, tRNS and bKGD chunk
 * contents, and the filter byte of each row, found by inflating the IDAT data with zlib. Reader
 * tests feed back truncated, corrupted or hand-built files (Chunk assembles one with its length
 * and CRC) and expect the aborting flag rather than a crash or a huge allocation. Two writer
 * failures are checked: a short write sets aborting, while 16-bit palette output throws.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <utility>

#include "codecs/png/PngTestSupport.h"
#include "support/ShortStream.h"

namespace {

constexpr int kWidth = 13;
constexpr int kHeight = 7;
// Colour type codes as defined by the PNG standard.
constexpr int kColourTypeGray = 0;
constexpr int kColourTypeRgb = 2;
constexpr int kColourTypePalette = 3;
constexpr int kColourTypeRgba = 6;

// Colours 0 gives many colours: x * 19 reaches 228 and 200 - x y drops to 128, so nothing wraps.
// Other counts come from PatternColour.
std::unique_ptr<TPxBitmap> Image(int colours) {
  return RgbImage(kWidth, kHeight, [&](int x, int y) {
    if (colours == 0) {
      return TPxRGB{static_cast<std::uint8_t>(x * 19), static_cast<std::uint8_t>(y * 31 + x),
                    static_cast<std::uint8_t>(200 - x * y)};
    }
    return PatternColour(x, y, colours);
  });
}

// x * 17 + y * 3 reaches 222 at most, giving distinct gray levels that fit in a byte.
std::unique_ptr<TPxBitmap> GrayImage() {
  return RgbImage(kWidth, kHeight, [](int x, int y) {
    const auto v = static_cast<std::uint8_t>(x * 17 + y * 3);
    return TPxRGB{v, v, v};
  });
}

std::unique_ptr<TPxBitmap> BlackWhiteImage() {
  return RgbImage(kWidth, kHeight, [](int x, int y) {
    const std::uint8_t v = (x + 2 * y) % 3 == 0 ? 255 : 0;
    return TPxRGB{v, v, v};
  });
}

// Alpha varying over the image, with a fully transparent first column.
void AddAlpha(TPxBitmap& bitmap) {
  // For x > 0 the alpha is 255 - x y, which never falls below 255 - 72 = 183.
  TPxBitmap* alpha = bitmap.AlphaChannel();
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      alpha->Scanline(y)[x] = x == 0 ? 0 : static_cast<std::uint8_t>(255 - x * y);
  alpha->SetAllMax(false);
}

// colourType and depth are the IHDR values the writer is expected to choose for the requested
// samples and bits.
struct RoundTripCase {
  const char* name;
  int colours;  // 0: many, -1: gray, -2: black and white
  int samplesPerPixel;
  int bitsPerSample;
  bool interlaced;
  std::uint8_t filter;
  int colourType;
  int depth;
};

class PngRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(PngRoundTrip, ReadsBackTheSamePixels) {
  const RoundTripCase& c = GetParam();
  // colours 0 and any positive count go to Image; -1 and -2 choose the gray and black-and-white
  // images.
  auto bitmap = c.colours == -1   ? GrayImage()
                : c.colours == -2 ? BlackWhiteImage()
                                  : Image(c.colours);
  TPxIOParams params;
  params.SamplesPerPixel = c.samplesPerPixel;
  params.BitsPerSample = c.bitsPerSample;
  params.PngInterlaced = c.interlaced;
  params.PngFilter = c.filter;
  const Bytes file = SavePng(*bitmap, params);
  const PngHeader header = HeaderOf(file);
  EXPECT_EQ(header.colourType, c.colourType);
  EXPECT_EQ(header.depth, c.depth);
  EXPECT_EQ(header.interlace, c.interlaced ? 1 : 0);
  auto loaded = LoadPng(file);
  ASSERT_FALSE(loaded->aborting);
  EXPECT_EQ(loaded->params.PngInterlaced, c.interlaced);
  EXPECT_EQ(RgbDump(loaded->bitmap), RgbDump(*bitmap));
}

// The header is checked against each case's expectations. RGB stays 8-bit even when 1 bit is asked
// for. A palette asked at 5 bits is written at 8. Gray keeps 8 and 16 bits, and black and white is
// written as 1-bit gray.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PngRoundTrip,
    testing::Values(RoundTripCase{"Colour", 0, 3, 8, false, 0, kColourTypeRgb, 8},
                    RoundTripCase{"ColourDepthOneIgnored", 0, 3, 1, false, 0, kColourTypeRgb, 8},
                    RoundTripCase{"ColourInterlaced", 0, 3, 8, true, 0, kColourTypeRgb, 8},
                    RoundTripCase{"ColourSub", 0, 3, 8, false, 1, kColourTypeRgb, 8},
                    RoundTripCase{"ColourPaeth", 0, 3, 8, false, 2, kColourTypeRgb, 8},
                    RoundTripCase{"ColourLibraryFilter", 0, 3, 8, false, 3, kColourTypeRgb, 8},
                    RoundTripCase{"Palette", 11, 1, 8, false, 0, kColourTypePalette, 8},
                    RoundTripCase{"PaletteInterlaced", 11, 1, 8, true, 0, kColourTypePalette, 8},
                    RoundTripCase{"PaletteOddDepth", 11, 1, 5, false, 0, kColourTypePalette, 8},
                    RoundTripCase{"Gray", -1, 1, 8, false, 0, kColourTypeGray, 8},
                    RoundTripCase{"Gray16", -1, 1, 16, false, 0, kColourTypeGray, 16},
                    RoundTripCase{"Mono", -2, 1, 1, false, 0, kColourTypeGray, 1},
                    RoundTripCase{"MonoInterlaced", -2, 1, 1, true, 0, kColourTypeGray, 1}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// 300 dpi is 300 / 0.0254 = 11811.02 pixels per metre, stored as 11811 for both axes. The chunk is
// found by its type name. Its data starts 4 bytes after the name: X at +4, Y at +8, then the unit
// byte.
TEST(PngWriter, DefaultsGiveTheDocumentedFile) {
  auto bitmap = Image(0);
  TPxIOParams params;
  params.DpiX = params.DpiY = 300;
  const Bytes file = SavePng(*bitmap, params);
  const std::string text(file.begin(), file.end());
  const std::size_t phys = text.find("pHYs");
  ASSERT_NE(phys, std::string::npos);
  EXPECT_EQ(LoadBE32(&file[phys + 4]), 11811u);
  EXPECT_EQ(LoadBE32(&file[phys + 8]), 11811u);
  EXPECT_EQ(file[phys + 12], 1);  // metre
  auto loaded = LoadPng(file);
  EXPECT_EQ(loaded->params.DpiX, 300);
  EXPECT_EQ(loaded->params.BitsPerSample, 8);
  EXPECT_EQ(loaded->params.SamplesPerPixel, 3);
  EXPECT_EQ(loaded->params.ImageCount, 1);
}

// The row data of a non-interlaced file: the IDAT chunks inflated.
Bytes InflatedRows(const Bytes& file, std::size_t rawSize) {
  // Chunks start after the 8-byte signature. Each is 4 bytes of length, 4 of type, the data and a
  // 4-byte CRC, hence the step of 12 + length. Only IDAT data is joined. It must inflate to
  // exactly rawSize bytes.
  Bytes compressed;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = LoadBE32(&file[at]);
    if (std::string(&file[at + 4], &file[at + 8]) == "IDAT")
      compressed.insert(compressed.end(), &file[at + 8], &file[at + 8 + length]);
    at += 12 + length;
  }
  Bytes raw(rawSize);
  uLongf size = static_cast<uLongf>(raw.size());
  EXPECT_EQ(uncompress(raw.data(), &size, compressed.data(), static_cast<uLong>(compressed.size())),
            Z_OK);
  EXPECT_EQ(size, raw.size());
  return raw;
}

// Each row is 1 filter byte plus 3 * 13 = 39 sample bytes, so row y starts at 40 y. Parameter
// value 2 must be stored as the PNG Paeth code 4.
TEST(PngWriter, EveryRowGetsTheChosenFilter) {
  constexpr std::uint8_t kRowFilterNone = 0, kRowFilterSub = 1, kRowFilterPaeth = 4;
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {
      {0, kRowFilterNone}, {1, kRowFilterSub}, {2, kRowFilterPaeth}};
  auto bitmap = Image(0);
  const std::size_t rowBytes = 1 + 3 * kWidth;
  for (const auto& [filter, stored] : cases) {
    TPxIOParams params;
    params.PngFilter = filter;
    const Bytes raw = InflatedRows(SavePng(*bitmap, params), rowBytes * kHeight);
    for (int y = 0; y < kHeight; ++y)
      EXPECT_EQ(raw[y * rowBytes], stored) << int{filter} << " " << y;
  }
}

TEST(PngWriter, ColourWithAlphaKeepsColoursAndAlpha) {
  auto bitmap = Image(0);
  AddAlpha(*bitmap);
  TPxIOParams params;
  const Bytes file = SavePng(*bitmap, params);
  EXPECT_EQ(HeaderOf(file).colourType, kColourTypeRgba);
  auto loaded = LoadPng(file);
  ASSERT_TRUE(loaded->bitmap.HasAlphaChannel());
  EXPECT_EQ(RgbaDump(loaded->bitmap), RgbaDump(*bitmap));
}

// An alpha channel that is everywhere 255 adds nothing, so the writer picks plain RGB.
TEST(PngWriter, OpaqueAlphaIsLeftOut) {
  auto bitmap = Image(0);
  bitmap->AlphaChannel()->Fill(255);
  TPxIOParams params;
  EXPECT_EQ(HeaderOf(SavePng(*bitmap, params)).colourType, kColourTypeRgb);
}

// A palette file keeps only full transparency. PLTE holds 256 entries (768 bytes), with entry 0
// set to the background: TPxRGB{1, 2, 3} stored as red 3, green 2, blue 1. tRNS has a single byte,
// entry 0 at alpha 0, and bKGD names entry 0. Each chunk's length is read from the 4 bytes before
// its type.
void CheckPaletteWithAlpha(TPxPixelFormat format) {
  auto bitmap = Image(9);
  bitmap->SetPixelFormat(format);
  AddAlpha(*bitmap);
  TPxIOParams params;
  params.SamplesPerPixel = 1;
  params.PngBackground = TPxRGB{1, 2, 3};
  const Bytes file = SavePng(*bitmap, params);
  EXPECT_EQ(HeaderOf(file).colourType, kColourTypePalette);
  const std::string text(file.begin(), file.end());
  const std::size_t plte = text.find("PLTE");
  ASSERT_NE(plte, std::string::npos);
  EXPECT_EQ(LoadBE32(&file[plte - 4]), 768u);
  EXPECT_EQ(Bytes(&file[plte + 4], &file[plte + 7]), (Bytes{3, 2, 1}));
  const std::size_t trns = text.find("tRNS");
  ASSERT_NE(trns, std::string::npos);
  EXPECT_EQ(LoadBE32(&file[trns - 4]), 1u);
  EXPECT_EQ(file[trns + 4], 0);
  const std::size_t bkgd = text.find("bKGD");
  ASSERT_NE(bkgd, std::string::npos);
  EXPECT_EQ(file[bkgd + 4], 0);  // the background entry

  auto loaded = LoadPng(file);
  ASSERT_FALSE(loaded->aborting);
  const Bytes expected = RgbaDump(*bitmap);
  const Bytes got = RgbaDump(loaded->bitmap);
  ASSERT_EQ(got.size(), expected.size());
  // Any pixel whose alpha is below 255 comes back as the background, 3,2,1, with alpha 0; opaque
  // pixels are unchanged.
  for (std::size_t i = 0; i < got.size(); i += 4) {
    if (expected[i + 3] == 255) {
      EXPECT_EQ(Bytes(&got[i], &got[i + 4]), Bytes(&expected[i], &expected[i + 4])) << i / 4;
    } else {
      EXPECT_EQ(Bytes(&got[i], &got[i + 4]), (Bytes{3, 2, 1, 0})) << i / 4;
    }
  }
}

// Also for a palette source, whose indices are mapped like colours.
TEST(PngWriter, PaletteWithAlphaMakesEntryZeroTheTransparentBackground) {
  for (const TPxPixelFormat format : {px24RGB, px8p}) {
    SCOPED_TRACE(format);
    CheckPaletteWithAlpha(format);
  }
}

// There are three keys but only two texts, so the unpaired key is dropped and the first two pairs
// come back in order.
TEST(PngWriter, TextResolutionAndBackgroundTravel) {
  auto bitmap = Image(0);
  TPxIOParams params;
  params.DpiX = 72;
  params.DpiY = 150;
  params.PngBackground = TPxRGB{10, 20, 30};
  params.PngTextKeys = {"Title", "Comment", "Unpaired"};
  params.PngTexts = {"first", "second"};
  auto loaded = LoadPng(SavePng(*bitmap, params));
  EXPECT_EQ(loaded->params.DpiX, 72);
  EXPECT_EQ(loaded->params.DpiY, 150);
  EXPECT_EQ(loaded->params.PngBackground, (TPxRGB{10, 20, 30}));
  EXPECT_EQ(loaded->params.PngTextKeys, (std::vector<std::string>{"Title", "Comment"}));
  EXPECT_EQ(loaded->params.PngTexts, (std::vector<std::string>{"first", "second"}));
}

// Interlacing splits the 7 rows into seven passes, so each reported step is 100 / 49 percent; the
// last report must reach 100.
TEST(PngWriter, InterlacedProgressRunsOverSevenPasses) {
  auto bitmap = Image(0);
  TPxIOParams params;
  params.PngInterlaced = true;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  int last = -1;
  progress.Handler = [&](TPxObject*, int percent) { last = percent; };
  TPxMemoryStream stream;
  WritePngStream(stream, *bitmap, params, nullptr, progress);
  EXPECT_DOUBLE_EQ(progress.PerUnit, 100.0 / (kHeight * 7));
  EXPECT_EQ(last, 100);
}

// The stream accepts 40 bytes, too few for the image, and the write must set aborting.
TEST(PngWriter, ShortWriteSetsAborting) {
  auto bitmap = Image(0);
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  ShortStream stream(40);
  WritePngStream(stream, *bitmap, params, nullptr, progress);
  EXPECT_TRUE(aborting);
}

// 16 bits with one sample on a colour image is refused by throwing EInvalidGraphic, not by setting
// the flag.
TEST(PngWriter, SixteenBitPaletteIsALibraryError) {
  auto bitmap = Image(0);
  TPxIOParams params;
  params.SamplesPerPixel = 1;
  params.BitsPerSample = 16;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TPxMemoryStream stream;
  EXPECT_THROW(WritePngStream(stream, *bitmap, params, nullptr, progress), EInvalidGraphic);
}

// The second LoadPng argument keeps the file's own formats: 8-bit palette as px8p with a 256-entry
// map, and 16-bit gray as px16g. Sample 3 of row 1 has its source gray byte in the high byte, at
// offset 2 * 3 + 1, and 0 in the low byte.
TEST(PngReader, NativeKeepsPaletteAndGrayFormats) {
  auto palette = Image(11);
  TPxIOParams paletteParams;
  paletteParams.SamplesPerPixel = 1;
  auto loaded = LoadPng(SavePng(*palette, paletteParams), true);
  EXPECT_EQ(loaded->bitmap.PixelFormat(), px8p);
  EXPECT_EQ(loaded->params.ColorMapCount(), 256);
  EXPECT_EQ(RgbDump(loaded->bitmap), RgbDump(*palette));

  auto gray = GrayImage();
  TPxIOParams grayParams;
  grayParams.SamplesPerPixel = 1;
  grayParams.BitsPerSample = 16;
  loaded = LoadPng(SavePng(*gray, grayParams), true);
  ASSERT_EQ(loaded->bitmap.PixelFormat(), px16g);
  EXPECT_EQ(loaded->bitmap.Scanline(1)[2 * 3 + 1], gray->Scanline(1)[3 * 3]);  // high byte
  EXPECT_EQ(loaded->bitmap.Scanline(1)[2 * 3], 0);
}

// The third argument asks for the header only: the size is reported and no pixels are decoded.
TEST(PngReader, HeaderOnlyFillsTheRecord) {
  auto bitmap = Image(0);
  TPxIOParams params;
  auto loaded = LoadPng(SavePng(*bitmap, params), false, true);
  EXPECT_FALSE(loaded->aborting);
  EXPECT_EQ(loaded->params.Width, kWidth);
  EXPECT_EQ(loaded->params.Height, kHeight);
  EXPECT_TRUE(loaded->bitmap.IsEmpty());
}

// A PNG chunk with its length and CRC.
Bytes Chunk(const std::string& type, const Bytes& data) {
  Bytes chunk(4);
  StoreBE32(chunk.data(), static_cast<std::uint32_t>(data.size()));
  chunk.insert(chunk.end(), type.begin(), type.end());
  chunk.insert(chunk.end(), data.begin(), data.end());
  const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  Bytes tail(4);
  StoreBE32(tail.data(), static_cast<std::uint32_t>(crc));
  chunk.insert(chunk.end(), tail.begin(), tail.end());
  return chunk;
}

const Bytes kSignature{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The IHDR claims 900000 x 900000 8-bit RGB, about 2.4 TB of pixels, with a tiny IDAT. The reader
// must abort and leave the bitmap empty.
TEST(PngReader, LyingSizeIsRefusedBeforeAllocation) {
  Bytes ihdr(13, 0);
  StoreBE32(&ihdr[0], 900000);
  StoreBE32(&ihdr[4], 900000);
  ihdr[8] = 8;
  ihdr[9] = kColourTypeRgb;
  Bytes idat{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
  const Bytes file =
      Join({kSignature, Chunk("IHDR", ihdr), Chunk("IDAT", idat), Chunk("IEND", {})});
  auto loaded = LoadPng(file);
  EXPECT_TRUE(loaded->aborting);
  EXPECT_TRUE(loaded->bitmap.IsEmpty());
}

TEST(PngReader, DamagedFilesAbortCleanly) {
  auto bitmap = Image(0);
  AddAlpha(*bitmap);
  TPxIOParams params;
  params.PngInterlaced = true;
  const Bytes file = SavePng(*bitmap, params);
  // Every prefix shorter than the whole file, in steps of 7 bytes from empty upward, must abort.
  for (std::size_t size = 0; size < file.size(); size += 7) {
    auto loaded = LoadPng(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size)));
    EXPECT_TRUE(loaded->aborting) << size;
  }
  Bytes badCrc = file;
  // Offset 29 is 8 bytes of signature plus 4 of length, 4 of type and 13 of IHDR data: the first
  // CRC byte.
  badCrc[29] ^= 1;  // IHDR's CRC
  EXPECT_TRUE(LoadPng(badCrc)->aborting);
  EXPECT_TRUE(LoadPng(Bytes{'n', 'o', 't', ' ', 'p', 'n', 'g', 0, 0})->aborting);
}

}  // namespace
