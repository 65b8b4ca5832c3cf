/*
 * Draws a caption turned a quarter turn so it reads upwards or downwards, placed at the bottom
 * centre of the widget. TextRect sizes the box from the font metrics: its width is the text height
 * and its height is the text's advance. paintEvent turns the painter so the text can be drawn
 * along the turned x axis. Each setter stores its value and calls update() to schedule a repaint.
 */
#include "widgets/RotatedLabel.h"

#include <QFontMetrics>
#include <QPainter>

#include "widgets/FontsAndColors.h"

namespace {
constexpr int kReadUpwards = 90;
constexpr int kReadDownwards = 270;
}  // namespace

TRotatedLabel::TRotatedLabel(QWidget* parent) : QWidget(parent) {}

void TRotatedLabel::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void TRotatedLabel::SetAngle(int degrees) {
  // Any other angle is ignored and the previous angle stays, so angle_ is only ever 90 or 270.
  if (degrees != kReadUpwards && degrees != kReadDownwards) return;
  angle_ = degrees;
  update();
}

void TRotatedLabel::SetFontColor(TColor color) {
  fontColor_ = color;
  update();
}

QRect TRotatedLabel::TextRect() const {
  const QFontMetrics metrics(font());
  const int length = metrics.horizontalAdvance(caption_);
  const int thickness = metrics.height();
  // Example: a label 20 wide and 200 tall, a font 14 high and a caption 80 long give QRect(3, 120,
  // 14, 80).
  return QRect((width() - thickness) / 2, height() - length, thickness, length);
}

void TRotatedLabel::paintEvent(QPaintEvent*) {
  if (caption_.isEmpty()) return;
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(ToQColor(fontColor_));
  const QRect area = TextRect();
  const QFontMetrics metrics(font());
  // Draw along the x axis of a turned coordinate system whose origin is
  // the corner where the text starts.
  if (angle_ == kReadUpwards) {
    // The text starts at the bottom-left corner, and after turning by -90 degrees the x axis
    // points up the widget.
    painter.translate(area.left(), area.bottom() + 1);
    painter.rotate(-90);
  } else {
    painter.translate(area.right() + 1, area.top());
    painter.rotate(90);
  }
  // The baseline sits one ascent from the turned top edge, so the glyphs fill the box's thickness.
  painter.drawText(0, metrics.ascent(), caption_);
}
