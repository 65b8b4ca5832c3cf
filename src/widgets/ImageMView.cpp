/*
 * Implements a vertically scrolling thumbnail view over an image list, list_. The list reports
 * changes through the notice handlers at the end, which keep cache_ at one EntryCache (caption
 * fonts and a scaled pixmap) per entry in the same order. Geometry comes from a TThumbnailLayout
 * built from settings_, the optional frame preset, the caption height and the viewport width.
 * EntryGeometry and EntryAt convert between content and viewport coordinates using the scroll bar
 * value. paintEvent paints only cells that meet the viewport, and mouse and key handlers turn
 * input into selection through UserClick and UserSelectOnly.
 */
#include "widgets/ImageMView.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <limits>

#include "widgets/BitmapImage.h"
#include "widgets/FormFill.h"

namespace {

constexpr int kGradientSteps = 256;
constexpr int kCaptionPadding = 2;  // above and below a caption's text
constexpr int kCaptionIndent = 2;
constexpr int kFullTint = 255;  // the tint multiplies the frame's colours
const char* const kFramePicture = ":/images/frame.png";
// The lowest int marks a key with no target; real targets such as current - columns can be
// negative, but they never reach this value.
constexpr int kNoKeyTarget = std::numeric_limits<int>::min();

// A gray frame with a transparent inner square, for when the picture is missing.
QImage DrawnFrame(const TFramePreset& preset) {
  QImage frame(preset.Size, QImage::Format_ARGB32);
  frame.fill(QColor(192, 192, 192));
  QPainter painter(&frame);
  // Source mode makes the transparent fill replace the gray instead of blending over it.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(preset.Inner, Qt::transparent);
  return frame;
}

QImage Tinted(const QImage& frame, TColor tint) {
  QImage result = frame.convertToFormat(QImage::Format_ARGB32);
  // Each channel is scaled by tint/255: a pixel value of 200 under a tint component of 128 becomes
  // 100. Alpha is kept as it is.
  auto scale = [](int value, int factor) { return std::min(255, value * factor / kFullTint); };
  for (int y = 0; y < result.height(); ++y) {
    auto* pixels = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < result.width(); ++x) {
      const QRgb p = pixels[x];
      pixels[x] = qRgba(scale(qRed(p), ColorRed(tint)), scale(qGreen(p), ColorGreen(tint)),
                        scale(qBlue(p), ColorBlue(tint)), qAlpha(p));
    }
  }
  return result;
}

}  // namespace

TImageMView::TImageMView(QWidget* parent) : QAbstractScrollArea(parent) {
  // The destructor removes this observer again.
  list_.AddObserver(this);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  // With tracking off the viewport gets move events only while a button is held.
  viewport()->setMouseTracking(false);
  // Scrolling repaints the viewport because painting offsets cells by the scroll value.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(),
          qOverload<>(&QWidget::update));
}

TImageMView::~TImageMView() {
  // mio_ was created with a pointer to list_, so it is destroyed before the view detaches from the
  // list.
  mio_.reset();
  list_.RemoveObserver(this);
}

void TImageMView::Update() {
  // All cached thumbnails are dropped, so each is rebuilt from its image at the next paint.
  for (EntryCache& entry : cache_) entry.thumbnail = QPixmap();
  UpdateScrollRange();
  viewport()->update();
}

int TImageMView::AppendEntry() {
  const int index = list_.AppendEntry();
  Update();
  return index;
}

int TImageMView::AppendBitmapEntry(const TPxBitmap& bitmap) {
  const int index = list_.AppendBitmapEntry(bitmap);
  Update();
  return index;
}

void TImageMView::SetEntryImage(int index, const TPxBitmap& bitmap) {
  list_.SetEntryImage(index, bitmap);
  // Only this entry's thumbnail is dropped; the other cached pixmaps stay.
  DropCachedImage(index);
  viewport()->update();
}

void TImageMView::DropCachedImage(int index) {
  if (index >= 0 && index < static_cast<int>(cache_.size())) cache_[index].thumbnail = QPixmap();
}

void TImageMView::RemoveAll() {
  list_.Clear();
  Update();
}

void TImageMView::ClearSelection() {
  list_.ClearSelection();
  viewport()->update();
}

void TImageMView::SelectLast() {
  list_.SelectLast();
  // The selection becomes the anchor from which shift-click ranges start.
  anchor_ = list_.SelectedIndex();
  ScrollIntoView(list_.SelectedIndex());
  viewport()->update();
}

void TImageMView::DeleteSelected() {
  list_.DeleteSelected();
  anchor_ = list_.SelectedIndex();
  Update();
}

