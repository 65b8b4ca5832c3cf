/*
 * Checks the TGA reader and writer against outside tools. Files written by ImageMagick, Pillow and
 * netpbm must load to the pixels that a chosen judge tool decodes from the same file. Hand-built
 * files cover the 15- and 16-bit depths and right-side origins, and files from this writer must
 * decode in all three tools to the bitmap they came from. Each case runs a shell command, reads
 * the result through TToolOracle's helpers and compares whole RGBA images, and SCOPED_TRACE names
 * the case that failed.
 */
#include <gtest/gtest.h>

#include <string>

#include "codecs/ToolOracle.h"
#include "codecs/tga/Tga.h"

namespace {

// Prefixes that each case's arguments are appended to; the Pillow one runs a helper script's save
// mode with a mode name, the input, the output and an optional rle flag.
const std::string kMagick = std::string(kImageMagick) + " ";
const std::string kPillow = std::string(VEILPIX_PYTHON) + " " VEILPIX_ORACLE_DIR "/rgba_pixels.py save ";

class TgaOracle : public TToolOracle {
 protected:
  // Reads the file at path and decodes it with ReadTgaStream; native asks for the file's own pixel
  // format, which TgaTest shows as px8p for mapped files and px8g for gray ones.
  std::unique_ptr<TLoaded> LoadFile(const std::string& path, bool native = false) {
    return LoadWith(ReadTgaStream, ReadFile(path), native);
  }
};

TEST_F(TgaOracle, FilesWrittenByTheToolsLoadWithTheirPixels) {
  // ImageMagick 6 writes and reads bottom-up files upside down (its rows
  // top first under a bottom-left origin): its files are judged by Pillow,
  // which keeps to the origin, as netpbm does. Maps of 16-bit entries
  // (pamtotga -cmap16) are left out: netpbm rounds 5-bit values up where
  // ImageMagick and Pillow (and this reader) truncate them.
  const struct {
    const char* name;
    const char* kind;
    std::string command;  // IN and OUT stand for the files
    // The tool whose decoding of the written file is taken as the expected picture; it need not be
    // the tool that wrote it.
    const char* judge;
  } cases[] = {
      {"magick 24-bit", "rgb", kMagick + "IN -compress none OUT", "pillow"},
      {"magick 24-bit RLE", "rgb", kMagick + "IN -compress RLE OUT", "pillow"},
      {"magick 32-bit", "rgba", kMagick + "IN -compress none OUT", "pillow"},
      {"magick 32-bit RLE", "rgba", kMagick + "IN -compress RLE OUT", "pillow"},
      {"magick mapped", "palette", kMagick + "IN -type palette -compress none OUT", "pillow"},
      {"magick mapped RLE", "palette", kMagick + "IN -type palette -compress RLE OUT", "pillow"},
      {"magick gray", "gray", kMagick + "IN -type grayscale -compress none OUT", "pillow"},
      {"magick gray RLE", "gray", kMagick + "IN -type grayscale -compress RLE OUT", "pillow"},
      {"pillow 24-bit", "rgb", kPillow + "RGB IN OUT", "pillow"},
      {"pillow 24-bit RLE", "rgb", kPillow + "RGB IN OUT rle", "pillow"},
      {"pillow 32-bit", "rgba", kPillow + "RGBA IN OUT", "pillow"},
      {"pillow 32-bit RLE", "rgba", kPillow + "RGBA IN OUT rle", "pillow"},
      {"pillow mapped", "palette", kPillow + "P IN OUT", "pillow"},
      {"pillow mapped RLE", "palette", kPillow + "P IN OUT rle", "pillow"},
      {"pillow gray", "gray", kPillow + "L IN OUT", "pillow"},
      {"pillow gray RLE", "gray", kPillow + "L IN OUT rle", "pillow"},
      {"pillow gray and alpha", "graya", kPillow + "LA IN OUT", "pillow"},
      {"pillow gray and alpha RLE", "graya", kPillow + "LA IN OUT rle", "pillow"},
      {"netpbm 24-bit RLE", "rgb", "pngtopam IN | pamtotga -rgb > OUT", "netpbm"},
      {"netpbm 24-bit", "rgb", "pngtopam IN | pamtotga -rgb -norle > OUT", "netpbm"},
      {"netpbm 32-bit", "rgba", "pngtopam -alphapam IN | pamtotga > OUT", "netpbm"},
      {"netpbm mapped", "palette", "pngtopam IN | pamtotga -cmap > OUT", "netpbm"},
      {"netpbm gray", "gray", "pngtopam IN | pamtotga -mono > OUT", "netpbm"},
      {"netpbm gray RLE", "mono", "pngtopam IN | pamtotga -mono > OUT", "netpbm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = Source(c.kind);
    const std::string out = File("written.tga");
    std::string command = c.command;
    // Only the first IN and the first OUT are replaced, so each command holds one of each; every
    // case writes to the same output name.
    command.replace(command.find("IN"), 2, in);
    command.replace(command.find("OUT"), 3, out);
    Shell(command);
    auto loaded = LoadFile(out);
    // An ASSERT failure ends the whole test, so the cases after a file that fails to load are not
    // run.
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    EXPECT_EQ(RgbaOf(loaded->bitmap), Decode(c.judge, out));
  }
}

// Headers and pixels put together by hand, for what no tool writes:
// 15- and 16-bit colour, origins on the right.
TEST_F(TgaOracle, HandMadeFilesLoadAsTheToolsSeeThem) {
  // Six 16-bit little-endian pixels, one for each place in a 3 x 2 image; the first four words are
  // the ones TgaTest's 16-bit test decodes.
  const Bytes words{0x00, 0xFC, 0xE0, 0x03, 0x1F, 0x80, 0x10, 0x42, 0xFF, 0x7F, 0x00, 0x00};
  // Builds an uncompressed true-colour file around the same words; only depth and descriptor vary,
  // so the cases differ only in how those bytes are read.
  auto file = [&](std::uint8_t bits, std::uint8_t descriptor) {
    TPxTgaHeader h;
    h.imageType = kTgaTrueColour;
    h.width = 3;
    h.height = 2;
    h.pixelBits = bits;
    h.descriptor = descriptor;
    Bytes bytes(TPxTgaHeader::kSize);
    h.Write(bytes.data());
    bytes.insert(bytes.end(), words.begin(), words.end());
    return bytes;
  };
  // Pillow reads no 15-bit files and no alpha of 16-bit ones; ImageMagick
  // reads no right-to-left order.
  const struct {
    const char* name;
    Bytes file;
    // kTgaTopDown | 1 puts one alpha bit in the descriptor's low bits, so the top bit of each word
    // becomes opacity.
    const char* judge;
  } cases[] = {
      {"15-bit", file(15, kTgaTopDown), "magick"},
      {"16-bit with an alpha bit", file(16, kTgaTopDown | 1), "magick"},
      {"16-bit, bottom up", file(16, 0), "pillow"},
      {"16-bit, right to left", file(16, kTgaTopDown | kTgaRightToLeft), "pillow"},
      {"16-bit, bottom up, right to left", file(16, kTgaRightToLeft), "pillow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put("hand.tga", c.file);
    auto loaded = LoadFile(File("hand.tga"));
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    EXPECT_EQ(RgbaOf(loaded->bitmap), Decode(c.judge, File("hand.tga")));
  }
}

TEST_F(TgaOracle, WhatWeWriteDecodesToOurPixelsInEveryTool) {
  // All four combinations of alpha and run-length coding; TgaTest shows that alpha makes the
  // writer use 32 bits per pixel instead of 24.
  for (const bool alpha : {false, true}) {
    for (const bool rle : {false, true}) {
      SCOPED_TRACE(testing::Message() << "alpha " << alpha << " rle " << rle);
      auto bitmap = PatternBitmap(37, 9, px24RGB);
      if (alpha) FillAlpha(*bitmap);
      TPxIOParams params;
      params.TgaRle = rle;
      Put("ours.tga", SaveWith(WriteTgaStream, *bitmap, params));
      const TRgbaImage expected = RgbaOf(*bitmap);
      for (const char* tool : {"pillow", "magick", "netpbm"}) {
        // EXPECT rather than ASSERT, so a tool that disagrees does not hide the result of the
        // others.
        EXPECT_EQ(Decode(tool, File("ours.tga")), expected) << tool;
      }
    }
  }
}

}  // namespace
