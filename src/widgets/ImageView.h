#pragma once

#include <QImage>
#include <QWidget>

#include "bitmap/Bitmap.h"
#include "proc/ImageProc.h"
#include "proc/ProcTarget.h"

// How a view paints the area around its image.
enum TPxBackgroundStyle { pxbsSolid, pxbsGradient };

// The central image view: one bitmap in display storage, shown scaled to
// fit with a high-quality filter on a plain or gradient background, and the
// processing object that works on it (one undo copy).
class TImageView : public QWidget, public TPxObject, public TPxProcView {
  Q_OBJECT
 public:
  explicit TImageView(QWidget* parent = nullptr);
  ~TImageView() override;

  TPxBitmap& ViewBitmap() { return bitmap_; }
  TImageProc& ViewProc() { return proc_; }

  // Fills the bitmap with the background colour.
  void FillBackground();
  // Shrinks the bitmap to 1 x 1 pixel of the background colour.
  void ResetView();
  // At most 1 x 1 pixel.
  bool IsViewEmpty() const;
  // Call after replacing or changing ViewBitmap from outside: tells the
  // processing object and repaints.
  void Update();

  TColor Background() const { return background_; }
  void SetBackground(TColor color);
  TPxBackgroundStyle BackgroundStyle() const { return backgroundStyle_; }
  void SetBackgroundStyle(TPxBackgroundStyle style);
  TColor GradientEnd() const { return gradientEnd_; }
  void SetGradientEnd(TColor color);
  bool AutoFit() const { return autoFit_; }
  void SetAutoFit(bool fit);

  // Where the image is drawn in the view.
  QRect ImageRect() const;

  // TPxProcView
  TPxBitmap* ProcBitmap() override { return &bitmap_; }
  TPxDib* ProcPlatformBitmap() override { return bitmap_.CurrentPlatformBitmap(); }
  TColor ProcBackground() const override { return background_; }
  void ProcImageChanged() override;
  void RegisterProc(TImageProc* proc) override;
  void UnregisterProc(TImageProc* proc) override;

 signals:
  void mouseEnter();
  void mouseLeave();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  const QImage& Scaled() const;

  TPxBitmap bitmap_;
  TImageProc* registered_ = nullptr;
  TImageProc proc_;
  TColor background_ = 0xDFDFDF;
  TPxBackgroundStyle backgroundStyle_ = pxbsSolid;
  TColor gradientEnd_ = 0;
  bool autoFit_ = true;
  mutable QImage scaled_;  // the fitted image, made on the next paint
};
