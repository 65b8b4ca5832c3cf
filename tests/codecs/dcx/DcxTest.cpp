#include <gtest/gtest.h>

#include "base/Endian.h"
#include "codecs/RgbaOracle.h"
#include "codecs/dcx/Dcx.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct LoadedPage {
  TPxBitmap bitmap;
  TPxIOParams params;
  bool aborting = false;
  std::string reason;
  int count = 0;
};

std::unique_ptr<LoadedPage> LoadPage(const Bytes& file, int page) {
  auto loaded = std::make_unique<LoadedPage>();
  TPxMemoryStream stream(file);
  TPxIOProgress progress(loaded->aborting);
  loaded->params.SetImageIndex(page);
  loaded->count = ReadDcxStream(stream, loaded->bitmap, loaded->params, progress);
  loaded->reason = progress.Reason();
  return loaded;
}

// Writes the images as the pages of one file, the first with `bits` x
// `samples` (PCX depths), the others with the same record.
Bytes SavePages(const std::vector<Bytes>& images, int width, int height, int bits, int samples,
                std::string* reason = nullptr) {
  TPxMemoryStream stream;
  TPxIOParams params;
  params.BitsPerSample = bits;
  params.SamplesPerPixel = samples;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  for (std::size_t i = 0; i < images.size() && !aborting; ++i) {
    auto bitmap = RgbaBitmap(width, height, images[i]);
    stream.Seek(0);
    WriteDcxStream(stream, i > 0, *bitmap, params, progress);
  }
  if (reason != nullptr) *reason = progress.Reason();
  return aborting ? Bytes{} : stream.Data();
}

// Page `page` alone, as a PCX file: from its offset to the next page's or
// the end of the file.
Bytes PageAlone(const Bytes& file, int page) {
  const std::size_t entry = 4 + 4 * static_cast<std::size_t>(page);
  const std::uint32_t begin = LoadLE32(&file.at(entry));
  const std::uint32_t next = LoadLE32(&file.at(entry + 4));
  return Bytes(file.begin() + begin, next != 0 ? file.begin() + next : file.end());
}

// A PCX page of one plane of `bits` bits.
bool HasOnePlaneOf(const Bytes& page, int bits) { return page.at(3) == bits && page.at(65) == 1; }

// Red, green and blue turned over; alpha kept.
Bytes Inverted(Bytes rgba) {
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    if (i % 4 != 3) rgba[i] = static_cast<std::uint8_t>(255 - rgba[i]);
  }
  return rgba;
}

class DcxOracle : public TRgbaOracle {
 protected:
  // Pillow's multi-page PCX reader takes an 8-bit page's palette from the
  // end of the whole file and its pixels from byte 128 of the file, as if
  // the page were a file of its own: such a page goes to Pillow alone.
  Decoded PillowDecodePage(const Bytes& file, int page) {
    const Bytes alone = PageAlone(file, page);
    return HasOnePlaneOf(alone, 8) ? PillowDecode(alone, 0) : PillowDecode(file, page);
  }
};

constexpr int kWidth = 21;
constexpr int kHeight = 9;

