/*
 * Checks how the entry list reorders its images, notifies observers, keeps a selection and carries
 * per-entry data. Fill and Widths give each entry its own width and read the widths back in index
 * order, so every reordering shows up as a sequence of widths. RecordingObserver turns each notice
 * into a short string, so the whole stream of notices can be compared at once. Each test builds
 * its own list and shares no state with the others.
 */
#include "formats/ImageList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Entry i holds an i+1 pixel wide image, so entries can be told apart.
void Fill(TImageList& list, int count) {
  // Inserting at EntryCount() appends, so entry i exists before SetEntryImage fills it.
  for (int i = 0; i < count; ++i) {
    list.InsertEntry(list.EntryCount());
    list.SetEntryImage(i, TPxBitmap(i + 1, 1, px24RGB));
  }
}

std::vector<int> Widths(const TImageList& list) {
  std::vector<int> widths;
  for (int i = 0; i < list.EntryCount(); ++i) widths.push_back(list.EntryWidth(i));
  return widths;
}

// Notices are stored in the order they arrive. One test registers this observer twice, so a
// duplicate registration would show here as doubled strings.
class RecordingObserver : public TImageListObserver {
 public:
  std::vector<std::string> notices;
  void ImageInserted(int i) override { notices.push_back("ins " + std::to_string(i)); }
  void ImageDeleted(int i) override { notices.push_back("del " + std::to_string(i)); }
  void ImageMoved(int i, int j) override {
    notices.push_back("mov " + std::to_string(i) + " " + std::to_string(j));
  }
  void ImagesExchanged(int i, int j) override {
    notices.push_back("xch " + std::to_string(i) + " " + std::to_string(j));
  }
  void ListDestroyed() override { notices.push_back("destroyed"); }
};

TEST(ImageListTest, InsertDeleteMoveExchangeKeepImagesInOrder) {
  TImageList list;
  Fill(list, 4);
  EXPECT_EQ(Widths(list), (std::vector<int>{1, 2, 3, 4}));
  list.InsertEntry(1);
  // A freshly inserted entry has no image, so it reads as width 0.
  EXPECT_EQ(Widths(list), (std::vector<int>{1, 0, 2, 3, 4}));
  list.InsertEntry(99);  // past the end appends
  EXPECT_EQ(Widths(list), (std::vector<int>{1, 0, 2, 3, 4, 0}));
  list.DeleteEntry(1);
  list.DeleteEntry(4);
  list.DeleteEntry(7);  // ignored
  EXPECT_EQ(Widths(list), (std::vector<int>{1, 2, 3, 4}));
  // A move takes the entry out and reinserts it at the target index: width 1 leaves index 0 and
  // lands at 2, giving 2, 3, 1, 4.
  list.MoveEntry(0, 2);
  EXPECT_EQ(Widths(list), (std::vector<int>{2, 3, 1, 4}));
  list.MoveEntry(1, 50);  // past the end: to the end
  EXPECT_EQ(Widths(list), (std::vector<int>{2, 1, 4, 3}));
  // A negative source and a move onto itself change nothing, so only the exchange of the first and
  // last entries shows in the next check.
  list.MoveEntry(-1, 0);
  list.MoveEntry(2, 2);
  list.ExchangeEntries(0, 3);
  EXPECT_EQ(Widths(list), (std::vector<int>{3, 1, 4, 2}));
}

TEST(ImageListTest, ObserversHearEveryChangeAndTheDestruction) {
  RecordingObserver observer;
  {
    TImageList list;
    list.AddObserver(&observer);
    list.AddObserver(&observer);  // once only
    Fill(list, 3);
    // The target 7 is clamped to the last index, so the notice reads mov 0 2 rather than the
    // requested index.
    list.MoveEntry(0, 7);
    list.ExchangeEntries(0, 1);
    list.DeleteEntry(2);
    list.MoveEntry(1, 1);      // no change, no notice
    // After the delete two entries remain, so 9 clamps to index 1, which is where the entry
    // already is.
    list.MoveEntry(1, 9);      // the last one past the end: no change either
    list.ExchangeEntries(0, 5);  // ignored
  }
  // SetEntryImage inside Fill sends no notice. The list's destruction at the end of the inner
  // block sends the final one.
  EXPECT_EQ(observer.notices, (std::vector<std::string>{"ins 0", "ins 1", "ins 2", "mov 0 2",
                                                        "xch 0 1", "del 2", "destroyed"}));
}

