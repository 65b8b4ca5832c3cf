/*
 * Checks TAlignLayout, TPanel and the form gradient by building widget trees, showing them, and
 * comparing child geometry or rendered pixels. The fixture rebuilds a window skeleton in SetUp:
 * panels docked to edges with set extents, nested layouts reached through Controls(), and bevels
 * that inset each panel's children. The expected rectangles come from subtracting extents in the
 * order top, bottom, left, right, client, and from the bevel widths. The panel tests render
 * through Render and check colours; the gradient test paints into a plain QImage with
 * PaintGradient.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "widgets/AlignLayout.h"
#include "widgets/FormFill.h"
#include "widgets/Panel.h"
#include "widgets/WidgetTestSupport.h"

namespace {

// Creates a panel, docks it in layout with the given extent and returns it. SetBevels takes the
// outer cut first while this helper lists inner first. By default it gives a raised outer bevel
// with no inner one.
TPanel* AddPanel(TAlignLayout& layout, TAlign align, int extent,
                 TBevelCut inner = TBevelCut::bvNone, TBevelCut outer = TBevelCut::bvRaised) {
  auto* panel = new TPanel;
  panel->SetBevels(outer, inner);
  layout.AddControl(panel, align, extent);
  return panel;
}

// The window's skeleton: help strip, status line, two side columns and the
// centre, as the main window places them.
class PanelLayoutTest : public testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new TAlignLayout(&window);
    // Bottom panels stack in the order added, so help takes the last 51 rows and status sits just
    // above it.
    help = AddPanel(*layout, TAlign::alBottom, 51);
    magic = AddPanel(help->Controls(), TAlign::alLeft, 80, TBevelCut::bvNone, TBevelCut::bvNone);
    helpText = new QWidget;
    help->Controls().AddControl(helpText, TAlign::alClient);
    status = AddPanel(*layout, TAlign::alBottom, 21, TBevelCut::bvNone, TBevelCut::bvNone);
    left = AddPanel(*layout, TAlign::alLeft, 194, TBevelCut::bvNone, TBevelCut::bvNone);
    right = AddPanel(*layout, TAlign::alRight, 194, TBevelCut::bvNone, TBevelCut::bvNone);
    // The centre's raised outer and lowered inner bevels inset its children by 2 px on each side.
    centre = AddPanel(*layout, TAlign::alClient, 0, TBevelCut::bvLowered);
    toolbar = AddPanel(centre->Controls(), TAlign::alTop, 50);
    bottom =
        AddPanel(centre->Controls(), TAlign::alBottom, 46, TBevelCut::bvNone, TBevelCut::bvNone);
    addColumn = AddPanel(centre->Controls(), TAlign::alRight, 40, TBevelCut::bvLowered);
    addButton = new QWidget;
    addColumn->Controls().AddControl(addButton, TAlign::alClient);
    edit = new QWidget;
    // The edit is placed at a set rectangle rather than docked. With the bottom panel 442 wide at
    // the start, the test expects the edit to widen by whatever the panel gains.
    bottom->Controls().AddPlaced(edit, QRect(4, 22, 433, 21), true, 442);
    window.resize(834, 519);
    window.show();
  }

  QWidget window;
  TPanel *help, *magic, *status, *left, *right, *centre, *toolbar, *bottom, *addColumn;
  QWidget *helpText, *addButton, *edit;
};

TEST_F(PanelLayoutTest, ControlsTakeTheirPlacesInsideTheBevels) {
  // Worked: help y = 519 - 51 = 468, status y = 468 - 21 = 447, right x = 834 - 194 = 640, and
  // centre width 834 - 2*194 = 446. Inside help's 1 px raised bevel, magic is 51 - 2 = 49 tall and
  // helpText is 834 - 2 - 80 = 752 wide.
  EXPECT_EQ(help->geometry(), QRect(0, 468, 834, 51));
  EXPECT_EQ(status->geometry(), QRect(0, 447, 834, 21));
  EXPECT_EQ(magic->geometry(), QRect(1, 1, 80, 49));
  EXPECT_EQ(helpText->size(), QSize(752, 49));
  EXPECT_EQ(left->geometry(), QRect(0, 0, 194, 447));
  EXPECT_EQ(right->geometry(), QRect(640, 0, 194, 447));
  EXPECT_EQ(centre->geometry(), QRect(194, 0, 446, 447));
  // The toolbar is 446 - 4 = 442 wide. addButton is addColumn's 40 less 4 px of bevels, giving 36;
  // its height is 447 - 4 - 50 - 46 = 347, less 4, giving 343.
  EXPECT_EQ(toolbar->geometry(), QRect(2, 2, 442, 50));
  EXPECT_EQ(addButton->size(), QSize(36, 343));
  EXPECT_EQ(edit->geometry(), QRect(4, 22, 433, 21));
}

TEST_F(PanelLayoutTest, OnlyTheCentreFollowsTheWindowsWidth) {
  // The window gains 200 px each way: the sides stay 194, the centre becomes 446 + 200 = 646, help
  // stays 51 tall, and the edit grows from 433 to 633.
  window.resize(1034, 619);
  EXPECT_EQ(left->width(), 194);
  EXPECT_EQ(right->width(), 194);
  EXPECT_EQ(centre->width(), 646);
  EXPECT_EQ(help->height(), 51);
  EXPECT_EQ(edit->geometry(), QRect(4, 22, 633, 21));
}

// Controls are added client, left, top, yet top still takes the full 100 px width and left only
// the 45 rows beneath it.
TEST_F(PanelLayoutTest, KindsArePlacedTopBottomLeftRightClientWhateverTheOrderAdded) {
  QWidget parent;
  auto* layout = new TAlignLayout(&parent);
  auto* client = new QWidget;
  auto* side = new QWidget;
  auto* top = new QWidget;
  layout->AddControl(client, TAlign::alClient);
  layout->AddControl(side, TAlign::alLeft, 10);
  layout->AddControl(top, TAlign::alTop, 5);
  parent.resize(100, 50);
  parent.show();
  EXPECT_EQ(top->geometry(), QRect(0, 0, 100, 5));
  EXPECT_EQ(side->geometry(), QRect(0, 5, 10, 45));
  EXPECT_EQ(client->geometry(), QRect(10, 5, 90, 45));
}

TEST(PanelTest, SeeThroughPanelShowsItsParentsBackground) {
  QWidget form;
  form.resize(100, 128);
  // The form fill is the parent background the clear panel must let through. The test expects its
  // gradient to start at 234 on the top row and reach white on the bottom row.
  TFormFill fill(&form, 0xEAEAEA);
  auto* layout = new TAlignLayout(&form);
  auto* opaque = new TPanel;
  opaque->SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
  opaque->SetColor(0x0000FF);
  auto* clear = new TPanel;
  clear->SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
  clear->SetColor(0x0000FF);
  clear->SetSeeThrough(true);
  layout->AddControl(opaque, TAlign::alLeft, 50);
  layout->AddControl(clear, TAlign::alClient);
  form.show();
  const QImage image = Render(form);
  // 0x0000FF is red in 0x00BBGGRR order. The opaque panel covers x < 50, while x = 75 lies in the
  // see-through panel.
  EXPECT_EQ(image.pixelColor(10, 10), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(75, 0), QColor(234, 234, 234));
  EXPECT_EQ(image.pixelColor(75, 127), QColor(255, 255, 255));
}

TEST(PanelTest, CaptionIsDrawnWithItsAlignment) {
  TPanel panel;
  panel.resize(80, 49);
  panel.SetColor(0);
  panel.SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
  panel.SetFontColor(0xFFFFFF);
  panel.SetCaption("Magic Help");
  const QImage image = Render(panel);
  int minX = 80, maxX = -1;
  for (int y = 0; y < 49; ++y)
    for (int x = 0; x < 80; ++x)
      if (image.pixelColor(x, y) != QColor(Qt::black)) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  // Without any non-black pixel, minX and maxX keep their starting values and the centring check
  // would mean nothing.
  ASSERT_GE(maxX, 0);
  // The ink's horizontal midpoint must lie within 2 px of the panel's centre at 40.
  EXPECT_LE(std::abs((minX + maxX) / 2 - 40), 2);
}

TEST(FormFillTest, GradientRunsFromTheStartColourToTheEndColourInBands) {
  QImage image(10, 256, QImage::Format_RGB32);
  QPainter painter(&image);
  // 256 rows in 128 bands make each band two rows tall; the final band must reach the end colour
  // exactly.
  PaintGradient(painter, image.rect(), 0xEAEAEA, 0xFFFFFF, 128);
  painter.end();
  EXPECT_EQ(image.pixelColor(0, 0), QColor(234, 234, 234));
  EXPECT_EQ(image.pixelColor(0, 1), QColor(234, 234, 234));  // two rows per band
  EXPECT_EQ(image.pixelColor(0, 255), QColor(255, 255, 255));
  int bands = 1;
  // Each colour change between neighbouring rows starts a new band. 234 to 255 gives far fewer
  // than 128 distinct values, so neighbouring bands share colours and only an upper bound is
  // checked.
  for (int y = 1; y < 256; ++y) bands += image.pixel(0, y) != image.pixel(0, y - 1);
  EXPECT_LE(bands, 128);
}

}  // namespace