void TImageMView::SetShowCaptions(bool show) {
  showCaptions_ = show;
  Update();
}

// at() throws std::out_of_range for an index outside cache_.
const TFontSpec& TImageMView::EntryTopFont(int index) const { return cache_.at(index).top; }

const TFontSpec& TImageMView::EntryBottomFont(int index) const { return cache_.at(index).bottom; }

void TImageMView::UseFramePreset(int preset, TColor tintNormal, TColor tintSelected) {
  const TFramePreset frame = FramePreset(preset);
  // A preset with an empty size leaves the current frame unchanged.
  if (frame.Size.isEmpty()) return;
  frame_ = frame;
  framePicture_.load(QString::fromLatin1(kFramePicture));
  // A picture that fails to load or has the wrong size is replaced by a drawn gray frame.
  if (framePicture_.size() != frame.Size) framePicture_ = DrawnFrame(frame);
  frameNormal_ = Tinted(framePicture_, tintNormal);
  frameSelected_ = Tinted(framePicture_, tintSelected);
  // The frame picture stands in for the selection outline and cell background, and captions are
  // turned off.
  settings_.SelectionWidth = 0;
  settings_.EnableAlphaChannel = true;
  settings_.DrawImageBackground = false;
  showCaptions_ = false;
  Update();
}

TImageMIO& TImageMView::MultiIO() {
  // Created on first use; its progress is passed on as the Progress signal.
  if (mio_ == nullptr) {
    mio_ = std::make_unique<TImageMIO>(&list_);
    mio_->OnProgress = [this](TPxObject*, int percent) { emit Progress(percent); };
  }
  return *mio_;
}

bool TImageMView::SaveEntryToFile(int index, const std::string& path, std::string* error) {
  return ::SaveEntryToFile(MultiIO(), index, path, error,
                           [this](TPxObject*, int percent) { emit Progress(percent); });
}

// ---- Layout ---------------------------------------------------------------

int TImageMView::CaptionHeight() const {
  if (!showCaptions_) return 0;
  const int top = QFontMetrics(topFont_.ToQFont()).height();
  const int bottom = QFontMetrics(bottomFont_.ToQFont()).height();
  // Example: font heights 14 and 16 give 16 + 2 × 2 = 20.
  return std::max(top, bottom) + 2 * kCaptionPadding;
}

TThumbnailLayout TImageMView::Layout() const {
  return TThumbnailLayout(settings_, frame_ ? &*frame_ : nullptr, CaptionHeight(),
                          viewport()->width());
}

TThumbnailGeometry TImageMView::EntryGeometry(int index) const {
  TThumbnailGeometry g = Layout().Geometry(index);
  // Layout geometry is in content coordinates, so it is moved up by the scroll value to give
  // viewport coordinates.
  const QPoint offset(0, -verticalScrollBar()->value());
  g.Cell.translate(offset);
  g.ImageArea.translate(offset);
  g.TopCaption.translate(offset);
  g.BottomCaption.translate(offset);
  return g;
}

int TImageMView::EntryAt(const QPoint& viewportPoint) const {
  // Adding the scroll value turns the viewport point back into content coordinates.
  return Layout().IndexAt(viewportPoint + QPoint(0, verticalScrollBar()->value()), EntryCount());
}

void TImageMView::ScrollIntoView(int index) {
  if (index < 0 || index >= EntryCount()) return;
  // The range is refreshed first, so setValue is not cut to a stale maximum.
  UpdateScrollRange();
  const QRect cell = Layout().Geometry(index).Cell;
  QScrollBar* bar = verticalScrollBar();
  if (cell.top() < bar->value()) {
    bar->setValue(cell.top() - settings_.VertBorder);
  } else if (cell.bottom() >= bar->value() + viewport()->height()) {
    // Example: cell bottom 599, border 5 and viewport height 400 give 600 + 5 - 400 = 205, which
    // shows the cell and its border at the bottom.
    bar->setValue(cell.bottom() + 1 + settings_.VertBorder - viewport()->height());
  }
}

void TImageMView::UpdateScrollRange() {
  const int content = Layout().ContentHeight(EntryCount());
  QScrollBar* bar = verticalScrollBar();
  // When the content fits in the viewport the range is 0..0.
  bar->setRange(0, std::max(0, content - viewport()->height()));
  bar->setPageStep(viewport()->height());
  // A quarter row plus 1 keeps the step at 1 or more for any non-negative cell height.
  bar->setSingleStep(Layout().CellSize().height() / 4 + 1);
}

// ---- Painting -------------------------------------------------------------

