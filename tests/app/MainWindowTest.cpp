/*
 * Checks the main window built by a fresh AppHarness: where its panels sit at the initial 834 x
 * 519 size, the toolbar buttons and separators, behaviour on resize, captions and fonts, the
 * settings of the three image views, and a rendered screenshot. Positions of nested widgets are
 * compared in form coordinates through InForm. As a result, the expected rectangles describe the
 * window layout rather than each widget's parent.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include "app/AppFakes.h"
#include "widgets/FlatSpeedButton.h"
#include "widgets/ImageMView.h"
#include "widgets/ImageView.h"
#include "widgets/Panel.h"
#include "widgets/RichTextView.h"
#include "widgets/RotatedLabel.h"
#include "widgets/WidgetTestSupport.h"

namespace {

// Maps the control's top-left corner into the form and keeps the control's size. A widget nested
// in several panels therefore gets its rectangle relative to the whole window.
QRect InForm(QWidget* control, QWidget& form) {
  return QRect(control->mapTo(&form, QPoint(0, 0)), control->size());
}

class MainWindowTest : public ::testing::Test {
 protected:
  TSecretForm& form() { return app.form(); }
  AppHarness app;
};

TEST_F(MainWindowTest, AreasTakeTheirPlacesAtTheInitialSize) {
  TSecretForm& f = form();
  EXPECT_EQ(f.size(), QSize(834, 519));
  EXPECT_EQ(f.windowTitle(), QStringLiteral("Veilpix Free"));
  // Worked layout at 834 x 519: the bottom bar is 51 high at y = 519 − 51 = 468, and the status
  // panel is 21 high above it at 468 − 21 = 447. The left column is 194 wide, the right column
  // starts at 834 − 194 = 640, and the centre fills 640 − 194 = 446.
  EXPECT_EQ(InForm(f.Panel21, f), QRect(0, 468, 834, 51));
  EXPECT_EQ(InForm(f.Panel5, f), QRect(0, 447, 834, 21));
  EXPECT_EQ(InForm(f.Panel2, f), QRect(0, 0, 194, 447));
  EXPECT_EQ(InForm(f.Panel6, f), QRect(640, 0, 194, 447));
  EXPECT_EQ(InForm(f.Panel1, f), QRect(194, 0, 446, 447));
  EXPECT_EQ(f.Panel22->width(), 80);
  EXPECT_EQ(f.HelpTextView->size(), QSize(752, 49));
  EXPECT_EQ(f.ProgressBar2->width(), 687);
  EXPECT_EQ(f.bt_AddToOutput->size(), QSize(36, 343));
  EXPECT_EQ(f.Panel4->width(), 16);
  EXPECT_EQ(f.Panel7->width(), 16);
  EXPECT_EQ(f.Edit1->size(), QSize(433, 21));
}

TEST_F(MainWindowTest, ToolbarButtonsAndSeparators) {
  TSecretForm& f = form();
  const struct {
    TFlatSpeedButton* button;
    const char* tooltip;
  } buttons[] = {
      {f.bt_OpenImage, "Open Image... (Ctrl+O)"},
      {f.bt_PasteToInputPalette, "Paste Image from Clipboard (Ctrl+V)"},
      {f.bt_DeleteInputImages, "Remove Selected Image(s) (Del)"},
      {f.bt_Key, "New Key"},
      {f.bt_AddHidden, "Add Hidden Text"},
      {f.bt_RemoveHiddenText, "Remove Hidden Text"},
      {f.bt_Crypt, "Encrypt Image (Ctrl+E)"},
      {f.bt_DecryptImage, "Decrypt Image (Ctrl+D)"},
      {f.bt_Help, "Help"},
      {f.bt_About, "About"},
      {f.bt_SaveAs, "Save Images As... (Ctrl+S)"},
      {f.bt_CopyFromOutputPalette, "Copy Selected Image"},
      {f.SpeedButton5, "Delete Selected Image(s) (Del)"},
  };
  // SCOPED_TRACE labels each failure with the tooltip, which tells apart the otherwise identical
  // checks of the 13 buttons.
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.tooltip);
    EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.tooltip));
    EXPECT_EQ(b.button->size(), QSize(54, 50));
    EXPECT_EQ(b.button->GlyphSize(), 32);
  }
  EXPECT_EQ(f.bt_Exit->toolTip(), QStringLiteral("Exit"));
  EXPECT_EQ(f.bt_AddToOutput->toolTip(), QStringLiteral("Add Image to Output Image List"));
  EXPECT_EQ(f.bt_AddToOutput->Caption(), QStringLiteral("Add"));
  EXPECT_EQ(f.bt_AddToOutput->GlyphSize(), 24);
  // The six separators are 3 x 50 strips with both bevels lowered.
  for (TPanel* separator : {f.Panel12, f.Panel14, f.Panel15, f.Panel16, f.Panel18, f.Panel25}) {
    EXPECT_EQ(separator->size(), QSize(3, 50));
    EXPECT_EQ(separator->BevelOuter(), TBevelCut::bvLowered);
    EXPECT_EQ(separator->BevelInner(), TBevelCut::bvLowered);
  }
  // The output toolbar's buttons sit at the right, after a 9-pixel gap.
  EXPECT_EQ(f.bt_SaveAs->x(), 9);
  // right() is x + width − 1, so this equality means the last button touches Panel9's right edge.
  EXPECT_EQ(f.SpeedButton5->geometry().right(), f.Panel9->width() - 1);
}

TEST_F(MainWindowTest, SideColumnsKeepTheirWidthOnResize) {
  TSecretForm& f = form();
  // Widening by 200 pixels leaves both side columns at 194, gives the centre 446 + 200 = 646, and
  // gives Edit1 433 + 200 = 633. The bottom bar keeps its height of 51.
  f.resize(1034, 600);
  // Processing events lets the layouts apply the resize before anything is measured.
  QApplication::processEvents();
  EXPECT_EQ(f.Panel2->width(), 194);
  EXPECT_EQ(f.Panel6->width(), 194);
  EXPECT_EQ(f.Panel1->width(), 646);
  EXPECT_EQ(f.Edit1->width(), 633);
  EXPECT_EQ(f.Panel21->height(), 51);
  // The minimum height is lower than the initial 519, but the minimum width equals the initial
  // width.
  EXPECT_EQ(f.minimumSize(), QSize(834, 466));
}

TEST_F(MainWindowTest, CaptionsFontsAndColours) {
  TSecretForm& f = form();
  EXPECT_EQ(f.Panel22->Caption(), QStringLiteral("Magic Help"));
  EXPECT_TRUE(f.Panel22->font().bold());
  EXPECT_EQ(f.RotatedLabel1->Caption(), QStringLiteral("      Input Images List"));
  EXPECT_EQ(f.RotatedLabel1->Angle(), 90);
  EXPECT_EQ(f.RotatedLabel2->Caption(), QStringLiteral("Output Images List     "));
  EXPECT_EQ(f.RotatedLabel2->Angle(), 270);
  EXPECT_EQ(f.Label1->text(), QStringLiteral("     Write or Read Hidden Text"));
  // The tooltip goes on with the room for hidden text.
  EXPECT_TRUE(f.Edit1->toolTip().startsWith(QStringLiteral("Write or Read Hidden Text\n"))) << f.Edit1->toolTip().toStdString();
  EXPECT_TRUE(f.Panel5->Caption().isEmpty());
  // The progress bar starts hidden with a range ending at 100.
  EXPECT_FALSE(f.ProgressBar2->isVisible());
  EXPECT_EQ(f.ProgressBar2->maximum(), 100);
  // Only the listed panels are checked: Panel2 and Panel1 are see-through, and Panel17 is not.
  EXPECT_TRUE(f.Panel2->SeeThrough());
  EXPECT_TRUE(f.Panel1->SeeThrough());
  EXPECT_FALSE(f.Panel17->SeeThrough());
}

// Compares the input list, the output list and the single view against their expected preset
// values, including fonts and gradients.
TEST_F(MainWindowTest, ViewSettingsOfTheDesignAndOfCreation) {
  TSecretForm& f = form();
  const TImageMViewSettings& input = f.ImageMView1->Settings();
  EXPECT_EQ(input.ThumbWidth, 148);
  EXPECT_EQ(input.VertBorder, 8);
  EXPECT_EQ(input.GridWidth, 1);
  EXPECT_EQ(input.SelectionColor, 0xFF0000u);
  EXPECT_EQ(input.MultiSelectionOptions, unsigned{pxmoSelectOnMouseUp});
  EXPECT_EQ(input.GradientEnd, 0u);
  EXPECT_EQ(input.BackgroundStyle, pxbsGradient);
  EXPECT_TRUE(f.ImageMView1->ShowCaptions());
  EXPECT_EQ(f.ImageMView1->TopFont(), (TFontSpec{QStringLiteral("Arial"), 12, 0x000000, false}));
  EXPECT_EQ(f.ImageMView1->BottomFont(), (TFontSpec{QStringLiteral("Arial"), 12, 0x000000, false}));

  const TImageMViewSettings& output = f.ImageMView2->Settings();
  EXPECT_TRUE(f.ImageMView2->HasFramePreset());
  EXPECT_TRUE(f.ImageMView2->ShowCaptions());
  EXPECT_EQ(output.SelectionColor, 0x800000u);
  EXPECT_EQ(output.GradientEnd, 0u);
  EXPECT_EQ(f.ImageMView2->BottomFont().Color, 0xFFFFFFu);
  EXPECT_EQ(f.ImageMView2->BottomFont().Height, 12);

  EXPECT_EQ(f.ImageView1->Background(), 0xDFDFDFu);
  EXPECT_EQ(f.ImageView1->BackgroundStyle(), pxbsGradient);
  EXPECT_EQ(f.ImageView1->GradientEnd(), 0u);
  EXPECT_TRUE(f.ImageView1->AutoFit());
}

// Light at the top of an area, dark at its bottom: a gradient to black.
void ExpectGradientArea(const QImage& shot, const QRect& area) {
  // Samples the horizontal centre 2 pixels inside the top and bottom edges, which avoids any frame
  // line. Lightness runs from 0 to 255, so 180 and 40 separate light from dark.
  const QColor top = shot.pixelColor(area.center().x(), area.top() + 2);
  const QColor bottom = shot.pixelColor(area.center().x(), area.bottom() - 2);
  EXPECT_GT(top.lightness(), 180) << area.x();
  EXPECT_LT(bottom.lightness(), 40) << area.x();
}

TEST_F(MainWindowTest, RenderShowsTheThreeAreasWhereTheLayoutPutsThem) {
  TSecretForm& f = form();
  // The rendered image must match the form's own size, so pixel coordinates equal form
  // coordinates.
  const QImage shot = Render(f);
  ASSERT_EQ(shot.size(), QSize(834, 519));
  const QRect input = InForm(f.ImageMView1, f);
  const QRect view = InForm(f.ImageView1, f);
  const QRect output = InForm(f.ImageMView2, f);
  // Each view must lie inside its column: the input list before x = 194, the single view between
  // 194 and 640, and the output list from 640 on.
  EXPECT_LT(input.right(), 194);
  EXPECT_GE(view.left(), 194);
  EXPECT_LT(view.right(), 640);
  EXPECT_GE(output.left(), 640);
  for (const QRect& area : {input, view, output}) ExpectGradientArea(shot, area);
  // The "Magic Help" caption panel and the help text are black.
  EXPECT_EQ(shot.pixelColor(3, 470), QColor(Qt::black));
  // The second sample is 3 pixels in from the right edge and 2 pixels above the bottom, inside the
  // help text area.
  EXPECT_EQ(shot.pixelColor(833 - 3, 517), QColor(Qt::black));
}

}  // namespace
