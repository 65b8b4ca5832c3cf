#include "cli/CliView.h"

#include <memory>
#include <utility>

namespace {

// Formats a platform bitmap keeps as they are when the view takes it.
bool IsPlatformFormat(TPxPixelFormat format) {
  return format == px1g || format == px24RGB || format == px32RGB;
}

}  // namespace

TCliView::TCliView() : proc_(this) {
  bitmap_.SetLocation(pxTBitmap);
  proc_.UndoLimit = 1;
  proc_.AutoUndo = false;  // the tool offers no undo: a snapshot would only cost
  proc_.SetAttachedView(this);
}

TCliView::~TCliView() { proc_.SetAttachedView(nullptr); }

std::string TCliView::ShowEntry(const TImageList& list, int index) {
  bitmap_.ReleaseStorage();
  bitmap_.SetLocation(pxTBitmap);
  const TPxBitmap& image = list.EntryImage(index);
  if (IsPlatformFormat(image.PixelFormat())) {
    bitmap_.Assign(image);  // what the platform copy would hold, without making it
    bitmap_.RemoveAlphaChannel(false);
  } else if (TPxDib* dib = list.EntryBitmap(index)->PlatformBitmap()) {
    bitmap_.AssignFromPlatformBitmap(*dib);
  }
  ImageReplaced();
  return proc_.ReadHiddenText();
}

// One-bit images, small anyway, are copied so that they take the display's
// palette.
std::string TCliView::TakeEntry(TImageList& list, int index) {
  TPxBitmap& image = list.EntryImage(index);
  if (image.PixelFormat() != px24RGB && image.PixelFormat() != px32RGB) return ShowEntry(list, index);
  bitmap_.TakeContentOf(image);
  bitmap_.RemoveAlphaChannel(false);
  ImageReplaced();
  return proc_.ReadHiddenText();
}

void TCliView::MoveIntoNewEntry(TImageList& list) {
  auto image = std::make_unique<TPxBitmap>();
  image->TakeContentOf(bitmap_);
  list.SetEntryImage(list.AppendEntry(), std::move(image));
  ImageReplaced();
}

void TCliView::ImageReplaced() {
  if (registered_ != nullptr) registered_->ViewBitmapReplaced();
}

void TCliView::RegisterProc(TImageProc* proc) { registered_ = proc; }

void TCliView::UnregisterProc(TImageProc* proc) {
  if (registered_ == proc) registered_ = nullptr;
}