const QPixmap& TImageMView::Thumbnail(int index, const QSize& size) {
  QPixmap& cached = cache_[index].thumbnail;
  // Rebuilt when missing or when the target size changed, for example after a resize changed the
  // columns.
  if (cached.isNull() || cached.size() != size) {
    QImage image = BitmapToImage(list_.EntryImage(index));
    // Alpha is flattened when the settings disable it.
    if (!settings_.EnableAlphaChannel && image.hasAlphaChannel()) {
      image = image.convertToFormat(QImage::Format_RGB32);
    }
    cached = image.isNull() ? QPixmap()
                            : QPixmap::fromImage(image.scaled(size, Qt::IgnoreAspectRatio,
                                                              Qt::SmoothTransformation));
  }
  return cached;
}

void TImageMView::PaintCaption(QPainter& painter, const TPxMText& caption, const TFontSpec& font,
                               const QRect& rect) const {
  if (rect.isEmpty() || caption.Text.empty()) return;
  if (!caption.Transparent) painter.fillRect(rect, ToQColor(caption.BackColor));
  painter.setFont(font.ToQFont());
  painter.setPen(ToQColor(font.Color));
  const QString text =
      QString::fromUtf8(caption.Text.data(), static_cast<qsizetype>(caption.Text.size()));
  const QRect inner = rect.adjusted(kCaptionIndent, 0, -kCaptionIndent, 0);
  // Text wider than the indented rectangle is cut with an ellipsis on the right.
  painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
}

void TImageMView::PaintEntry(QPainter& painter, int index, const TThumbnailGeometry& g) {
  const bool selected = list_.IsSelected(index);
  if (frame_) {
    // The tinted frame is drawn unscaled at the cell's corner.
    painter.drawImage(g.Cell.topLeft(), selected ? frameSelected_ : frameNormal_);
  } else {
    if (settings_.DrawImageBackground)
      painter.fillRect(g.Cell, ToQColor(settings_.ThumbnailsBackground));
    if (settings_.ThumbnailsBorderWidth > 0) {
      QPen pen(ToQColor(settings_.ThumbnailsBorderColor), settings_.ThumbnailsBorderWidth);
      pen.setJoinStyle(Qt::MiterJoin);
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      // A pen is centred on its path, so insetting by half its width keeps the border inside the
      // cell: width 4 insets by 2.
      const qreal half = settings_.ThumbnailsBorderWidth / 2.0;
      painter.drawRect(QRectF(g.Cell).adjusted(half, half, -half, -half));
    }
  }
  const TPxBitmap& image = list_.EntryImage(index);
  if (!image.IsEmpty()) {
    const QRect target =
        TThumbnailLayout::FitInto(QSize(image.Width(), image.Height()), g.ImageArea);
    const QPixmap& thumbnail = Thumbnail(index, target.size());
    if (!thumbnail.isNull()) painter.drawPixmap(target.topLeft(), thumbnail);
  }
  if (showCaptions_) {
    PaintCaption(painter, list_.TopCaption(index), cache_[index].top, g.TopCaption);
    PaintCaption(painter, list_.BottomCaption(index), cache_[index].bottom, g.BottomCaption);
  }
  // The selection outline is drawn last, over the image and captions.
  if (selected && settings_.SelectionWidth > 0) {
    QPen pen(ToQColor(settings_.SelectionColor), settings_.SelectionWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal half = settings_.SelectionWidth / 2.0;
    painter.drawRect(QRectF(g.Cell).adjusted(half, half, -half, -half));
  }
}

void TImageMView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QRect area = viewport()->rect();
  if (settings_.BackgroundStyle == pxbsGradient) {
    PaintGradient(painter, area, settings_.Background, settings_.GradientEnd, kGradientSteps);
  } else {
    painter.fillRect(area, ToQColor(settings_.Background));
  }
  for (int i = 0; i < EntryCount(); ++i) {
    const TThumbnailGeometry g = EntryGeometry(i);
    // Cells outside the viewport are skipped, so their thumbnails are not built.
    if (g.Cell.intersects(area)) PaintEntry(painter, i, g);
  }
}

void TImageMView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // A new width can change the columns and so the content height.
  UpdateScrollRange();
}

// ---- User selection -------------------------------------------------------

void TImageMView::UserSelectOnly(int index) {
  list_.SelectOnly(index);
  anchor_ = index;
  ScrollIntoView(index);
  viewport()->update();
  emit ImageSelect(index);
}

