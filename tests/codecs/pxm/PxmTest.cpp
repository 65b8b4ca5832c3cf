/*
 * Unit tests for the PNM/PAM codec on files built in memory: Text and Cat assemble header text and
 * sample bytes, and Load reads them through ReadPxmStream with or without the native pixel format.
 * Header cases check the fields ParsePxmHeader fills and the causes it gives for refusals. Reader
 * cases check that plain and raw data agree, how samples scale into bitmap formats, and that short
 * or hostile files fail with a reason. Writer cases check the magic, bit depth and sample count
 * chosen for each pixel format, the read-back, the 70-character plain lines and the failure on a
 * short stream.
 */
#include <gtest/gtest.h>

#include <string>

#include "codecs/ToolOracle.h"
#include "codecs/pxm/Pxm.h"
#include "support/ShortStream.h"

namespace {

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Header text followed directly by raw sample bytes.
Bytes Cat(const std::string& header, const Bytes& data) {
  Bytes file = Text(header);
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

// With native set, gray and 16-bit data keep formats such as px8g, px16g and pxRGB48; without it,
// the scaling cases show gray data of largest value 4 and 16-bit colour coming back as px24RGB.
std::unique_ptr<TLoaded> Load(const Bytes& file, bool native = false) {
  return LoadWith(ReadPxmStream, file, native);
}

// dataStart is the offset just past the whitespace ending the header: "P1\n3 2\n" is 7 bytes, and
// in the P4 case the comment lines count too, 13 + 10 + 5 = 28. A P7 header without TUPLTYPE is
// read from its DEPTH, so depth 2 gives gray with alpha.
TEST(PxmHeader, HeadersOfEveryKindParse) {
  const struct {
    std::string text;
    char kind;
    int width, height, depth, maxValue;
    TPxPxmTuple tuple;
    bool alpha;
    std::size_t dataStart;
  } cases[] = {
      {"P1\n3 2\n", '1', 3, 2, 1, 1, TPxPxmTuple::BlackAndWhite, false, 7},
      {"P4 # comment\n# another\n17\t3\n", '4', 17, 3, 1, 1, TPxPxmTuple::BlackAndWhite, false, 28},
      {"P2\n2 2\n1000\n", '2', 2, 2, 1, 1000, TPxPxmTuple::Gray, false, 12},
      {"P5 8 1 255 ", '5', 8, 1, 1, 255, TPxPxmTuple::Gray, false, 11},
      {"P6\n1 1\n65535\n", '6', 1, 1, 3, 65535, TPxPxmTuple::Rgb, false, 13},
      {"P7\nWIDTH 4\nHEIGHT 2\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", '7', 4, 2, 4,
       255, TPxPxmTuple::Rgb, true, 65},
      {"P7\n# c\nHEIGHT 1\nWIDTH 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\nENDHDR\n", '7', 1,
       1, 1, 1, TPxPxmTuple::BlackAndWhite, false, 71},
      {"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 2\nMAXVAL 65535\nENDHDR\n", '7', 1, 1, 2, 65535,
       TPxPxmTuple::Gray, true, 48},
  };
  for (const auto& c : cases) {
    TPxPxmHeader h;
    std::string why;
    // ASSERT stops at the first header that fails to parse, since its fields would mean nothing.
    ASSERT_TRUE(ParsePxmHeader(Text(c.text), h, why)) << c.text << ": " << why;
    EXPECT_EQ(h.kind, c.kind) << c.text;
    EXPECT_EQ(h.width, c.width) << c.text;
    EXPECT_EQ(h.height, c.height) << c.text;
    EXPECT_EQ(h.depth, c.depth) << c.text;
    EXPECT_EQ(h.maxValue, c.maxValue) << c.text;
    EXPECT_EQ(h.tuple, c.tuple) << c.text;
    EXPECT_EQ(h.alpha, c.alpha) << c.text;
    EXPECT_EQ(h.dataStart, c.dataStart) << c.text;
  }
}

// An overflowing height is refused as "not a number" just like a negative width, largest values
// must lie in 1 to 65535, a P7 tuple type must be known and match its depth, and a header cut
// right after its last number fails as ending inside the header.
TEST(PxmHeader, BadHeadersAreRefusedWithTheirCause) {
  const struct {
    std::string text;
    const char* why;
  } cases[] = {
      {"P8\n1 1\n", "P1 to P7"},
      {"P6\n-1 1\n255\n", "not a number"},
      {"P6\n1 99999999999\n255\n", "not a number"},
      {"P6\n0 1\n255\n", "no usable size"},
      {"P5\n1 1\n0\n", "largest value 0"},
      {"P5\n1 1\n65536\n", "largest value 65536"},
      {"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\n", "no ENDHDR"},
      {"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nENDHDR\n", "depth 5"},
      {"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nTUPLTYPE CMYK\nENDHDR\n", "\"CMYK\""},
      {"P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n", "\"RGB\" of depth 1"},
      {"P7\nSIZE 3\nENDHDR\n", "SIZE"},
      {"P6\n1 1\n255", "ends inside the header"},
  };
  for (const auto& c : cases) {
    TPxPxmHeader h;
    std::string why;
    EXPECT_FALSE(ParsePxmHeader(Text(c.text), h, why)) << c.text;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.text << ": " << why;
  }
}

// Each plain file and its raw twin must load to the same format and pixels, with and without
// native, and PxmPlain reports which form was read. Plain P1 digits need no separators, and raw
// 16-bit samples take two bytes, most significant first, so plain 256 matches raw 1, 0.
TEST(PxmReader, PlainAndRawDataGiveTheSamePicture) {
  const struct {
    const char* name;
    Bytes plain;
    Bytes raw;
  } cases[] = {
      {"bitmap", Text("P1\n10 1\n1 0 1 1 0 0 0 0 1 0\n"), Cat("P4\n10 1\n", {0xB0, 0x80})},
      {"bitmap without separators", Text("P1 3 1 101"), Cat("P4 3 1\n", {0xA0})},
      {"graymap", Text("P2\n3 1\n# c\n4\n0 2 4\n"), Cat("P5\n3 1\n4\n", {0, 2, 4})},
      {"pixmap", Text("P3 2 1 255 1 2 3 # c\n 4 5 6"), Cat("P6 2 1 255\n", {1, 2, 3, 4, 5, 6})},
      {"16-bit pixmap", Text("P3 1 1 65535 256 65535 0\n"), Cat("P6 1 1 65535\n", {1, 0, 255, 255, 0, 0})},
  };
  for (const auto& c : cases) {
    for (const bool native : {false, true}) {
      auto plain = Load(c.plain, native);
      auto raw = Load(c.raw, native);
      ASSERT_FALSE(plain->aborting) << c.name << ": " << plain->reason;
      ASSERT_FALSE(raw->aborting) << c.name << ": " << raw->reason;
      EXPECT_EQ(plain->bitmap.PixelFormat(), raw->bitmap.PixelFormat()) << c.name;
      EXPECT_EQ(RgbaOf(plain->bitmap), RgbaOf(raw->bitmap)) << c.name;
      EXPECT_TRUE(plain->params.PxmPlain) << c.name;
      EXPECT_FALSE(raw->params.PxmPlain) << c.name;
    }
  }
}

// Worked scalings: with largest value 4, gray 1 becomes 1 * 255 / 4 = 63.75, shown as 64; the
// 16-bit sample 0x1280 becomes 0x12 and alpha 0x8000 becomes 128; P4 takes 1 as black while a
// BLACKANDWHITE PAM takes 1 as white; a plain 99 against largest value 10 is held at 255.
TEST(PxmReader, SamplesScaleToTheFormatsOfTheBitmap) {
  const struct {
    const char* name;
    Bytes file;
    bool native;
    TPxPixelFormat format;
    Bytes rgba;
  } cases[] = {
      {"bitmap, 1 black", Cat("P4 2 1\n", {0x80}), false, px1g, {0, 0, 0, 255, 255, 255, 255, 255}},
      {"arbitrary map, 1 white",
       Cat("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\nENDHDR\n", {0, 1}),
       false, px1g, {0, 0, 0, 255, 255, 255, 255, 255}},
      {"gray max 4", Cat("P5 3 1 4\n", {0, 1, 4}), false, px24RGB,
       {0, 0, 0, 255, 64, 64, 64, 255, 255, 255, 255, 255}},
      {"gray native", Cat("P5 1 1 255\n", {77}), true, px8g, {77, 77, 77, 255}},
      {"16-bit gray native", Cat("P5 1 1 65535\n", {0x12, 0x34}), true, px16g, {0x12, 0x12, 0x12, 255}},
      {"16-bit colour", Cat("P6 1 1 65535\n", {0x12, 0x80, 0, 0, 0xFF, 0xFF}), false, px24RGB,
       {0x12, 0, 255, 255}},
      {"16-bit colour native", Cat("P6 1 1 65535\n", {0x12, 0x80, 0, 0, 0xFF, 0xFF}), true,
       pxRGB48, {0x12, 0, 255, 255}},
      {"gray and alpha",
       Cat("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n",
           {10, 0, 20, 128}),
       false, px24RGB, {10, 10, 10, 0, 20, 20, 20, 128}},
      {"black, white and alpha",
       Cat("P7\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE_ALPHA\nENDHDR\n",
           {1, 0, 0, 1}),
       false, px24RGB, {255, 255, 255, 0, 0, 0, 0, 255}},
      {"16-bit colour and alpha",
       Cat("P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
           {0, 0, 0xFF, 0xFF, 0, 0, 0x80, 0x00}),
       false, px24RGB, {0, 255, 0, 128}},
      {"values above the largest", Text("P2 1 1 10 99\n"), false, px24RGB, {255, 255, 255, 255}},
  };
  for (const auto& c : cases) {
    auto loaded = Load(c.file, c.native);
    ASSERT_FALSE(loaded->aborting) << c.name << ": " << loaded->reason;
    EXPECT_EQ(loaded->bitmap.PixelFormat(), c.format) << c.name;
    // The expectations hold four 8-bit samples per pixel for every format, px16g and pxRGB48
    // included.
    EXPECT_EQ(RgbaOf(loaded->bitmap).samples, c.rgba) << c.name;
  }
}

// The first three headers claim far more samples than the file holds and must be refused by the
// size check; a non-number in plain data ends the image early, and every reason starts with "PXM:
// ".
TEST(PxmReader, HostileAndShortFilesFailFastWithAReason) {
  const struct {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"huge raw, no data", Text("P6\n1000000000 1000000000\n255\n"), "too short for a 1000000000"},
      {"huge plain, no data", Text("P3\n100000 100000\n255\n1 2 3\n"), "too short"},
      {"huge arbitrary map", Text("P7\nWIDTH 65535\nHEIGHT 65535\nDEPTH 4\nMAXVAL 65535\nENDHDR\n"), "too short"},
      {"raw one byte short", Cat("P5 2 2 255\n", {1, 2, 3}), "too short"},
      {"plain sample missing", Text("P2 2 2 255 1 2 3 x\n"), "ends inside the image data"},
      {"empty", {}, "does not start"},
      {"not a map", Text("GIF89a"), "does not start"},
  };
  for (const auto& c : cases) {
    auto loaded = Load(c.file);
    EXPECT_TRUE(loaded->aborting) << c.name;
    EXPECT_NE(loaded->reason.find(c.reason), std::string::npos) << c.name << ": " << loaded->reason;
    // rfind from position 0 checks for a prefix only.
    EXPECT_EQ(loaded->reason.rfind("PXM: ", 0), 0u) << loaded->reason;
  }
}

// Palette and CMYK bitmaps are written as 8-bit P6 and come back as px24RGB; any alpha forces P7
// even when plain is asked, and 1-bit gray with alpha widens to 8-bit gray plus alpha.
TEST(PxmWriter, EachPixelFormatGetsItsKindAndReadsBackNatively) {
  const struct {
    TPxPixelFormat format;
    bool alpha;
    bool plain;
    const char* magic;
    int bits;
    int samples;
    TPxPixelFormat readAs;
  } cases[] = {
      {px1g, false, false, "P4", 1, 1, px1g},      {px1g, false, true, "P1", 1, 1, px1g},
      {px8g, false, false, "P5", 8, 1, px8g},      {px8g, false, true, "P2", 8, 1, px8g},
      {px16g, false, false, "P5", 16, 1, px16g},   {px16g, false, true, "P2", 16, 1, px16g},
      {px24RGB, false, false, "P6", 8, 3, px24RGB}, {px24RGB, false, true, "P3", 8, 3, px24RGB},
      {pxRGB48, false, false, "P6", 16, 3, pxRGB48}, {pxRGB48, false, true, "P3", 16, 3, pxRGB48},
      {px8p, false, false, "P6", 8, 3, px24RGB},   {pxCMYK, false, false, "P6", 8, 3, px24RGB},
      {px24RGB, true, true, "P7", 8, 4, px24RGB},  {px8g, true, false, "P7", 8, 2, px8g},
      {px16g, true, false, "P7", 16, 2, px16g},    {pxRGB48, true, false, "P7", 16, 4, pxRGB48},
      {px1g, true, false, "P7", 8, 2, px8g},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << PixelFormatName(c.format) << " alpha " << c.alpha << " plain " << c.plain);
    auto bitmap = PatternBitmap(19, 3, c.format);
    if (c.alpha) FillAlpha(*bitmap);
    TPxIOParams params;
    params.PxmPlain = c.plain;
    const Bytes file = SaveWith(WritePxmStream, *bitmap, params);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 2), c.magic);
    // The writer reports the depth and sample count it chose back into params.
    EXPECT_EQ(params.BitsPerSample, c.bits);
    EXPECT_EQ(params.SamplesPerPixel, c.samples);
    auto loaded = Load(file, true);
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    EXPECT_EQ(loaded->bitmap.PixelFormat(), c.readAs);
    // The 16-bit formats are compared at 16 bits, since 8-bit samples would not show their low
    // bytes.
    if (c.readAs == px16g || c.readAs == pxRGB48) {
      EXPECT_EQ(Rgba16Of(loaded->bitmap), Rgba16Of(*bitmap));
    } else {
      EXPECT_EQ(RgbaOf(loaded->bitmap), RgbaOf(*bitmap));
    }
  }
}

TEST(PxmWriter, PlainLinesStayShortAndShortWritesFail) {
  auto bitmap = PatternBitmap(100, 2, px24RGB);
  TPxIOParams params;
  params.PxmPlain = true;
  const Bytes file = SaveWith(WritePxmStream, *bitmap, params);
  // line counts characters since the last newline; 70 is the limit for plain lines.
  std::size_t line = 0;
  for (std::uint8_t c : file) {
    line = c == '\n' ? 0 : line + 1;
    ASSERT_LE(line, 70u);
  }
  // Fifty bytes cannot hold this 100 by 2 plain file, so the writer must set the flag its progress
  // object was built on.
  ShortStream full(50);
  bool failed = false;
  TPxIOProgress progress(failed);
  WritePxmStream(full, *bitmap, params, progress);
  EXPECT_TRUE(failed);
}

}  // namespace
