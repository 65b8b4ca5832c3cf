/*
 * Implements the central image view, which owns a bitmap and a processing object. The constructor
 * attaches the processing object to the view, and the destructor detaches it with nullptr. Any
 * change to the bitmap, from the processor through ProcImageChanged or from outside through
 * Update, drops the cached scaled image and schedules a repaint. Painting fills the background,
 * then draws the bitmap scaled with smooth filtering and centred by ImageRect; a bitmap of at most
 * 1 x 1 pixel counts as empty and is never drawn.
 */
#include "widgets/ImageView.h"

#include <QEnterEvent>
#include <QPainter>

#include "bitmap/GrayWeights.h"
#include "widgets/BitmapImage.h"
#include "widgets/FontsAndColors.h"
#include "widgets/FormFill.h"

namespace {

constexpr int kGradientSteps = 256;

// Only 24- and 32-bit RGB bitmaps take the background colour as is in FillBackground.
bool IsColorFormat(TPxPixelFormat format) { return format == px24RGB || format == px32RGB; }

}  // namespace

TImageView::TImageView(QWidget* parent) : QWidget(parent), proc_(this) {
  bitmap_.SetLocation(pxTBitmap);
  proc_.UndoLimit = 1;
  proc_.SetAttachedView(this);
}

TImageView::~TImageView() { proc_.SetAttachedView(nullptr); }

void TImageView::FillBackground() {
  if (bitmap_.IsEmpty()) return;
  if (IsColorFormat(bitmap_.PixelFormat())) {
    bitmap_.Fill(background_);
  } else {
    // Any other pixel format is filled with one gray value made from the background's red, green
    // and blue channels.
    bitmap_.Fill(GrayOf(ColorRed(background_), ColorGreen(background_), ColorBlue(background_)));
  }
  // Filling goes through ProcImageChanged rather than Update, so a registered processor is not
  // told; only the scaled cache is dropped.
  ProcImageChanged();
}

void TImageView::ResetView() {
  // A 1 x 1 bitmap is what IsViewEmpty treats as empty, so after this the view paints only its
  // background.
  bitmap_.Allocate(1, 1, px24RGB);
  bitmap_.RemoveAlphaChannel(false);
  bitmap_.Fill(background_);
  Update();
}

// Both sides must be at most 1, so a 1 x 500 bitmap still counts as an image; a 0 x 0 bitmap
// counts as empty.
bool TImageView::IsViewEmpty() const { return bitmap_.Width() <= 1 && bitmap_.Height() <= 1; }

void TImageView::Update() {
  // The registered processor, if any, hears of the replaced bitmap before the cache is dropped.
  if (registered_ != nullptr) registered_->ViewBitmapReplaced();
  ProcImageChanged();
}

void TImageView::SetBackground(TColor color) {
  background_ = color;
  // Background settings only affect painting, so the scaled image is kept and a repaint is enough.
  update();
}

void TImageView::SetBackgroundStyle(TPxBackgroundStyle style) {
  backgroundStyle_ = style;
  update();
}

void TImageView::SetGradientEnd(TColor color) {
  gradientEnd_ = color;
  update();
}

void TImageView::SetAutoFit(bool fit) {
  autoFit_ = fit;
  // Fitting changes the target size, so the cached scaled image must be rebuilt.
  ProcImageChanged();
}

QRect TImageView::ImageRect() const {
  if (IsViewEmpty()) return {};
  const QSize image(bitmap_.Width(), bitmap_.Height());
  if (!autoFit_) {
    // Without fitting, the image keeps its pixel size and is centred; an 800-pixel-wide image in a
    // 600-pixel view starts at x = -100 and is cropped on both sides.
    return QRect(QPoint((width() - image.width()) / 2, (height() - image.height()) / 2), image);
  }
  // Scales up or down to the largest size inside the view: a 400 x 200 image in a 300 x 300 view
  // becomes 300 x 150 at (0, 75).
  const QSize fitted = image.scaled(size(), Qt::KeepAspectRatio);
  return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

const QImage& TImageView::Scaled() const {
  const QRect target = ImageRect();
  // The image is rescaled only when the target size differs from the cached one; ProcImageChanged
  // and resizeEvent reset the cache to null to force this.
  if (scaled_.size() != target.size()) {
    const QImage image = BitmapToImage(bitmap_);
    scaled_ = image.isNull() || target.isEmpty()
                  ? QImage()
                  : image.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  return scaled_;
}

void TImageView::ProcImageChanged() {
  scaled_ = QImage();
  update();
}

void TImageView::RegisterProc(TImageProc* proc) { registered_ = proc; }

void TImageView::UnregisterProc(TImageProc* proc) {
  // Only the processor that is currently registered is cleared; unregistering any other one
  // changes nothing.
  if (registered_ == proc) registered_ = nullptr;
}

void TImageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (backgroundStyle_ == pxbsGradient) {
    PaintGradient(painter, rect(), background_, gradientEnd_, kGradientSteps);
  } else {
    painter.fillRect(rect(), ToQColor(background_));
  }
  // An empty view shows only the background.
  if (IsViewEmpty()) return;
  const QImage& image = Scaled();
  if (!image.isNull()) painter.drawImage(ImageRect().topLeft(), image);
}

// Only the cache is dropped here; the resize's own repaint rebuilds it at the new size.
void TImageView::resizeEvent(QResizeEvent*) { scaled_ = QImage(); }

void TImageView::enterEvent(QEnterEvent* event) {
  emit mouseEnter();
  QWidget::enterEvent(event);
}

void TImageView::leaveEvent(QEvent* event) {
  emit mouseLeave();
  QWidget::leaveEvent(event);
}
