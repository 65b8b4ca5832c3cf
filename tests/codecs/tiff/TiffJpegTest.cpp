/*
 * Tests TIFF pages with new-style (tcJpeg) and old-style (tcOldJpeg) JPEG compression against our
 * reader and libtiff. WriteTiff and ReadTiff wrap the stream reader and writer around memory
 * streams, and the reader's aborting flag signals failure. The TiffJpegOracle fixture makes a
 * temporary directory for each test, where it runs tiffcp and a Python oracle that decodes through
 * Pillow. It skips when either tool is missing. The parameterised suites compare our pages in
 * libtiff and tiffcp's pages in our reader. The plain tests wrap a standalone JPEG stream in a
 * hand-built one-strip page to check placement, oversized streams and damaged markers.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "Oracle.h"
#include "codecs/jpeg/JpegTestSupport.h"
#include "codecs/tiff/TiffFileBuilder.h"
#include "codecs/tiff/TiffReader.h"
#include "codecs/tiff/TiffWriter.h"

namespace {

namespace fs = std::filesystem;

// Images are 40 x 30 pixels, except the hand-built pages, which are 8 rows tall.
constexpr int kWidth = 40;
constexpr int kHeight = 30;
constexpr const char* kTiffcp = "/usr/bin/tiffcp";

// Everything one read produces, returned together so tests can check the bitmap, the read settings
// and whether the read aborted.
struct ReadPage {
  TPxBitmap bitmap;
  TPxIOParams params;
  bool aborting = false;
};

// Reads the first page with default options; a failed read shows up only as page->aborting being
// set.
std::unique_ptr<ReadPage> ReadTiff(const Bytes& file) {
  auto page = std::make_unique<ReadPage>();
  TPxMemoryStream stream(file);
  TPxIOProgress progress(page->aborting);
  int pages = 0;
  ReadTiffStream(&page->bitmap, stream, pages, {}, nullptr, progress, &page->params);
  return page;
}

// Quality is fixed at 90 for every JPEG page. The writer must not abort, or the returned bytes are
// incomplete.
Bytes WriteTiff(TPxBitmap& bitmap, std::uint8_t compression, std::uint8_t space) {
  TPxIOParams params;
  params.TiffCompression = compression;
  params.TiffJpegColorSpace = space;
  params.TiffJpegQuality = 90;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TPxMemoryStream stream;
  WriteTiffStream(stream, false, &bitmap, progress, params);
  EXPECT_FALSE(aborting);
  return stream.Data();
}

// Smooth colours, which JPEG keeps close.
std::unique_ptr<TPxBitmap> SmoothImage() {
  // All channel values fit in a byte. At x = 39, y = 29: red 100 + 68 = 168, green 174, blue 156.
  return RgbImage(kWidth, kHeight, [](int x, int y) {
    return TPxRGB{static_cast<std::uint8_t>(100 + x + y), static_cast<std::uint8_t>(y * 6),
                  static_cast<std::uint8_t>(x * 4)};
  });
}

// Red, green, blue bytes of a page as Pillow (over libtiff) decodes it.
class TiffJpegOracle : public testing::Test {
 protected:
  void SetUp() override {
    // Checks both tools before touching the file system, so a skipped test creates no directory.
    if (access(kTiffcp, X_OK) != 0 || !HavePillow()) GTEST_SKIP() << "no tiffcp or Pillow";
    std::string pattern = "/tmp/veilpix-tiffjpeg-XXXXXX";
    // mkdtemp replaces the X's in place, so `pattern` then names the created directory.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // dir_ stays empty when SetUp skipped or failed before creating it.
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // A non-zero result from std::system fails the test and prints the command.
  void Run(const std::string& command) { EXPECT_EQ(std::system(command.c_str()), 0) << command; }

  Bytes Tiffcp(const Bytes& file, const std::string& options) {
    WriteFile(Path("in.tif"), file);
    // Removed first, so a failed tiffcp run cannot leave an older output to be read back.
    fs::remove(Path("out.tif"));
    Run(std::string(kTiffcp) + " " + options + " " + Path("in.tif") + " " + Path("out.tif"));
    return ReadFile(Path("out.tif"));
  }

  Bytes LibtiffRgb(const Bytes& file) {
    WriteFile(Path("pillow.tif"), file);
    // The oracle prints a mode word followed by the pixel bytes as one hex string.
    std::istringstream out(RunOracle("tiff_pages.py", "pixels " + Path("pillow.tif")));
    std::string mode, hex;
    out >> mode >> hex;
    const Bytes pixels = FromHex(hex);
    // Any mode but "L" is returned as-is. Gray "L" bytes are tripled (7 becomes 7, 7, 7) to line
    // up with RgbDump.
    if (mode != "L") return pixels;
    Bytes rgb;
    for (std::uint8_t v : pixels) rgb.insert(rgb.end(), {v, v, v});
    return rgb;
  }

  fs::path dir_;
};

struct OursCase {
  const char* name;
  std::uint8_t compression;
  std::uint8_t space;
  bool gray;
  int libtiffTolerance;  // old-style pages: libtiff upsamples chroma its own way
};

class TiffJpegOurPages : public TiffJpegOracle, public testing::WithParamInterface<OursCase> {};

// Our page decodes in libtiff (copied to an uncompressed page) like in our
// reader, and close to the original.
TEST_P(TiffJpegOurPages, DecodeInLibtiff) {
  auto bitmap = SmoothImage();
  const Bytes original = RgbDump(*bitmap);
  const Bytes file = WriteTiff(*bitmap, GetParam().compression, GetParam().space);
  const auto ours = ReadTiff(file);
  ASSERT_FALSE(ours->aborting);
  ASSERT_EQ(ours->bitmap.Width(), kWidth);
  EXPECT_EQ(ours->params.TiffCompression, GetParam().compression);
  const Bytes decoded = RgbDump(ours->bitmap);
  // A gray page cannot match the colour original, so it is compared with itself and only the
  // libtiff check below tests it.
  EXPECT_LE(MaxDifference(decoded, GetParam().gray ? decoded : original), 8);
  // tiffcp copies no old-style JPEG page; Pillow decodes it through libtiff.
  const Bytes plain = GetParam().compression == tcJpeg ? Tiffcp(file, "-c none") : file;
  ASSERT_FALSE(plain.empty());
  // Pillow's own CMYK to RGB formula differs from ours.
  if (GetParam().space != jcsCmyk) {
    EXPECT_LE(MaxDifference(LibtiffRgb(plain), decoded), GetParam().libtiffTolerance);
  }
}

// Old-style pages allow 8 because libtiff's chroma upsampling differs. CMYK's 255 never applies,
// since the libtiff comparison is skipped for it.
INSTANTIATE_TEST_SUITE_P(Cases, TiffJpegOurPages,
                         testing::Values(OursCase{"JpegYCbCr", tcJpeg, jcsYCbCr, false, 2},
                                         OursCase{"JpegRgb", tcJpeg, jcsRgb, false, 2},
                                         OursCase{"JpegGray", tcJpeg, jcsGray, true, 2},
                                         OursCase{"JpegYCbCrKAsRgb", tcJpeg, jcsYCbCrK, false, 2},
                                         OursCase{"OldJpegYCbCr", tcOldJpeg, jcsYCbCr, false, 8},
                                         OursCase{"JpegCmyk", tcJpeg, jcsCmyk, false, 255}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TiffcpCase {
  const char* name;
  const char* options;
  bool gray;
  int originalTolerance;  // padded edge tiles disturb the pixels near them
};

class TiffJpegTheirPages : public TiffJpegOracle, public testing::WithParamInterface<TiffcpCase> {};

// Pages that tiffcp compressed decode like libtiff decodes them.
TEST_P(TiffJpegTheirPages, DecodeLikeLibtiff) {
  auto bitmap = SmoothImage();
  // The gray case converts to 8-bit gray before writing, so tiffcp compresses a one-sample page.
  if (GetParam().gray) bitmap->SetPixelFormat(px8g);
  // Writes an uncompressed page for tiffcp to compress.
  const Bytes plain = WriteTiff(*bitmap, tcNone, 0);
  // In the tile case, 16 x 16 tiles over 40 x 30 pixels make 3 x 2 tiles covering 48 x 32, so the
  // right and bottom tiles are padded. This is the reason for its 64 tolerance.
  const Bytes jpeg = Tiffcp(plain, GetParam().options);
  ASSERT_FALSE(jpeg.empty());
  const auto ours = ReadTiff(jpeg);
  ASSERT_FALSE(ours->aborting);
  EXPECT_EQ(ours->params.TiffCompression, tcJpeg);
  // Our decode must stay within 2 of Pillow's decode of the same file.
  EXPECT_LE(MaxDifference(RgbDump(ours->bitmap), LibtiffRgb(jpeg)), 2);
  EXPECT_LE(MaxDifference(RgbDump(ours->bitmap), RgbDump(*bitmap)), GetParam().originalTolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, TiffJpegTheirPages,
                         testing::Values(TiffcpCase{"YCbCr", "-c jpeg:90", false, 8},
                                         TiffcpCase{"YCbCrStrips", "-c jpeg:90 -r 16", false, 8},
                                         TiffcpCase{"Rgb", "-c jpeg:90:r", false, 8},
                                         TiffcpCase{"Tiles", "-c jpeg:90 -t -w 16 -l 16", false,
                                                    64},
                                         TiffcpCase{"Gray", "-c jpeg:90", true, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

// A one-strip JPEG page of 40 x 8 pixels holding `jpeg`.
Bytes JpegPage(const Bytes& jpeg) {
  // Width 40, height 8, three 8-bit YCbCr samples and 8 rows per strip, so the single strip is the
  // whole page. The three BitsPerSample shorts take 6 bytes and go out of line.
  return tiff_test::TiffFileBuilder()
      .Page()
      .Long(kTagImageWidth, kWidth)
      .Long(kTagImageLength, 8)
      .Shorts(kTagBitsPerSample, {8, 8, 8})
      .Short(kTagCompression, kTiffCompressJpeg)
      .Short(kTagPhotometric, kTiffYCbCr)
      .Short(kTagSamplesPerPixel, 3)
      .Long(kTagRowsPerStrip, 8)
      .Strip(jpeg)
      .Build();
}

TEST(TiffJpegPages, StripStreamDecodesIntoItsPlace) {
  auto strip = RgbImage(kWidth, 8, [](int x, int y) {
    return TPxRGB{static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 30), 90};
  });
  TPxIOParams settings;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TPxMemoryStream jpeg;
  WriteJpegStream(jpeg, *strip, settings, progress);
  // The JPEG stream is written on its own and then wrapped as the page's only strip.
  const auto page = ReadTiff(JpegPage(jpeg.Data()));
  ASSERT_FALSE(page->aborting);
  // The page must decode exactly as the standalone JPEG decoder decodes the same stream.
  EXPECT_EQ(RgbDump(page->bitmap), RgbDump(LoadJpeg(jpeg.Data())->bitmap));
  EXPECT_EQ(page->params.Height, 8);  // the record describes the page, not the stream
  EXPECT_EQ(page->params.TiffCompression, tcJpeg);
}

TEST(TiffJpegPages, StripStreamLargerThanItsStripIsRefused) {
  // The 300-row stream cannot fit the page's 8-row strip, so the read must abort.
  auto large = PhotoImage(kWidth, 300);
  TPxIOParams settings;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TPxMemoryStream jpeg;
  WriteJpegStream(jpeg, *large, settings, progress);
  EXPECT_TRUE(ReadTiff(JpegPage(jpeg.Data()))->aborting);
}

// CMYK pages that tiffcp compressed (ink amounts) read like the page before.
TEST_F(TiffJpegOracle, TiffcpCmykPageReadsLikeTheUncompressedPage) {
  auto bitmap = SmoothImage();
  TPxIOParams params;
  // Writes an uncompressed CMYK page with four samples; tiffcp then compresses it at quality 95.
  params.TiffPhotometric = tpCmyk;
  params.SamplesPerPixel = 4;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TPxMemoryStream plain;
  WriteTiffStream(plain, false, bitmap.get(), progress, params);
  const auto before = ReadTiff(plain.Data());
  const auto after = ReadTiff(Tiffcp(plain.Data(), "-c jpeg:95"));
  ASSERT_FALSE(after->aborting);
  EXPECT_EQ(after->params.TiffPhotometric, tpCmyk);
  // Compared with our read of the uncompressed page, not with the RGB original.
  EXPECT_LE(MaxDifference(RgbDump(after->bitmap), RgbDump(before->bitmap)), 12);
}

TEST(TiffJpegPages, DamagedJpegStripsAbortCleanly) {
  auto bitmap = SmoothImage();
  for (std::uint8_t compression : {tcJpeg, tcOldJpeg}) {
    Bytes file = WriteTiff(*bitmap, compression, jcsYCbCr);
    // The search starts after the 8-byte header. The first FF D8 pair taken as the start-of-image
    // marker is broken; if none is found, the file stays intact and the expectation fails.
    for (std::size_t i = 8; i + 1 < file.size(); ++i) {
      if (file[i] == 0xFF && file[i + 1] == 0xD8) {
        file[i + 1] = 0x00;  // no start of image
        break;
      }
    }
    EXPECT_TRUE(ReadTiff(file)->aborting) << int{compression};
  }
}

}  // namespace
