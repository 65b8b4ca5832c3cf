// Ghostscript and poppler render our PostScript and PDF pages back to the
// image's pixels at the image's resolution, on pages of the image's size.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

// One single-page case. The same compression is used for the PostScript file and for the PDF file.
struct PageCase {
  const char* name;
  TPxPixelFormat format;
  int width;
  int height;
  int dpiX;  // 0: none, drawn at 72
  int dpiY;
  std::uint8_t compression = pcFlate;
};

// Exact cases: lossless data at the image's resolution.
const PageCase kExactCases[] = {
    {"rgb", px24RGB, 21, 9, 300, 300},
    {"gray", px8g, 17, 5, 150, 150},
    {"1-bit, odd width", px1g, 13, 7, 72, 72},
    {"indexed, indexes past the palette", px8p, 12, 6, 96, 96},
    {"rgb lzw, other vertical dpi", px24RGB, 10, 8, 200, 100, pcLzw},
    {"gray lzw", px8g, 9, 9, 600, 600, pcLzw},
    {"no resolution", px24RGB, 5, 3, 0, 0},
    {"1 x 1", px24RGB, 1, 1, 300, 300},
    {"10000 x 1", px8g, 10000, 1, 300, 300},
    {"1 x 300, 1-bit", px1g, 1, 300, 300, 300},
    {"1-bit with DCT asked stays exact", px1g, 11, 4, 72, 72, pcDct},
    {"16-bit gray as 8-bit", px16g, 7, 6, 72, 72},
};

// The resolution a page is drawn at: a missing (0) resolution counts as 72 dpi.
int Drawn(int dpi) { return dpi > 0 ? dpi : 72; }

// Only the indexed case gets a palette, 16 entries from PatternColour; the pattern's seed is width
// + height.
std::unique_ptr<TPxBitmap> CaseImage(const PageCase& c) {
  auto image = PatternBitmap(c.width, c.height, c.format, c.width + c.height);
  if (c.format == px8p) {
    image->SetPaletteCount(16);
    for (int i = 0; i < 16; ++i) image->SetPaletteEntry(i, PatternColour(i, 0, 16));
  }
  return image;
}

// What the page shows: the image at 8 bits per channel.
Bytes Expected(const TPxBitmap& image) { return RgbDump(image); }

class PageOracle : public ::testing::Test {
 protected:
  // Writes one image as a file of its own: the last writer argument is false for this single page.
  // Any abort fails the test, and the bytes go to a file in the temporary directory.
  fs::path Write(TPxBitmap& image, const TPxIOParams& params, bool pdf, const std::string& name) {
    TPxMemoryStream stream;
    bool aborting = false;
    TPxIOProgress progress(aborting);
    if (pdf) {
      WritePdfStream(stream, image, params, progress, false);
    } else {
      WritePsStream(stream, image, params, progress, false);
    }
    EXPECT_FALSE(aborting) << progress.Reason();
    const fs::path file = fs::path(dir_.File(name));
    WriteFile(file, stream.Data());
    return file;
  }

  // The case number n goes into the file name, so every case keeps its own file in the temporary
  // directory.
  fs::path WriteCase(const PageCase& c, TPxBitmap& image, bool pdf, int n) {
    TPxIOParams params;
    params.DpiX = c.dpiX;
    params.DpiY = c.dpiY;
    params.PsCompression = c.compression;
    params.PdfCompression = c.compression;
    return Write(image, params, pdf, "case" + std::to_string(n) + (pdf ? ".pdf" : ".ps"));
  }

  TempDirectory dir_;
};

