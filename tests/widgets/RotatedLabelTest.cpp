#include <gtest/gtest.h>

#include "widgets/FontsAndColors.h"
#include "widgets/RotatedLabel.h"
#include "widgets/WidgetTestSupport.h"

namespace {

// Rows of the label that hold ink (any pixel that is not the white ground).
std::pair<int, int> InkRows(const QImage& image) {
  int first = -1;
  int last = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) != QColor(Qt::white)) {
        if (first < 0) first = y;
        last = y;
      }
  return {first, last};
}

QImage RenderOnWhite(TRotatedLabel& label) {
  QImage image(label.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

struct AngleCase {
  int angle;
  bool inkAtBottomEnd;  // a text that starts with a mark and ends in spaces
};

class RotatedLabelTest : public testing::TestWithParam<AngleCase> {};

TEST_P(RotatedLabelTest, TextRunsInTheAngleFromTheBottomCentre) {
  TRotatedLabel label;
  label.resize(16, 300);
  label.setFont(PointFont("Arial", 8, true));
  label.SetAngle(GetParam().angle);
  label.SetCaption("X                              ");
  const QRect text = label.TextRect();
  EXPECT_EQ(text.bottom(), label.height() - 1);
  EXPECT_LE(std::abs(text.center().x() - label.width() / 2), 1);
  EXPECT_GT(text.height(), text.width());

  const auto [first, last] = InkRows(RenderOnWhite(label));
  ASSERT_GE(first, text.top());
  EXPECT_LE(last, text.bottom());
  if (GetParam().inkAtBottomEnd) {
    EXPECT_GT(first, text.bottom() - 20);  // the mark is where reading starts: at the bottom
  } else {
    EXPECT_LT(last, text.top() + 20);  // reading starts at the top
  }
}

INSTANTIATE_TEST_SUITE_P(Angles, RotatedLabelTest,
                         testing::Values(AngleCase{90, true}, AngleCase{270, false}));

TEST(RotatedLabelAngleTest, OnlyQuarterTurnsAreTaken) {
  TRotatedLabel label;
  label.SetAngle(270);
  label.SetAngle(45);
  EXPECT_EQ(label.Angle(), 270);
}

}  // namespace
