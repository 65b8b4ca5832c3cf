/*
 * Exercises TImageMView, a scrolling grid of image entries: mouse and keyboard selection with its
 * ImageSelect signal, captions, fonts and frame presets in the rendered output, the
 * TThumbnailLayout fitting rule, and loading and saving through its MultiIO object. The fixture
 * lays out one column of 40 x 30 red entries, and positions come from EntryGeometry rather than
 * fixed coordinates. Colours given as TColor keep red in the low byte, as the renders compared
 * against QColor values show.
 */
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "widgets/ImageMView.h"
#include "widgets/WidgetTestSupport.h"

namespace {

constexpr TColor kRed = 0x0000FF;
constexpr TColor kPaleGreen = 0xC0DCC0;

// An input-list-like view of `count` 40 x 30 entries in one column.
class ImageMViewTest : public testing::Test {
 protected:
  void SetUp() override {
    auto& s = view.Settings();
    s.ThumbWidth = 148;
    s.ThumbHeight = 148;
    s.VertBorder = 8;
    s.GridWidth = 1;
    s.EnableMultiSelect = true;
    view.resize(174, 800);
    view.show();
  }

  void Fill(int count) {
    TPxBitmap bitmap;
    FillBitmap(bitmap, 40, 30, kRed);
    for (int i = 0; i < count; ++i) view.AppendBitmapEntry(bitmap);
    // Every test starts with no selection, whatever appending selected.
    view.ClearSelection();
  }

  QPoint CentreOf(int index) const { return view.EntryGeometry(index).Cell.center(); }

  void Click(int index, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, CentreOf(index));
  }

  // Indexes in the order they were selected, not sorted.
  std::vector<int> Selection() const { return view.List().SelectedIndexes(); }

  TImageMView view;
};

TEST_F(ImageMViewTest, PlainClickSelectsOneEntryAndRaisesImageSelect) {
  Fill(4);
  QSignalSpy spy(&view, &TImageMView::ImageSelect);
  Click(2);
  EXPECT_EQ(Selection(), std::vector<int>{2});
  EXPECT_EQ(view.SelectedIndex(), 2);
  ASSERT_EQ(spy.count(), 1);
  // The signal carries the index of the clicked entry.
  EXPECT_EQ(spy[0][0].toInt(), 2);
  Click(0);
  EXPECT_EQ(Selection(), std::vector<int>{0});
}

TEST_F(ImageMViewTest, CtrlClicksKeepTheOrderOfSelection) {
  Fill(5);
  Click(3);
  Click(1, Qt::ControlModifier);
  Click(4, Qt::ControlModifier);
  // Order of selection, not of index; SelectedIndex follows the most recent click.
  EXPECT_EQ(Selection(), (std::vector<int>{3, 1, 4}));
  EXPECT_EQ(view.SelectedIndex(), 4);
  Click(1, Qt::ControlModifier);  // removes it again
  EXPECT_EQ(Selection(), (std::vector<int>{3, 4}));
  Click(3, Qt::ControlModifier);
  Click(4, Qt::ControlModifier);
  // Ctrl-clicking every selected entry empties the selection, and SelectedIndex then reports -1.
  EXPECT_EQ(view.SelectedCount(), 0);
  EXPECT_EQ(view.SelectedIndex(), -1);
}

TEST_F(ImageMViewTest, ShiftClickSelectsARangeFromTheAnchorEndingAtTheClickedEntry) {
  Fill(6);
  Click(4);
  Click(1, Qt::ShiftModifier);
  // The range runs from the anchor, entry 4, down to the clicked entry 1 in that order, and the
  // clicked entry becomes SelectedIndex.
  EXPECT_EQ(Selection(), (std::vector<int>{4, 3, 2, 1}));
  EXPECT_EQ(view.SelectedIndex(), 1);
  Click(5, Qt::ShiftModifier);  // same anchor, new range
  // The anchor stays at the plain-clicked entry 4, so the range 3 to 1 is dropped, not extended.
  EXPECT_EQ(Selection(), (std::vector<int>{4, 5}));
}

TEST_F(ImageMViewTest, WithoutMultiSelectModifiersAreIgnored) {
  view.Settings().EnableMultiSelect = false;
  Fill(3);
  Click(0);
  Click(2, Qt::ControlModifier);
  // With multi-select off, a Ctrl-click acts as a plain click and replaces the selection.
  EXPECT_EQ(Selection(), std::vector<int>{2});
}

