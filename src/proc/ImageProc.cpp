/*
 * Decides which bitmap a TImageProc works on: its own bitmap, a view's bitmap, or a platform
 * bitmap wrapped in an owned TPxBitmap. It also provides the per-operation frame and bounded undo
 * and redo stacks. Operations call PrepareBitmap as a gate, may push an undo snapshot, change the
 * bitmap, then call NotifyImageChanged and FinishWork. Both snapshot lists keep the newest entry
 * at the back, and position 0 addresses that newest entry.
 */
#include "proc/ImageProc.h"

#include <optional>
#include <span>

namespace {

// Conversion targets in order of preference, by current format.
std::span<const TPxPixelFormat> ConversionCandidates(TPxPixelFormat format) {
  static constexpr TPxPixelFormat k1g[] = {px8g, px16g, px32f, px24RGB};
  static constexpr TPxPixelFormat k8p[] = {px24RGB, pxCMYK, pxRGB48, pxCIELab};
  static constexpr TPxPixelFormat k8g[] = {px16g, px32f, px24RGB, pxCMYK, pxRGB48};
  static constexpr TPxPixelFormat k16g[] = {px32f, px8g, pxRGB48, px24RGB, pxCMYK};
  static constexpr TPxPixelFormat k24RGB[] = {pxCMYK, pxCIELab, pxRGB48, px8p, px16g, px8g};
  static constexpr TPxPixelFormat k32f[] = {px16g, px8g, px24RGB, pxRGB48, pxCIELab};
  static constexpr TPxPixelFormat kCMYK[] = {px24RGB, pxRGB48, pxCIELab, px8g};
  static constexpr TPxPixelFormat kRGB48[] = {px24RGB, pxCMYK, pxCIELab, px16g};
  static constexpr TPxPixelFormat kCIELab[] = {px24RGB, pxCMYK, pxRGB48, px8g};
  static constexpr TPxPixelFormat k32RGB[] = {px24RGB, pxCMYK, pxRGB48, px8g};
  switch (format) {
    case px1g: return k1g;
    case px8p: return k8p;
    case px8g: return k8g;
    case px16g: return k16g;
    case px24RGB: return k24RGB;
    case px32f: return k32f;
    case pxCMYK: return kCMYK;
    case pxRGB48: return kRGB48;
    case pxCIELab: return kCIELab;
    case px32RGB: return k32RGB;
    case pxNone: break;
  }
  return {};
}

// The accepted format the gate converts to: the first candidate, else the
// highest accepted format value.
std::optional<TPxPixelFormat> ChooseConversion(TPxPixelFormat current,
                                               TPxPixelFormatSet accepted) {
  // For example, a px8g image with only px24RGB accepted skips px16g and px32f and converts to
  // px24RGB.
  for (TPxPixelFormat candidate : ConversionCandidates(current)) {
    if (accepted.Contains(candidate)) return candidate;
  }
  // The fallback scans enum values downward from px32RGB, so it depends on the enum's declared
  // order.
  for (int value = px32RGB; value >= pxNone; --value) {
    const auto format = static_cast<TPxPixelFormat>(value);
    if (accepted.Contains(format)) return format;
  }
  return std::nullopt;
}

}  // namespace

TImageProc::TImageProc(TPxObject* owner) : AutoUndo(owner != nullptr), owner_(owner) {
  UseOwnBitmap();
}

TImageProc::TImageProc(TPxBitmap& bitmap) : bitmap_(&bitmap) {}

TImageProc::~TImageProc() { Detach(); }

void TImageProc::SetAttachedView(TPxProcView* view) {
  if (view == view_) return;
  // The previous view or picture unregisters this object before the new one registers it, and a
  // null argument falls back to a fresh owned bitmap.
  Detach();
  if (view == nullptr) {
    UseOwnBitmap();
    return;
  }
  view_ = view;
  view_->RegisterProc(this);
  UseBitmapOf(view_);
}

