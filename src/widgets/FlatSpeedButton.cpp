/*
 * Implements a flat button painted from a horizontal strip of square glyphs, one per TButtonState.
 * State is worked out from Qt's enabled, down and checked flags plus hot_, which the enter and
 * leave handlers keep. CurrentGlyph cuts the matching square from the strip. Arrange centres glyph
 * and caption together for paintEvent, and sizeHint uses the same margins and spacing. Every
 * setter stores its value and calls update so that the next paint shows it.
 */
#include "widgets/FlatSpeedButton.h"

#include <QEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>

#include "widgets/FontsAndColors.h"

namespace {

constexpr int kMargin = 2;     // between the edge and the caption
constexpr int kSpacing = 2;    // between the glyph and the caption
constexpr int kDownShift = 1;  // the glyph moves by this while pressed
constexpr TColor kOfficeHotFill = 0xEED2C1;
constexpr TColor kOfficeDownFill = 0xE2B598;
constexpr TColor kOfficeFrame = 0x6A240A;

}  // namespace

TFlatSpeedButton::TFlatSpeedButton(QWidget* parent) : QAbstractButton(parent) {
  // The button never takes keyboard focus.
  setFocusPolicy(Qt::NoFocus);
  // Asks Qt for hover handling so that entering and leaving the button are reported to it.
  setAttribute(Qt::WA_Hover);
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
}

void TFlatSpeedButton::SetGlyph(const QPixmap& strip) {
  glyph_ = strip;
  update();
}

int TFlatSpeedButton::GlyphSize() const {
  // The size is in device-independent pixels: a strip 64 physical pixels high at ratio 2 gives 32.
  return glyph_.isNull() ? 0 : qRound(glyph_.height() / glyph_.devicePixelRatio());
}

