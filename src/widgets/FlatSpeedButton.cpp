#include "widgets/FlatSpeedButton.h"

#include <QEnterEvent>
#include <QPainter>

#include "widgets/VclFont.h"

namespace {

constexpr int kMargin = 4;     // between the edge, the glyph and the caption
constexpr int kDownShift = 1;  // the glyph moves by this while pressed
constexpr TColor kOfficeHotFill = 0xEED2C1;
constexpr TColor kOfficeDownFill = 0xE2B598;
constexpr TColor kOfficeFrame = 0x6A240A;

}  // namespace

TFlatSpeedButton::TFlatSpeedButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
}

void TFlatSpeedButton::SetGlyph(const QPixmap& strip) {
  glyph_ = strip;
  update();
}

int TFlatSpeedButton::GlyphSize() const { return glyph_.isNull() ? 0 : glyph_.height(); }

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
  if (!isEnabled()) return TButtonState::bsDisabled;
  if (isDown()) return TButtonState::bsDown;
  if (isChecked()) return TButtonState::bsExclusive;
  if (hot_) return TButtonState::bsHot;
  return TButtonState::bsUp;
}

QPixmap TFlatSpeedButton::CurrentGlyph() const {
  const int size = GlyphSize();
  if (size == 0) return {};
  const int index = std::min(static_cast<int>(State()), glyph_.width() / size - 1);
  return glyph_.copy(index * size, 0, size, size);
}

QSize TFlatSpeedButton::sizeHint() const {
  const int size = GlyphSize();
  const int text = caption_.isEmpty() ? 0 : fontMetrics().height() + kMargin;
  return {size + 2 * kMargin, size + text + 2 * kMargin};
}

QRect TFlatSpeedButton::GlyphRect() const {
  const int size = GlyphSize();
  if (caption_.isEmpty()) {
    return QRect((width() - size) / 2, (height() - size) / 2, size, size);
  }
  return QRect((width() - size) / 2, kMargin, size, size);
}

QRect TFlatSpeedButton::CaptionRect() const {
  const int top = GlyphSize() > 0 ? GlyphRect().bottom() + 1 + kMargin : kMargin;
  return QRect(kMargin / 2, top, width() - kMargin, height() - top - kMargin / 2);
}

void TFlatSpeedButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const TButtonState state = State();
  const bool active = state == TButtonState::bsHot || state == TButtonState::bsDown;
  const QRect frame = rect().adjusted(0, 0, -1, -1);
  if (officeStyle_ && active) {
    painter.fillRect(frame,
                     ToQColor(state == TButtonState::bsDown ? kOfficeDownFill : kOfficeHotFill));
    painter.setPen(ToQColor(kOfficeFrame));
    painter.drawRect(frame);
  } else if (active) {
    const bool down = state == TButtonState::bsDown;
    painter.setPen(palette().color(down ? QPalette::Dark : QPalette::Light));
    painter.drawLine(frame.topLeft(), frame.topRight());
    painter.drawLine(frame.topLeft(), frame.bottomLeft());
    painter.setPen(palette().color(down ? QPalette::Light : QPalette::Dark));
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
    painter.drawLine(frame.topRight(), frame.bottomRight());
  }
  const int shift = state == TButtonState::bsDown ? kDownShift : 0;
  painter.drawPixmap(GlyphRect().translated(shift, shift), CurrentGlyph());
  if (caption_.isEmpty()) return;
  painter.setFont(font());
  painter.setPen(isEnabled() ? ToQColor(captionColor_) : palette().color(QPalette::Dark));
  painter.drawText(CaptionRect().translated(shift, shift),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, caption_);
}

void TFlatSpeedButton::enterEvent(QEnterEvent* event) {
  hot_ = true;
  update();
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
  if (event->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(event);
}