TEST(ImageListTest, SelectionKeepsItsOrderAndFollowsTheEntries) {
  TImageList list;
  Fill(list, 5);
  list.Select(3);
  list.Select(1);
  list.Select(2);
  // Selected indexes keep the order in which they were selected, not index order, and
  // SelectedIndex is the one selected most recently.
  EXPECT_EQ(list.SelectedIndexes(), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(list.SelectedIndex(), 2);
  list.ToggleSelection(1);
  EXPECT_EQ(list.SelectedIndexes(), (std::vector<int>{3, 2}));
  list.Deselect(2);
  EXPECT_EQ(list.SelectedIndex(), 3);  // the one selected before becomes current
  // Inserting before the selected entry shifts it from 3 to 4, and the selection moves with it.
  list.InsertEntry(0);
  EXPECT_EQ(list.SelectedIndexes(), (std::vector<int>{4}));
  EXPECT_EQ(list.SelectedIndex(), 4);
  list.ExchangeEntries(4, 0);
  EXPECT_EQ(list.SelectedIndex(), 0);
  // Deleting the selected entry drops it from the selection instead of passing the selection to a
  // neighbour.
  list.DeleteEntry(0);
  EXPECT_EQ(list.SelectedIndex(), -1);
  EXPECT_EQ(list.SelectedCount(), 0);
  // After one insert and one delete five entries remain, so index 9 is out of range.
  list.Select(9);  // out of range: ignored
  EXPECT_EQ(list.SelectedCount(), 0);
}

TEST(ImageListTest, AppendSelectsTheNewEntryOnly) {
  TImageList list;
  Fill(list, 2);
  list.Select(0);
  // The earlier selection of entry 0 is replaced, not extended.
  const int index = list.AppendBitmapEntry(TPxBitmap(7, 3, px24RGB));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(list.SelectedIndexes(), (std::vector<int>{2}));
  EXPECT_EQ(list.EntryWidth(2), 7);
  EXPECT_EQ(list.EntryHeight(2), 3);
  list.ClearSelection();
  EXPECT_EQ(list.SelectedBitmap(), nullptr);
  list.SelectLast();
  EXPECT_EQ(list.SelectedIndex(), 2);
}

// Removing entries 2 and 4 of six (1-based) while entry 4 is current
// selects the former entry 5; removing the last selects the new last.
TEST(ImageListTest, DeleteSelectedSelectsTheEntryThatTookTheCurrentPlace) {
  TImageList list;
  Fill(list, 6);
  list.Select(1);
  list.Select(3);
  // Width 4 at index 3 was current. Removing indexes 1 and 3 moves width 5 from index 4 to index
  // 2, which becomes the only selection.
  list.DeleteSelected();
  EXPECT_EQ(Widths(list), (std::vector<int>{1, 3, 5, 6}));
  EXPECT_EQ(list.SelectedIndexes(), (std::vector<int>{2}));
  EXPECT_EQ(list.EntryWidth(list.SelectedIndex()), 5);

  // Index 3 now holds width 6, the last entry, so after its removal the new last entry, index 2,
  // is selected.
  list.SelectOnly(3);
  list.DeleteSelected();
  EXPECT_EQ(list.SelectedIndex(), 2);
  EXPECT_EQ(list.EntryWidth(2), 5);

  list.ClearSelection();
  list.DeleteSelected();  // nothing selected: nothing deleted
  EXPECT_EQ(list.EntryCount(), 3);
}

TEST(ImageListTest, EntriesKeepTheirOwnCopyAndGiveDisplayCopies) {
  TImageList list;
  TPxBitmap bitmap(4, 2, px1g);
  // Appending copies the bitmap, so reallocating the caller's bitmap afterwards leaves the entry
  // at 4 by 2 in 1-bit gray.
  list.AppendBitmapEntry(bitmap);
  bitmap.Allocate(9, 9, px24RGB);
  EXPECT_EQ(list.EntryWidth(0), 4);
  EXPECT_EQ(list.EntryImage(0).PixelFormat(), px1g);
  // The append selected the new entry, so a display copy exists. It is a separate bitmap in the
  // pxTBitmap location, with the entry's format and width.
  const auto display = list.SelectedBitmap();
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->Location(), pxTBitmap);
  EXPECT_EQ(display->PixelFormat(), px1g);
  EXPECT_EQ(display->Width(), 4);
}

TEST(ImageListTest, CaptionsBackgroundAndDurationTravelWithTheEntry) {
  TImageList list;
  Fill(list, 2);
  list.TopCaption(0).Text = "a.tif - frame 1";
  list.TopCaption(0).BackColor = 0xC0DCC0;
  list.BottomCaption(0).Transparent = true;
  list.SetBackground(0, 0x123456);
  list.SetDuration(0, 100);
  // The whole record moves with the image. Entry 0, formerly entry 1, keeps its own empty default
  // caption.
  list.MoveEntry(0, 1);
  EXPECT_EQ(list.TopCaption(1).Text, "a.tif - frame 1");
  EXPECT_EQ(list.TopCaption(1).BackColor, 0xC0DCC0u);
  EXPECT_TRUE(list.BottomCaption(1).Transparent);
  EXPECT_EQ(list.Background(1), 0x123456u);
  EXPECT_EQ(list.Duration(1), 100);
  EXPECT_EQ(list.TopCaption(0).Text, "");
}

}  // namespace