TEST_F(ImageMViewTest, SelectOnMouseUpChangesTheSelectionOnlyWhenReleasedOnTheSameEntry) {
  view.Settings().MultiSelectionOptions = pxmoSelectOnMouseUp;
  Fill(3);
  QSignalSpy spy(&view, &TImageMView::ImageSelect);
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, CentreOf(1));
  // A press alone selects nothing and raises no signal in this mode.
  EXPECT_EQ(view.SelectedIndex(), -1);
  EXPECT_EQ(spy.count(), 0);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, CentreOf(1));
  EXPECT_EQ(view.SelectedIndex(), 1);
  EXPECT_EQ(spy.count(), 1);

  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, CentreOf(0));
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, CentreOf(2));
  // Releasing on a different entry from the pressed one leaves the selection and the signal count
  // as they were.
  EXPECT_EQ(view.SelectedIndex(), 1);
  EXPECT_EQ(spy.count(), 1);
}

TEST_F(ImageMViewTest, ProgramSelectionRaisesNoImageSelect) {
  QSignalSpy spy(&view, &TImageMView::ImageSelect);
  Fill(3);
  view.AppendEntry();
  view.SelectLast();
  view.ClearSelection();
  view.List().SelectOnly(1);
  view.DeleteSelected();
  // Appending, SelectLast, ClearSelection, SelectOnly and DeleteSelected raise no ImageSelect;
  // only user actions do.
  EXPECT_EQ(spy.count(), 0);
}

TEST_F(ImageMViewTest, KeyboardMovesTheSelectionAsAUserSelection) {
  Fill(3);
  Click(0);
  QSignalSpy spy(&view, &TImageMView::ImageSelect);
  QTest::keyClick(&view, Qt::Key_Down);
  EXPECT_EQ(Selection(), std::vector<int>{1});
  QTest::keyClick(&view, Qt::Key_End);
  EXPECT_EQ(Selection(), std::vector<int>{2});
  // Down and End each move the selection and each raise one ImageSelect, as a click would.
  EXPECT_EQ(spy.count(), 2);
}

TEST_F(ImageMViewTest, ClickOutsideEveryCellChangesNothing) {
  Fill(1);
  Click(0);
  // The point lies below the single cell, so no entry is hit and the selection stays.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(2, 700));
  EXPECT_EQ(Selection(), std::vector<int>{0});
}

TEST_F(ImageMViewTest, DeleteSelectedKeepsOneEntrySelected) {
  Fill(6);
  Click(1);
  Click(3, Qt::ControlModifier);
  view.DeleteSelected();
  EXPECT_EQ(view.EntryCount(), 4);
  // Deleting entries 1 and 3 of six leaves 0, 2, 4 and 5; the entry that followed the last deleted
  // one ends up selected.
  EXPECT_EQ(Selection(), std::vector<int>{2});  // the former entry 4
}

TEST_F(ImageMViewTest, EntriesCopyTheFontsSetBeforeTheyWereCreated) {
  view.TopFont() = {"Arial", 12, 0x000000, false};
  Fill(1);
  // Changing the view's font after an entry exists affects only entries created later.
  view.BottomFont().Color = 0xFFFFFF;
  Fill(1);
  EXPECT_EQ(view.EntryTopFont(0).Height, 12);
  EXPECT_EQ(view.EntryBottomFont(0).Color, 0x000000u);
  EXPECT_EQ(view.EntryBottomFont(1).Color, 0xFFFFFFu);
  view.List().DeleteEntry(0);
  // Deleting entry 0 shifts entry 1 down, and it keeps the white colour it copied.
  EXPECT_EQ(view.EntryBottomFont(0).Color, 0xFFFFFFu);
}

