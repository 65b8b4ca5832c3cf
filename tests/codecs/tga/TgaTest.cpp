/*
 * Unit tests of the TGA codec that need no outside tool. Files are built by hand from a
 * TPxTgaHeader, an optional colour map and pixel data, loaded through ReadTgaStream and compared
 * as RGBA samples. The run-length row encoder is checked against TPxTgaRunDecoder. The reader is
 * checked for every origin, 15/16-bit colour, colour maps and gray, and damaged files must fail
 * with a named reason. The writer is checked by reading back what it writes, header bytes
 * included.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codecs/ToolOracle.h"
#include "codecs/tga/Tga.h"
#include "codecs/tga/TgaRle.h"
#include "support/ShortStream.h"

namespace {


struct TgaFile {
  TPxTgaHeader header;
  Bytes map;
  Bytes data;

  Bytes Build() const {
    Bytes file(TPxTgaHeader::kSize);
    header.Write(file.data());
    file.insert(file.end(), map.begin(), map.end());
    file.insert(file.end(), data.begin(), data.end());
    return file;
  }
};

// The descriptor defaults to top-down, so data is stored in reading order; width and height are
// cut to 16 bits, the header's limit, so 65535 is the largest size.
TgaFile TrueColour(int width, int height, int bits, Bytes data, std::uint8_t descriptor = kTgaTopDown) {
  TgaFile f;
  f.header.imageType = kTgaTrueColour;
  f.header.width = static_cast<std::uint16_t>(width);
  f.header.height = static_cast<std::uint16_t>(height);
  f.header.pixelBits = static_cast<std::uint8_t>(bits);
  f.header.descriptor = descriptor;
  f.data = std::move(data);
  return f;
}

std::unique_ptr<TLoaded> Load(const Bytes& file, bool native = false) {
  return LoadWith(ReadTgaStream, file, native);
}

// Decodes into a buffer of exactly pixels x pixelBytes; if Decode reports failure, the calling
// test fails but the buffer is still returned.
Bytes Decode(const Bytes& encoded, int pixels, int pixelBytes) {
  TPxMemoryStream stream(encoded);
  TPxTgaRunDecoder decoder(stream, pixelBytes);
  Bytes out(static_cast<std::size_t>(pixels * pixelBytes));
  EXPECT_TRUE(decoder.Decode(out.data(), pixels));
  return out;
}

TEST(TgaRle, RowsSurviveEncodingAndPacketsStayWithinTheirLimits) {
  const struct {
    const char* name;
    Bytes pixels;
    int pixelBytes;
    // One header byte per packet plus the pixel bytes it carries; 300 equal 4-byte pixels split
    // into packets of 128, 128 and 44, each a header and one pixel, so 3 x (1 + 4).
    std::size_t encodedSize;
  } cases[] = {
      {"one run", Bytes(3 * 5, 7), 3, 1 + 3},
      {"raw then run", {1, 2, 3, 4, 5, 6, 9, 9, 9, 9, 9, 9}, 3, 1 + 6 + 1 + 3},
      {"run longer than a packet", Bytes(4 * 300, 1), 4, 3 * (1 + 4)},
      {"single pixel", {1, 2, 3}, 3, 1 + 3},
  };
  for (const auto& c : cases) {
    const int count = static_cast<int>(c.pixels.size()) / c.pixelBytes;
    // TgaRowBound sizes the buffer for the worst case before encoding; EncodeTgaRow returns the
    // bytes it used, and the buffer is cut to that length.
    Bytes encoded(TgaRowBound(count, c.pixelBytes));
    encoded.resize(EncodeTgaRow(c.pixels.data(), count, c.pixelBytes, encoded.data()));
    EXPECT_EQ(encoded.size(), c.encodedSize) << c.name;
    EXPECT_EQ(Decode(encoded, count, c.pixelBytes), c.pixels) << c.name;
  }
  // 300 different pixels: raw packets of at most 128.
  Bytes ramp;
  // Pixel i stores its low and high bytes, so all 300 pixels differ and no run can form.
  for (int i = 0; i < 300; ++i) ramp.insert(ramp.end(), {std::uint8_t(i), std::uint8_t(i >> 8), 0});
  Bytes encoded(TgaRowBound(300, 3));
  encoded.resize(EncodeTgaRow(ramp.data(), 300, 3, encoded.data()));
  // Three raw packets of 128, 128 and 44 pixels: 900 pixel bytes plus three headers.
  EXPECT_EQ(encoded.size(), 900u + 3);
  EXPECT_EQ(Decode(encoded, 300, 3), ramp);
}

TEST(TgaRle, APacketRunsOnIntoTheNextRow) {
  // A run of 4 pixels, then a raw packet of 2: rows of 3 pixels.
  TgaFile f = TrueColour(3, 2, 24, {0x83, 1, 2, 3, 0x01, 7, 8, 9, 4, 5, 6});
  // Adding the run-length bit keeps the true-colour type. Packets are not aligned to rows: the run
  // of four fills row one and the first pixel of row two.
  f.header.imageType = kTgaTrueColour | kTgaRunLengthBit;
  auto loaded = Load(f.Build());
  ASSERT_FALSE(loaded->aborting) << loaded->reason;
  // TGA stores blue first, so stored 1, 2, 3 comes back as red 3, green 2, blue 1, with opaque
  // alpha added.
  EXPECT_EQ(RgbaOf(loaded->bitmap).samples,
            (Bytes{3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255, 9, 8, 7, 255, 6, 5, 4, 255}));
  EXPECT_TRUE(loaded->params.TgaRle);
}

TEST(TgaReader, EveryOriginGivesTheSamePicture) {
  // Pixels stored in file order: a, b / c, d.
  const Bytes a{0, 0, 255}, b{0, 255, 0}, c{255, 0, 0}, d{9, 9, 9};
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const struct {
    std::uint8_t descriptor;
    Bytes stored;
  } cases[] = {
      {kTgaTopDown, cat({a, b, c, d})},
      {0, cat({c, d, a, b})},
      {kTgaTopDown | kTgaRightToLeft, cat({b, a, d, c})},
      {kTgaRightToLeft, cat({d, c, b, a})},
  };
  // The picture is always a b / c d in RGBA: bottom-up files store row c d first, and
  // right-to-left files reverse each row, so all four files decode alike.
  const Bytes expected{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255};
  for (const auto& c : cases) {
    auto loaded = Load(TrueColour(2, 2, 24, c.stored, c.descriptor).Build());
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    EXPECT_EQ(RgbaOf(loaded->bitmap).samples, expected) << int{c.descriptor};
  }
}

TEST(TgaReader, SixteenBitPixelsAndMapsExpandToEightBits) {
  // 0x7C00 red, 0x03E0 green, 0x001F blue, 0x4210 (16, 16, 16); the top bit
  // is opacity when the descriptor gives one alpha bit.
  const Bytes words{0x00, 0xFC, 0xE0, 0x03, 0x1F, 0x80, 0x10, 0x42};
  // With one alpha bit, words whose top bit is set come back with alpha 255 and the others with 0.
  // The 5-bit value 16 becomes 131, which fits scaling by 255/31 with truncation.
  auto withAlpha = Load(TrueColour(4, 1, 16, words, kTgaTopDown | 1).Build());
  ASSERT_FALSE(withAlpha->aborting) << withAlpha->reason;
  EXPECT_EQ(RgbaOf(withAlpha->bitmap).samples,
            (Bytes{255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255, 131, 131, 131, 0}));
  // At 15 bits the same words give a bitmap with no alpha channel.
  auto without = Load(TrueColour(4, 1, 15, words).Build());
  ASSERT_FALSE(without->aborting);
  EXPECT_FALSE(without->bitmap.HasAlphaChannel());

  TgaFile mapped;
  mapped.header.imageType = kTgaColourMapped;
  mapped.header.colourMapType = 1;
  // The map starts at index 2, so pixel values 2 and 3 select its two entries, while 0, below
  // mapFirst, has no entry and comes back opaque black.
  mapped.header.mapFirst = 2;
  mapped.header.mapLength = 2;
  mapped.header.mapEntryBits = 16;
  mapped.header.width = 3;
  mapped.header.height = 1;
  mapped.header.pixelBits = 8;
  mapped.header.descriptor = kTgaTopDown;
  mapped.map = {0x00, 0x7C, 0x1F, 0x00};
  mapped.data = {2, 3, 0};
  auto loaded = Load(mapped.Build());
  ASSERT_FALSE(loaded->aborting) << loaded->reason;
  EXPECT_EQ(RgbaOf(loaded->bitmap).samples, (Bytes{255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255}));
  // A native load keeps the palette as px8p and must still give the same RGBA as the converted
  // load.
  auto native = Load(mapped.Build(), true);
  EXPECT_EQ(native->bitmap.PixelFormat(), px8p);
  EXPECT_EQ(RgbaOf(native->bitmap), RgbaOf(loaded->bitmap));
}

TEST(TgaReader, GrayIsNativelyGrayAndSixteenBitGrayCarriesAlpha) {
  TgaFile gray = TrueColour(2, 1, 8, {10, 200});
  gray.header.imageType = kTgaGray;
  EXPECT_EQ(Load(gray.Build(), true)->bitmap.PixelFormat(), px8g);
  EXPECT_EQ(RgbaOf(Load(gray.Build())->bitmap).samples, (Bytes{10, 10, 10, 255, 200, 200, 200, 255}));
  // Eight alpha bits in the descriptor make each 16-bit gray pixel a gray byte followed by an
  // alpha byte.
  TgaFile grayAlpha = TrueColour(2, 1, 16, {10, 0, 200, 77}, kTgaTopDown | 8);
  grayAlpha.header.imageType = kTgaGray;
  auto loaded = Load(grayAlpha.Build(), true);
  ASSERT_FALSE(loaded->aborting) << loaded->reason;
  // With alpha present, a native load does not stay gray: it gives px24RGB, and the samples carry
  // the alpha bytes.
  EXPECT_EQ(loaded->bitmap.PixelFormat(), px24RGB);
  EXPECT_EQ(RgbaOf(loaded->bitmap).samples, (Bytes{10, 10, 10, 0, 200, 200, 200, 77}));
}

TEST(TgaReader, HostileAndDamagedFilesFailWithAReason) {
  // A one-pixel mapped file whose header claims a 1000-entry, 24-bit map, though only one data
  // byte follows.
  TgaFile mapTooLong = TrueColour(1, 1, 8, {0});
  mapTooLong.header.imageType = kTgaColourMapped;
  mapTooLong.header.colourMapType = 1;
  mapTooLong.header.mapLength = 1000;
  mapTooLong.header.mapEntryBits = 24;
  // A 100-pixel run-length file whose first packet needs more bytes than the three that follow it.
  TgaFile rleShort = TrueColour(10, 10, 24, {0x7F, 1, 2, 3});
  rleShort.header.imageType |= kTgaRunLengthBit;
  const struct {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"huge and empty", TrueColour(65535, 65535, 32, {}).Build(), "too short for a 65535 x 65535"},
      {"huge run-length", [] {
         // Even at the largest run of 128 pixels per 4-byte packet, 64 bytes cover only 2048
         // pixels, far fewer than 65535 x 65535, so this too must fail as too short.
         TgaFile f = TrueColour(65535, 65535, 24, Bytes(64, 0xFF));
         f.header.imageType |= kTgaRunLengthBit;
         return f.Build();
       }(), "too short"},
      {"short header", Bytes(10, 0), "ends inside the 18-byte header"},
      {"no size", TrueColour(0, 5, 24, {}).Build(), "gives no image"},
      {"unknown type", [] {
         TgaFile f = TrueColour(1, 1, 24, {1, 2, 3});
         f.header.imageType = 4;
         return f.Build();
       }(), "image type 4"},
      {"odd depth", TrueColour(1, 1, 12, {1, 2}).Build(), "12 bits per pixel"},
      {"colour map past the end", mapTooLong.Build(), "colour map"},
      {"raw data short", TrueColour(2, 2, 24, Bytes(11, 0)).Build(), "too short"},
      {"packets end early", rleShort.Build(), "ends inside the image data"},
  };
  // Reasons are matched as substrings, so the message may say more than the quoted part.
  for (const auto& c : cases) {
    auto loaded = Load(c.file);
    EXPECT_TRUE(loaded->aborting) << c.name;
    EXPECT_NE(loaded->reason.find(c.reason), std::string::npos) << c.name << ": " << loaded->reason;
  }
}

TEST(TgaWriter, WhatItWritesReadsBackWithAlphaAndTheRecordFollows) {
  const struct {
    bool alpha;
    bool rle;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << " rle " << c.rle);
    auto bitmap = PatternBitmap(37, 5, px24RGB);
    if (c.alpha) FillAlpha(*bitmap);
    TPxIOParams params;
    params.TgaRle = c.rle;
    const Bytes file = SaveWith(WriteTgaStream, *bitmap, params);
    // Header byte 2 is the image type: 2 for raw true colour, 10 with the run-length bit. Byte 16
    // is the depth, 32 only with alpha.
    EXPECT_EQ(file[2], c.rle ? 10 : 2);
    EXPECT_EQ(file[16], c.alpha ? 32 : 24);
    // The writer records the samples it wrote in params.
    EXPECT_EQ(params.SamplesPerPixel, c.alpha ? 4 : 3);
    auto loaded = Load(file);
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    EXPECT_EQ(RgbaOf(loaded->bitmap), RgbaOf(*bitmap));
    // Reading records whether the file used run-length packets.
    EXPECT_EQ(loaded->params.TgaRle, c.rle);
  }
}

TEST(TgaWriter, OtherPixelFormatsAreWrittenAsTheirColours) {
  // Formats other than 24-bit RGB must be converted when written, so that their RGBA survives the
  // round trip.
  for (TPxPixelFormat format : {px1g, px8g, px16g, pxRGB48}) {
    auto bitmap = PatternBitmap(9, 4, format);
    TPxIOParams params;
    auto loaded = Load(SaveWith(WriteTgaStream, *bitmap, params));
    ASSERT_FALSE(loaded->aborting) << PixelFormatName(format);
    EXPECT_EQ(RgbaOf(loaded->bitmap), RgbaOf(*bitmap)) << PixelFormatName(format);
  }
}

TEST(TgaWriter, TooLargeImagesAndShortWritesFail) {
  // 70000 does not fit the header's 16-bit width, so the write must abort with that reason.
  TPxBitmap wide(70000, 1, px24RGB);
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TPxMemoryStream stream;
  WriteTgaStream(stream, wide, params, progress);
  EXPECT_TRUE(aborting);
  EXPECT_NE(progress.Reason().find("larger than the format allows"), std::string::npos);

  auto bitmap = PatternBitmap(40, 40, px24RGB);
  // ShortStream is built with 100, while 40 x 40 pixels at three bytes need 4800, so the write
  // cannot finish and the failure must reach the progress flag.
  ShortStream full(100);
  bool failed = false;
  TPxIOProgress shortProgress(failed);
  WriteTgaStream(full, *bitmap, params, shortProgress);
  EXPECT_TRUE(failed);
}

}  // namespace