void TImageProc::SetAttachedTImage(TPxProcPicture* picture) {
  if (picture == picture_) return;
  Detach();
  if (picture == nullptr) {
    UseOwnBitmap();
    return;
  }
  picture_ = picture;
  picture_->RegisterProc(this);
  WorkOnPlatformBitmap(picture_->ProcPlatformBitmap());
}

// Called after the attached view or picture has swapped its bitmap, so the pointers are fetched
// again.
void TImageProc::ViewBitmapReplaced() {
  if (view_ != nullptr) {
    UseBitmapOf(view_);
  } else if (picture_ != nullptr) {
    WorkOnPlatformBitmap(picture_->ProcPlatformBitmap());
  }
}

void TImageProc::ViewDestroyed() {
  // The view is going away: forget it without calling back into it.
  view_ = nullptr;
  picture_ = nullptr;
  // Unlike Detach, this never calls UnregisterProc, because the view is already going away.
  UseOwnBitmap();
}

TColor TImageProc::Background() const {
  return view_ != nullptr ? view_->ProcBackground() : background_;
}

void TImageProc::UseOwnBitmap() {
  wrapped_ = nullptr;
  ownBitmap_ = std::make_unique<TPxBitmap>();
  bitmap_ = ownBitmap_.get();
}

void TImageProc::UseBitmapOf(TPxProcView* view) {
  // A direct bitmap from the view is used without ownership, and the owned bitmap is dropped.
  // Otherwise the view's platform bitmap is wrapped.
  if (TPxBitmap* bitmap = view->ProcBitmap()) {
    ownBitmap_.reset();
    wrapped_ = nullptr;
    bitmap_ = bitmap;
  } else {
    WorkOnPlatformBitmap(view->ProcPlatformBitmap());
  }
}

void TImageProc::WorkOnPlatformBitmap(TPxDib* dib) {
  ownBitmap_.reset();
  wrapped_ = dib;
  bitmap_ = nullptr;
  // With a null dib, bitmap_ stays null, so PrepareBitmap fails and every operation is refused.
  if (dib == nullptr) return;
  ownBitmap_ = std::make_unique<TPxBitmap>();
  ownBitmap_->WrapPlatformBitmap(dib);
  bitmap_ = ownBitmap_.get();
}

void TImageProc::Detach() {
  if (view_ != nullptr) view_->UnregisterProc(this);
  if (picture_ != nullptr) picture_->UnregisterProc(this);
  view_ = nullptr;
  picture_ = nullptr;
}

bool TImageProc::PrepareBitmap(TPxPixelFormatSet accepted) {
  if (bitmap_ == nullptr) return false;
  // The platform bitmap is wrapped again before every operation.
  if (WorksOnPlatformBitmap()) bitmap_->WrapPlatformBitmap(wrapped_);
  if (accepted.Empty() || accepted.Contains(bitmap_->PixelFormat())) return true;
  // A format outside the accepted set fails the gate unless AutoConvertFormat allows a conversion.
  if (!AutoConvertFormat) return false;
  const std::optional<TPxPixelFormat> target = ChooseConversion(bitmap_->PixelFormat(), accepted);
  if (!target) return false;
  bitmap_->SetPixelFormat(*target);
  return true;
}

void TImageProc::NotifyImageChanged() {
  // After a change to a wrapped platform bitmap, its alpha channel is removed. The attached view
  // is notified first; without a view, the platform bitmap is marked as modified.
  if (WorksOnPlatformBitmap()) bitmap_->RemoveAlphaChannel(false);
  if (view_ != nullptr) {
    view_->ProcImageChanged();
  } else if (WorksOnPlatformBitmap()) {
    wrapped_->modified = true;
  }
}

void TImageProc::FinishWork() {
  // Progress is reported at 100 before the finish event fires.
  if (OnProgress) OnProgress(this, 100);
  if (OnFinishWork) OnFinishWork(this);
}

bool TImageProc::CanUndo() const { return !undo_.empty(); }
bool TImageProc::CanRedo() const { return !redo_.empty(); }
int TImageProc::UndoCount() const { return static_cast<int>(undo_.size()); }
int TImageProc::RedoCount() const { return static_cast<int>(redo_.size()); }

