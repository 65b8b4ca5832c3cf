/*
 * Checks TRichTextView, which collects text pieces, each with a style index and a same-line flag,
 * lays them out with FormatText into draw items, then paints them and supports word and drag
 * selection. The piece tests read Pieces() directly. The layout tests add pieces, call FormatText,
 * then inspect DrawItems, SelectedText or rendered pixels. The fixture's style table gives a black
 * background and three Arial styles, silver for index 0 and white for 1 and 2, on a 752x49 view,
 * the help text size in the panel layout test.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "widgets/RichTextView.h"
#include "widgets/WidgetTestSupport.h"

namespace {

constexpr TColor kSilver = 0xC0C0C0;
constexpr TColor kWhite = 0xFFFFFF;

class RichTextViewTest : public testing::Test {
 protected:
  void SetUp() override {
    // Color 0 is the table background; the render test expects black at the view's corner.
    styles.Color = 0;
    styles.TextStyles = {
        {"Arial", 8, kSilver, false}, {"Arial", 9, kWhite, true}, {"Arial", 8, kWhite, true}};
    // styles is declared before view, so it is built first and destroyed after view, whatever view
    // does with the pointer.
    view.SetStyle(&styles);
    view.resize(752, 49);
  }

  TTextStyleTable styles;
  TRichTextView view;
};

TEST_F(RichTextViewTest, SameLineOnAnEmptyViewStartsTheFirstLine) {
  view.AddSameLine("Exit", 1);
  view.AddNewLine("Click this button to exit program. ", 0);
  view.AddSameLine("more", 0);
  // A same-line piece on an empty view is stored with SameLine false because it begins the first
  // line; only one added after existing text gets true.
  const std::vector<TLineInfo> expected = {
      {"Exit", 1, false}, {"Click this button to exit program. ", 0, false}, {"more", 0, true}};
  EXPECT_EQ(view.Pieces(), expected);
}

TEST_F(RichTextViewTest, ClearTextEmptiesTheViewSoTheNextSameLineStartsAgain) {
  view.AddNewLine("one", 0);
  view.ClearText();
  view.AddSameLine("two", 0);
  ASSERT_EQ(view.Pieces().size(), 1u);
  // ClearText resets this state, so the next same-line piece again starts the first line.
  EXPECT_FALSE(view.Pieces()[0].SameLine);
}

TEST_F(RichTextViewTest, NewLinePiecesStartLinesAndSameLinePiecesContinueThem) {
  view.AddSameLine("Help", 1);
  view.AddNewLine("Click this button ", 0);
  view.AddSameLine("\"Save\"", 2);
  view.AddNewLine("Important!", 2);
  view.FormatText();
  const auto& items = view.DrawItems();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].Line, 0);
  EXPECT_EQ(items[1].Line, 1);
  EXPECT_EQ(items[2].Line, 1);
  EXPECT_EQ(items[2].Rect.left(), items[1].Rect.right() + 1);
  EXPECT_EQ(items[2].Baseline, items[1].Baseline);
  EXPECT_EQ(items[3].Line, 2);
  EXPECT_EQ(items[0].Rect.left(), view.LeftMargin);
}

TEST_F(RichTextViewTest, LongTextWrapsInsideTheMarginsAndIsCutOffAtTheBottom) {
  std::string text;
  for (int i = 0; i < 150; ++i) text += "word" + std::to_string(i) + " ";
  view.AddNewLine(text, 0);
  view.FormatText();
  // 150 words at 752 px wrap to more than three lines, and the 49 px height cannot show them all.
  EXPECT_GT(view.LineCount(), 3);
  EXPECT_LT(view.VisibleLineCount(), view.LineCount());
  for (const TDrawItem& item : view.DrawItems()) {
    EXPECT_GE(item.Rect.left(), view.LeftMargin);
    // Trailing spaces may run past the edge; the ink must not.
    const QFontMetrics metrics(styles.TextStyles[0].ToQFont());
    EXPECT_LE(item.Rect.left() + metrics.horizontalAdvance(item.Text.trimmed()),
              view.width() - view.RightMargin);
  }
  // The whole text is still there, in order.
  QString joined;
  for (const TDrawItem& item : view.DrawItems()) joined += item.Text;
  // Wrapping splits the text among items without dropping or adding characters, spaces included.
  EXPECT_EQ(joined.toStdString(), text);
}

TEST_F(RichTextViewTest, PaintsEachStyleInItsColourOnTheTableBackground) {
  view.AddSameLine("WWWW", 1);
  view.AddNewLine("WWWW", 0);
  view.FormatText();
  const QImage image = Render(view);
  EXPECT_EQ(image.pixelColor(view.width() - 1, view.height() - 1), QColor(Qt::black));
  // Scans an item's rectangle, edges included, for any pixel of the given colour.
  auto hasInk = [&](const TDrawItem& item, const QColor& color) {
    for (int y = item.Rect.top(); y <= item.Rect.bottom(); ++y)
      for (int x = item.Rect.left(); x <= item.Rect.right(); ++x)
        if (image.pixelColor(x, y) == color) return true;
    return false;
  };
  EXPECT_TRUE(hasInk(view.DrawItems()[0], QColor(255, 255, 255)));
  EXPECT_TRUE(hasInk(view.DrawItems()[1], QColor(192, 192, 192)));
  // The body piece in style 0 shows silver 192 and no white, so colours do not leak between
  // styles.
  EXPECT_FALSE(hasInk(view.DrawItems()[1], QColor(255, 255, 255)));
}

TEST_F(RichTextViewTest, WordSelectionStopsAtTheDelimiters) {
  view.AddNewLine("into the image (steganographie). Next", 0);
  view.FormatText();
  const TDrawItem& item = view.DrawItems()[0];
  const QFontMetrics metrics(styles.TextStyles[0].ToQFont());
  // x falls inside "steganographie", so the selection must grow outward only as far as the
  // parenthesis and full stop. Baseline - 2 puts the point within the glyph height.
  const int x = item.Rect.left() + metrics.horizontalAdvance("into the image (stega");
  view.SelectWordAt(QPoint(x, item.Baseline - 2));
  EXPECT_EQ(view.SelectedText(), "steganographie");
  // Near the item's left edge the word is "into", ending at the first space.
  view.SelectWordAt(QPoint(item.Rect.left() + 2, item.Baseline - 2));
  EXPECT_EQ(view.SelectedText(), "into");
}

TEST_F(RichTextViewTest, DraggingSelectsAcrossPiecesAndDrawsTheSelectionColour) {
  view.AddSameLine("Heading", 1);
  view.AddNewLine("Body text here", 0);
  view.FormatText();
  const auto& items = view.DrawItems();
  QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(items[0].Rect.left(), items[0].Baseline - 2));
  // The move is built by hand so that its buttons carry the held left button while the point lies
  // one pixel past the body item.
  QMouseEvent move(QEvent::MouseMove, QPointF(items[1].Rect.right() + 1, items[1].Baseline - 2),
                   QPointF(), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &move);
  QTest::mouseRelease(&view, Qt::LeftButton, {},
                      QPoint(items[1].Rect.right(), items[1].Baseline - 2));
  // Pieces on different lines are joined with a newline in the selected text.
  EXPECT_EQ(view.SelectedText(), "Heading\nBody text here");
  // The selected heading is drawn in pale yellow on the highlight colour.
  const QImage image = Render(view);
  bool selectedInk = false;
  bool highlight = false;
  for (int x = items[0].Rect.left(); x <= items[0].Rect.right(); ++x)
    for (int y = items[0].Rect.top(); y <= items[0].Rect.bottom(); ++y) {
      const QColor c = image.pixelColor(x, y);
      // Pale yellow means red and green above 220 and blue below 170; the highlight is the
      // palette's Highlight colour.
      selectedInk |= c.red() > 220 && c.green() > 220 && c.blue() < 170;
      highlight |= c == view.palette().color(QPalette::Highlight);
    }
  EXPECT_TRUE(highlight);
  EXPECT_TRUE(selectedInk);
}

}  // namespace
