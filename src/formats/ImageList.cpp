/*
 * Holds the entries of a thumbnail list, each owning its image, together with a selection kept in
 * the order of selecting and a current index. Each change of order first alters entries_, then
 * rewrites selection_ and current_ through RemapSelection with a map from old to new indexes, and
 * only then notifies observers, so they see the new state. Observers are called over a copy of the
 * list, which lets them add or remove themselves during a notice.
 */
#include "formats/ImageList.h"

#include <algorithm>
#include <functional>
#include <utility>

TImageList::~TImageList() {
  // A copy is walked so an observer may unregister itself while being told.
  for (TImageListObserver* observer : std::vector(observers_)) observer->ListDestroyed();
}

void TImageList::AddObserver(TImageListObserver* observer) {
  // Adding an observer twice has no effect.
  if (std::ranges::find(observers_, observer) == observers_.end()) observers_.push_back(observer);
}

void TImageList::RemoveObserver(TImageListObserver* observer) { std::erase(observers_, observer); }

// at() throws std::out_of_range for a bad index; a negative index converts to a huge size and
// throws too.
TImageList::Entry& TImageList::At(int index) { return entries_.at(static_cast<std::size_t>(index)); }

const TImageList::Entry& TImageList::At(int index) const {
  return entries_.at(static_cast<std::size_t>(index));
}

template <typename Map>
void TImageList::RemapSelection(Map map) {
  std::vector<int> kept;
  for (int index : selection_) {
    const int mapped = map(index);
    // Mapped-out indexes (-1) are dropped and the survivors keep their selection order.
    if (mapped >= 0) kept.push_back(mapped);
  }
  selection_ = std::move(kept);
  current_ = current_ >= 0 ? map(current_) : -1;
  // When the current entry is dropped, the most recently selected survivor takes its place.
  if (current_ < 0 && !selection_.empty()) current_ = selection_.back();
}

// ---- Entries --------------------------------------------------------------

int TImageList::InsertEntry(int index) {
  // Out-of-range positions clamp: -3 inserts at 0, and anything past the end appends.
  index = std::clamp(index, 0, EntryCount());
  entries_.insert(entries_.begin() + index, Entry{});
  // Selected indexes at or after the insertion shift up: {2, 5} with an insertion at 3 becomes {2,
  // 6}.
  RemapSelection([index](int i) { return i >= index ? i + 1 : i; });
  for (TImageListObserver* observer : std::vector(observers_)) observer->ImageInserted(index);
  return index;
}

int TImageList::AppendEntry() {
  const int index = InsertEntry(EntryCount());
  SelectOnly(index);
  return index;
}

int TImageList::AppendBitmapEntry(const TPxBitmap& bitmap) {
  const int index = AppendEntry();
  SetEntryImage(index, bitmap);
  return index;
}

void TImageList::DeleteEntry(int index) {
  // Invalid indexes are ignored without a notice.
  if (!Valid(index)) return;
  entries_.erase(entries_.begin() + index);
  // Deleting 2 from a selection {1, 2, 4} with current 2 leaves {1, 3}, and current falls back to
  // 3.
  RemapSelection([index](int i) { return i == index ? -1 : i > index ? i - 1 : i; });
  for (TImageListObserver* observer : std::vector(observers_)) observer->ImageDeleted(index);
}

void TImageList::MoveEntry(int from, int to) {
  if (to < 0 || !Valid(from)) return;
  // Observers are told the clamped target.
  to = std::min(to, EntryCount() - 1);
  if (from == to) return;
  Entry moving = std::move(entries_[static_cast<std::size_t>(from)]);
  entries_.erase(entries_.begin() + from);
  entries_.insert(entries_.begin() + to, std::move(moving));
  // Moving 1 to 3 maps 1 to 3 and shifts 2 and 3 down to 1 and 2.
  RemapSelection([from, to](int i) {
    if (i == from) return to;
    if (from < to && i > from && i <= to) return i - 1;
    if (to < from && i >= to && i < from) return i + 1;
    return i;
  });
  for (TImageListObserver* observer : std::vector(observers_)) observer->ImageMoved(from, to);
}

void TImageList::ExchangeEntries(int first, int second) {
  if (!Valid(first) || !Valid(second) || first == second) return;
  std::swap(entries_[static_cast<std::size_t>(first)], entries_[static_cast<std::size_t>(second)]);
  RemapSelection([first, second](int i) { return i == first ? second : i == second ? first : i; });
  for (TImageListObserver* observer : std::vector(observers_)) {
    observer->ImagesExchanged(first, second);
  }
}

void TImageList::Clear() {
  while (!entries_.empty()) DeleteEntry(EntryCount() - 1);
}

void TImageList::SetEntryImage(int index, const TPxBitmap& bitmap) {
  auto copy = std::make_unique<TPxBitmap>();
  copy->Assign(bitmap);
  SetEntryImage(index, std::move(copy));
}

void TImageList::SetEntryImage(int index, std::unique_ptr<TPxBitmap> bitmap) {
  At(index).image = std::move(bitmap);
}

const TPxBitmap& TImageList::EntryImage(int index) const { return *At(index).image; }
TPxBitmap& TImageList::EntryImage(int index) { return *At(index).image; }

std::unique_ptr<TPxBitmap> TImageList::EntryBitmap(int index) const {
  auto display = std::make_unique<TPxBitmap>();
  display->Assign(EntryImage(index));
  // Done on the copy, so the entry's own image is left as stored.
  display->PlatformBitmap();
  return display;
}

std::unique_ptr<TPxBitmap> TImageList::SelectedBitmap() const {
  return current_ >= 0 ? EntryBitmap(current_) : nullptr;
}

// ---- Selection ------------------------------------------------------------

bool TImageList::IsSelected(int index) const {
  return std::ranges::find(selection_, index) != selection_.end();
}

void TImageList::Select(int index) {
  if (!Valid(index)) return;
  // Selecting again keeps the original place in the order but still makes the entry current.
  if (!IsSelected(index)) selection_.push_back(index);
  current_ = index;
}

void TImageList::SelectOnly(int index) {
  ClearSelection();
  Select(index);
}

void TImageList::Deselect(int index) {
  if (!IsSelected(index)) return;
  std::erase(selection_, index);
  // The current entry falls back to the most recently selected remaining one.
  if (current_ == index) current_ = selection_.empty() ? -1 : selection_.back();
}

void TImageList::ToggleSelection(int index) {
  if (IsSelected(index)) {
    Deselect(index);
  } else {
    Select(index);
  }
}

void TImageList::ClearSelection() {
  selection_.clear();
  current_ = -1;
}

void TImageList::SelectLast() {
  if (!entries_.empty()) SelectOnly(EntryCount() - 1);
}

void TImageList::DeleteSelected() {
  if (selection_.empty()) return;
  std::vector<int> doomed = selection_;
  // Deleting from the highest index down keeps the lower indexes still to delete valid.
  std::ranges::sort(doomed, std::greater<>());
  const int current = current_;
  // Entries 0 to 5 with selection {1, 3, 4} and current 4: two doomed indexes lie below 4, so
  // index 2 is chosen, which holds the old entry 5.
  const auto below = std::ranges::count_if(doomed, [current](int i) { return i < current; });
  for (int index : doomed) DeleteEntry(index);
  ClearSelection();
  // Clamped so deleting the final entries selects the new last one.
  if (!entries_.empty()) SelectOnly(std::min(current - static_cast<int>(below), EntryCount() - 1));
}