namespace {

template <typename List>
const std::string& CaptionAt(const List& list, int position) {
  static const std::string none;
  // An out-of-range position returns a reference to a static empty string. Otherwise the position
  // counts back from the newest entry.
  if (position < 0 || position >= static_cast<int>(list.size())) return none;
  return list[list.size() - 1 - static_cast<std::size_t>(position)].caption;
}

}  // namespace

std::string TImageProc::GetUndoCaption(int position) const { return CaptionAt(undo_, position); }
std::string TImageProc::GetRedoCaption(int position) const { return CaptionAt(redo_, position); }

bool TImageProc::SnapshotWanted() {
  if (!PrepareBitmap({})) return false;
  // Images smaller than 2 by 2 pixels never get a snapshot.
  if (bitmap_->Width() < 2 || bitmap_->Height() < 2) return false;
  return UndoLimit > 0;
}

void TImageProc::Push(SnapshotList& list, TPxUndoSource source, const std::string& caption) {
  if (UndoLimit <= 0 || bitmap_ == nullptr) return;
  Snapshot snapshot;
  snapshot.bitmap = std::make_unique<TPxBitmap>();
  snapshot.bitmap->SetFileStorageThreshold(0);
  snapshot.bitmap->SetLocation(UndoLocation);
  snapshot.bitmap->Assign(*bitmap_);
  snapshot.layer = view_ != nullptr ? view_->ProcCurrentLayer() : -1;
  snapshot.source = source;
  snapshot.caption = caption;
  while (static_cast<int>(list.size()) >= UndoLimit) list.erase(list.begin());
  list.push_back(std::move(snapshot));
}

void TImageProc::PushUndo(TPxUndoSource source) {
  if (UndoLimit <= 0 || bitmap_ == nullptr) return;
  Push(undo_, source, {});
  if (OnSaveUndo) OnSaveUndo(this, source);
}

void TImageProc::PushUndoCaptioned(const std::string& caption, TPxUndoSource source) {
  if (!SnapshotWanted()) return;
  PushUndo(source);
  // PushUndo pushes with an empty caption, so the caption is set on the newest entry afterwards.
  if (!undo_.empty()) undo_.back().caption = caption;
}

void TImageProc::PushRedo(TPxUndoSource source) { Push(redo_, source, {}); }

void TImageProc::PushRedoCaptioned(const std::string& caption, TPxUndoSource source) {
  if (!SnapshotWanted()) return;
  PushRedo(source);
  if (!redo_.empty()) redo_.back().caption = caption;
}

void TImageProc::ClearUndo() {
  if (!undo_.empty()) undo_.pop_back();
}

void TImageProc::ClearAllUndo() { undo_.clear(); }

void TImageProc::ClearRedo() {
  if (!redo_.empty()) redo_.pop_back();
}

void TImageProc::ClearAllRedo() { redo_.clear(); }

void TImageProc::Undo(bool saveRedo) { UndoAt(0, saveRedo); }

void TImageProc::UndoAt(int position, bool saveRedo) {
  // When saveRedo is false, the image is restored without recording the current state on the redo
  // list.
  Restore(undo_, position, saveRedo ? &redo_ : nullptr);
}

void TImageProc::Redo() { RedoAt(0); }

void TImageProc::RedoAt(int position) { Restore(redo_, position, &undo_); }

void TImageProc::Restore(SnapshotList& from, int position, SnapshotList* saveTo) {
  if (position < 0 || position >= static_cast<int>(from.size())) return;
  if (!PrepareBitmap({})) return;
  // The chosen entry stays in the list it came from.
  const Snapshot& snapshot = from[from.size() - 1 - static_cast<std::size_t>(position)];
  // The current image goes onto the other list before it is overwritten, keeping the restored
  // entry's source and caption. Because saveTo is always the other list, the snapshot reference
  // stays valid.
  if (saveTo != nullptr) Push(*saveTo, snapshot.source, snapshot.caption);
  bitmap_->Assign(*snapshot.bitmap);
  NotifyImageChanged();
}
