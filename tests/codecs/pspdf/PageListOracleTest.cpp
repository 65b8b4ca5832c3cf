// Several images written as the pages of one file, as a list is saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Oracle.h"
#include "codecs/bmp/BmpTestSupport.h"
#include "codecs/pspdf/PageImage.h"
#include "codecs/pspdf/PageRender.h"
#include "codecs/pspdf/PsPdf.h"
#include "io/TestImages.h"

namespace {

namespace fs = std::filesystem;

// One page of the list: its pixel format, its size in pixels, the resolution written for both
// axes, and the compression used for both PostScript and PDF.
struct Page {
  TPxPixelFormat format;
  int width;
  int height;
  int dpi;
  std::uint8_t compression;
};

// Pages of other sizes, resolutions, colours and compressions; the LZW
// page first, so that the Flate page after it raises the PostScript level.
const Page kPages[] = {
    {px8g, 9, 4, 72, pcLzw},
    {px24RGB, 30, 12, 144, pcFlate},
    {px1g, 17, 40, 300, pcFlate},
};

// SetUp builds one pattern bitmap per kPages entry, in the same order, so images_[i] is always the
// image of kPages[i].
class PageList : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const Page& page : kPages) images_.push_back(PatternBitmap(page.width, page.height, page.format, page.width));
  }

  // Writes every image into one memory stream, one writer call per page. The stream is rewound to
  // 0 before each call, and every call after the first passes true as its last argument. Any abort
  // fails the test, with the progress reason shown.
  fs::path WriteAll(bool pdf) {
    TPxMemoryStream stream;
    for (std::size_t i = 0; i < std::size(kPages); ++i) {
      TPxIOParams params;
      params.DpiX = params.DpiY = kPages[i].dpi;
      params.PsCompression = params.PdfCompression = kPages[i].compression;
      bool aborting = false;
      TPxIOProgress progress(aborting);
      stream.Seek(0);
      if (pdf) {
        WritePdfStream(stream, *images_[i], params, progress, i > 0);
      } else {
        WritePsStream(stream, *images_[i], params, progress, i > 0);
      }
      EXPECT_FALSE(aborting) << progress.Reason();
    }
    const fs::path file = dir_.File(pdf ? "list.pdf" : "list.ps");
    WriteFile(file, stream.Data());
    return file;
  }

  std::vector<std::unique_ptr<TPxBitmap>> images_;
  TempDirectory dir_;
};

TEST_F(PageList, PdfHoldsOnePageOfItsOwnSizePerImage) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler is missing";
  const fs::path file = WriteAll(true);
  const PdfInfo info = ReadPdfInfo(file);
  EXPECT_EQ(info.pages, 3);
  // "rror" matches both "Error" and "error" in pdfinfo's output.
  EXPECT_EQ(info.text.find("rror"), std::string::npos) << info.text;
  ASSERT_EQ(info.sizes.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const Page& page = kPages[i];
    SCOPED_TRACE(i);
    // A page's size in points is pixels * 72 / dpi. For example, the second page is 30 px at 144
    // dpi, which gives 15 points.
    EXPECT_NEAR(info.sizes[i].first, page.width * 72.0 / page.dpi, 0.01);
    EXPECT_NEAR(info.sizes[i].second, page.height * 72.0 / page.dpi, 0.01);
    // Rendering at the page's own resolution gives one device pixel per image pixel, so the bytes
    // can be compared exactly.
    const RenderedPage rendered = PopplerPage(file, static_cast<int>(i) + 1, page.dpi, page.dpi);
    EXPECT_EQ(rendered.width, page.width);
    EXPECT_TRUE(rendered.rgb == RgbDump(*images_[i]));
  }
}

TEST_F(PageList, PostScriptHoldsOnePageOfItsOwnSizePerImage) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript is missing";
  const fs::path file = WriteAll(false);
  const Bytes bytes = ReadFile(file);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("%%LanguageLevel: 3\n"), std::string::npos);
  // The trailer's box covers the largest page in each direction: the width is 30 * 72 / 144 = 15,
  // and the height is 40 * 72 / 300 = 9.6, rounded up to 10.
  EXPECT_NE(text.find("%%Trailer\n%%BoundingBox: 0 0 15 10\n"), std::string::npos);
  EXPECT_NE(text.find("%%Pages: 3\n%%EOF\n"), std::string::npos);
  // The first and last "%%Trailer" are at the same place only if there is exactly one trailer.
  EXPECT_EQ(text.find("%%Trailer"), text.rfind("%%Trailer"));
  for (std::size_t i = 0; i < 3; ++i) {
    const Page& page = kPages[i];
    SCOPED_TRACE(i);
    // Ghostscript renders all three pages at this page's resolution, but only page i, rendered at
    // its own dpi, is compared.
    const auto rendered = GhostscriptPages(file, page.dpi, page.dpi);
    ASSERT_EQ(rendered.size(), 3u);
    EXPECT_EQ(rendered[i].width, page.width);
    EXPECT_EQ(rendered[i].height, page.height);
    EXPECT_TRUE(rendered[i].rgb == RgbDump(*images_[i]));
  }
}

}  // namespace
