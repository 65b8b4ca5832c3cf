#pragma once

#include "bitmap/Color.h"

class TPxBitmap;
class TPxDib;
class TImageProc;

// What a processing object needs from the view it is attached to. A view
// implements this; the processing object never sees the widget itself.
class TPxProcView {
 public:
  virtual ~TPxProcView() = default;

  // The view's bitmap, or null when the view holds only a platform bitmap.
  virtual TPxBitmap* ProcBitmap() = 0;
  virtual TPxDib* ProcPlatformBitmap() = 0;
  virtual TColor ProcBackground() const = 0;
  // Layered views name their current layer; others answer -1.
  virtual int ProcCurrentLayer() const { return -1; }
  // Refresh the display and raise the view's image-changed event.
  virtual void ProcImageChanged() = 0;
  // The view calls proc->ViewBitmapReplaced() and proc->ViewDestroyed()
  // for every registered object.
  virtual void RegisterProc(TImageProc* proc) = 0;
  virtual void UnregisterProc(TImageProc* proc) = 0;
};

// A picture control that holds only a platform bitmap.
class TPxProcPicture {
 public:
  virtual ~TPxProcPicture() = default;
  virtual TPxDib* ProcPlatformBitmap() = 0;
  // The control calls proc->ViewDestroyed() when it goes away.
  virtual void RegisterProc(TImageProc* proc) = 0;
  virtual void UnregisterProc(TImageProc* proc) = 0;
};
