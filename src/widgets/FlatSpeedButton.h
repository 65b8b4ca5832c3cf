#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <QString>

#include "bitmap/Color.h"

// What the button shows; also the index of its image in the glyph strip.
enum class TButtonState { bsUp = 0, bsHot = 1, bsDown = 2, bsDisabled = 3, bsExclusive = 4 };

constexpr int kGlyphStates = 5;

// The glyph strip at `path`, or its "@2x" twin (device pixel ratio 2) when
// the screens scale beyond 100 % and the twin exists.
QPixmap LoadGlyphStrip(const QString& path);

// Where the glyph goes when there is a caption.
enum class TButtonLayout { blGlyphTop, blGlyphLeft };

// A flat speed button: a glyph strip of five square images side by side
// (normal, hot, down, disabled, checked), an optional bold caption under
// the glyph (wrapping) or beside it, a tooltip; glyph and caption are
// centred together. No frame unless the pointer is over
// it; the office style draws a filled frame when hot or down.
class TFlatSpeedButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TFlatSpeedButton(QWidget* parent = nullptr);

  // A strip of kGlyphStates square images; its height in device-independent
  // pixels is the glyph size.
  void SetGlyph(const QPixmap& strip);
  const QPixmap& Glyph() const { return glyph_; }
  int GlyphSize() const;

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  void SetCaptionColor(TColor color);

  TButtonLayout GlyphLayout() const { return layout_; }
  void SetGlyphLayout(TButtonLayout layout);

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
  struct Placement {
    QRect glyph;
    QRect caption;
  };
  Placement Arrange() const;

  QPixmap glyph_;
  QString caption_;
  TColor captionColor_ = 0;
  TButtonLayout layout_ = TButtonLayout::blGlyphTop;
  bool officeStyle_ = false;
  bool hot_ = false;
};
