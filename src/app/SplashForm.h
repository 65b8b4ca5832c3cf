#pragma once

#include <QWidget>

class QLabel;
class QFrame;

// The splash window: the splash picture in a borderless window of 305 x 400
// pixels with a raised bevel over its edge, centred on the desktop.
class TSplashForm : public QWidget {
  Q_OBJECT
 public:
  explicit TSplashForm(QWidget* parent = nullptr);

  QLabel* Image1;
  QFrame* Bevel1;
};