TEST_F(PageOracle, PdfPagesRenderToTheImagesPixelsOnPagesOfItsSize) {
  if (!HavePoppler() || !HaveGhostscript()) GTEST_SKIP() << "poppler or Ghostscript is missing";
  int n = 0;
  for (const PageCase& c : kExactCases) {
    SCOPED_TRACE(c.name);
    auto image = CaseImage(c);
    const fs::path file = WriteCase(c, *image, true, n++);
    const PdfInfo info = ReadPdfInfo(file);
    EXPECT_EQ(info.pages, 1);
    ASSERT_EQ(info.sizes.size(), 1u) << info.text;
    // For example, the "rgb" case is 21 px at 300 dpi, so its page is 21 * 72 / 300 = 5.04 points
    // wide.
    EXPECT_NEAR(info.sizes[0].first, c.width * 72.0 / Drawn(c.dpiX), 0.01);
    EXPECT_NEAR(info.sizes[0].second, c.height * 72.0 / Drawn(c.dpiY), 0.01);
    // Both renderers draw at the drawn resolution, so one image pixel becomes one rendered pixel
    // and the sizes must match exactly.
    const RenderedPage poppler = PopplerPage(file, 1, Drawn(c.dpiX), Drawn(c.dpiY));
    EXPECT_EQ(poppler.width, c.width);
    EXPECT_EQ(poppler.height, c.height);
    EXPECT_TRUE(poppler.rgb == Expected(*image)) << "poppler's pixels differ";
    // The same PDF goes through Ghostscript as well, so the file has to satisfy both readers.
    const auto gs = GhostscriptPages(file, Drawn(c.dpiX), Drawn(c.dpiY));
    ASSERT_EQ(gs.size(), 1u);
    EXPECT_EQ(gs[0].width, c.width);
    EXPECT_EQ(gs[0].height, c.height);
    EXPECT_TRUE(gs[0].rgb == Expected(*image)) << "Ghostscript's pixels differ";
  }
}

TEST_F(PageOracle, PostScriptPagesRenderToTheImagesPixelsOnPagesOfItsSize) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript is missing";
  int n = 0;
  for (const PageCase& c : kExactCases) {
    SCOPED_TRACE(c.name);
    auto image = CaseImage(c);
    const fs::path file = WriteCase(c, *image, false, n++);
    const auto gs = GhostscriptPages(file, Drawn(c.dpiX), Drawn(c.dpiY));
    ASSERT_EQ(gs.size(), 1u);
    EXPECT_EQ(gs[0].width, c.width);
    EXPECT_EQ(gs[0].height, c.height);
    EXPECT_TRUE(gs[0].rgb == Expected(*image)) << "Ghostscript's pixels differ";
    const Bytes bytes = ReadFile(file);
    const std::string text(bytes.begin(), bytes.end());
    // The bounding box is the page size in points, rounded up to a whole number. For example, 10
    // px at 200 dpi gives 3.6, written as 4, and 21 px at 300 dpi gives 5.04, written as 6.
    const auto box = [](double points) { return std::to_string(static_cast<int>(std::ceil(points))); };
    EXPECT_NE(text.find("%%BoundingBox: 0 0 " + box(c.width * 72.0 / Drawn(c.dpiX)) + " " +
                        box(c.height * 72.0 / Drawn(c.dpiY)) + "\n"),
              std::string::npos);
  }
}

// A colour image with a pattern of transparency.
std::unique_ptr<TPxBitmap> ImageWithAlpha() {
  // The alpha value x * 18 + y * 3 is cast to 8 bits, so it wraps. At x = 14, y = 6 it is 270,
  // which is stored as 14, so both high and low values appear in the image.
  auto image = PatternBitmap(15, 7, px24RGB, 3);
  TPxBitmap* alpha = image->AlphaChannel();
  for (int y = 0; y < alpha->Height(); ++y) {
    for (int x = 0; x < alpha->Width(); ++x) alpha->Scanline(y)[x] = static_cast<std::uint8_t>(x * 18 + y * 3);
  }
  return image;
}