QPixmap LoadGlyphStrip(const QString& path) {
  if (qGuiApp != nullptr && qGuiApp->devicePixelRatio() > 1.0) {
    QString large = path;
    large.insert(large.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
    // The reader takes the ratio 2 from the name's "@2x".
    if (QFile::exists(large)) return QPixmap(large);
  }
  return QPixmap(path);
}

void TFlatSpeedButton::SetCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void TFlatSpeedButton::SetCaptionColor(TColor color) {
  captionColor_ = color;
  update();
}

void TFlatSpeedButton::SetOfficeStyle(bool office) {
  officeStyle_ = office;
  update();
}

TButtonState TFlatSpeedButton::State() const {
  // The order sets precedence: disabled beats down, down beats checked, and checked beats hot.
  if (!isEnabled()) return TButtonState::bsDisabled;
  if (isDown()) return TButtonState::bsDown;
  if (isChecked()) return TButtonState::bsExclusive;
  if (hot_) return TButtonState::bsHot;
  return TButtonState::bsUp;
}

QPixmap TFlatSpeedButton::CurrentGlyph() const {
  const int size = GlyphSize();
  if (size == 0) return {};
  // The strip's own pixels: twice the glyph size in a strip for 200 %.
  const int pixels = glyph_.height();
  // Strips with fewer images fall back to the last one. A strip 96×32 has 3 images, so disabled
  // (3) and checked (4) both show image 2.
  const int index = std::min(static_cast<int>(State()), glyph_.width() / pixels - 1);
  // The cut is made in physical pixels, and the ratio is copied over so that the piece paints at
  // the glyph size.
  QPixmap glyph = glyph_.copy(index * pixels, 0, pixels, pixels);
  glyph.setDevicePixelRatio(glyph_.devicePixelRatio());
  return glyph;
}

QSize TFlatSpeedButton::sizeHint() const {
  const int size = GlyphSize();
  // Example: a 32-pixel glyph with no caption asks for 36×36.
  if (caption_.isEmpty()) return {size + 2 * kMargin, size + 2 * kMargin};
  const QSize text = fontMetrics().size(Qt::TextSingleLine, caption_);
  if (layout_ == TButtonLayout::blGlyphLeft) {
    // Example: glyph 32 and caption 40×14 give 32 + 2 + 40 + 4 = 78 wide and max(32, 14) + 4 = 36
    // high.
    return {size + kSpacing + text.width() + 2 * kMargin,
            std::max(size, text.height()) + 2 * kMargin};
  }
  return {std::max(size, text.width()) + 2 * kMargin,
          size + kSpacing + text.height() + 2 * kMargin};
}

void TFlatSpeedButton::SetGlyphLayout(TButtonLayout layout) {
  layout_ = layout;
  update();
}

TFlatSpeedButton::Placement TFlatSpeedButton::Arrange() const {
  const int size = GlyphSize();
  if (caption_.isEmpty()) {
    return {QRect((width() - size) / 2, (height() - size) / 2, size, size), {}};
  }
  // Without a glyph no spacing is left in front of the caption.
  const int gap = size > 0 ? kSpacing : 0;
  if (layout_ == TButtonLayout::blGlyphLeft) {
    const QSize text = fontMetrics().size(Qt::TextSingleLine, caption_);
    // Clamped at 0, so a caption wider than the button starts at the left edge instead of being
    // pushed off it.
    const int left = std::max(0, (width() - size - gap - text.width()) / 2);
    return {QRect(left, (height() - size) / 2, size, size),
            QRect(left + size + gap, 0, width() - left - size - gap, height())};
  }
  const int textWidth = width() - 2 * kMargin;
  // The wrapped caption height at the width available between the margins is used to centre glyph
  // and text as one block vertically.
  const int textHeight =
      fontMetrics()
          .boundingRect(QRect(0, 0, textWidth, height()), Qt::TextWordWrap, caption_)
          .height();
  const int top = std::max(0, (height() - size - gap - textHeight) / 2);
  return {QRect((width() - size) / 2, top, size, size),
          QRect(kMargin, top + size + gap, textWidth, height() - top - size - gap)};
}

void TFlatSpeedButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const TButtonState state = State();
  const bool active = state == TButtonState::bsHot || state == TButtonState::bsDown;
  // Shrunk by one pixel, because drawRect and the right and bottom lines would otherwise fall just
  // outside the widget.
  const QRect frame = rect().adjusted(0, 0, -1, -1);
  if (officeStyle_ && active) {
    painter.fillRect(frame,
                     ToQColor(state == TButtonState::bsDown ? kOfficeDownFill : kOfficeHotFill));
    painter.setPen(ToQColor(kOfficeFrame));
    painter.drawRect(frame);
  } else if (active) {
    // Light top and left with dark bottom and right looks raised; the swap when down looks sunken.
    const bool down = state == TButtonState::bsDown;
    painter.setPen(palette().color(down ? QPalette::Dark : QPalette::Light));
    painter.drawLine(frame.topLeft(), frame.topRight());
    painter.drawLine(frame.topLeft(), frame.bottomLeft());
    painter.setPen(palette().color(down ? QPalette::Light : QPalette::Dark));
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
    painter.drawLine(frame.topRight(), frame.bottomRight());
  }
  // Glyph and caption both move one pixel down and right while pressed.
  const int shift = state == TButtonState::bsDown ? kDownShift : 0;
  const Placement place = Arrange();
  painter.drawPixmap(place.glyph.translated(shift, shift), CurrentGlyph());
  if (caption_.isEmpty()) return;
  painter.setFont(font());
  // A disabled caption is drawn in the palette's dark colour instead of captionColor_.
  painter.setPen(isEnabled() ? ToQColor(captionColor_) : palette().color(QPalette::Dark));
  // Beside the glyph the caption stays on one vertically centred line; under the glyph it wraps
  // from the top.
  const int flags = layout_ == TButtonLayout::blGlyphLeft
                        ? int(Qt::AlignLeft | Qt::AlignVCenter)
                        : int(Qt::AlignHCenter | Qt::AlignTop) | Qt::TextWordWrap;
  painter.drawText(place.caption.translated(shift, shift), flags, caption_);
}

void TFlatSpeedButton::enterEvent(QEnterEvent* event) {
  hot_ = true;
  update();
  // hot_ is set before the signal, so receivers that ask for State see bsHot.
  emit mouseEnter();
  QAbstractButton::enterEvent(event);
}

void TFlatSpeedButton::leaveEvent(QEvent* event) {
  hot_ = false;
  update();
  emit mouseExit();
  QAbstractButton::leaveEvent(event);
}

void TFlatSpeedButton::changeEvent(QEvent* event) {
  // State depends on isEnabled, so a change in enabled state needs a repaint.
  if (event->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(event);
}
