#pragma once

#include <string>

#include "bitmap/Bitmap.h"
#include "formats/ImageList.h"
#include "proc/ImageProc.h"
#include "proc/ProcTarget.h"

// The central view of the desktop application without the widget: a
// display bitmap and its processing object, which takes no undo copies.
class TCliView : public TPxObject, public TPxProcView {
 public:
  TCliView();
  ~TCliView() override;
  TCliView(const TCliView&) = delete;
  TCliView& operator=(const TCliView&) = delete;

  // Selecting an input entry: copies its image into the view and returns
  // the text hidden in it.
  std::string ShowEntry(const TImageList& list, int index);
  // As ShowEntry, but moves the image out of the entry where the view would
  // hold it unchanged, which leaves the entry empty.
  std::string TakeEntry(TImageList& list, int index);
  // Moves the view's image into a new last entry of the list, which is
  // selected alone; the view ends empty.
  void MoveIntoNewEntry(TImageList& list);

  TPxBitmap& ViewBitmap() { return bitmap_; }
  TImageProc& ViewProc() { return proc_; }

  // TPxProcView
  TPxBitmap* ProcBitmap() override { return &bitmap_; }
  TPxDib* ProcPlatformBitmap() override { return bitmap_.CurrentPlatformBitmap(); }
  TColor ProcBackground() const override { return kBackground; }
  void ProcImageChanged() override {}
  void RegisterProc(TImageProc* proc) override;
  void UnregisterProc(TImageProc* proc) override;

 private:
  static constexpr TColor kBackground = 0xDFDFDF;  // the central view's background

  void ImageReplaced();

  TPxBitmap bitmap_;
  TImageProc* registered_ = nullptr;
  TImageProc proc_;
};
