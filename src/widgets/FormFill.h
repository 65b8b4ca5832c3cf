#pragma once

#include <QObject>
#include <QRect>

#include "bitmap/Color.h"

class QPainter;
class QWidget;

enum class TGradientDirection { TopToBottom, LeftToRight };

// Paints `rect` from `from` to `to` in `steps` bands of even colour.
void PaintGradient(QPainter& painter, const QRect& rect, TColor from, TColor to, int steps,
                   TGradientDirection direction = TGradientDirection::TopToBottom);

// Gradient background of a form: from the form's colour to EndColor in
// ColorSteps bands, painted under the form's children. Children that do not
// fill their own background (see-through panels) show it.
class TFormFill : public QObject {
  Q_OBJECT
 public:
  // Attaches to `form` and paints its background from now on.
  explicit TFormFill(QWidget* form, TColor startColor);

  TColor StartColor = 0xEAEAEA;
  TColor EndColor = 0xFFFFFF;
  int ColorSteps = 128;
  TGradientDirection Direction = TGradientDirection::TopToBottom;

  void Paint(QPainter& painter, const QRect& rect) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* form_;
};
