/*
 * Computes the geometry of a thumbnail grid. The constructor fixes the column count, either from
 * GridWidth or from the viewport width. Each entry's cell, image area and caption strips then come
 * from its index. The same geometry also gives the content height and hit tests a point. The
 * layout keeps a reference to the settings and a pointer to the frame, so both must outlive it.
 * Every setting except the column count is read again on each call.
 */
#include "widgets/ThumbnailLayout.h"

#include <algorithm>

namespace {

constexpr int kInternalBorder = 2;  // gap between a thumbnail's border and its image
constexpr int kSquareFrameSize = 150;
constexpr int kSquareFrameInner = 17;
constexpr int kSquareFrameInnerSize = 114;  // (17, 17) to (131, 131)

}  // namespace

TFramePreset FramePreset(int preset) {
  // Any preset other than the square gives an empty size and rectangle.
  if (preset != kFramePresetSquare) return {};
  return {
      QSize(kSquareFrameSize, kSquareFrameSize),
      QRect(kSquareFrameInner, kSquareFrameInner, kSquareFrameInnerSize, kSquareFrameInnerSize)};
}

TThumbnailLayout::TThumbnailLayout(const TImageMViewSettings& settings, const TFramePreset* frame,
                                   int captionHeight, int viewportWidth)
    : settings_(settings), frame_(frame), captionHeight_(captionHeight) {
  // Example: ThumbWidth 100, HorizBorder 4 and a viewport 420 wide give a step of 104 and (420 -
  // 4) / 104 = 4 columns. The max() calls keep at least one column and avoid a division by zero.
  const int step = CellSize().width() + settings_.HorizBorder;
  columns_ = settings_.GridWidth > 0
                 ? settings_.GridWidth
                 : std::max(1, (viewportWidth - settings_.HorizBorder) / std::max(1, step));
}

QSize TThumbnailLayout::CellSize() const {
  return frame_ != nullptr ? frame_->Size : QSize(settings_.ThumbWidth, settings_.ThumbHeight);
}

TThumbnailGeometry TThumbnailLayout::Geometry(int index) const {
  const QSize cell = CellSize();
  const int column = index % columns_;
  const int row = index / columns_;
  TThumbnailGeometry g;
  // Example: with 4 columns, index 5 falls in column 1 and row 1, so x = 4 + 1 * 104 = 108.
  g.Cell = QRect(settings_.HorizBorder + column * (cell.width() + settings_.HorizBorder),
                 settings_.VertBorder + row * (cell.height() + settings_.VertBorder), cell.width(),
                 cell.height());
  if (frame_ != nullptr) {
    // The preset's inner square is relative to the cell, so it is moved to the cell's corner.
    g.ImageArea = frame_->Inner.translated(g.Cell.topLeft());
    if (captionHeight_ > 0) {
      // With a frame, the captions take the frame bands above and below the inner square, and the
      // value of captionHeight_ only switches them on. For the square preset the top band is 17
      // high and the bottom band 19.
      g.TopCaption =
          QRect(g.Cell.left(), g.Cell.top(), cell.width(), g.ImageArea.top() - g.Cell.top());
      g.BottomCaption = QRect(g.Cell.left(), g.ImageArea.bottom() + 1, cell.width(),
                              g.Cell.bottom() - g.ImageArea.bottom());
    }
    return g;
  }
  // Without a frame, the border width is taken off every side before the captions and the image
  // are placed.
  QRect inside =
      g.Cell.adjusted(settings_.ThumbnailsBorderWidth, settings_.ThumbnailsBorderWidth,
                      -settings_.ThumbnailsBorderWidth, -settings_.ThumbnailsBorderWidth);
  if (captionHeight_ > 0) {
    g.TopCaption = QRect(inside.left(), inside.top(), inside.width(), captionHeight_);
    g.BottomCaption =
        QRect(inside.left(), inside.bottom() + 1 - captionHeight_, inside.width(), captionHeight_);
    // The image area then leaves out both caption strips.
    inside.adjust(0, captionHeight_, 0, -captionHeight_);
  }
  if (settings_.ThumbnailsInternalBorder) {
    inside.adjust(kInternalBorder, kInternalBorder, -kInternalBorder, -kInternalBorder);
  }
  g.ImageArea = inside;
  return g;
}

int TThumbnailLayout::ContentHeight(int count) const {
  // Rounds up: 5 entries in 4 columns need 2 rows.
  const int rows = (count + columns_ - 1) / columns_;
  return settings_.VertBorder + rows * (CellSize().height() + settings_.VertBorder);
}

int TThumbnailLayout::IndexAt(const QPoint& point, int count) const {
  const QSize cell = CellSize();
  // Division truncates toward zero, so points just left of or above the first border still give
  // column or row 0. The check below rejects them.
  const int column = (point.x() - settings_.HorizBorder) / (cell.width() + settings_.HorizBorder);
  const int row = (point.y() - settings_.VertBorder) / (cell.height() + settings_.VertBorder);
  if (point.x() < settings_.HorizBorder || point.y() < settings_.VertBorder) return -1;
  if (column >= columns_) return -1;
  const int index = row * columns_ + column;
  // Points in the gaps between cells map to an index but fall outside its cell, so they also give
  // -1.
  if (index >= count || !Geometry(index).Cell.contains(point)) return -1;
  return index;
}

QRect TThumbnailLayout::FitInto(const QSize& image, const QRect& area) {
  QSize size = image;
  // Images are only ever scaled down. Example: 300x150 into a 100x100 area at (0, 0) gives 100x50
  // at (0, 25).
  if (size.width() > area.width() || size.height() > area.height()) {
    size = image.scaled(area.size(), Qt::KeepAspectRatio);
  }
  // Keeps at least 1x1, even for an empty image or one that scales to zero in one direction.
  size = size.expandedTo(QSize(1, 1));
  return QRect(area.left() + (area.width() - size.width()) / 2,
               area.top() + (area.height() - size.height()) / 2, size.width(), size.height());
}
