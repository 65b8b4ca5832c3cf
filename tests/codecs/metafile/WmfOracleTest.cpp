// libwmf's own rasteriser as the other side: a metafile the test puts
// together draws like wmf2gd draws it at the same size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "Oracle.h"
#include "bitmap/Bitmap.h"
#include "codecs/metafile/Metafile.h"
#include "codecs/metafile/WmfBuilder.h"
#include "formats/ImageIO.h"
#include "io/FileTypes.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Fixed path to libwmf's tool; the fixture skips when it is not executable there.
constexpr const char* kWmf2gd = "/usr/bin/wmf2gd";

// One drawing: `width` x `height` is the placeable box in units of `unitsPerInch`, and `draw` adds
// its records.
struct Case {
  const char* name;
  int width;
  int height;
  int unitsPerInch;  // 0: no placeable header
  std::function<void(TWmfBuilder&)> draw;
};

// Record parameters go in WMF's order, y before x, so the window is 160 wide and 120 high. The
// rectangle's bottom, right, top, left give 0,0 to 100,80, and the ellipse's give 60,40 to
// 160,120. Brush, pen and second brush take object slots 0, 1 and 2 in creation order, as the
// selects assume.
void Shapes(TWmfBuilder& b) {
  b.Record(TWmfBuilder::kSetWindowOrg, {0, 0});
  b.Record(TWmfBuilder::kSetWindowExt, {120, 160});
  b.Brush(0x0000FF);
  b.Record(TWmfBuilder::kSelectObject, {0});
  b.Pen(1, 0x000000);
  b.Record(TWmfBuilder::kSelectObject, {1});
  b.Record(TWmfBuilder::kRectangle, {80, 100, 0, 0});
  b.Brush(0xFF8000);
  b.Record(TWmfBuilder::kSelectObject, {2});
  b.Record(TWmfBuilder::kEllipse, {120, 160, 40, 60});
}

// A green pen 3 wide and a gray brush over a 100 x 100 window. It draws a diagonal line, a
// four-point polygon given as a count then x, y pairs, and a three-point polyline.
void Lines(TWmfBuilder& b) {
  b.Record(TWmfBuilder::kSetWindowOrg, {0, 0});
  b.Record(TWmfBuilder::kSetWindowExt, {100, 100});
  b.Pen(3, 0x00A000);
  b.Record(TWmfBuilder::kSelectObject, {0});
  b.Record(TWmfBuilder::kMoveTo, {0, 0});
  b.Record(TWmfBuilder::kLineTo, {100, 100});
  b.Brush(0x808080);
  b.Record(TWmfBuilder::kSelectObject, {1});
  b.Record(TWmfBuilder::kPolygon, {4, 10, 90, 50, 10, 90, 90, 50, 60});
  b.Record(TWmfBuilder::kPolyline, {3, 0, 50, 50, 0, 100, 50});
}

// The twips case gives 1500 * 96 / 1440 = 100 pixels a side. Without a placeable header the size
// is not checked; the tool only has to match it.
const Case kCases[] = {
    {"placeable, 1 unit a pixel", 160, 120, 96, Shapes},
    {"placeable, twips", 1500, 1500, 1440, Lines},
    {"no placeable header", 100, 100, 0, Lines},
};

class WmfOracle : public testing::Test {
 protected:
  void SetUp() override {
    if (access(kWmf2gd, X_OK) != 0) GTEST_SKIP() << "wmf2gd is missing";
    std::string pattern = "/tmp/veilpix-wmf-XXXXXX";
    // mkdtemp fills in the XXXXXX of `pattern` in place, so afterwards it holds the directory
    // made.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // dir_ stays empty when SetUp skipped before making it.
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // wmf2gd's drawing at width x height, as a bitmap.
  void ToolDraw(const fs::path& file, int width, int height, TPxBitmap& out) {
    const fs::path png = dir_ / "tool.png";
    const std::string command = std::string(kWmf2gd) + " --maxwidth=" + std::to_string(width) +
                                " --maxheight=" + std::to_string(height) + " --maxsize -o " +
                                png.string() + " " + file.string() + " >/dev/null 2>&1";
    // The tool's output is silenced, and a failing status reports the command.
    ASSERT_EQ(RunCommand(command).status, 0) << command;
    TImageIO io(&out);
    io.LoadFromFile(png.string());
    ASSERT_FALSE(io.Aborting()) << io.LastError();
    out.RemoveAlphaChannel(true, 0xFFFFFF);  // the tool's page is clear, ours white
  }

  fs::path dir_;
};

// Pixels whose channels differ by more than 8: where a shape's edge fell
// on the other side of a pixel.
int DifferentPixels(const TPxBitmap& a, const TPxBitmap& b) {
  // Both bitmaps must have the same size and three bytes a pixel. The break counts each pixel
  // once, however many of its channels differ.
  int count = 0;
  for (int y = 0; y < a.Height(); ++y) {
    const std::uint8_t* p = a.Scanline(y);
    const std::uint8_t* q = b.Scanline(y);
    for (int x = 0; x < a.Width() * 3; x += 3) {
      for (int c = 0; c < 3; ++c) {
        if (std::abs(p[x + c] - q[x + c]) > 8) {
          ++count;
          break;
        }
      }
    }
  }
  return count;
}

TEST_F(WmfOracle, DrawsLikeTheLibrarysRasteriser) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TWmfBuilder builder;
    c.draw(builder);
    const fs::path file = dir_ / "drawing.wmf";
    WriteFile(file, builder.File(c.width, c.height, c.unitsPerInch));
    TPxBitmap ours;
    TImageIO io(&ours);
    io.LoadFromFile(file.string());
    ASSERT_FALSE(io.Aborting()) << io.LastError();
    EXPECT_EQ(io.Params().FileType, ftWMF);
    if (c.unitsPerInch > 0) {
      EXPECT_EQ(ours.Width(), c.width * kMetafileDpi / c.unitsPerInch);
      EXPECT_EQ(ours.Height(), c.height * kMetafileDpi / c.unitsPerInch);
    }
    TPxBitmap tool;
    ToolDraw(file, ours.Width(), ours.Height(), tool);
    ASSERT_EQ(tool.Width(), ours.Width());
    ASSERT_EQ(tool.Height(), ours.Height());
    // Up to 1% of the pixels may differ, for edges rounded the other way.
    EXPECT_LE(DifferentPixels(ours, tool), ours.Width() * ours.Height() / 100);
  }
}

}  // namespace
