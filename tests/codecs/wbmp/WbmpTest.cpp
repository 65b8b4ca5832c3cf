/*
 * Tests the WBMP reader and writer. Round trips use widths whose multi-byte size fields grow,
 * colour input is checked against reduction to one bit, and damaged or hostile headers must abort
 * with a given reason. Through TToolOracle, files written by ImageMagick and netpbm must load with
 * the pixels those tools decode, and files we write must decode in both tools to our own pixels.
 */
#include <gtest/gtest.h>

#include <string>

#include "codecs/ToolOracle.h"
#include "codecs/wbmp/Wbmp.h"

namespace {

std::unique_ptr<TLoaded> Load(const Bytes& file) { return LoadWith(ReadWbmpStream, file); }

// Header bytes: type 0, fixed header 0, then width and height in 7-bit groups, high bit meaning
// more follow. For example, 300 = 2*128 + 44 gives 0x82 0x2C, and 20000 = (1*128 + 28)*128 + 32
// gives 0x81 0x9C 0x20.
TEST(Wbmp, SizesTakeAsManyBytesAsTheyNeedAndPicturesRoundTrip) {
  const struct {
    int width;
    int height;
    Bytes header;
  } cases[] = {
      {1, 1, {0, 0, 1, 1}},
      {127, 2, {0, 0, 0x7F, 2}},
      {128, 3, {0, 0, 0x81, 0x00, 3}},
      {300, 1, {0, 0, 0x82, 0x2C, 1}},
      {20000, 1, {0, 0, 0x81, 0x9C, 0x20, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    auto bitmap = PatternBitmap(c.width, c.height, px1g);
    TPxIOParams params;
    const Bytes file = SaveWith(WriteWbmpStream, *bitmap, params);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(c.header.size())), c.header);
    // Rows are padded to whole bytes: 300 pixels take (300 + 7) / 8 = 38 bytes per row.
    EXPECT_EQ(file.size(), c.header.size() + static_cast<std::size_t>((c.width + 7) / 8 * c.height));
    auto loaded = Load(file);
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    EXPECT_EQ(loaded->bitmap.PixelFormat(), px1g);
    EXPECT_EQ(RgbaOf(loaded->bitmap), RgbaOf(*bitmap));
    EXPECT_EQ(loaded->params.BitsPerSample, 1);
  }
}

TEST(Wbmp, ColourPicturesAreReducedToOneBit) {
  auto colour = PatternBitmap(9, 4, px24RGB);
  TPxIOParams params;
  auto loaded = Load(SaveWith(WriteWbmpStream, *colour, params));
  ASSERT_FALSE(loaded->aborting) << loaded->reason;
  // The expected pixels come from converting the same colour bitmap to px1g, so the writer's
  // reduction must match that conversion.
  TPxBitmap mono;
  mono.Assign(*colour);
  mono.SetPixelFormat(px1g);
  EXPECT_EQ(RgbaOf(loaded->bitmap), RgbaOf(mono));
}

// "size that overflows" carries six 7-bit groups (42 bits). "huge and empty" gives (3*128 +
// 127)*128 + 127 = 65535 for both sizes with no data. In "short data", 9 x 2 needs 2 bytes per
// row, 4 in all, but only 3 follow.
TEST(Wbmp, HostileAndDamagedFilesFailFastWithAReason) {
  const struct {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"size that overflows", {0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1}, "header cannot be read"},
      {"endless size", Bytes(100, 0x80), "header cannot be read"},
      {"huge and empty", {0, 0, 0x83, 0xFF, 0x7F, 0x83, 0xFF, 0x7F}, "too short for a 65535 x 65535"},
      {"other type", {1, 0, 1, 1, 0}, "type 1"},
      {"extension headers", {0, 0x80, 1, 1, 0}, "extension headers"},
      {"no width", {0, 0, 0, 1}, "gives no image"},
      {"short data", {0, 0, 9, 2, 0xFF, 0xFF, 0xFF}, "too short"},
      {"empty", {}, "header cannot be read"},
  };
  for (const auto& c : cases) {
    auto loaded = Load(c.file);
    EXPECT_TRUE(loaded->aborting) << c.name;
    EXPECT_NE(loaded->reason.find(c.reason), std::string::npos) << c.name << ": " << loaded->reason;
  }
}

class WbmpOracle : public TToolOracle {};

TEST_F(WbmpOracle, FilesOfImageMagickAndNetpbmLoadWithTheirPixels) {
  const struct {
    const char* name;
    const char* kind;
    std::string command;
    const char* judge;
  } cases[] = {
      {"magick", "mono", std::string(kImageMagick) + " IN wbmp:OUT", "magick"},
      {"magick, wide", "mono", std::string(kImageMagick) + " IN -scale 2000%x100% wbmp:OUT", "magick"},
      {"netpbm", "mono", "pngtopam IN | pbmtowbmp > OUT", "netpbm"},
      {"netpbm, wide", "mono", "pngtopam IN | pamenlarge -xscale 20 -yscale 1 | pbmtowbmp > OUT", "netpbm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = Source(c.kind);
    const std::string out = File("written.wbmp");
    std::string command = c.command;
    // The IN and OUT placeholders in each command become the source image and output paths.
    command.replace(command.find("IN"), 2, in);
    command.replace(command.find("OUT"), 3, out);
    Shell(command);
    auto loaded = Load(ReadFile(out));
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    // The judge tool decodes the file on its own, so the expected pixels do not come from our
    // reader.
    EXPECT_EQ(RgbaOf(loaded->bitmap), Decode(c.judge, out));
  }
}

TEST_F(WbmpOracle, WhatWeWriteDecodesToOurPixelsInImageMagickAndNetpbm) {
  // 13 is not a multiple of 8, so rows carry padding bits; 260 needs a two-byte width (0x82 0x04).
  for (const int width : {13, 260}) {
    auto bitmap = PatternBitmap(width, 5, px1g);
    TPxIOParams params;
    Put("ours.wbmp", SaveWith(WriteWbmpStream, *bitmap, params));
    for (const char* tool : {"magick", "netpbm"}) {
      EXPECT_EQ(Decode(tool, File("ours.wbmp")), RgbaOf(*bitmap)) << tool << " " << width;
    }
  }
}

}  // namespace
