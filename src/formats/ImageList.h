#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bitmap/Color.h"

// Hears of every change of a list's order. Indexes are those of the list
// at the moment of the notice.
class TImageListObserver {
 public:
  virtual ~TImageListObserver() = default;
  virtual void ImageInserted(int index) = 0;
  virtual void ImageDeleted(int index) = 0;
  virtual void ImageMoved(int from, int to) = 0;
  virtual void ImagesExchanged(int first, int second) = 0;
  virtual void ListDestroyed() = 0;
};

// A caption of an entry: UTF-8 text drawn on its fill colour unless
// transparent.
struct TPxMText {
  std::string Text;
  TColor BackColor = 0xFFFFFF;
  bool Transparent = false;
};

// The model behind a thumbnail list: entries with their images, captions,
// background colour and display duration, and a selection that remembers
// the order in which entries were selected. The current entry is the one
// selected last.
class TImageList {
 public:
  TImageList() = default;
  ~TImageList();
  TImageList(const TImageList&) = delete;
  TImageList& operator=(const TImageList&) = delete;

  void AddObserver(TImageListObserver* observer);
  void RemoveObserver(TImageListObserver* observer);

  // Entries. An index past the end inserts at the end.
  int EntryCount() const { return static_cast<int>(entries_.size()); }
  int InsertEntry(int index);
  // Adds an empty entry at the end and makes it the only selected one.
  int AppendEntry();
  // Adds a copy of the bitmap at the end and makes it the only selected one.
  int AppendBitmapEntry(const TPxBitmap& bitmap);
  void DeleteEntry(int index);
  // Removes entry `from` and puts it at `to` (the end when past it).
  void MoveEntry(int from, int to);
  void ExchangeEntries(int first, int second);
  void Clear();

  // Stores a copy of the bitmap as the entry's image.
  void SetEntryImage(int index, const TPxBitmap& bitmap);
  // Stores the bitmap itself as the entry's image.
  void SetEntryImage(int index, std::unique_ptr<TPxBitmap> bitmap);
  const TPxBitmap& EntryImage(int index) const;
  TPxBitmap& EntryImage(int index);
  int EntryWidth(int index) const { return EntryImage(index).Width(); }
  int EntryHeight(int index) const { return EntryImage(index).Height(); }
  // A copy of the entry's image in display storage, as a view receives it.
  std::unique_ptr<TPxBitmap> EntryBitmap(int index) const;
  // EntryBitmap of the current entry; null when none is selected.
  std::unique_ptr<TPxBitmap> SelectedBitmap() const;

  TPxMText& TopCaption(int index) { return At(index).top; }
  TPxMText& BottomCaption(int index) { return At(index).bottom; }
  TColor Background(int index) const { return At(index).background; }
  void SetBackground(int index, TColor color) { At(index).background = color; }
  // Milliseconds.
  int Duration(int index) const { return At(index).duration; }
  void SetDuration(int index, int milliseconds) { At(index).duration = milliseconds; }

  // Selection.
  int SelectedIndex() const { return current_; }
  int SelectedCount() const { return static_cast<int>(selection_.size()); }
  bool IsSelected(int index) const;
  // Selected indexes in the order they were selected.
  const std::vector<int>& SelectedIndexes() const { return selection_; }
  void Select(int index);  // adds to the selection, becomes current
  void SelectOnly(int index);
  void Deselect(int index);
  void ToggleSelection(int index);
  void ClearSelection();
  void SelectLast();
  // Deletes every selected entry; the entry that took the current one's
  // place (or the last entry) becomes the only selected one.
  void DeleteSelected();

 private:
  struct Entry {
    std::unique_ptr<TPxBitmap> image = std::make_unique<TPxBitmap>();
    TPxMText top;
    TPxMText bottom;
    TColor background = 0xFFFFFF;
    int duration = 0;
  };

  bool Valid(int index) const { return index >= 0 && index < EntryCount(); }
  Entry& At(int index);
  const Entry& At(int index) const;
  // Applies an index map to the selection and the current entry; -1 drops.
  template <typename Map>
  void RemapSelection(Map map);

  std::vector<Entry> entries_;
  std::vector<int> selection_;
  int current_ = -1;
  std::vector<TImageListObserver*> observers_;
};