TEST_F(DcxOracle, PagesWrittenByImageMagickLoadWithItsAndPillowsPixels) {
  if (!HaveImageMagick() || !HavePillow()) GTEST_SKIP() << "ImageMagick or Pillow is missing";
  const struct {
    const char* options;
    int colours;
  } cases[] = {{"-alpha off", 0}, {"-alpha off -type palette", 12}, {"-alpha off -type bilevel", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const Bytes first = RgbaPattern(kWidth, kHeight, c.colours, 0);
    const Bytes second = RgbaPattern(kWidth, kHeight, c.colours == 2 ? 2 : 5, 0);
    const Bytes file = MagickWrite({first, second}, kWidth, kHeight, c.options, "DCX");
    for (int page = 0; page < 2; ++page) {
      SCOPED_TRACE(page);
      const auto ours = LoadPage(file, page);
      ASSERT_FALSE(ours->aborting) << ours->reason;
      EXPECT_EQ(ours->count, 2);
      const Bytes pixels = RgbaDump(ours->bitmap);
      EXPECT_EQ(pixels, PillowDecodePage(file, page).rgba) << "Pillow";
      // ImageMagick stores a 1-bit page with a clear bit for white, against
      // the page's palette (0 black, 1 white) and Pillow, and reads it back
      // the same way: its pixels are ours turned over.
      const bool magickInverts = HasOnePlaneOf(PageAlone(file, page), 1);
      const Bytes expected = page == 0 ? first : second;
      EXPECT_EQ(pixels, magickInverts ? Inverted(MagickDecode(file, "DCX", page).rgba)
                                      : MagickDecode(file, "DCX", page).rgba)
          << "ImageMagick";
      EXPECT_EQ(pixels, magickInverts ? Inverted(expected) : expected) << "written";
    }
  }
}

TEST_F(DcxOracle, PagesWeWriteDecodeToOurPixelsInImageMagickAndPillow) {
  if (!HaveImageMagick() || !HavePillow()) GTEST_SKIP() << "ImageMagick or Pillow is missing";
  const struct {
    int bits;
    int samples;
    int colours;
  } cases[] = {{8, 3, 0}, {8, 1, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits * c.samples);
    const std::vector<Bytes> pages = {RgbaPattern(kWidth, kHeight, c.colours, 0),
                                      RgbaPattern(kWidth, kHeight, c.colours ? 5 : 0, 0),
                                      RgbaPattern(kWidth, kHeight, 2, 0)};
    const Bytes file = SavePages(pages, kWidth, kHeight, c.bits, c.samples);
    ASSERT_FALSE(file.empty());
    for (int page = 0; page < 3; ++page) {
      SCOPED_TRACE(page);
      EXPECT_EQ(MagickDecode(file, "DCX", page).rgba, pages[page]) << "ImageMagick";
      EXPECT_EQ(PillowDecodePage(file, page).rgba, pages[page]) << "Pillow";
      const auto ours = LoadPage(file, page);
      EXPECT_EQ(ours->count, 3);
      EXPECT_EQ(RgbaDump(ours->bitmap), pages[page]) << "ours";
    }
  }
}

// The mark, then the offsets, then `size` bytes in all.
Bytes DcxFile(std::vector<std::uint32_t> offsets, std::size_t size) {
  Bytes file(std::max<std::size_t>(size, 4 + 4 * offsets.size()), 0);
  StoreLE32(file.data(), kDcxMagic);
  for (std::size_t i = 0; i < offsets.size(); ++i) StoreLE32(&file[4 + 4 * i], offsets[i]);
  return file;
}

TEST(DcxReader, HostileTablesFailWithAReason) {
  const struct {
    const char* name;
    Bytes file;
    int page;
    const char* reason;
  } cases[] = {
      {"offset outside", DcxFile({8, 5000, 0}, 4200), 0, "page 2 points outside"},
      {"offset inside the mark", DcxFile({2, 0}, 4200), 0, "page 1 points outside"},
      {"no page", DcxFile({0}, 4200), 0, "lists no page"},
      {"table cut short", DcxFile({8, 8}, 12), 0, "ends inside the page table"},
      {"page past the table", DcxFile({4100, 0}, 4300), 1, "no page 2"},
      {"page of garbage", DcxFile({4100, 0}, 4300), 0, "PCX"},
      {"no mark", Bytes(4200, 0), 0, "multi-page PCX mark"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto loaded = LoadPage(c.file, c.page);
    EXPECT_TRUE(loaded->aborting);
    EXPECT_NE(loaded->reason.find(c.reason), std::string::npos) << loaded->reason;
  }
}

TEST(DcxWriter, AFullTableRefusesAnotherPage) {
  std::vector<std::uint32_t> offsets(kDcxMaxPages, 4100);
  offsets.push_back(0);
  TPxMemoryStream stream(DcxFile(offsets, 4300));
  auto bitmap = RgbaBitmap(2, 2, RgbaPattern(2, 2, 0, 0));
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  WriteDcxStream(stream, true, *bitmap, params, progress);
  EXPECT_TRUE(aborting);
  EXPECT_NE(progress.Reason().find("at most 1023 pages"), std::string::npos) << progress.Reason();
  EXPECT_EQ(stream.Size(), 4300);
}

TEST(DcxWriter, AppendingToAFileThatIsNotMultiPagePcxFails) {
  TPxMemoryStream stream(Bytes(100, 7));
  auto bitmap = RgbaBitmap(2, 2, RgbaPattern(2, 2, 0, 0));
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  WriteDcxStream(stream, true, *bitmap, params, progress);
  EXPECT_TRUE(aborting);
  EXPECT_NE(progress.Reason().find("cannot add a page"), std::string::npos) << progress.Reason();
}

}  // namespace
