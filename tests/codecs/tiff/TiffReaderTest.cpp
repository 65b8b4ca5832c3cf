/*
 * Checks the TIFF reader in three ways. Oracle tests make source images with a Python script and
 * rewrite them with tiffcp, ImageMagick or exiftool. Each result is decoded through Decode,
 * flattened with Bgr and MaskBytes, and compared with Pillow's pixels from PillowPixels. Hand-made
 * tests assemble small files with TiffFileBuilder, each pinning one rule: page selection, byte
 * order, alpha, orientation, resolution, polarity, palettes, 16-bit samples, YCbCr and damaged
 * input. Page-loop tests load multi-page streams into an image list of ten entries, and the last
 * test runs the command-line tool's info command.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Oracle.h"
#include "bitmap/Bitmap.h"
#include "bitmap/Orientation.h"
#include "codecs/tiff/TiffFileBuilder.h"
#include "codecs/tiff/TiffLayout.h"
#include "codecs/tiff/TiffReader.h"
#include "formats/ImageList.h"
#include "formats/ImageMIO.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"
#include "io/TestImages.h"
#include "support/CommandOutput.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using tiff_test::TiffFileBuilder;

// Fixed tool paths; a test that needs a tool skips when nothing exists at its path.
constexpr const char* kTiffcp = "/usr/bin/tiffcp";
constexpr const char* kConvert = "/usr/bin/convert";

// Everything one decode produces. The reader fills bitmap, mask, params and pages, and the
// progress object is built on aborting, which the tests read as the failure signal.
struct Decoded {
  TPxBitmap bitmap;
  std::unique_ptr<TPxMask> mask;
  TPxIOParams params;
  bool aborting = false;
  int pages = 0;
};

// Decodes `file` from memory. page picks the page through SetImageIndex, and native asks for the
// stored pixel format instead of the display form. The result comes back whether or not the read
// aborted, so callers check aborting before trusting pixels. pages holds the chain length even
// when page lies beyond it.
std::unique_ptr<Decoded> Decode(const Bytes& file, int page = 0, bool native = false) {
  auto d = std::make_unique<Decoded>();
  TPxMemoryStream stream(file);
  TPxIOProgress progress(d->aborting);
  d->params.SetImageIndex(page);
  d->params.NativePixelFormat = native;
  ReadTiffStream(&d->bitmap, stream, d->pages, {}, &d->mask, progress, &d->params);
  return d;
}

// Blue, green, red of every pixel; bilevel pixels are 0 or 255.
Bytes Bgr(const TPxBitmap& bitmap) {
  Bytes out;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.Scanline(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      // Bilevel rows pack eight pixels per byte, most significant bit first, so pixel 9 is bit 6
      // of byte 1. Every other format is read as three bytes per pixel, so the helper fits only
      // 1-bit and 24-bit bitmaps.
      if (bitmap.PixelFormat() == px1g) {
        const std::uint8_t v = (row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0;
        out.insert(out.end(), {v, v, v});
      } else {
        out.insert(out.end(), row + 3 * x, row + 3 * x + 3);
      }
    }
  }
  return out;
}

// Alpha values row by row, one byte per pixel; only Width bytes of each scanline are taken, so
// anything past Width in a row is left out.
Bytes MaskBytes(const TPxMask& mask) {
  Bytes out;
  for (int y = 0; y < mask.Height(); ++y) {
    out.insert(out.end(), mask.Scanline(y), mask.Scanline(y) + mask.Width());
  }
  return out;
}

// Pillow's decode of a page as blue, green, red and alpha (empty when none).
struct Expected {
  Bytes bgr;
  Bytes alpha;
};

// Asks the oracle script for one page's mode and pixel hex and rebuilds the pixels in the reader's
// order. For I;16 it keeps the second byte of each little-endian word, the high byte. LA and RGBA
// split their last sample into alpha. A CMYK example: ink 128 with black 64 gives k = 191 and (127
// * 191) / 255 = 95. An unknown mode fails the test and leaves both vectors empty.
Expected PillowPixels(const std::string& path, int page) {
  std::istringstream line(
      RunOracle("tiff_pages.py", "pixels " + path + " " + std::to_string(page)));
  std::string mode, hex;
  line >> mode >> hex;
  const Bytes raw = FromHex(hex);
  Expected e;
  const auto push = [&](int r, int g, int b) {
    e.bgr.insert(e.bgr.end(), {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g),
                               static_cast<std::uint8_t>(r)});
  };
  if (mode == "L") {
    for (std::uint8_t v : raw) push(v, v, v);
  } else if (mode == "LA") {
    // Bounds such as i + 1 < size drop a trailing partial group instead of reading past the end.
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2)
      push(raw[i], raw[i], raw[i]), e.alpha.push_back(raw[i + 1]);
  } else if (mode == "I;16") {
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) push(raw[i + 1], raw[i + 1], raw[i + 1]);
  } else if (mode == "RGB") {
    for (std::size_t i = 0; i + 2 < raw.size(); i += 3) push(raw[i], raw[i + 1], raw[i + 2]);
  } else if (mode == "RGBA") {
    for (std::size_t i = 0; i + 3 < raw.size(); i += 4)
      push(raw[i], raw[i + 1], raw[i + 2]), e.alpha.push_back(raw[i + 3]);
  } else if (mode == "CMYK") {
    // Without a CMYK profile: each channel is (255 - ink) * (255 - black) / 255.
    for (std::size_t i = 0; i + 3 < raw.size(); i += 4) {
      const int k = 255 - raw[i + 3];
      push((255 - raw[i]) * k / 255, (255 - raw[i + 1]) * k / 255, (255 - raw[i + 2]) * k / 255);
    }
  } else {
    ADD_FAILURE() << "unexpected Pillow mode " << mode;
  }
  return e;
}

class TiffReaderOracleTest : public ::testing::Test {
 protected:
  // Every test of this fixture needs tiffcp and the Python interpreter; GTEST_SKIP in SetUp skips
  // the test body.
  void SetUp() override {
    if (!std::filesystem::exists(kTiffcp) || !std::filesystem::exists(VEILPIX_PYTHON)) {
      GTEST_SKIP() << "tiffcp or Python missing";
    }
  }
  // Makes a width x height source image in `mode` through the oracle script. sources_ numbers the
  // files, so several sources in one test, as in the multi-page case, each keep their own path.
  // mode is single-quoted because I;16 holds a ';'.
  std::string Source(const std::string& mode, int width, int height) {
    const std::string path = dir_.File("src_" + std::to_string(sources_++) + ".tif");
    RunOracle("tiff_pages.py", "make '" + mode + "' " + std::to_string(width) + " " +
                                   std::to_string(height) + " " + path);
    return path;
  }
  // Runs a tool's `command`, which writes `path`, and checks that our decode
  // of `path` matches Pillow's.
  void ExpectToolFileLikePillow(const std::string& command, const std::string& path,
                                const std::string& label) {
    // An ASSERT inside a void helper returns only from the helper. A failing tool case is
    // therefore reported under its label, and the calling loop goes on to the next case.
    ASSERT_EQ(std::system(command.c_str()), 0) << label;
    ExpectSamePixels(path, label);
  }
  // Our decode of `path` matches Pillow's.
  void ExpectSamePixels(const std::string& path, const std::string& label, int page = 0) {
    const auto ours = Decode(ReadFile(path), page);
    ASSERT_FALSE(ours->aborting) << label;
    const Expected expected = PillowPixels(path, page);
    EXPECT_EQ(Bgr(ours->bitmap), expected.bgr) << label;
    // Alpha is compared only when Pillow reports it (LA and RGBA); in that case the reader must
    // have produced a mask with the same bytes.
    if (!expected.alpha.empty()) {
      ASSERT_NE(ours->mask, nullptr) << label;
      EXPECT_EQ(MaskBytes(*ours->mask), expected.alpha) << label;
    }
  }

  // Temporary directory for sources and tool outputs; sources_ counts the files Source has made so
  // far.
  TempDirectory dir_;
  int sources_ = 0;
};

// One tool run: the Pillow mode of the source image and the option text spliced into the command
// line.
struct ToolCase {
  const char* mode;
  const char* options;  // tiffcp options
};

// Files written by libtiff's tiffcp in every layout and compression.
TEST_F(TiffReaderOracleTest, TiffcpFilesDecodeLikePillow) {
  // Sources are 37 x 11. Because 37 is not a multiple of 8, bilevel rows end in a part byte: 5
  // bytes with 3 pad bits. Because 37 = 2 * 16 + 5, 16 x 16 tiles leave a 5-column remainder, and
  // the tiles cover only 11 of their 16 rows. The 11 rows also give part strips: 3, 3, 3, 2 with
  // -r 3 and 4, 4, 3 with -r 4.
  const ToolCase cases[] = {
      {"L", "-c none"},
      {"L", "-c lzw"},
      {"L", "-c lzw:2"},
      {"L", "-c packbits"},
      {"L", "-c zip"},
      {"L", "-c zip:2 -r 3"},
      {"L", "-B -c lzw:2"},
      {"L", "-t -w 16 -l 16 -c lzw"},
      {"L", "-f lsb2msb -c none"},
      {"1", "-c none"},
      {"1", "-c lzw"},
      {"1", "-c packbits"},
      {"1", "-c g3"},
      {"1", "-c g3:2d"},
      {"1", "-c g4"},
      {"1", "-c g4 -f lsb2msb"},
      {"1", "-c none -f lsb2msb"},
      {"1", "-B -c g4 -r 4"},
      {"1", "-t -w 16 -l 16 -c none"},
      {"I;16", "-c none"},
      {"I;16", "-c lzw:2"},
      {"I;16", "-B -c none"},
      {"I;16", "-B -c zip:2"},
      {"P", "-c none"},
      {"P", "-c lzw"},
      {"P", "-t -w 16 -l 16 -c packbits"},
      {"RGB", "-c none"},
      {"RGB", "-c lzw:2"},
      {"RGB", "-c zip:2"},
      {"RGB", "-c packbits -r 2"},
      {"RGB", "-p separate -c none"},
      {"RGB", "-p separate -c lzw -r 4"},
      {"RGB", "-B -c none"},
      {"RGB", "-B -c lzw:2"},
      {"RGB", "-t -w 16 -l 16 -c zip"},
      {"RGBA", "-c none"},
      {"RGBA", "-c lzw:2"},
      {"RGBA", "-p separate -c none"},
      {"LA", "-c none"},
      {"LA", "-c packbits"},
      {"LA", "-c lzw:2"},
      {"CMYK", "-c none"},
      {"CMYK", "-c lzw"},
      {"CMYK", "-c lzw:2"},
      {"CMYK", "-p separate -c zip"},
  };
  for (const ToolCase& c : cases) {
    const std::string label = std::string(c.mode) + " " + c.options;
    const std::string source = Source(c.mode, 37, 11);
    // Every case writes the same out.tif, which tiffcp replaces each time; the label names the
    // case in any failure.
    const std::string target = dir_.File("out.tif");
    ExpectToolFileLikePillow(std::string(kTiffcp) + " " + c.options + " " + source + " " + target,
                             target, label);
  }
}

// Bit depths below 8 and files written by ImageMagick.
TEST_F(TiffReaderOracleTest, ImageMagickFilesDecodeLikePillow) {
  if (!std::filesystem::exists(kConvert)) GTEST_SKIP() << "ImageMagick missing";
  // convert applies the options after the source to the file it writes. At 29 x 9 the low depths
  // still end rows in part bytes: 29 pixels take 15 bytes at 4 bits and 8 bytes at 2 bits.
  const ToolCase cases[] = {
      {"L", "-depth 4"},
      {"L", "-depth 2"},
      {"RGB", "-colors 16 -type Palette -depth 4"},
      {"RGB", "-compress lzw"},
      {"RGB", "-endian MSB -compress zip"},
      {"RGBA", "-compress rle"},
      {"1", "-compress group4"},
  };
  for (const ToolCase& c : cases) {
    const std::string label = std::string(c.mode) + " " + c.options;
    const std::string source = Source(c.mode, 29, 9);
    const std::string target = dir_.File("im.tif");
    ExpectToolFileLikePillow(std::string(kConvert) + " " + source + " " + c.options + " " + target,
                             target, label);
  }
}

// 16-bit RGB and RGBA: ImageMagick writes them through libtiff, tiffcp
// recompresses them.
TEST_F(TiffReaderOracleTest, SixteenBitColourFilesDecodeLikePillow) {
  if (!std::filesystem::exists(kConvert)) GTEST_SKIP() << "ImageMagick missing";
  const ToolCase cases[] = {
      {"RGB", "-c none"},
      {"RGB", "-c lzw:2"},
      {"RGB", "-B -c zip:2"},
      {"RGB", "-t -w 16 -l 16 -c packbits"},
      {"RGBA", "-c none"},
      {"RGBA", "-B -c lzw:2"},
  };
  for (const ToolCase& c : cases) {
    const std::string label = std::string(c.mode) + " 16-bit " + c.options;
    const std::string wide = dir_.File("wide.tif");
    const std::string target = dir_.File("out16.tif");
    // convert widens the source to 16 bits per sample into wide.tif, and && runs tiffcp only when
    // that step succeeded. std::system reports a non-zero status if either step fails.
    ExpectToolFileLikePillow(std::string(kConvert) + " " + Source(c.mode, 37, 11) + " -depth 16 " +
                                 wide + " && " + kTiffcp + " " + c.options + " " + wide + " " +
                                 target,
                             target, label);
  }
}

// Pages of a file written by tiffcp from several files.
TEST_F(TiffReaderOracleTest, MultiPageFileGivesEveryPage) {
  const std::string target = dir_.File("pages.tif");
  // Three sources of different modes and sizes (5 x 4 RGB, 7 x 3 gray, 9 x 2 bilevel) become the
  // three pages, in that order.
  const std::string sources =
      Source("RGB", 5, 4) + " " + Source("L", 7, 3) + " " + Source("1", 9, 2);
  ASSERT_EQ(std::system((std::string(kTiffcp) + " -c lzw " + sources + " " + target).c_str()), 0);
  const Bytes file = ReadFile(target);
  TPxMemoryStream stream(file);
  // CountTiffPages walks the chain without decoding, and each per-page decode must report the same
  // total.
  EXPECT_EQ(CountTiffPages(stream), 3);
  for (int page = 0; page < 3; ++page) {
    EXPECT_EQ(Decode(file, page)->pages, 3);
    ExpectSamePixels(target, "page " + std::to_string(page), page);
  }
}

// With NativePixelFormat the samples are kept: gray bytes and words, and
// CMYK as the inverse of the stored ink amounts.
TEST_F(TiffReaderOracleTest, NativeFormatsKeepTheSamples) {
  struct Case {
    const char* mode;
    TPxPixelFormat format;
  };
  // NativePixelFormat keeps the stored samples. 8-bit gray stays as bytes, and I;16 stays as words
  // in the byte order the oracle gives. CMYK has each byte inverted, so stored ink 0 reads as 255.
  for (const Case& c : {Case{"L", px8g}, Case{"I;16", px16g}, Case{"CMYK", pxCMYK}}) {
    const std::string path = Source(c.mode, 9, 4);
    const auto ours = Decode(ReadFile(path), 0, true);
    ASSERT_EQ(ours->bitmap.PixelFormat(), c.format) << c.mode;
    // The whole PixelBytesPerRow span of each row is compared with the oracle's raw bytes, so any
    // row padding would show up as a mismatch.
    std::istringstream line(RunOracle("tiff_pages.py", "pixels " + path));
    std::string mode, hex;
    line >> mode >> hex;
    Bytes expected = FromHex(hex);
    if (c.format == pxCMYK) {
      for (std::uint8_t& b : expected) b = static_cast<std::uint8_t>(255 - b);
    }
    Bytes got;
    for (int y = 0; y < ours->bitmap.Height(); ++y) {
      const std::uint8_t* row = ours->bitmap.Scanline(y);
      got.insert(got.end(), row, row + ours->bitmap.PixelBytesPerRow());
    }
    EXPECT_EQ(got, expected) << c.mode;
  }
}

// TiffTileIndex reads one tile as the whole page.
TEST_F(TiffReaderOracleTest, TileIndexReadsOneTile) {
  // With 16 x 16 tiles a 37 x 11 image has three tiles per row. Index 1 is the second tile of the
  // first row, covering columns 16 to 31.
  const std::string target = dir_.File("tiles.tif");
  ASSERT_EQ(std::system((std::string(kTiffcp) + " -t -w 16 -l 16 -c lzw " + Source("RGB", 37, 11) +
                         " " + target)
                            .c_str()),
            0);
  const Bytes file = ReadFile(target);
  const auto whole = Decode(file);
  auto tile = std::make_unique<Decoded>();
  TPxMemoryStream stream(file);
  TPxIOProgress progress(tile->aborting);
  tile->params.TiffTileIndex = 1;
  // No mask pointer is passed. The read gives a full 16 x 16 bitmap although the image has only 11
  // rows. So only rows 0 to 10 are compared, each against the whole page's row starting at byte 16
  // * 3 = 48.
  ReadTiffStream(&tile->bitmap, stream, tile->pages, {}, nullptr, progress, &tile->params);
  ASSERT_FALSE(tile->aborting);
  ASSERT_EQ(tile->bitmap.Width(), 16);
  ASSERT_EQ(tile->bitmap.Height(), 16);
  for (int y = 0; y < 11; ++y) {
    EXPECT_EQ(0, std::memcmp(tile->bitmap.Scanline(y), whole->bitmap.Scanline(y) + 16 * 3, 16 * 3))
        << y;
  }
}

// EXIF and GPS tags written by exiftool, read from the page and from an
// EXIF block as a JPEG file carries it.
TEST_F(TiffReaderOracleTest, ExifToolTagsFillTheExifGroup) {
  constexpr const char* kExifTool = "/usr/bin/exiftool";
  if (!std::filesystem::exists(kExifTool)) GTEST_SKIP() << "exiftool missing";
  const std::string path = Source("RGB", 4, 3);
  const std::string command =
      std::string(kExifTool) +
      " -q -overwrite_original -Make=Acme -Artist=Ann -ExposureTime=1/125 -FNumber=2.8"
      " -ISO=200 -ExifIFD:Flash#=1 -XMP:Title=xmp -DateTimeOriginal='2020:01:02 03:04:05' "
      "-UserComment=hello"
      " -XPTitle=Title -GPSVersionID=2.2.0.0 -GPSLatitude=48.5 -GPSLatitudeRef=N " +
      path;
  // The command sets text, number, flash, date, comment, XP title, XMP and GPS tags, and
  // overwrites the source in place.
  ASSERT_EQ(std::system(command.c_str()), 0);
  const Bytes file = ReadFile(path);
  // The same checks serve both the page read and the EXIF block read. GPSLatitude 48.5 is stored
  // as degrees and minutes: 48 and 30.
  const auto check = [](const TPxIOParams& p) {
    EXPECT_TRUE(p.ExifHasData);
    EXPECT_EQ(p.ExifMake, "Acme");
    EXPECT_EQ(p.ExifArtist, "Ann");
    EXPECT_DOUBLE_EQ(p.ExifExposureTime, 1.0 / 125);
    EXPECT_DOUBLE_EQ(p.ExifFNumber, 2.8);
    EXPECT_EQ(p.ExifISOSpeedRatings[0], 200);
    EXPECT_EQ(p.ExifFlash, 1);
    EXPECT_TRUE(p.IsExifTagPresent(exifExposureTime));
    EXPECT_EQ(p.ExifDateTimeOriginal, "2020:01:02 03:04:05");
    EXPECT_EQ(p.ExifUserComment, u"hello");
    EXPECT_EQ(p.ExifXPTitle, u"Title");
    EXPECT_EQ(p.GpsVersionID, "2.2.0.0");
    EXPECT_EQ(p.GpsLatitudeRef, "N");
    EXPECT_DOUBLE_EQ(p.GpsLatitude[0], 48);
    EXPECT_DOUBLE_EQ(p.GpsLatitude[1], 30);
  };
  const auto page = Decode(file);
  check(page->params);
  EXPECT_NE(page->params.XmpData.find("xmp"), std::string::npos);
  // A JPEG carries EXIF as the bytes "Exif" plus two zeros in front of a TIFF stream, so the file
  // is prefixed that way. The bare file, without that prefix, must be refused.
  Bytes block{'E', 'x', 'i', 'f', 0, 0};
  block.insert(block.end(), file.begin(), file.end());
  TPxIOParams fromBlock;
  ASSERT_TRUE(ReadExifBlock(block.data(), block.size(), fromBlock));
  check(fromBlock);
  EXPECT_EQ(fromBlock.ExifThumbnail, nullptr);  // the file has no second page
  EXPECT_FALSE(ReadExifBlock(file.data(), file.size(), fromBlock));
}

// The single-image load reads page 0 and turns alpha samples into the
// bitmap's alpha channel.
TEST_F(TiffReaderOracleTest, SingleImageLoadKeepsAlpha) {
  const std::string path = Source("RGBA", 6, 5);
  // LoadImage is the single-image path. Unlike Decode, it puts alpha into the bitmap's own alpha
  // channel instead of a separate mask.
  const auto bitmap = LoadImage(path);
  const Expected expected = PillowPixels(path, 0);
  EXPECT_EQ(Bgr(*bitmap), expected.bgr);
  ASSERT_TRUE(bitmap->HasAlphaChannel());
  EXPECT_EQ(MaskBytes(*bitmap->AlphaChannel()), expected.alpha);
}

// ---- Hand-made pages --------------------------------------------------------

// An 8-bit RGB page of width x height with the given strip.
TiffFileBuilder& RgbPage(TiffFileBuilder& b, std::uint16_t width, std::uint16_t height,
                         const Bytes& strip, std::uint16_t samples = 3) {
  // Returns the builder so callers can chain more tags onto the same page. No Compression tag is
  // written. With samples = 4 the fourth sample has no ExtraSamples tag.
  return b.Page()
      .Short(kTagImageWidth, width)
      .Short(kTagImageLength, height)
      .Shorts(kTagBitsPerSample, std::vector<std::uint16_t>(samples, 8))
      .Short(kTagPhotometric, kTiffRgb)
      .Short(kTagSamplesPerPixel, samples)
      .Strip(strip);
}

// A one-sample page (no SamplesPerPixel tag) with the given photometric value, bit depth and
// compression, held in a single strip.
Bytes Gray(std::uint16_t photometric, std::uint16_t bits, std::uint16_t width, std::uint16_t height,
           const Bytes& strip, std::uint16_t compression = kTiffCompressNone) {
  TiffFileBuilder b;
  b.Page()
      .Short(kTagImageWidth, width)
      .Short(kTagImageLength, height)
      .Short(kTagBitsPerSample, bits)
      .Short(kTagCompression, compression)
      .Short(kTagPhotometric, photometric)
      .Strip(strip);
  return b.Build();
}

// Page w is w pixels wide and one row high, with 3 * w strip bytes counting up from 40 * w; page 2
// holds 80 to 85. The distinct widths let tests tell which page they got.
Bytes ThreePages(bool bigEndian) {
  TiffFileBuilder b(bigEndian);
  for (std::uint16_t w = 1; w <= 3; ++w) {
    Bytes strip;
    for (int i = 0; i < 3 * w; ++i) strip.push_back(static_cast<std::uint8_t>(40 * w + i));
    RgbPage(b, w, 1, strip);
  }
  return b.Build();
}

TEST(TiffReaderTest, PageIndexSelectsPageAndCountsTheChain) {
  const Bytes file = ThreePages(false);
  // Page index 2 is the third page. Index 3 lies past the chain, so that read aborts, but pages
  // still reports the three pages counted.
  const auto third = Decode(file, 2);
  EXPECT_FALSE(third->aborting);
  EXPECT_EQ(third->pages, 3);
  EXPECT_EQ(third->params.ImageCount, 3);
  EXPECT_EQ(third->bitmap.Width(), 3);
  const auto beyond = Decode(file, 3);
  EXPECT_TRUE(beyond->aborting);
  EXPECT_EQ(beyond->pages, 3);
}

TEST(TiffReaderTest, BigEndianPageMatchesLittleEndianTwin) {
  for (int page = 0; page < 3; ++page) {
    const auto little = Decode(ThreePages(false), page);
    const auto big = Decode(ThreePages(true), page);
    ASSERT_FALSE(big->aborting);
    // The test expects TiffByteOrder 0 for a big-endian file, with the same pixels as its
    // little-endian twin.
    EXPECT_EQ(big->params.TiffByteOrder, 0);
    EXPECT_EQ(Bgr(big->bitmap), Bgr(little->bitmap));
  }
}

TEST(TiffReaderTest, LoopingChainsAreCountedOnce) {
  for (int loopTo : {0, 1}) {
    TiffFileBuilder b;
    RgbPage(b, 1, 1, {1, 2, 3});
    RgbPage(b, 1, 1, {4, 5, 6});
    // LinkLastTo(0) points the second page back to the first, and LinkLastTo(1) points it at
    // itself. Either loop must count two pages rather than run on.
    b.LinkLastTo(loopTo);
    TPxMemoryStream stream(b.Build());
    EXPECT_EQ(CountTiffPages(stream), 2) << loopTo;
  }
}

TEST(TiffReaderTest, FourSamplesWithoutExtraSamplesCarryAlpha) {
  TiffFileBuilder b;
  // Four 8-bit RGB samples without ExtraSamples make the fourth sample alpha. Pixel 0 is 10, 20,
  // 30 with alpha 40, read back as blue 30, green 20, red 10.
  RgbPage(b, 2, 1, {10, 20, 30, 40, 50, 60, 70, 80}, 4);
  const auto d = Decode(b.Build());
  ASSERT_FALSE(d->aborting);
  EXPECT_EQ(Bgr(d->bitmap), (Bytes{30, 20, 10, 70, 60, 50}));
  ASSERT_NE(d->mask, nullptr);
  EXPECT_EQ(MaskBytes(*d->mask), (Bytes{40, 80}));
}

TEST(TiffReaderTest, AutoRotateTurnsPageAndAlphaUpright) {
  // 2 x 1 stored; orientation 8 shows it turned anticlockwise, right pixel on top.
  TiffFileBuilder b;
  RgbPage(b, 2, 1, {10, 20, 30, 40, 50, 60, 70, 80}, 4).Short(kTagOrientation, orLeftBottom);
  const Bytes file = b.Build();
  // With TiffAutoRotate the 2 x 1 page becomes 1 x 2, with the stored right pixel (50, 60, 70,
  // alpha 80) on top. Mask and bitmap turn together, and the recorded orientation becomes
  // top-left. Without it, the stored order and orientation stay.
  for (bool rotate : {false, true}) {
    auto d = std::make_unique<Decoded>();
    TPxMemoryStream stream(file);
    TPxIOProgress progress(d->aborting);
    d->params.TiffAutoRotate = rotate;
    ReadTiffStream(&d->bitmap, stream, d->pages, {}, &d->mask, progress, &d->params);
    ASSERT_FALSE(d->aborting);
    ASSERT_NE(d->mask, nullptr);
    EXPECT_EQ(d->bitmap.Width(), rotate ? 1 : 2);
    EXPECT_EQ(Bgr(d->bitmap),
              rotate ? (Bytes{70, 60, 50, 30, 20, 10}) : (Bytes{30, 20, 10, 70, 60, 50}));
    EXPECT_EQ(MaskBytes(*d->mask), rotate ? (Bytes{80, 40}) : (Bytes{40, 80}));
    EXPECT_EQ(d->mask->Width(), d->bitmap.Width());
    EXPECT_EQ(d->params.TiffOrientation, rotate ? orTopLeft : orLeftBottom);
  }
}

TEST(TiffReaderTest, CentimetreResolutionIsConvertedToDpi) {
  TiffFileBuilder b;
  // Unit 3 is centimetres. 11811 / 100 = 118.11 pixels per cm, and 118.11 * 2.54 = 299.9994. DpiX
  // and DpiY round this to 300, while ExifXResolution keeps the fraction.
  RgbPage(b, 1, 1, {0, 0, 0})
      .Rational(kTagXResolution, 11811, 100)
      .Rational(kTagYResolution, 11811, 100)
      .Short(kTagResolutionUnit, 3);
  const auto d = Decode(b.Build());
  EXPECT_EQ(d->params.DpiX, 300);
  EXPECT_EQ(d->params.DpiY, 300);
  EXPECT_NEAR(d->params.ExifXResolution, 299.9994, 1e-3);
}

TEST(TiffReaderTest, BilevelPolarityFollowsPhotometricAndCoding) {
  // Uncompressed WhiteIsZero is inverted so that the bitmap holds 1 for white. 0x0F (four white
  // pixels, then four black) becomes 0xF0.
  const auto plain = Decode(Gray(kTiffWhiteIsZero, 1, 8, 1, {0x0F}));
  EXPECT_EQ(plain->bitmap.PixelFormat(), px1g);
  EXPECT_EQ(plain->bitmap.Scanline(0)[0], 0xF0);
  // Modified Huffman row of 8 pixels: white run 4 (1011), black run 4 (011),
  // padded; the decoder gives 1 for white already.
  const auto coded = Decode(Gray(kTiffWhiteIsZero, 1, 8, 1, {0xB6}, kTiffCompressCcittRle));
  ASSERT_FALSE(coded->aborting);
  EXPECT_EQ(coded->bitmap.Scanline(0)[0], 0xF0);
  // The same code under BlackIsZero: the decoder's white turns to 0.
  const auto blackIsZero = Decode(Gray(kTiffBlackIsZero, 1, 8, 1, {0xB6}, kTiffCompressCcittRle));
  ASSERT_FALSE(blackIsZero->aborting);
  EXPECT_EQ(blackIsZero->bitmap.Scanline(0)[0], 0x0F);
  // WhiteIsZero gray of more bits is inverted too.
  EXPECT_EQ(Bgr(Decode(Gray(kTiffWhiteIsZero, 8, 1, 1, {200}))->bitmap), (Bytes{55, 55, 55}));
}

TEST(TiffReaderTest, PaletteLoadsAsColoursOrIndexes) {
  // ColorMap holds three planes of 256 16-bit entries, red then green then blue, stored
  // little-endian here. Each value maps to its high byte, so 0xFF00 gives 255.
  std::vector<std::uint8_t> map(3 * 256 * 2, 0);
  const auto set = [&](int plane, int index, std::uint16_t v) {
    StoreLE16(&map[2 * (plane * 256 + index)], v);
  };
  set(0, 1, 0xFF00);  // entry 1: red 255, green 128, blue 16
  set(1, 1, 0x8000);
  set(2, 1, 0x1000);
  TiffFileBuilder b;
  b.Page()
      .Short(kTagImageWidth, 2)
      .Short(kTagImageLength, 1)
      .Short(kTagBitsPerSample, 8)
      .Short(kTagPhotometric, kTiffPalette)
      .Entry(kTagColorMap, kTiffShort, 3 * 256, map)
      .Strip({1, 0});
  const Bytes file = b.Build();
  // Pixel 0 uses index 1 and pixel 1 uses index 0, an all-zero entry. The colour read therefore
  // gives 16, 128, 255 and then black. The native read keeps the indexes in a px8p bitmap, with
  // the map as its palette.
  const auto colours = Decode(file, 0, false);
  EXPECT_EQ(colours->bitmap.PixelFormat(), px24RGB);
  EXPECT_EQ(Bgr(colours->bitmap), (Bytes{16, 128, 255, 0, 0, 0}));
  const auto indexes = Decode(file, 0, true);
  ASSERT_EQ(indexes->bitmap.PixelFormat(), px8p);
  EXPECT_EQ(indexes->bitmap.Scanline(0)[0], 1);
  TPxRGB entry;
  indexes->bitmap.GetPaletteEntry(1, entry);
  EXPECT_EQ(entry, (TPxRGB{16, 128, 255}));
}

TEST(TiffReaderTest, SixteenBitGrayKeepsHighByteOrMolliBits) {
  Bytes strip(2);
  // The word is 0x0ABC, and plain 16-bit gray keeps its high byte, 0x0A.
  StoreLE16(strip.data(), 0x0ABC);
  TiffFileBuilder plain;
  plain.Page()
      .Short(kTagImageWidth, 1)
      .Short(kTagImageLength, 1)
      .Short(kTagBitsPerSample, 16)
      .Short(kTagPhotometric, kTiffBlackIsZero)
      .Strip(strip);
  EXPECT_EQ(Bgr(Decode(plain.Build())->bitmap), (Bytes{0x0A, 0x0A, 0x0A}));
  // With that Software text the reader takes bits 4 to 11 instead: 0x0ABC >> 4 = 0xAB.
  plain.Ascii(kTagSoftware, "Look@Molli v1.1 scanner");
  EXPECT_EQ(Bgr(Decode(plain.Build())->bitmap), (Bytes{0xAB, 0xAB, 0xAB}));
}

TEST(TiffReaderTest, SixteenBitGrayWithAlphaFillsTheMask) {
  // Two 16-bit samples per pixel, gray then associated alpha. Both are cut to their high byte:
  // gray 0x12 and 0xAB, alpha 0xFF and 0x80.
  const std::uint16_t words[] = {0x1234, 0xFF00, 0xABCD, 0x8000};  // gray, alpha, gray, alpha
  Bytes strip(sizeof words);
  for (std::size_t i = 0; i < 4; ++i) StoreLE16(strip.data() + 2 * i, words[i]);
  TiffFileBuilder b;
  b.Page()
      .Short(kTagImageWidth, 2)
      .Short(kTagImageLength, 1)
      .Shorts(kTagBitsPerSample, {16, 16})
      .Short(kTagPhotometric, kTiffBlackIsZero)
      .Short(kTagSamplesPerPixel, 2)
      .Short(kTagExtraSamples, static_cast<std::uint16_t>(kExtraAssociatedAlpha))
      .Strip(strip);
  const auto d = Decode(b.Build());
  ASSERT_FALSE(d->aborting);
  EXPECT_EQ(Bgr(d->bitmap), (Bytes{0x12, 0x12, 0x12, 0xAB, 0xAB, 0xAB}));
  ASSERT_NE(d->mask, nullptr);
  EXPECT_EQ(MaskBytes(*d->mask), (Bytes{0xFF, 0x80}));
}

TEST(TiffReaderTest, HalfWidthYCbCrGivesTwoPixelsPerUnit) {
  TiffFileBuilder b;
  // With 2 x 1 subsampling, one unit is Y0, Y1, Cb, Cr. Y 100 and Y 200 share Cb 128 (no offset)
  // and Cr 228 (an offset of +100).
  b.Page()
      .Short(kTagImageWidth, 2)
      .Short(kTagImageLength, 1)
      .Shorts(kTagBitsPerSample, {8, 8, 8})
      .Short(kTagPhotometric, kTiffYCbCr)
      .Short(kTagSamplesPerPixel, 3)
      .Shorts(kTagYCbCrSubSampling, {2, 1})
      .Strip({100, 200, 128, 228});
  // R = Y + 1.402 * 100, G = Y - 0.71414 * 100, B = Y.
  EXPECT_EQ(Bgr(Decode(b.Build())->bitmap), (Bytes{100, 28, 240, 200, 128, 255}));
}

TEST(TiffReaderTest, RecordTakesTextsAndCompression) {
  TiffFileBuilder b;
  // PageNumber holds two values, this page and the total, here 2 and 5. The description lands in
  // both the TIFF and the EXIF fields. Only the record is checked, not the pixels.
  RgbPage(b, 1, 1, {0, 0, 0})
      .Ascii(kTagDocumentName, "doc")
      .Ascii(kTagImageDescription, "described")
      .Ascii(kTagPageName, "p")
      .Shorts(kTagPageNumber, {2, 5})
      .Short(kTagCompression, kTiffCompressPackBits)
      .Short(kTagOrientation, 3);
  const auto d = Decode(b.Build());
  EXPECT_EQ(d->params.TiffDocumentName, "doc");
  EXPECT_EQ(d->params.TiffImageDescription, "described");
  EXPECT_EQ(d->params.ExifImageDescription, "described");
  EXPECT_EQ(d->params.TiffPageName, "p");
  EXPECT_EQ(d->params.TiffPageNumber, 2);
  EXPECT_EQ(d->params.TiffPageCount, 5);
  EXPECT_EQ(d->params.TiffCompression, tcPackBits);
  EXPECT_EQ(d->params.TiffOrientation, 3);
}

// ---- Damaged files ----------------------------------------------------------

TEST(TiffReaderTest, DamagedFilesAbortCleanly) {
  const Bytes good = ThreePages(false);
  struct Case {
    const char* what;
    Bytes file;
  };
  // 60000 x 60000 at 8 bits is 3.6e9 bytes of image from a two-byte LZW strip, and the read must
  // abort.
  TiffFileBuilder huge;
  huge.Page()
      .Long(kTagImageWidth, 60000)
      .Long(kTagImageLength, 60000)
      .Short(kTagBitsPerSample, 8)
      .Short(kTagCompression, kTiffCompressLzw)
      .Short(kTagPhotometric, kTiffBlackIsZero)
      .Strip({0x80, 0x00});
  TiffFileBuilder noStrips;
  // Only the size tags are present: no strips, no depth, no photometric value.
  noStrips.Page().Short(kTagImageWidth, 4).Short(kTagImageLength, 4);
  TiffFileBuilder badLzw;
  badLzw.Page()
      .Short(kTagImageWidth, 4)
      .Short(kTagImageLength, 4)
      .Short(kTagBitsPerSample, 8)
      .Short(kTagCompression, kTiffCompressLzw)
      .Short(kTagPhotometric, kTiffBlackIsZero)
      .Strip({0x80, 0x7F, 0xC0});  // Clear, then code 511, past the table
  // Header damage: a wrong byte-order mark, a first IFD offset of 0, and an IFD offset of 65535 in
  // an 8-byte file.
  const Case cases[] = {
      {"no header", {'X', 'X', 42, 0, 8, 0, 0, 0}},
      {"zero first IFD", {'I', 'I', 42, 0, 0, 0, 0, 0}},
      {"IFD past the end", {'I', 'I', 42, 0, 0xFF, 0xFF, 0, 0}},
      {"huge page from two strip bytes", huge.Build()},
      {"no strip offsets", noStrips.Build()},
      {"broken LZW", badLzw.Build()},
  };
  for (const Case& c : cases) EXPECT_TRUE(Decode(c.file)->aborting) << c.what;
}

TEST(TiffReaderTest, MissingStripsLeaveBlackRows) {
  // A 2 x 2 gray page with one row per strip, so it needs two strips.
  const auto page = [](TiffFileBuilder& b) -> TiffFileBuilder& {
    return b.Page()
        .Short(kTagImageWidth, 2)
        .Short(kTagImageLength, 2)
        .Short(kTagBitsPerSample, 8)
        .Short(kTagPhotometric, kTiffBlackIsZero)
        .Short(kTagRowsPerStrip, 1);
  };
  TiffFileBuilder oneStrip;
  // Only one strip offset is given. Row 0 reads 7, 7 from it, the bytes 9, 9 go unused, and row 1
  // stays black.
  page(oneStrip).Strip({7, 7, 9, 9});
  EXPECT_EQ(Bgr(Decode(oneStrip.Build())->bitmap), (Bytes{7, 7, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0}));
  TiffFileBuilder farAway;
  // This strip's offset plus byte count passes both 2^32 and the file's end. The strip is treated
  // as absent: the read goes on and all 12 output bytes are 0.
  page(farAway).Long(kTagStripOffsets, 0x7FFFFFFF).Long(kTagStripByteCounts, 0xFFFFFFFF);
  const auto d = Decode(farAway.Build());
  EXPECT_FALSE(d->aborting);
  EXPECT_EQ(Bgr(d->bitmap), Bytes(12, 0));
}

// Every prefix and many single-byte changes of real files read without a
// fault (the sanitizers watch the reads).
TEST(TiffReaderTest, TruncatedAndCorruptedFilesNeverFault) {
  // Each file is read at every prefix length from 0 to size - 1. It is also read with each byte
  // set in turn to 0x00, 0x7F and 0xFF, at pages 0 to 2. A 100-byte file thus gives 100 + 900
  // decodes, and the results are ignored.
  std::vector<Bytes> files{ThreePages(false), ThreePages(true),
                           Gray(kTiffWhiteIsZero, 1, 8, 1, {0xB6}, kTiffCompressCcittRle)};
  for (const Bytes& file : files) {
    for (std::size_t n = 0; n < file.size(); ++n) Decode(Bytes(file.begin(), file.begin() + n));
    for (std::size_t at = 0; at < file.size(); ++at) {
      for (std::uint8_t v : {0x00, 0x7F, 0xFF}) {
        Bytes changed = file;
        changed[at] = v;
        for (int page = 0; page < 3; ++page) Decode(changed, page);
      }
    }
  }
}

// ---- Page loop ------------------------------------------------------------

class TiffPageLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ten 20 x 20 RGB entries with nothing selected. The damaged-page tests show that loads then
    // append after index 9.
    for (int i = 0; i < 10; ++i) list_.AppendBitmapEntry(*PatternBitmap(20, 20, px24RGB));
    list_.ClearSelection();
  }
  // LoadTiffStream reads the stream's pages into list_ through mio_, which keeps per-entry params
  // and sets Aborting on failure.
  void Load(const Bytes& file) {
    TPxMemoryStream stream(file);
    mio_.LoadTiffStream(stream);
  }

  TImageList list_;
  // mio_ is declared after list_, so by member order it is built with a list that already exists.
  TImageMIO mio_{&list_};
};

TEST_F(TiffPageLoopTest, PagesAreInsertedAtTheSelectedImage) {
  // With entry 5 selected, the three pages go to positions 5, 6 and 7, and the old entry 5 moves
  // to 8, still 20 wide. Each page's params carry its list position as ImageIndex and a duration
  // of 100.
  list_.SelectOnly(5);
  Load(ThreePages(false));
  EXPECT_FALSE(mio_.Aborting);
  ASSERT_EQ(list_.EntryCount(), 13);
  for (int page = 0; page < 3; ++page) {
    EXPECT_EQ(list_.EntryWidth(5 + page), page + 1);
    EXPECT_EQ(mio_.ParamsAt(5 + page)->ImageIndex, 5 + page);
    EXPECT_EQ(mio_.ParamsAt(5 + page)->FileType, ftTIFF);
    EXPECT_EQ(list_.Duration(5 + page), 100);
  }
  EXPECT_EQ(list_.EntryWidth(8), 20);
  EXPECT_EQ(mio_.ParamsCount(), 13);
}

// Page 1 is 1 x 1, page 2 has only size tags and cannot be read, and page 3 is 3 x 1.
Bytes SecondPageDamaged() {
  TiffFileBuilder b;
  RgbPage(b, 1, 1, {1, 2, 3});
  b.Page().Short(kTagImageWidth, 2).Short(kTagImageLength, 1);  // no strips
  RgbPage(b, 3, 1, Bytes(9, 7));
  return b.Build();
}

TEST_F(TiffPageLoopTest, DamagedPageEndsTheLoadButKeepsEarlierPages) {
  // The damaged second page stops the load. Only page 1 is appended, at index 10, and Aborting
  // stays set.
  Load(SecondPageDamaged());
  EXPECT_TRUE(mio_.Aborting);
  ASSERT_EQ(list_.EntryCount(), 11);
  EXPECT_EQ(list_.EntryWidth(10), 1);
}

TEST_F(TiffPageLoopTest, ContinueOnBadPageLoadsTheRest) {
  // With ContinueOnBadPage every page gets an entry, 13 in all, with page 3 at index 12, and the
  // damaged page does not set Aborting.
  mio_.ContinueOnBadPage = true;
  Load(SecondPageDamaged());
  EXPECT_FALSE(mio_.Aborting);
  ASSERT_EQ(list_.EntryCount(), 13);
  EXPECT_EQ(list_.EntryWidth(12), 3);
  // A stream that is no TIFF file at all still fails.
  Load({'n', 'o', 't', ' ', 'T', 'I', 'F', 'F'});
  EXPECT_TRUE(mio_.Aborting);
  EXPECT_EQ(list_.EntryCount(), 13);
}

TEST(TiffCliTest, InfoListsEveryPage) {
  TempDirectory dir;
  const std::string path = dir.File("pages.tif");
  const Bytes file = ThreePages(false);
  // The command-line tool reads a real file, so ThreePages is written to the temporary directory
  // first.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  const std::string command = std::string(VEILPIX_CLI) + " info " + path;
  const CommandOutput out = RunCommand(command);
  EXPECT_EQ(out.status, 0) << out.text;
  // Info must give one Frame line per page, the last page's width of 3 and the total count. Each
  // line is searched for anywhere in the output.
  for (const char* line : {"Frame=1\n", "Frame=2\n", "Frame=3\n", "Width=3\n", "ImageCount=3\n"}) {
    EXPECT_NE(out.text.find(line), std::string::npos) << line << out.text;
  }
}

}  // namespace
