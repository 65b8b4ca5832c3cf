/*
 * Cross-checks the PNM/PAM codec against ImageMagick, Pillow and Netpbm in both directions. In the
 * reading tests, Check fills a command template with a source image and an output path, runs it in
 * the shell, loads the result with ReadPxmStream and compares the pixels with what the named judge
 * tool decodes from the same file. The writing test saves pattern bitmaps with WritePxmStream and
 * asks each listed tool to decode them, expecting the bitmap's own pixels back. Source, File,
 * Shell, Decode, Put and the load and save helpers belong to the TToolOracle base.
 */
#include <gtest/gtest.h>

#include <string>

#include "codecs/ToolOracle.h"
#include "codecs/pxm/Pxm.h"

namespace {

// The trailing space lets the ImageMagick arguments follow directly.
const std::string kMagick = std::string(kImageMagick) + " ";
// The Pillow script takes a mode, then IN and OUT; VEILPIX_ORACLE_DIR has to be a string literal
// for the literal concatenation to compile.
const std::string kPillow = std::string(VEILPIX_PYTHON) + " " VEILPIX_ORACLE_DIR "/rgba_pixels.py save ";

// One oracle case: the kind of source image, the output extension, the shell command, and the tool
// whose decoding is the reference.
struct WrittenBy {
  const char* name;
  const char* kind;
  const char* extension;
  std::string command;  // IN and OUT stand for the files
  // Tool name passed to Decode as the reference reader of the written file.
  const char* judge;
  bool words = false;  // compare 16-bit samples, read natively
};

class PxmOracle : public TToolOracle {
 protected:
  void Check(const WrittenBy& c) {
    SCOPED_TRACE(c.name);
    const std::string in = Source(c.kind);
    const std::string out = File(std::string("written.") + c.extension);
    std::string command = c.command;
    // Only the first IN and the first OUT are replaced, IN first.
    command.replace(command.find("IN"), 2, in);
    command.replace(command.find("OUT"), 3, out);
    Shell(command);
    // words doubles as the native flag, so 16-bit files keep 16-bit samples and are compared
    // through Rgba16Of instead of RgbaOf.
    auto loaded = LoadWith(ReadPxmStream, ReadFile(out), c.words);
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    if (c.words) {
      EXPECT_EQ(Rgba16Of(loaded->bitmap), Decode(c.judge, out, true));
    } else {
      EXPECT_EQ(RgbaOf(loaded->bitmap), Decode(c.judge, out));
    }
  }
};

TEST_F(PxmOracle, FilesWrittenByImageMagickLoadWithItsPixels) {
  // The two 16-bit P6 entries run the same command; only the second loads natively and compares at
  // 16 bits, the first checks the scaled 8-bit result.
  const WrittenBy cases[] = {
      {"P6", "rgb", "ppm", kMagick + "IN ppm:OUT", "magick"},
      {"P3", "rgb", "ppm", kMagick + "IN -compress none ppm:OUT", "magick"},
      {"P5", "gray", "pgm", kMagick + "IN pgm:OUT", "magick"},
      {"P2", "gray", "pgm", kMagick + "IN -compress none pgm:OUT", "magick"},
      {"P4", "mono", "pbm", kMagick + "IN pbm:OUT", "magick"},
      {"P1", "mono", "pbm", kMagick + "IN -compress none pbm:OUT", "magick"},
      {"16-bit P6", "rgb", "ppm", kMagick + "IN -depth 16 ppm:OUT", "magick"},
      {"16-bit P6, native", "rgb", "ppm", kMagick + "IN -depth 16 ppm:OUT", "magick", true},
      {"16-bit P5, native", "gray", "pgm", kMagick + "IN -depth 16 pgm:OUT", "magick", true},
      {"P7 colour and alpha", "rgba", "pam", kMagick + "IN pam:OUT", "magick"},
      {"P7 gray and alpha", "graya", "pam", kMagick + "IN pam:OUT", "magick"},
      {"16-bit P7, native", "rgba", "pam", kMagick + "IN -depth 16 pam:OUT", "magick", true},
  };
  for (const WrittenBy& c : cases) Check(c);
}

TEST_F(PxmOracle, FilesWrittenByPillowLoadWithItsPixels) {
  // Only the P4, P5 and P6 kinds are produced with Pillow.
  const WrittenBy cases[] = {
      {"P6", "rgb", "ppm", kPillow + "RGB IN OUT", "pillow"},
      {"P5", "gray", "pgm", kPillow + "L IN OUT", "pillow"},
      {"P4", "mono", "pbm", kPillow + "1 IN OUT", "pillow"},
  };
  for (const WrittenBy& c : cases) Check(c);
}

TEST_F(PxmOracle, FilesWrittenByNetpbmLoadWithItsPixels) {
  // pamdepth gives largest values other than 255, such as 1000 and 7, so the reader must rescale,
  // and pnmtoplainpnm gives the plain P1 to P3 forms of the same pictures.
  const WrittenBy cases[] = {
      {"P6", "rgb", "ppm", "pngtopam IN > OUT", "netpbm"},
      {"P3", "rgb", "ppm", "pngtopam IN | pnmtoplainpnm > OUT", "netpbm"},
      {"P5", "gray", "pgm", "pngtopam IN > OUT", "netpbm"},
      {"P2", "gray", "pgm", "pngtopam IN | pnmtoplainpnm > OUT", "netpbm"},
      {"P4", "mono", "pbm", "pngtopam IN > OUT", "netpbm"},
      {"P1", "mono", "pbm", "pngtopam IN | pnmtoplainpnm > OUT", "netpbm"},
      {"P6 largest value 1000", "rgb", "ppm", "pngtopam IN | pamdepth 1000 > OUT", "netpbm"},
      {"P2 largest value 7", "gray", "pgm", "pngtopam IN | pamdepth 7 | pnmtoplainpnm > OUT", "netpbm"},
      {"16-bit P6, native", "rgb", "ppm", "pngtopam IN | pamdepth 65535 > OUT", "netpbm", true},
      {"P7 colour and alpha", "rgba", "pam", "pngtopam -alphapam IN > OUT", "netpbm"},
      {"P7 gray and alpha", "graya", "pam", "pngtopam -alphapam IN > OUT", "netpbm"},
      {"P7 black and white", "mono", "pam", "pngtopam IN | pamtopam > OUT", "netpbm"},
      {"16-bit P7, native", "rgba", "pam", "pngtopam -alphapam IN | pamdepth 65535 > OUT", "netpbm", true},
  };
  for (const WrittenBy& c : cases) Check(c);
}

TEST_F(PxmOracle, WhatWeWriteDecodesToOurPixelsInTheTools) {
  const struct {
    TPxPixelFormat format;
    bool alpha;
    bool plain;
    std::vector<const char*> tools;  // Pillow reads neither P7 nor 16 bits exactly
  } cases[] = {
      {px1g, false, false, {"pillow", "magick", "netpbm"}},
      {px1g, false, true, {"pillow", "magick", "netpbm"}},
      {px8g, false, false, {"pillow", "magick", "netpbm"}},
      {px8g, false, true, {"pillow", "magick", "netpbm"}},
      {px24RGB, false, false, {"pillow", "magick", "netpbm"}},
      {px24RGB, false, true, {"pillow", "magick", "netpbm"}},
      {px24RGB, true, false, {"magick", "netpbm"}},
      {px8g, true, false, {"magick", "netpbm"}},
      {px16g, false, false, {"magick", "netpbm"}},
      {pxRGB48, false, false, {"magick", "netpbm"}},
      {pxRGB48, true, false, {"magick", "netpbm"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << PixelFormatName(c.format) << " alpha " << c.alpha << " plain " << c.plain);
    auto bitmap = PatternBitmap(23, 7, c.format);
    // Alpha cases need P7, which is why their extension is pam.
    if (c.alpha) FillAlpha(*bitmap);
    TPxIOParams params;
    params.PxmPlain = c.plain;
    // Only the two 16-bit formats are compared at 16 bits.
    const bool words = c.format == px16g || c.format == pxRGB48;
    // Alpha gives pam; otherwise 1-bit gray gives pbm, 8- and 16-bit gray give pgm, and every
    // other format gives ppm.
    const std::string extension = c.alpha ? "pam" : c.format == px1g ? "pbm" : c.format == px8g || c.format == px16g ? "pgm" : "ppm";
    const std::string path = File("ours." + extension);
    Put("ours." + extension, SaveWith(WritePxmStream, *bitmap, params));
    const TRgbaImage expected = words ? Rgba16Of(*bitmap) : RgbaOf(*bitmap);
    // Each tool must decode the file to the bitmap's own pixels.
    for (const char* tool : c.tools) EXPECT_EQ(Decode(tool, path, words), expected) << tool;
  }
}

}  // namespace