TEST_F(ImageMViewTest, CaptionsAreDrawnOnTheirFillColourUnlessTransparent) {
  Fill(2);
  view.SetShowCaptions(true);
  view.TopCaption(0).Text = "a.tif - frame 1";
  view.TopCaption(0).BackColor = kPaleGreen;
  view.BottomCaption(0).Text = "40 x 30";
  view.TopCaption(1).Text = "pasted";
  view.TopCaption(1).BackColor = kPaleGreen;
  view.TopCaption(1).Transparent = true;
  view.BottomCaption(1).BackColor = kPaleGreen;  // no text: not drawn
  view.Update();
  const QImage image = Render(*view.viewport());
  const TThumbnailGeometry g0 = view.EntryGeometry(0);
  const TThumbnailGeometry g1 = view.EntryGeometry(1);
  ASSERT_FALSE(g0.TopCaption.isEmpty());
  // A filled caption shows its BackColor, 0xC0DCC0 read back as QColor(192, 220, 192).
  EXPECT_EQ(image.pixelColor(g0.TopCaption.left() + 1, g0.TopCaption.top() + 1),
            QColor(192, 220, 192));
  // A caption with text but no BackColor set shows white.
  EXPECT_EQ(image.pixelColor(g0.BottomCaption.left() + 1, g0.BottomCaption.top() + 1),
            QColor(255, 255, 255));
  // A transparent caption and a caption without text both leave white showing.
  EXPECT_EQ(image.pixelColor(g1.TopCaption.left() + 1, g1.TopCaption.top() + 1), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(g1.BottomCaption.left() + 1, g1.BottomCaption.top() + 1),
            QColor(Qt::white));
  // The image sits between the captions.
  EXPECT_GT(g0.ImageArea.top(), g0.TopCaption.bottom());
  EXPECT_LT(g0.ImageArea.bottom(), g0.BottomCaption.top());
  // The red entry is scaled into the image area, so its centre is red.
  EXPECT_EQ(image.pixelColor(g0.ImageArea.center()), QColor(255, 0, 0));
}

TEST_F(ImageMViewTest, SelectedEntryGetsABorderOfTheSelectionColour) {
  view.Settings().SelectionColor = 0xFF0000;  // blue
  Fill(2);
  Click(1);
  const QImage image = Render(*view.viewport());
  // The selected cell's corner shows the selection colour; 0xFF0000 reads as blue, again red in
  // the low byte.
  EXPECT_EQ(image.pixelColor(view.EntryGeometry(1).Cell.topLeft()), QColor(0, 0, 255));
  EXPECT_NE(image.pixelColor(view.EntryGeometry(0).Cell.topLeft()), QColor(0, 0, 255));
}

TEST(ImageMViewFrameTest, FramePresetMakesSquareCellsWithTheImageInTheInnerSquare) {
  TImageMView view;
  view.Settings().ThumbWidth = 128;
  view.Settings().ThumbHeight = 128;
  view.Settings().HorizBorder = 2;
  view.Settings().SelectionWidth = 3;
  view.resize(174, 400);
  view.SetShowCaptions(true);
  // The preset turns captions and the selection border off, enables alpha and stops the image
  // background being drawn, overriding the settings made above.
  view.UseFramePreset(kFramePresetSquare, 0x808080, 0xC0C0C0);
  EXPECT_TRUE(view.HasFramePreset());
  EXPECT_FALSE(view.ShowCaptions());
  EXPECT_EQ(view.Settings().SelectionWidth, 0);
  EXPECT_TRUE(view.Settings().EnableAlphaChannel);
  EXPECT_FALSE(view.Settings().DrawImageBackground);

  TPxBitmap big;
  FillBitmap(big, 300, 200, kRed);
  view.AppendBitmapEntry(big);
  const TThumbnailGeometry g = view.EntryGeometry(0);
  // A 128-pixel thumbnail gives a 150-pixel square cell whose image area is a 114-pixel square
  // starting 17 pixels in.
  EXPECT_EQ(g.Cell.size(), QSize(150, 150));
  EXPECT_EQ(g.ImageArea, QRect(g.Cell.left() + 17, g.Cell.top() + 17, 114, 114));
  // 300 x 200 into 114 x 114 scales by 114 / 300, giving 114 x 76.
  EXPECT_EQ(TThumbnailLayout::FitInto(QSize(300, 200), g.ImageArea).size(), QSize(114, 76));

  // The frame is lighter when the entry is selected; the image shows inside.
  view.ClearSelection();
  const QImage normal = Render(*view.viewport());
  view.List().SelectOnly(0);
  view.Update();
  const QImage selected = Render(*view.viewport());
  // Five pixels in from the cell's left edge and halfway down lies in the frame, outside the image
  // area that starts 17 pixels in.
  const QPoint framePixel = g.Cell.topLeft() + QPoint(5, 75);
  EXPECT_GT(selected.pixelColor(framePixel).lightness(), normal.pixelColor(framePixel).lightness());
  EXPECT_EQ(normal.pixelColor(g.ImageArea.center()), QColor(255, 0, 0));

  // Captions switched on again sit in the frame's bottom border.
  view.SetShowCaptions(true);
  const TThumbnailGeometry withCaptions = view.EntryGeometry(0);
  // Captions switched back on keep the image area, and the bottom caption fills the rows from
  // below it to the cell's bottom edge.
  EXPECT_EQ(withCaptions.ImageArea, g.ImageArea);
  EXPECT_EQ(withCaptions.BottomCaption.top(), g.ImageArea.bottom() + 1);
  EXPECT_EQ(withCaptions.BottomCaption.bottom(), g.Cell.bottom());
}

