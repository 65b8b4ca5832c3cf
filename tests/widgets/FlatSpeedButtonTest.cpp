/*
 * Checks how TFlatSpeedButton draws and signals. Its glyph is a horizontal strip of kGlyphStates
 * equal squares, one per button state, painted here in solid colours so one rendered pixel tells
 * which square is shown. Tests move the button through hover, press, check and disable, then
 * measure where the glyph and black caption ink land for captions below and beside it.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "widgets/FlatSpeedButton.h"
#include "widgets/WidgetTestSupport.h"

namespace {

// One solid colour per state: normal, hot, down, disabled, checked.
const QColor kStateColors[kGlyphStates] = {Qt::red, Qt::green, Qt::blue, Qt::gray, Qt::yellow};

// State i fills columns i * size to i * size + size - 1 of a strip size pixels high.
QPixmap StateStrip(int size) {
  QPixmap strip(size * kGlyphStates, size);
  QPainter painter(&strip);
  for (int i = 0; i < kGlyphStates; ++i) painter.fillRect(i * size, 0, size, size, kStateColors[i]);
  return strip;
}

class FlatSpeedButtonTest : public testing::Test {
 protected:
  void SetUp() override {
    button.SetGlyph(StateStrip(32));
    button.resize(54, 50);
    button.show();
  }

  // Samples the middle of the 54 x 50 button, which lies inside a centred 32-pixel glyph.
  QColor Shown() { return Render(button).pixelColor(27, 25); }

  TFlatSpeedButton button;
};

TEST_F(FlatSpeedButtonTest, ShowsTheImageOfEachState) {
  EXPECT_EQ(button.State(), TButtonState::bsUp);
  EXPECT_EQ(Shown(), kStateColors[0]);

  SendEnter(button);
  EXPECT_EQ(button.State(), TButtonState::bsHot);
  EXPECT_EQ(Shown(), kStateColors[1]);

  button.setDown(true);
  EXPECT_EQ(button.State(), TButtonState::bsDown);
  EXPECT_EQ(Shown(), kStateColors[2]);
  button.setDown(false);

  SendLeave(button);
  button.setCheckable(true);
  button.setChecked(true);
  EXPECT_EQ(button.State(), TButtonState::bsExclusive);
  EXPECT_EQ(Shown(), kStateColors[4]);

  // A disabled button shows the disabled square even though it was checked.
  button.setEnabled(false);
  EXPECT_EQ(button.State(), TButtonState::bsDisabled);
  EXPECT_EQ(Shown(), kStateColors[3]);
}

TEST_F(FlatSpeedButtonTest, GlyphIsCentredWithoutACaption) {
  const QImage image = Render(button);
  // A 32-pixel glyph in 54 x 50 starts at ((54 - 32) / 2, (50 - 32) / 2) = (11, 9) and ends at
  // (42, 40); the pixels just outside must differ.
  EXPECT_EQ(image.pixelColor(11, 9), kStateColors[0]);
  EXPECT_EQ(image.pixelColor(42, 40), kStateColors[0]);
  EXPECT_NE(image.pixelColor(10, 9), kStateColors[0]);
  EXPECT_NE(image.pixelColor(43, 40), kStateColors[0]);
}

// Rows and columns of the button that show the normal glyph, and whether
// black caption ink lies in a rectangle.
QRect GlyphArea(const QImage& image) {
  // Unites a one-pixel rectangle per matching pixel, giving the bounding box of the normal-state
  // colour.
  QRect area;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == kStateColors[0]) area |= QRect(x, y, 1, 1);
  return area;
}

bool HasInk(const QImage& image, const QRect& rect) {
  // Only exact black counts as ink; the rectangle's right and bottom are inclusive.
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (image.pixelColor(x, y) == QColor(Qt::black)) return true;
  return false;
}

TEST_F(FlatSpeedButtonTest, CaptionUnderTheGlyphIsCentredWithIt) {
  button.SetGlyph(StateStrip(24));
  button.SetCaption("Add");
  button.resize(36, 343);
  const QImage image = Render(button);
  const QRect glyph = GlyphArea(image);
  EXPECT_EQ(glyph.size(), QSize(24, 24));
  // Horizontally centred: (36 - 24) / 2 = 6.
  EXPECT_EQ(glyph.left(), 6);
  // The glyph, a 2-pixel gap and one text line are centred as one block; rounding may put the
  // glyph one pixel off.
  const int block = 24 + 2 + button.fontMetrics().height();
  EXPECT_LE(std::abs(glyph.top() - (343 - block) / 2), 1);
  EXPECT_TRUE(HasInk(image, QRect(0, glyph.bottom() + 1, 36, block - 24)));
  EXPECT_FALSE(HasInk(image, QRect(0, 0, 36, glyph.top())));
  EXPECT_TRUE(button.font().bold());
}

TEST_F(FlatSpeedButtonTest, OneLineCaptionFitsUnderA32PixelGlyphIn48Pixels) {
  button.SetCaption("Generate Key");
  button.resize(94, 48);
  const QImage image = Render(button);
  const QRect glyph = GlyphArea(image);
  EXPECT_EQ(glyph.size(), QSize(32, 32));
  // With no room to centre, the glyph sits at the top so one caption line fits in the rows below
  // it.
  EXPECT_LE(glyph.top(), 1);
  EXPECT_TRUE(HasInk(image, QRect(0, glyph.bottom() + 1, 94, 48 - glyph.bottom() - 1)));
}

TEST_F(FlatSpeedButtonTest, CaptionBesideTheGlyph) {
  button.SetGlyph(StateStrip(24));
  button.SetGlyphLayout(TButtonLayout::blGlyphLeft);
  button.SetCaption("Ok");
  button.resize(85, 37);
  const QImage image = Render(button);
  const QRect glyph = GlyphArea(image);
  // Glyph-left layout centres the glyph vertically, (37 - 24) / 2 = 6, with the caption ink right
  // of it and none to its left.
  EXPECT_EQ(glyph.top(), (37 - 24) / 2);
  EXPECT_TRUE(HasInk(image, QRect(glyph.right() + 1, 0, 85 - glyph.right() - 1, 37)));
  EXPECT_FALSE(HasInk(image, QRect(0, 0, glyph.left(), 37)));
}

TEST_F(FlatSpeedButtonTest, SignalsEnterExitAndClick) {
  QSignalSpy enter(&button, &TFlatSpeedButton::mouseEnter);
  QSignalSpy exit(&button, &TFlatSpeedButton::mouseExit);
  QSignalSpy clicked(&button, &TFlatSpeedButton::clicked);
  SendEnter(button);
  QTest::mouseClick(&button, Qt::LeftButton);
  SendLeave(button);
  // One enter, one leave and one click each give exactly one signal.
  EXPECT_EQ(enter.count(), 1);
  EXPECT_EQ(exit.count(), 1);
  EXPECT_EQ(clicked.count(), 1);
}

}  // namespace
