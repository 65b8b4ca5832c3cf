/*
 * PaintGradient fills a rectangle with bands of solid colour that step linearly between two
 * colours. TFormFill installs itself as an event filter on its form. Whenever the form gets a
 * paint event, it paints the gradient over the form's whole rectangle. The filter returns false,
 * so the form's own painting still runs after the gradient.
 */
#include "widgets/FormFill.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include "widgets/FontsAndColors.h"

namespace {

std::uint8_t Blend(int from, int to, int step, int last) {
  // Integer interpolation truncates: from 0 to 255 at step 1 of last 2 gives 127.
  return static_cast<std::uint8_t>(from + (to - from) * step / last);
}

}  // namespace

void PaintGradient(QPainter& painter, const QRect& rect, TColor from, TColor to, int steps,
                   TGradientDirection direction) {
  if (rect.isEmpty()) return;
  const bool vertical = direction == TGradientDirection::TopToBottom;
  const int length = vertical ? rect.height() : rect.width();
  // Steps are clamped to 1..length, so no band is thinner than one pixel.
  steps = std::clamp(steps, 1, std::max(1, length));
  // last is at least 1, so a single step divides by 1; otherwise the first band is exactly `from`
  // and the last exactly `to`.
  const int last = std::max(1, steps - 1);
  for (int i = 0; i < steps; ++i) {
    const TColor color = MakeColor(Blend(ColorRed(from), ColorRed(to), i, last),
                                   Blend(ColorGreen(from), ColorGreen(to), i, last),
                                   Blend(ColorBlue(from), ColorBlue(to), i, last));
    // Integer band edges meet with no gap: length 10 in 3 steps gives 0..3, 3..6 and 6..10.
    const int begin = length * i / steps;
    const int end = length * (i + 1) / steps;
    const QRect band = vertical
                           ? QRect(rect.left(), rect.top() + begin, rect.width(), end - begin)
                           : QRect(rect.left() + begin, rect.top(), end - begin, rect.height());
    painter.fillRect(band, ToQColor(color));
  }
}

TFormFill::TFormFill(QWidget* form, TColor startColor)
    : QObject(form), StartColor(startColor), form_(form) {
  form_->installEventFilter(this);
}

void TFormFill::Paint(QPainter& painter, const QRect& rect) const {
  PaintGradient(painter, rect, StartColor, EndColor, ColorSteps, Direction);
}

bool TFormFill::eventFilter(QObject* watched, QEvent* event) {
  if (watched == form_ && event->type() == QEvent::Paint) {
    QPainter painter(form_);
    Paint(painter, form_->rect());
  }
  return false;
}