TEST(ThumbnailLayoutTest, FitIntoShrinksLargeImagesAndCentresSmallOnes) {
  const QRect area(10, 10, 100, 100);
  // 200 x 100 halves to 100 x 50 and is centred vertically: top 10 + (100 - 50) / 2 = 35.
  EXPECT_EQ(TThumbnailLayout::FitInto({200, 100}, area), QRect(10, 35, 100, 50));
  // Smaller images keep their size and are centred: left 10 + 40 = 50, top 10 + 45 = 55.
  EXPECT_EQ(TThumbnailLayout::FitInto({20, 10}, area), QRect(50, 55, 20, 10));
  // A 1000 x 1 image would scale to a height of 0.1; the result keeps at least one row.
  EXPECT_EQ(TThumbnailLayout::FitInto({1000, 1}, area).height(), 1);
}

TEST(ImageMViewIoTest, MultiIOIsAttachedToTheListAndReportsProgress) {
  TImageMView view;
  TPxBitmap bitmap;
  FillBitmap(bitmap, 8, 8, kRed);
  view.AppendBitmapEntry(bitmap);
  // MultiIO works on the view's list and is the same object on every call.
  EXPECT_EQ(view.MultiIO().AttachedMView(), &view.List());
  EXPECT_EQ(&view.MultiIO(), &view.MultiIO());
  QSignalSpy spy(&view, &TImageMView::Progress);
  const std::string path = testing::TempDir() + "mview_progress.tif";
  view.MultiIO().SaveTiffFile(path, false);
  EXPECT_FALSE(view.MultiIO().Aborting);
  ASSERT_GT(spy.count(), 0);
  // The last progress value reported for the save is 100.
  EXPECT_EQ(spy.last()[0].toInt(), 100);
  std::remove(path.c_str());
}

TEST(ImageMViewIoTest, PagesLoadedThroughMultiIOBecomeEntriesAndExtendTheScrollRange) {
  const std::string path = testing::TempDir() + "mview_pages.tif";
  {
    TImageMView source;
    TPxBitmap bitmap;
    // Three 20 x 10 frames; the third, 0xFF0000, renders as blue.
    for (TColor color : {0x0000FFu, 0x00FF00u, 0xFF0000u}) {
      FillBitmap(bitmap, 20, 10, color);
      source.AppendBitmapEntry(bitmap);
    }
    source.MultiIO().SaveTiffFile(path, false);
    ASSERT_FALSE(source.MultiIO().Aborting);
  }
  TImageMView view;
  view.Settings().GridWidth = 1;
  view.resize(174, 200);
  view.show();
  // The empty view has nothing to scroll before loading.
  EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
  view.MultiIO().LoadFile(path);
  ASSERT_EQ(view.EntryCount(), 3);
  EXPECT_EQ(view.EntryWidth(2), 20);
  // Each loaded page becomes an entry, and three entries need more height than the 200-pixel view,
  // so the scroll range grows.
  EXPECT_GT(view.verticalScrollBar()->maximum(), 0);
  view.SelectLast();
  const QImage image = Render(*view.viewport());
  EXPECT_EQ(image.pixelColor(view.EntryGeometry(2).ImageArea.center()), QColor(0, 0, 255));
  std::remove(path.c_str());
}

TEST(ImageMViewIoTest, SaveEntryToFileNamesTheFileWhenItFails) {
  TImageMView view;
  TPxBitmap bitmap;
  FillBitmap(bitmap, 8, 8, kRed);
  view.AppendBitmapEntry(bitmap);
  std::string error;
  EXPECT_FALSE(view.SaveEntryToFile(0, "/nonexistent-dir/x.bmp", &error));
  // A failed save fills error with text naming the file.
  EXPECT_NE(error.find("x.bmp"), std::string::npos) << error;
  const std::string path = testing::TempDir() + "mview_entry.bmp";
  EXPECT_TRUE(view.SaveEntryToFile(0, path, &error)) << error;
  std::remove(path.c_str());
}

}  // namespace
