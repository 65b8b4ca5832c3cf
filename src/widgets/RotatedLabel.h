#pragma once

#include <QString>
#include <QWidget>

#include "bitmap/Color.h"

// A label whose text runs vertically: 90 degrees reads from bottom to top,
// 270 from top to bottom. The text is placed at the bottom centre.
class TRotatedLabel : public QWidget {
  Q_OBJECT
 public:
  explicit TRotatedLabel(QWidget* parent = nullptr);

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  int Angle() const { return angle_; }
  // 90 or 270; other values are ignored.
  void SetAngle(int degrees);
  void SetFontColor(TColor color);

  // The area the text covers, in the label's coordinates.
  QRect TextRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString caption_;
  int angle_ = 90;
  TColor fontColor_ = 0;
};
