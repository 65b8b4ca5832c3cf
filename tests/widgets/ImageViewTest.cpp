/*
 * Checks TImageView by filling its view bitmap, calling Update, and then reading back either
 * ImageRect or the pixels that Render grabs from the widget. Most tests follow the same order:
 * size and style the view, fill ViewBitmap, call Update, then inspect. The processing test expects
 * the render to change after ViewProc calls without another Update. Colours are TColor values in
 * 0x00BBGGRR order, so kRed is pure red and kViewBackground is grey 223.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "widgets/ImageView.h"
#include "widgets/WidgetTestSupport.h"

namespace {

constexpr TColor kRed = 0x0000FF;
constexpr TColor kViewBackground = 0xDFDFDF;

// One fit case: the widget size, the bitmap size, and the rectangle the image should take once it
// is scaled with its aspect ratio kept and centred.
struct FitCase {
  QSize view;
  QSize image;
  QRect expected;
};

class ImageViewFitTest : public testing::TestWithParam<FitCase> {};

TEST_P(ImageViewFitTest, ImageIsScaledToFitAndCentred) {
  const FitCase& c = GetParam();
  TImageView view;
  view.SetBackgroundStyle(pxbsSolid);
  view.resize(c.view);
  FillBitmap(view.ViewBitmap(), c.image.width(), c.image.height(), kRed);
  view.Update();
  EXPECT_EQ(view.ImageRect(), c.expected);
  const QImage image = Render(view);
  EXPECT_EQ(image.pixelColor(c.expected.center()), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(c.expected.topLeft()), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(c.expected.bottomRight()), QColor(255, 0, 0));
  // Where the fit leaves a margin, the pixel just outside the image must be the background grey
  // 223. The fit test never sets a colour, so this is what the default background paints as.
  if (c.expected.top() > 0) {
    EXPECT_EQ(image.pixelColor(c.expected.left(), c.expected.top() - 1), QColor(223, 223, 223));
  }
  if (c.expected.left() > 0) {
    EXPECT_EQ(image.pixelColor(c.expected.left() - 1, c.expected.top()), QColor(223, 223, 223));
  }
}

// Worked: 200x100 into 100x100 halves to 100x50, with top (100-50)/2 = 25. 100x400 quarters to
// 25x100, with left (100-25)/2 = 37 after truncation. 20x20 in 200x100 is enlarged to 100x100 at
// left 50, so small images grow too. An equal size fills the view.
INSTANTIATE_TEST_SUITE_P(Sizes, ImageViewFitTest,
                         testing::Values(FitCase{{100, 100}, {200, 100}, {0, 25, 100, 50}},
                                         FitCase{{100, 100}, {100, 400}, {37, 0, 25, 100}},
                                         FitCase{{200, 100}, {20, 20}, {50, 0, 100, 100}},
                                         FitCase{{120, 80}, {120, 80}, {0, 0, 120, 80}}));

TEST(ImageViewTest, HighQualityFilterAveragesWhenShrinking) {
  TImageView view;
  view.resize(50, 50);
  // Alternating black and white columns, twice the view's size.
  TPxBitmap& bitmap = view.ViewBitmap();
  bitmap.Allocate(100, 100, px24RGB);
  for (int y = 0; y < 100; ++y) {
    std::uint8_t* row = bitmap.Scanline(y);
    // Row bytes 0..299 hold 100 RGB pixels and x/3 is the pixel index, so pixel 0 is black, pixel
    // 1 is white (bytes 3..5 = 255), and so on.
    for (int x = 0; x < 300; ++x) row[x] = (x / 3) % 2 ? 255 : 0;
  }
  view.Update();
  const QColor middle = Render(view).pixelColor(25, 25);
  // Halving averages each black/white pair to about 128. The 90..165 window rejects the 0 or 255
  // that picking single pixels would give.
  EXPECT_GT(middle.red(), 90);
  EXPECT_LT(middle.red(), 165);
}

TEST(ImageViewTest, ResetViewLeavesOnePixelOfTheBackground) {
  TImageView view;
  view.SetBackground(kViewBackground);
  FillBitmap(view.ViewBitmap(), 30, 20, kRed);
  view.Update();
  EXPECT_FALSE(view.IsViewEmpty());
  // The bitmap is filled with the background before the reset. Afterwards the view counts as empty
  // yet keeps a 1x1 bitmap of grey 0xDF.
  view.FillBackground();
  view.ResetView();
  EXPECT_TRUE(view.IsViewEmpty());
  ASSERT_EQ(view.ViewBitmap().Width(), 1);
  ASSERT_EQ(view.ViewBitmap().Height(), 1);
  const std::uint8_t* pixel = view.ViewBitmap().Scanline(0);
  // Bytes 0 and 2 are the two outer channels; with a grey background their order does not matter.
  EXPECT_EQ(pixel[0], 0xDF);
  EXPECT_EQ(pixel[2], 0xDF);
  EXPECT_TRUE(view.ImageRect().isEmpty());
}

TEST(ImageViewTest, EmptyViewShowsTheGradientFromBackgroundToGradientEnd) {
  TImageView view;
  // 256 rows let the gradient from grey 223 to black step once per row, so the top row equals the
  // background and the last row equals the gradient end. Row 100 must be lighter than row 200.
  view.resize(60, 256);
  view.SetBackground(kViewBackground);
  view.SetBackgroundStyle(pxbsGradient);
  view.SetGradientEnd(0);
  view.ResetView();
  const QImage image = Render(view);
  EXPECT_EQ(image.pixelColor(30, 0), QColor(223, 223, 223));
  EXPECT_EQ(image.pixelColor(30, 255), QColor(0, 0, 0));
  EXPECT_GT(image.pixelColor(30, 100).red(), image.pixelColor(30, 200).red());
}

TEST(ImageViewTest, ProcessingRepaintsTheViewWithTheChangedPixels) {
  TImageView view;
  view.resize(40, 40);
  FillBitmap(view.ViewBitmap(), 40, 40, 0x808080);
  view.Update();
  const QImage before = Render(view);
  // No Update follows. The render must differ after Encrypt and return exactly to the first render
  // after Decrypt with the same key.
  view.ViewProc().Encrypt("Ox Tide");
  EXPECT_NE(Render(view), before);
  view.ViewProc().Decrypt("Ox Tide");
  EXPECT_EQ(Render(view), before);
}

TEST(ImageViewTest, HiddenTextRoundTripsThroughTheViewsProcessingObject) {
  TImageView view;
  FillBitmap(view.ViewBitmap(), 64, 64, 0x404040);
  view.Update();
  view.ViewProc().WriteHiddenText("secret");
  EXPECT_EQ(view.ViewProc().ReadHiddenText(), "secret");
  view.ViewProc().RemoveHiddenText();
  // After removal, reading yields an empty string rather than the old text.
  EXPECT_EQ(view.ViewProc().ReadHiddenText(), "");
}

TEST(ImageViewTest, PointerEnterAndLeaveAreSignalled) {
  TImageView view;
  QSignalSpy enter(&view, &TImageView::mouseEnter);
  QSignalSpy leave(&view, &TImageView::mouseLeave);
  SendEnter(view);
  SendLeave(view);
  // One enter event and one leave event each emit their signal exactly once.
  EXPECT_EQ(enter.count(), 1);
  EXPECT_EQ(leave.count(), 1);
}

}  // namespace
