/*
 * Builds the splash window: a fixed-size frameless splash-screen widget with the picture label and
 * a raised panel frame both laid over its whole area, centred once its size is set.
 */
#include "app/SplashForm.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>

#include "app/WindowPlacement.h"
#include "widgets/FontsAndColors.h"

namespace {
constexpr int kWidth = 305;
constexpr int kHeight = 400;
}  // namespace

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      Image1(new QLabel(this)),
      Bevel1(new QFrame(this)) {
  setObjectName(QStringLiteral("SplashForm"));
  setWindowTitle(QStringLiteral("SplashForm"));
  setFixedSize(kWidth, kHeight);
  setFont(PointFont(QStringLiteral("MS Sans Serif"), 8));
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(QPixmap(QStringLiteral(":/images/splash.png")));
  Image1->setGeometry(0, 0, kWidth, kHeight);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Bevel1->setGeometry(0, 0, kWidth, kHeight);
  // The frame covers the picture, so mouse events pass through it to what lies beneath.
  Bevel1->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Centring reads the frame geometry, so it must come after setFixedSize.
  CenterOnScreen(*this);
}