TEST_F(PageOracle, PdfKeepsTheAlphaChannelAsTheImagesSoftMask) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler is missing";
  auto image = ImageWithAlpha();
  TPxIOParams params;
  params.DpiX = params.DpiY = 72;
  const fs::path file = Write(*image, params, true, "alpha.pdf");
  const auto images = PdfImages(file);
  // The PDF carries two images, the colours and then the soft mask. The mask comes out as a PGM
  // file whose gray samples ReadPnm repeats into red, green and blue.
  ASSERT_EQ(images.size(), 2u);
  EXPECT_TRUE(images[0].rgb == RgbDump(*image));
  EXPECT_TRUE(images[1].rgb == RgbDump(*image->AlphaChannel()));
  // Drawn over white paper.
  const RenderedPage page = PopplerPage(file, 1, 72, 72);
  const Bytes colour = RgbDump(*image);
  const Bytes alpha = RgbDump(*image->AlphaChannel());
  ASSERT_EQ(page.rgb.size(), colour.size());
  for (std::size_t i = 0; i < colour.size(); ++i) {
    // Each byte is blended over white as c * a / 255 + 255 * (255 - a) / 255. For example, colour
    // 100 with alpha 51 gives (5100 + 52020) / 255 = 224. The tolerance of 1 allows for the
    // renderer's rounding.
    const double over = (colour[i] * alpha[i] + 255.0 * (255 - alpha[i])) / 255.0;
    ASSERT_NEAR(page.rgb[i], over, 1.0) << "byte " << i;
  }
}

TEST_F(PageOracle, PostScriptDrawsTheColoursWithoutTheAlphaAndSaysSo) {
  if (!HaveGhostscript()) GTEST_SKIP() << "Ghostscript is missing";
  auto image = ImageWithAlpha();
  TPxIOParams params;
  params.DpiX = params.DpiY = 72;
  const fs::path file = Write(*image, params, false, "alpha.ps");
  const auto pages = GhostscriptPages(file, 72, 72);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0].rgb == RgbDump(*image));
  const Bytes bytes = ReadFile(file);
  // The PostScript page shows only the colours, and the file's text must carry the note that the
  // alpha was dropped.
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("alpha channel is left out"), std::string::npos);
}

// A smooth picture, as DCT data is meant for.
std::unique_ptr<TPxBitmap> SmoothImage(TPxPixelFormat format) {
  // The gradients change by only a few levels per pixel, a picture that DCT data keeps close.
  // SetPixelFormat then turns it into the format under test.
  auto image = RgbImage(40, 24, [](int x, int y) {
    return TPxRGB{static_cast<std::uint8_t>(100 + y * 4), static_cast<std::uint8_t>(60 + x * 3),
                  static_cast<std::uint8_t>(40 + x * 2 + y * 2)};
  });
  image->SetPixelFormat(format);
  return image;
}

// DCT data is lossy, so the check is statistical: the mean absolute difference must stay below 2,
// and no single sample may be off by more than 24.
void ExpectClose(const Bytes& rendered, const Bytes& expected) {
  ASSERT_EQ(rendered.size(), expected.size());
  double sum = 0;
  int worst = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int d = std::abs(rendered[i] - expected[i]);
    sum += d;
    worst = std::max(worst, d);
  }
  EXPECT_LT(sum / static_cast<double>(expected.size()), 2.0);
  EXPECT_LE(worst, 24);  // at sharp edges of palette colours
}

TEST_F(PageOracle, DctPagesRenderCloseToTheImage) {
  if (!HavePoppler() || !HaveGhostscript()) GTEST_SKIP() << "poppler or Ghostscript is missing";
  // The indexed case is included too, so a palette image also goes through DCT compression.
  for (TPxPixelFormat format : {px24RGB, px8g, px8p}) {
    SCOPED_TRACE(PixelFormatName(format));
    auto image = SmoothImage(format);
    TPxIOParams params;
    params.DpiX = params.DpiY = 72;
    params.PdfCompression = params.PsCompression = pcDct;
    // Quality 95 keeps the DCT loss within the thresholds of ExpectClose.
    params.JpegQuality = 95;
    const fs::path pdf = Write(*image, params, true, "dct.pdf");
    ExpectClose(PopplerPage(pdf, 1, 72, 72).rgb, RgbDump(*image));
    // at(0) throws if Ghostscript produced no page, instead of reading past the end.
    ExpectClose(GhostscriptPages(pdf, 72, 72).at(0).rgb, RgbDump(*image));
    const fs::path ps = Write(*image, params, false, "dct.ps");
    // The PostScript file can only be rendered by Ghostscript, so it gets just this one check.
    ExpectClose(GhostscriptPages(ps, 72, 72).at(0).rgb, RgbDump(*image));
  }
}

}  // namespace
