/*
 * Exercises the single-image IO object from end to end. It saves and loads through files and
 * memory streams, chooses formats by content on load and by extension on save, and reports
 * failures through Aborting, LastError and a single finish event. FakeView stands in for an
 * attached view: it supplies the target bitmap and records refreshes and resolution notices.
 * FinishCounter hooks the progress and finish callbacks. A format registered at run time checks
 * that added records read and write through their functions. The AdjustResolution tests cover
 * resampling so that unequal horizontal and vertical DPI become equal.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Oracle.h"
#include "base/Endian.h"
#include "bitmap/Bitmap.h"
#include "formats/DpiAdjust.h"
#include "formats/FormatDetection.h"
#include "formats/ImageIO.h"
#include "io/Stream.h"
#include "io/StreamHeader.h"
#include "io/TestImages.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Records what the IO object tells its view.
class FakeView : public TPxIOView {
 public:
  // A loader attached to this view and given no bitmap of its own fills this one, as the
  // round-trip test compares.
  TPxBitmap* IOBitmap() override { return &bitmap; }
  void IORefresh() override { ++refreshes; }
  void IOResolutionChanged(int dpiX, int dpiY) override {
    lastDpiX = dpiX;
    lastDpiY = dpiY;
  }

  TPxBitmap bitmap;
  int refreshes = 0;
  int lastDpiX = 0;
  int lastDpiY = 0;
};

// Counts the finish steps of an IO object.
struct FinishCounter {
  // Overwrites both callbacks of io. The lambdas capture this, so the counter must outlive every
  // load it watches. lastPercent stays -1 until progress is first reported.
  explicit FinishCounter(TImageIO& io) {
    io.OnProgress = [this](TPxObject*, int per) { lastPercent = per; };
    io.OnFinishWork = [this](TPxObject*) { ++finishes; };
  }
  int lastPercent = -1;
  int finishes = 0;
};

class ImageIOTest : public ::testing::Test {
 protected:
  // Writes the bitmap with SaveImage under the temporary directory and returns the full path.
  std::string Saved(const std::string& name, TPxBitmap& bitmap) {
    const std::string path = dir_.File(name);
    SaveImage(bitmap, path);
    return path;
  }
  TempDirectory dir_;
};

}  // namespace

TEST_F(ImageIOTest, BmpRoundTripStoresNameTypeAndFinishes) {
  const auto original = PatternBitmap(7, 5, px24RGB);
  TImageIO saver(original.get());
  const std::string path = dir_.File("round.bmp");
  // Nothing names the format here; the .bmp extension alone selects the BMP writer.
  saver.SaveToFile(path);
  ASSERT_FALSE(saver.Aborting()) << saver.LastError();
  EXPECT_EQ(saver.Params().FileName, path);
  EXPECT_EQ(saver.Params().FileType, ftBMP);

  FakeView view;
  TImageIO loader;
  loader.SetAttachedView(&view);
  FinishCounter finish(loader);
  loader.LoadFromFile(path);
  ASSERT_FALSE(loader.Aborting()) << loader.LastError();
  EXPECT_EQ(PixelBytes(view.bitmap), PixelBytes(*original));
  EXPECT_EQ(loader.Params().FileName, path);
  EXPECT_EQ(loader.Params().FileType, ftBMP);
  // A successful load refreshes the view once, passes the file's DPI, reports 100 percent and
  // finishes once.
  EXPECT_EQ(view.refreshes, 1);
  EXPECT_EQ(view.lastDpiX, loader.Params().DpiX);
  EXPECT_EQ(finish.lastPercent, 100);
  EXPECT_EQ(finish.finishes, 1);
}

TEST_F(ImageIOTest, ContentDecidesOverTheExtensionOnLoad) {
  if (!std::filesystem::exists(VEILPIX_PYTHON)) GTEST_SKIP() << "no Python";
  RunOracle("format_samples.py", dir_.File(""));
  const std::string bmp = dir_.File("sample.bmp");
  ASSERT_TRUE(std::filesystem::exists(bmp));
  // The same BMP bytes under a .png name must still load as BMP, so the content wins over the
  // extension.
  const std::string disguised = dir_.File("disguised.png");
  std::filesystem::copy_file(bmp, disguised);

  TPxBitmap bitmap;
  TImageIO io(&bitmap);
  io.LoadFromFile(disguised);
  ASSERT_FALSE(io.Aborting()) << io.LastError();
  EXPECT_EQ(io.Params().FileType, ftBMP);
  ASSERT_EQ(bitmap.Width(), 16);
  ASSERT_EQ(bitmap.Height(), 16);
  // The oracle's pixel (x, y) is red x * 16, green y * 16, blue (x + y) * 8.
  for (int y = 0; y < 16; ++y) {
    const std::uint8_t* row = bitmap.Scanline(y);
    for (int x = 0; x < 16; ++x) {
      // Scanline bytes run blue, green, red, so red sits at offset 2 and blue at offset 0.
      ASSERT_EQ(row[3 * x + 2], x * 16);
      ASSERT_EQ(row[3 * x + 1], y * 16);
      ASSERT_EQ(row[3 * x], (x + y) * 8);
    }
  }
}

// There are five ways to fail: half a BMP, ten bytes of junk, a missing file, an unknown
// extension, and 40 zero bytes under .tga. Each must abort, name the file in the message and still
// fire finish exactly once.
TEST_F(ImageIOTest, DamagedOrUnreadableFilesAbortAndNameTheFile) {
  const auto original = PatternBitmap(9, 9, px24RGB);
  const std::string good = Saved("good.bmp", *original);
  Bytes truncated = ReadFile(good);
  truncated.resize(truncated.size() / 2);
  WriteFile(dir_.File("truncated.bmp"), truncated);
  WriteFile(dir_.File("garbage.bmp"), Bytes(10, 0xEE));
  WriteFile(dir_.File("sample.tga"), Bytes(40, 0));

  for (const char* name :
       {"truncated.bmp", "garbage.bmp", "absent.bmp", "unknown.xyz", "sample.tga"}) {
    TPxBitmap bitmap;
    TImageIO io(&bitmap);
    FinishCounter finish(io);
    io.LoadFromFile(dir_.File(name));
    EXPECT_TRUE(io.Aborting()) << name;
    EXPECT_NE(io.LastError().find(name), std::string::npos) << io.LastError();
    EXPECT_EQ(finish.finishes, 1) << name;
  }
}

TEST_F(ImageIOTest, RoutesThatCannotLoadSetAborting) {
  TPxBitmap bitmap;
  TImageIO io(&bitmap);
  const std::string bmp = Saved("x.bmp", *PatternBitmap(2, 2, px24RGB));

  // LoadByExtension aborts on a URL, an empty name and a video extension.
  io.LoadByExtension("http://example.com/picture.bmp");
  EXPECT_TRUE(io.Aborting());
  io.LoadByExtension("");
  EXPECT_TRUE(io.Aborting());
  io.LoadByExtension(dir_.File("clip.AVI"));
  EXPECT_TRUE(io.Aborting());
  // A known format whose loading fails names it in the message ("HD Photo"); an unknown id 999
  // also aborts. A later good load clears Aborting again.
  io.LoadFromFileFormat(bmp, ftHDP);
  EXPECT_TRUE(io.Aborting());
  EXPECT_NE(io.LastError().find("HD Photo"), std::string::npos) << io.LastError();
  io.LoadFromFileFormat(bmp, 999);
  EXPECT_TRUE(io.Aborting());
  io.LoadFromFileFormat(bmp, ftBMP);
  EXPECT_FALSE(io.Aborting()) << io.LastError();

  // An IO with neither a bitmap nor a view has nowhere to load into.
  TImageIO detached;
  detached.LoadFromFile(bmp);
  EXPECT_TRUE(detached.Aborting());
}

TEST_F(ImageIOTest, ExtensionChoosesTheWriterIgnoringCase) {
  const auto bitmap = PatternBitmap(4, 3, px24RGB);
  const struct {
    const char* name;
    TPxFileType writer;
  } cases[] = {
      {"PHOTO.TIF", ftTIFF}, {"a.tiff", ftTIFF}, {"b.Bmp", ftBMP}, {"c.DIB", ftBMP},
      {"d.jpeg", ftJPEG},    {"e.png", ftPNG},   {"f.gif", ftGIF}, {"g.pcx", ftPCX},
      {"scan.xif", ftTIFF},
  };
  for (const auto& c : cases) {
    TImageIO io(bitmap.get());
    const std::string path = dir_.File(c.name);
    io.SaveToFile(path);
    const std::string writer = FormatInfoById(c.writer)->FullName;
    if (io.Aborting()) {
      // A writer that has not landed yet says so and writes nothing.
      EXPECT_NE(io.LastError().find(writer), std::string::npos) << c.name << ": " << io.LastError();
      EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    } else {
      // Detecting the format from the written bytes shows which writer actually ran, beyond what
      // Params reports.
      TPxMemoryStream stream(ReadFile(path));
      EXPECT_EQ(DetectStreamFormat(stream), c.writer) << c.name;
      EXPECT_EQ(io.Params().FileType, c.writer) << c.name;
    }
  }
}

TEST_F(ImageIOTest, SavesThatCannotWriteLeaveNothingBehind) {
  const auto bitmap = PatternBitmap(4, 3, px24RGB);
  // Cases are an unknown extension, a raw camera extension, an empty name and a directory that
  // does not exist. Each must abort with a message, and the temporary directory must stay empty.
  for (const char* name : {"photo.tif2", "raw.nef", "", "dir/missing/x.bmp"}) {
    TImageIO io(bitmap.get());
    io.SaveToFile(*name ? dir_.File(name) : std::string());
    EXPECT_TRUE(io.Aborting()) << name;
    EXPECT_FALSE(io.LastError().empty()) << name;
  }
  EXPECT_TRUE(dir_.Names().empty());

  // Without a bitmap the save aborts before creating any file.
  TImageIO detached;
  detached.SaveToFile(dir_.File("none.bmp"));
  EXPECT_TRUE(detached.Aborting());
  EXPECT_TRUE(dir_.Names().empty());
}

// A save that fails must leave the existing file byte for byte and add no other file beside it.
TEST_F(ImageIOTest, FailedSaveKeepsTheOldFile) {
  const std::string path = Saved("keep.bmp", *PatternBitmap(3, 3, px24RGB));
  const Bytes before = ReadFile(path);

  // The 12-byte core header cannot hold a width beyond 16 bits.
  TPxBitmap wide(70000, 1, px24RGB);
  TImageIO io(&wide);
  // With BmpVersion 2 the 70000-pixel width must make this save fail.
  io.Params().BmpVersion = 2;
  io.SaveToFile(path);
  EXPECT_TRUE(io.Aborting());
  EXPECT_NE(io.LastError().find(path), std::string::npos) << io.LastError();
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"keep.bmp"});
}

// With StreamHeaders the saver writes kStreamHeaderSize bytes first: a four-byte tag, a
// little-endian 32-bit zero, and the little-endian length of the image data. The trailer written
// afterwards shows that the length covers only the image.
TEST_F(ImageIOTest, StreamHeaderFramesTheImageData) {
  const auto original = PatternBitmap(5, 4, px24RGB);
  TImageIO saver(original.get());
  saver.StreamHeaders = true;
  TPxMemoryStream stream;
  saver.SaveToStreamFormat(stream, ftBMP);
  ASSERT_FALSE(saver.Aborting()) << saver.LastError();
  const Bytes trailer = {'e', 'n', 'd'};
  stream.Write(trailer.data(), trailer.size());

  const Bytes& data = stream.Data();
  ASSERT_GT(data.size(), kStreamHeaderSize);
  EXPECT_EQ(std::string(data.begin(), data.begin() + 4), kStreamTagBmp);
  EXPECT_EQ(LoadLE32(&data[4]), 0u);
  EXPECT_EQ(LoadLE32(&data[8]), data.size() - kStreamHeaderSize - trailer.size());
  stream.Seek(0);
  // Detection reads through the header to the format it frames.
  EXPECT_EQ(DetectStreamFormat(stream), ftBMP);

  TPxBitmap loaded;
  TImageIO loader(&loaded);
  loader.StreamHeaders = true;
  loader.LoadFromStreamFormat(stream, ftBMP);
  ASSERT_FALSE(loader.Aborting()) << loader.LastError();
  EXPECT_EQ(PixelBytes(loaded), PixelBytes(*original));
  // The loader stops exactly at the end of the framed data, leaving the trailer unread.
  EXPECT_EQ(stream.Position(), static_cast<std::int64_t>(data.size() - trailer.size()));

  stream.Seek(0);
  // Asking for a format other than the one the tag names aborts, and so does reading bytes that
  // lack the header while StreamHeaders is on.
  loader.LoadFromStreamFormat(stream, ftTIFF);
  EXPECT_TRUE(loader.Aborting());
  TPxMemoryStream bare(Bytes(data.begin() + kStreamHeaderSize, data.end()));
  loader.LoadFromStreamFormat(bare, ftBMP);
  EXPECT_TRUE(loader.Aborting());
}

// Saved at 254 x 127 DPI. The loaded values must differ, and the expected height rescales 2 rows
// by DpiX / DpiY; had they come back as 254 and 127, that would be 2 / 127 * 254 = 4 rows.
TEST_F(ImageIOTest, AutoAdjustDpiOnLoadEqualisesTheResolutions) {
  const auto original = PatternBitmap(6, 2, px24RGB);
  TImageIO saver(original.get());
  saver.Params().SetDpiX(254);
  saver.Params().SetDpiY(127);
  const std::string path = dir_.File("wide.bmp");
  saver.SaveToFile(path);
  ASSERT_FALSE(saver.Aborting()) << saver.LastError();

  TPxBitmap bitmap;
  TImageIO io(&bitmap);
  io.LoadFromFile(path);
  ASSERT_FALSE(io.Aborting()) << io.LastError();
  ASSERT_NE(io.Params().DpiX, io.Params().DpiY);
  const int dpiX = io.Params().DpiX;
  const int height = static_cast<int>(2.0 / io.Params().DpiY * dpiX);

  // With AutoAdjustDPI the second load stretches the height so that both axes take DpiX. The
  // params record the new height, and the width stays 6.
  io.AutoAdjustDPI = true;
  io.LoadFromFile(path);
  ASSERT_FALSE(io.Aborting()) << io.LastError();
  EXPECT_EQ(io.Params().DpiY, dpiX);
  EXPECT_EQ(io.Params().DpiX, dpiX);
  EXPECT_EQ(bitmap.Width(), 6);
  EXPECT_EQ(bitmap.Height(), height);
  EXPECT_EQ(io.Params().Height, height);
}

// A record registered at run time with an id outside the table. Its writer stores a magic byte and
// the pixel format it receives, or fails through progress at 99 bits per sample. Its reader throws
// on previews and on data without the magic byte.
TEST_F(ImageIOTest, LaterRecordsReadAndWriteThroughTheirFunctions) {
  constexpr TPxFileType kLater = 1010;
  constexpr std::uint8_t kMagic = 0x5A;
  auto record = std::make_unique<TPxFileFormatInfo>();
  record->FileType = kLater;
  record->FullName = "Later";
  record->Extensions = "LTR";
  record->WriteFunction = [](TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                             TPxIOProgress& progress) {
    const std::uint8_t bytes[] = {kMagic, static_cast<std::uint8_t>(bitmap.PixelFormat())};
    if (params.BitsPerSample == 99) return progress.Fail("Later: 99 bits per sample");
    stream.Write(bytes, sizeof bytes);
  };
  record->ReadFunction = [](TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params, bool preview,
                            TPxIOProgress&) {
    std::uint8_t first = 0;
    if (preview || stream.Read(&first, 1) != 1 || first != kMagic) throw std::runtime_error("bad");
    bitmap.Allocate(3, 2, px24RGB);
    params.DpiX = 72;
  };
  RegisterFileFormat(std::move(record));

  TPxBitmap gray(2, 2, px8g);
  TImageIO saver(&gray);
  const std::string path = dir_.File("x.ltr");
  saver.SaveToFile(path);
  ASSERT_FALSE(saver.Aborting()) << saver.LastError();
  // The source was px8g, yet the writer recorded px24RGB, so the bitmap handed to it was 24-bit.
  EXPECT_EQ(ReadFile(path), (Bytes{kMagic, px24RGB}));
  EXPECT_EQ(saver.Params().FileType, kLater);

  saver.Params().BitsPerSample = 99;
  saver.SaveToFile(path);
  EXPECT_TRUE(saver.Aborting());
  // The message is "cannot write", the path and the writer's own text, and the earlier file
  // survives the failed save.
  EXPECT_EQ(saver.LastError(), "cannot write " + path + ": Later: 99 bits per sample");
  EXPECT_EQ(ReadFile(path), (Bytes{kMagic, px24RGB}));

  FakeView view;
  TImageIO loader;
  loader.SetAttachedView(&view);
  loader.LoadFromFile(path);
  ASSERT_FALSE(loader.Aborting()) << loader.LastError();
  EXPECT_EQ(view.bitmap.Width(), 3);
  EXPECT_EQ(loader.Params().FileName, path);
  EXPECT_EQ(loader.Params().FileType, kLater);
  EXPECT_EQ(view.lastDpiX, 72);
  EXPECT_EQ(view.refreshes, 1);

  WriteFile(path, Bytes{1, 2, 3});
  FinishCounter finish(loader);
  // The reader's exception propagates out of LoadFromFile, yet Aborting is set and finish fires
  // once before it leaves.
  EXPECT_THROW(loader.LoadFromFile(path), std::runtime_error);
  EXPECT_TRUE(loader.Aborting());
  EXPECT_EQ(finish.finishes, 1);
  // Removing the record restores the registry to the declared formats, which the format list test
  // counts.
  UnregisterFileFormat(kLater);
}

// DpiX 100 against DpiY 300 triples the width to 6 and raises DpiX to 300. Nearest neighbour
// repeats each column three times, so row 2, holding 20 and 21, becomes 20, 20, 20, 21, 21, 21.
// The palette entry is kept, and the alpha row, 255 where unset and 7 in column 1, stretches the
// same way.
TEST(AdjustResolution, NearestNeighbourKeepsFormatPaletteAndAlpha) {
  TPxBitmap bitmap(2, 4, px8p);
  for (int y = 0; y < 4; ++y) {
    bitmap.Scanline(y)[0] = static_cast<std::uint8_t>(10 * y);
    bitmap.Scanline(y)[1] = static_cast<std::uint8_t>(10 * y + 1);
  }
  bitmap.SetPaletteEntry(31, TPxRGB{1, 2, 3});
  TPxBitmap* alpha = bitmap.AlphaChannel();
  for (int y = 0; y < 4; ++y) alpha->Scanline(y)[1] = 7;
  TPxIOParams params;
  params.Width = 2;
  params.Height = 4;
  params.DpiX = 100;
  params.DpiY = 300;

  ASSERT_TRUE(AdjustResolution(bitmap, params, false, true));
  EXPECT_EQ(params.Width, 6);
  EXPECT_EQ(params.DpiX, 300);
  ASSERT_EQ(bitmap.Width(), 6);
  ASSERT_EQ(bitmap.Height(), 4);
  EXPECT_EQ(bitmap.PixelFormat(), px8p);
  TPxRGB entry;
  bitmap.GetPaletteEntry(31, entry);
  EXPECT_EQ(entry, (TPxRGB{1, 2, 3}));
  const Bytes row2(bitmap.Scanline(2), bitmap.Scanline(2) + 6);
  EXPECT_EQ(row2, (Bytes{20, 20, 20, 21, 21, 21}));
  ASSERT_TRUE(bitmap.HasAlphaChannel());
  const std::uint8_t* alphaRow = bitmap.AlphaChannel()->Scanline(0);
  EXPECT_EQ(Bytes(alphaRow, alphaRow + 6), (Bytes{255, 255, 255, 7, 7, 7}));
}

// Here DpiX is the larger, so the height doubles to 4 and DpiY rises to 200. Each 1-bit row
// appears twice; only the top four bits, the four pixels, are compared.
TEST(AdjustResolution, WideImageRescalesItsHeightAndOneBitRowsStayBits) {
  TPxBitmap bitmap(4, 2, px1g);
  bitmap.Scanline(0)[0] = 0b10100000;
  bitmap.Scanline(1)[0] = 0b01010000;
  TPxIOParams params;
  params.Width = 4;
  params.Height = 2;
  params.DpiX = 200;
  params.DpiY = 100;

  ASSERT_TRUE(AdjustResolution(bitmap, params, false, false));
  EXPECT_EQ(params.Height, 4);
  EXPECT_EQ(params.DpiY, 200);
  ASSERT_EQ(bitmap.Height(), 4);
  EXPECT_EQ(bitmap.PixelFormat(), px1g);
  const std::uint8_t want[] = {0b10100000, 0b10100000, 0b01010000, 0b01010000};
  for (int y = 0; y < 4; ++y) EXPECT_EQ(bitmap.Scanline(y)[0] & 0xF0, want[y]) << y;
}

// The filtered stretch converts px8g to px24RGB. Doubling the row 0, 255 to four columns
// interpolates a quarter and three quarters of the way, 63.75 and 191.25, which round to 64 and
// 191 in every channel.
TEST(AdjustResolution, FilteredStretchIsLinearInRgb) {
  TPxBitmap bitmap(2, 2, px8g);
  for (int y = 0; y < 2; ++y) {
    bitmap.Scanline(y)[0] = 0;
    bitmap.Scanline(y)[1] = 255;
  }
  TPxIOParams params;
  params.Width = 2;
  params.Height = 2;
  params.DpiX = 100;
  params.DpiY = 200;

  ASSERT_TRUE(AdjustResolution(bitmap, params, true, false));
  ASSERT_EQ(bitmap.PixelFormat(), px24RGB);
  ASSERT_EQ(bitmap.Width(), 4);
  const std::uint8_t* row = bitmap.Scanline(1);
  const int want[] = {0, 64, 191, 255};
  for (int x = 0; x < 4; ++x) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(row[3 * x + c], want[x]) << x;
  }
}

// Equal DPI, a zero on either axis, or a ratio that would blow the image up enormously leave both
// bitmap and params untouched, and the call still returns true.
TEST(AdjustResolution, LeavesImagesAloneWhenNothingOrTooMuchWouldChange) {
  const struct {
    int dpiX;
    int dpiY;
  } cases[] = {{300, 300}, {0, 300}, {300, 0}, {1, 2000000000}, {2000000000, 1}};
  for (const auto& c : cases) {
    TPxBitmap bitmap(3, 3, px24RGB);
    TPxIOParams params;
    params.Width = 3;
    params.Height = 3;
    params.DpiX = c.dpiX;
    params.DpiY = c.dpiY;
    EXPECT_TRUE(AdjustResolution(bitmap, params, false, false));
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(params.DpiX, c.dpiX);
  }
}
