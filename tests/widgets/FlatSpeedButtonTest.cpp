#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "widgets/FlatSpeedButton.h"
#include "widgets/WidgetTestSupport.h"

namespace {

// One solid colour per state: normal, hot, down, disabled, checked.
const QColor kStateColors[kGlyphStates] = {Qt::red, Qt::green, Qt::blue, Qt::gray, Qt::yellow};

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

  button.setEnabled(false);
  EXPECT_EQ(button.State(), TButtonState::bsDisabled);
  EXPECT_EQ(Shown(), kStateColors[3]);
}

TEST_F(FlatSpeedButtonTest, GlyphIsCentredWithoutACaption) {
  const QImage image = Render(button);
  EXPECT_EQ(image.pixelColor(11, 9), kStateColors[0]);
  EXPECT_EQ(image.pixelColor(42, 40), kStateColors[0]);
  EXPECT_NE(image.pixelColor(10, 9), kStateColors[0]);
  EXPECT_NE(image.pixelColor(43, 40), kStateColors[0]);
}

TEST_F(FlatSpeedButtonTest, CaptionGoesUnderTheGlyph) {
  button.SetGlyph(StateStrip(24));
  button.SetCaption("Add");
  button.resize(36, 343);
  const QImage image = Render(button);
  int glyphBottom = -1;
  for (int y = 0; y < image.height(); ++y)
    if (image.pixelColor(18, y) == kStateColors[0]) glyphBottom = y;
  ASSERT_GE(glyphBottom, 0);
  EXPECT_LT(glyphBottom, 40);
  bool ink = false;
  for (int y = glyphBottom + 1; y < glyphBottom + 30; ++y)
    for (int x = 0; x < 36; ++x) ink |= image.pixelColor(x, y) == QColor(Qt::black);
  EXPECT_TRUE(ink);
  EXPECT_TRUE(button.font().bold());
}

TEST_F(FlatSpeedButtonTest, SignalsEnterExitAndClick) {
  QSignalSpy enter(&button, &TFlatSpeedButton::mouseEnter);
  QSignalSpy exit(&button, &TFlatSpeedButton::mouseExit);
  QSignalSpy clicked(&button, &TFlatSpeedButton::clicked);
  SendEnter(button);
  QTest::mouseClick(&button, Qt::LeftButton);
  SendLeave(button);
  EXPECT_EQ(enter.count(), 1);
  EXPECT_EQ(exit.count(), 1);
  EXPECT_EQ(clicked.count(), 1);
}

}  // namespace