void TImageMView::UserClick(int index, Qt::KeyboardModifiers modifiers) {
  const bool multi = settings_.EnableMultiSelect;
  // Shift selects from the anchor to the click in either direction: anchor 2 and a click on 5
  // select 2..5, while a click on 0 selects 2, 1 and 0. The anchor is not moved, and Ctrl+Shift
  // adds the range to the current selection.
  if (multi && (modifiers & Qt::ShiftModifier)) {
    const int from = anchor_ >= 0 && anchor_ < EntryCount() ? anchor_ : index;
    if (!(modifiers & Qt::ControlModifier)) list_.ClearSelection();
    const int step = index >= from ? 1 : -1;
    for (int i = from; i != index + step; i += step) list_.Select(i);
  } else if (multi && (modifiers & Qt::ControlModifier)) {
    list_.ToggleSelection(index);
    anchor_ = index;
  } else {
    list_.SelectOnly(index);
    anchor_ = index;
  }
  viewport()->update();
  emit ImageSelect(index);
}

void TImageMView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  // Focus is taken for any button; only the left button selects, and only when the settings allow
  // mouse selection.
  if (event->button() != Qt::LeftButton || !(settings_.MouseInteract & mmiSelect)) return;
  const int index = EntryAt(event->position().toPoint());
  pressedIndex_ = index;
  pressedModifiers_ = event->modifiers();
  // When selection waits for release, the press only records the entry and its modifiers.
  if (index >= 0 && !(settings_.MultiSelectionOptions & pxmoSelectOnMouseUp)) {
    UserClick(index, event->modifiers());
  }
}

void TImageMView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int pressed = pressedIndex_;
  pressedIndex_ = -1;
  if (!(settings_.MultiSelectionOptions & pxmoSelectOnMouseUp) || pressed < 0) return;
  // The release counts only over the pressed entry and uses the modifiers held at press time.
  if (EntryAt(event->position().toPoint()) == pressed) UserClick(pressed, pressedModifiers_);
}

int TImageMView::KeyTarget(int key) const {
  // With no selection, keys move from entry 0.
  const int current = std::max(0, SelectedIndex());
  const int columns = Layout().Columns();
  const int rowHeight = Layout().CellSize().height() + settings_.VertBorder;
  // A page is the visible whole rows times the columns, at least one row. Example: 4 columns, rows
  // of 100 and a viewport of 350 give 12.
  const int page = columns * std::max(1, viewport()->height() / rowHeight);
  switch (key) {
    case Qt::Key_Left:
      return current - 1;
    case Qt::Key_Right:
      return current + 1;
    case Qt::Key_Up:
      return current - columns;
    case Qt::Key_Down:
      return current + columns;
    case Qt::Key_PageUp:
      return current - page;
    case Qt::Key_PageDown:
      return current + page;
    case Qt::Key_Home:
      return 0;
    case Qt::Key_End:
      return EntryCount() - 1;
    default:
      return kNoKeyTarget;
  }
}

void TImageMView::keyPressEvent(QKeyEvent* event) {
  const int target = KeyTarget(event->key());
  // Unhandled keys, and every key on an empty list, go to the scroll area's own handling.
  if (EntryCount() == 0 || target == kNoKeyTarget) return QAbstractScrollArea::keyPressEvent(event);
  // Clamping keeps moves at the ends in range: Left on entry 0 gives -1, which becomes 0.
  UserSelectOnly(std::clamp(target, 0, EntryCount() - 1));
}

void TImageMView::enterEvent(QEnterEvent* event) {
  emit mouseEnter();
  QAbstractScrollArea::enterEvent(event);
}

void TImageMView::leaveEvent(QEvent* event) {
  emit mouseLeave();
  QAbstractScrollArea::leaveEvent(event);
}

// ---- List notices ---------------------------------------------------------

void TImageMView::ImageInserted(int index) {
  // A new entry takes the view's current caption fonts and has no thumbnail yet.
  cache_.insert(cache_.begin() + index, EntryCache{topFont_, bottomFont_, {}});
  UpdateScrollRange();
  viewport()->update();
}

void TImageMView::ImageDeleted(int index) {
  cache_.erase(cache_.begin() + index);
  UpdateScrollRange();
  viewport()->update();
}

void TImageMView::ImageMoved(int from, int to) {
  EntryCache moved = std::move(cache_[from]);
  cache_.erase(cache_.begin() + from);
  // After the erase the vector is one shorter, so `to` is capped at its new size.
  cache_.insert(cache_.begin() + std::min<int>(to, static_cast<int>(cache_.size())),
                std::move(moved));
}

void TImageMView::ImagesExchanged(int first, int second) {
  std::swap(cache_[first], cache_[second]);
}
