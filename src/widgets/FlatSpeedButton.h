#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QString>

#include "bitmap/Color.h"

// What the button shows; also the index of its image in the glyph strip.
enum class TButtonState { bsUp = 0, bsHot = 1, bsDown = 2, bsDisabled = 3, bsExclusive = 4 };

constexpr int kGlyphStates = 5;

// A flat speed button: a glyph strip of five square images side by side
// (normal, hot, down, disabled, checked), an optional caption under the
// glyph (bold, wrapping), a tooltip. No frame unless the pointer is over
// it; the office style draws a filled frame when hot or down.
class TFlatSpeedButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TFlatSpeedButton(QWidget* parent = nullptr);

  // A strip of kGlyphStates square images; its height is the glyph size.
  void SetGlyph(const QPixmap& strip);
  const QPixmap& Glyph() const { return glyph_; }
  int GlyphSize() const;

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  void SetCaptionColor(TColor color);

  bool OfficeStyle() const { return officeStyle_; }
  void SetOfficeStyle(bool office);

  TButtonState State() const;
  // The image of the strip for the current state.
  QPixmap CurrentGlyph() const;

  QSize sizeHint() const override;

 signals:
  void mouseEnter();
  void mouseExit();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QRect GlyphRect() const;
  QRect CaptionRect() const;

  QPixmap glyph_;
  QString caption_;
  TColor captionColor_ = 0;
  bool officeStyle_ = false;
  bool hot_ = false;
};
