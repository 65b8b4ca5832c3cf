#include "cli/CliView.h"

TCliView::TCliView() : proc_(this) {
  bitmap_.SetLocation(pxTBitmap);
  proc_.UndoLimit = 1;
  proc_.SetAttachedView(this);
}

TCliView::~TCliView() { proc_.SetAttachedView(nullptr); }

std::string TCliView::ShowEntry(const TImageList& list, int index) {
  const auto display = list.EntryBitmap(index);
  if (TPxDib* dib = display->PlatformBitmap()) bitmap_.AssignFromPlatformBitmap(*dib);
  if (registered_ != nullptr) registered_->ViewBitmapReplaced();
  return proc_.ReadHiddenText();
}

void TCliView::RegisterProc(TImageProc* proc) { registered_ = proc; }

void TCliView::UnregisterProc(TImageProc* proc) {
  if (registered_ == proc) registered_ = nullptr;
}
