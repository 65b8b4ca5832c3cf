/*
 * Implements a panel that paints its own background, up to two one-pixel bevels and a caption. The
 * child layout's margins are kept equal to the total bevel width, so children sit inside the
 * frame. Changing the bevels updates those margins and repaints; the other setters only repaint.
 * Painting fills the background unless the panel is see-through, draws the outer bevel on the
 * widget edge and the inner one just inside it, then draws the caption inset past both bevels.
 */
#include "widgets/Panel.h"

#include <QPainter>
#include <QPalette>

#include "widgets/FontsAndColors.h"

namespace {

constexpr int kBevelWidth = 1;
constexpr int kCaptionIndent = 2;

// Any cut but bvNone takes kBevelWidth pixels, so BorderSize is 0, 1 or 2.
int BevelSize(TBevelCut cut) { return cut == TBevelCut::bvNone ? 0 : kBevelWidth; }

// One pixel frame: light top and left for raised, dark for lowered.
void PaintBevel(QPainter& painter, const QRect& rect, TBevelCut cut, const QPalette& palette) {
  if (cut == TBevelCut::bvNone) return;
  const QColor light = palette.color(QPalette::Light);
  const QColor dark = palette.color(QPalette::Dark);
  // Raised gives light top and left edges with dark bottom and right edges; lowered swaps the two
  // colours so the panel looks pressed in.
  const QColor topLeft = cut == TBevelCut::bvRaised ? light : dark;
  const QColor bottomRight = cut == TBevelCut::bvRaised ? dark : light;
  painter.setPen(topLeft);
  painter.drawLine(rect.topLeft(), rect.topRight());
  painter.drawLine(rect.topLeft(), rect.bottomLeft());
  painter.setPen(bottomRight);
  painter.drawLine(rect.bottomLeft(), rect.bottomRight());
  painter.drawLine(rect.topRight(), rect.bottomRight());
}

// taCenter, and any value not listed, falls through to centred text; all three cases centre
// vertically.
Qt::Alignment ToQt(TTextAlignment alignment) {
  switch (alignment) {
    case TTextAlignment::taLeftJustify:
      return Qt::AlignLeft | Qt::AlignVCenter;
    case TTextAlignment::taRightJustify:
      return Qt::AlignRight | Qt::AlignVCenter;
    case TTextAlignment::taCenter:
      break;
  }
  return Qt::AlignCenter;
}

}  // namespace

TPanel::TPanel(QWidget* parent)
    : QWidget(parent),
      layout_(new TAlignLayout(this)),
      color_(FromQColor(palette().color(QPalette::Button))) {
  // Sets the margins for the default bevels, raised outer and no inner, which gives 1 pixel on
  // each side.
  UpdateMargins();
}

void TPanel::SetBevels(TBevelCut outer, TBevelCut inner) {
  bevelOuter_ = outer;
  bevelInner_ = inner;
  // The bevels decide the border width, so the children's margins must follow before the repaint.
  UpdateMargins();
  update();
}

int TPanel::BorderSize() const { return BevelSize(bevelOuter_) + BevelSize(bevelInner_); }

void TPanel::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void TPanel::SetAlignment(TTextAlignment alignment) {
  alignment_ = alignment;
  update();
}

void TPanel::SetFontColor(TColor color) {
  fontColor_ = color;
  update();
}

void TPanel::SetColor(TColor color) {
  color_ = color;
  update();
}

void TPanel::SetSeeThrough(bool seeThrough) {
  seeThrough_ = seeThrough;
  update();
}

void TPanel::UpdateMargins() {
  const int border = BorderSize();
  layout_->setContentsMargins(border, border, border, border);
}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Skipping the fill lets whatever lies behind a see-through panel show through.
  if (!seeThrough_) painter.fillRect(rect(), ToQColor(color_));
  QRect r = rect();
  PaintBevel(painter, r, bevelOuter_, palette());
  // With no outer bevel the rectangle is not shrunk, so the inner bevel sits on the widget edge.
  r.adjust(BevelSize(bevelOuter_), BevelSize(bevelOuter_), -BevelSize(bevelOuter_),
           -BevelSize(bevelOuter_));
  PaintBevel(painter, r, bevelInner_, palette());
  if (caption_.isEmpty()) return;
  // The caption spans the full height and is inset sideways by the border plus kCaptionIndent:
  // with both bevels that is 4 pixels from each side.
  const int inset = BorderSize() + kCaptionIndent;
  painter.setPen(ToQColor(fontColor_));
  painter.setFont(font());
  painter.drawText(rect().adjusted(inset, 0, -inset, 0), ToQt(alignment_), caption_);
}
