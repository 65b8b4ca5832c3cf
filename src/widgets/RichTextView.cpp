/*
 * Implements a read-only view of styled text that wraps at its width. AddNewLine and AddSameLine
 * only store pieces; nothing is laid out until FormatText, a resize or SetStyle runs Layout.
 * Layout splits each piece into words, wraps them at the width minus the margins and merges them
 * into draw items, one per piece per visual line. CloseLine then gives each line's items one
 * height and baseline. Selection is a pair of text positions, anchor and caret, found from mouse
 * points by PosAt; painting and SelectedText order the two and use the range between them.
 */
#include "widgets/RichTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "widgets/FontsAndColors.h"

namespace {

// Splits a text into words, each with the spaces that follow it.
std::vector<std::pair<int, int>> Words(const QString& text) {
  // Each word keeps its trailing spaces: "ab  cd" gives (0, 4) and (4, 2). Leading spaces form a
  // word of their own: "  x" gives (0, 2) and (2, 1).
  std::vector<std::pair<int, int>> words;  // start, length
  int start = 0;
  const int n = static_cast<int>(text.size());
  while (start < n) {
    int end = start;
    while (end < n && text[end] != QLatin1Char(' ')) ++end;
    while (end < n && text[end] == QLatin1Char(' ')) ++end;
    words.emplace_back(start, end - start);
    start = end;
  }
  return words;
}

}  // namespace

TRichTextView::TRichTextView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::IBeamCursor);
}

void TRichTextView::SetStyle(TTextStyleTable* styles) {
  styles_ = styles;
  Layout();
  update();
}

void TRichTextView::ClearText() {
  // Clears the layout too, so the repaint that Deselect schedules shows only the background.
  pieces_.clear();
  items_.clear();
  Deselect();
}

void TRichTextView::AddNewLine(const std::string& text, int styleNo) {
  // Appending does not lay out; the text shows only after FormatText.
  pieces_.push_back({text, styleNo, false});
}

void TRichTextView::AddSameLine(const std::string& text, int styleNo) {
  pieces_.push_back({text, styleNo, !pieces_.empty()});
}

void TRichTextView::FormatText() {
  Layout();
  update();
}

// Items are stored in line order, so the last item's line plus one is the line count.
int TRichTextView::LineCount() const { return items_.empty() ? 0 : items_.back().Line + 1; }

int TRichTextView::VisibleLineCount() const {
  int lines = 0;
  for (const TDrawItem& item : items_) {
    // A line counts as soon as any of its items starts above the bottom edge, even if the line is
    // only partly visible.
    if (item.Rect.top() < height()) lines = std::max(lines, item.Line + 1);
  }
  return lines;
}

QFont TRichTextView::FontOf(int styleNo) const {
  // Without a style table, every style uses the widget's font and colour 0.
  return styles_ != nullptr ? styles_->Style(styleNo).ToQFont() : font();
}

TColor TRichTextView::ColorOf(int styleNo) const {
  return styles_ != nullptr ? styles_->Style(styleNo).Color : 0;
}

QString TRichTextView::PieceText(int piece) const {
  return QString::fromUtf8(pieces_[piece].Text.data(),
                           static_cast<qsizetype>(pieces_[piece].Text.size()));
}

int TRichTextView::CloseLine(std::size_t first, int line, int top, int emptyHeight) {
  int ascent = 0;
  int descent = 0;
  // Takes the largest ascent and the largest descent over the line's items, so mixed font sizes
  // share one baseline.
  for (std::size_t i = first; i < items_.size(); ++i) {
    const QFontMetrics metrics(FontOf(pieces_[items_[i].Piece].StyleNo));
    ascent = std::max(ascent, metrics.ascent());
    descent = std::max(descent, metrics.descent());
  }
  // A line without items, from an empty piece, takes emptyHeight, the full height of that piece's
  // font; otherwise the height is ascent plus descent plus one pixel.
  const int lineHeight = first < items_.size() ? ascent + descent + 1 : emptyHeight;
  for (std::size_t i = first; i < items_.size(); ++i) {
    items_[i].Rect.moveTop(top);
    items_[i].Rect.setHeight(lineHeight);
    items_[i].Baseline = top + ascent;
    items_[i].Line = line;
  }
  return top + lineHeight;
}

void TRichTextView::Layout() {
  items_.clear();
  // The wrap test below only applies when x > LeftMargin, so the first word on a line may overhang
  // this limit instead of wrapping forever.
  const int right = width() - RightMargin;
  int x = LeftMargin;
  int top = TopMargin;
  int line = -1;
  std::size_t lineStart = 0;
  int emptyHeight = 0;
  for (int p = 0; p < static_cast<int>(pieces_.size()); ++p) {
    const QFontMetrics metrics(FontOf(pieces_[p].StyleNo));
    // A piece starts a new line unless it is SameLine; the very first piece always does, since
    // line is still -1.
    if (line < 0 || !pieces_[p].SameLine) {
      if (line >= 0) top = CloseLine(lineStart, line, top, emptyHeight);
      ++line;
      lineStart = items_.size();
      x = LeftMargin;
    }
    // Set after any pending line has been closed, so a closed empty line used the font height of
    // its own piece.
    emptyHeight = metrics.height();
    const QString text = PieceText(p);
    for (const auto& [start, length] : Words(text)) {
      const QString word = text.mid(start, length);
      // Trailing spaces are left out of the fit test, so spaces may run past the margin; with
      // right = 95, x = 80 and a word 20 wide, 100 > 95 wraps.
      const int w = metrics.horizontalAdvance(word.trimmed());
      if (x > LeftMargin && x + w > right) {
        top = CloseLine(lineStart, line, top, emptyHeight);
        ++line;
        lineStart = items_.size();
        x = LeftMargin;
      }
      const int advance = metrics.horizontalAdvance(word);
      // Words of the same piece on the same line merge into one item; after a wrap lineStart
      // equals items_.size(), so a new item is started.
      const bool joins = items_.size() > lineStart && items_.back().Piece == p;
      if (joins) {
        items_.back().Text += word;
        items_.back().Rect.setWidth(items_.back().Rect.width() + advance);
      } else {
        // Start is the word's offset in the piece; the top, height and baseline are filled in by
        // CloseLine.
        items_.push_back({p, start, word, QRect(x, 0, advance, 0), 0, line});
      }
      x += advance;
    }
  }
  // The last line is closed after the loop; with no pieces, line stays -1 and there are no items.
  if (line >= 0) CloseLine(lineStart, line, top, emptyHeight);
}

bool TRichTextView::IsDelimiter(QChar c) const { return Delimiters.contains(c); }

TRichTextView::TextPos TRichTextView::PosAt(const QPoint& point) const {
  if (items_.empty()) return {};
  // The last line starting above the point, then its last run starting
  // left of it.
  int line = items_.front().Line;
  // A point above every line keeps the first line.
  for (const TDrawItem& item : items_) {
    if (item.Rect.top() <= point.y()) line = item.Line;
  }
  const TDrawItem* best = nullptr;
  for (const TDrawItem& item : items_) {
    // The line's first item is used when no item starts at or left of the point.
    if (item.Line == line && (best == nullptr || item.Rect.left() <= point.x())) best = &item;
  }
  const QFontMetrics metrics(FontOf(pieces_[best->Piece].StyleNo));
  int offset = 0;
  const int n = static_cast<int>(best->Text.size());
  // Advances past each character whose midpoint is at or left of x, so clicking a character's
  // right half puts the caret after it. With the item at 10 and 8-pixel characters, x = 15 passes
  // char 0 (midpoint 14) and stops at char 1 (midpoint 22), giving offset 1.
  while (offset < n && best->Rect.left() + metrics.horizontalAdvance(best->Text.left(offset + 1)) -
                               metrics.horizontalAdvance(best->Text[offset]) / 2 <=
                           point.x()) {
    ++offset;
  }
  return {best->Piece, best->Start + offset};
}

QString TRichTextView::SelectedText() const {
  if (!hasSelection_) return {};
  // The defaulted comparison orders by piece, then offset, so a backward drag gives the same
  // range.
  const TextPos from = std::min(anchor_, caret_);
  const TextPos to = std::max(anchor_, caret_);
  QString result;
  for (int p = from.piece; p <= to.piece && p < static_cast<int>(pieces_.size()); ++p) {
    const QString text = PieceText(p);
    // A newline goes before each later piece that starts a new line; wraps inside a piece add
    // none.
    if (p > from.piece && !pieces_[p].SameLine) result += QLatin1Char('\n');
    const int begin = p == from.piece ? from.offset : 0;
    const int end = p == to.piece ? to.offset : static_cast<int>(text.size());
    result += text.mid(begin, end - begin);
  }
  return result;
}

void TRichTextView::SelectAll() {
  if (pieces_.empty()) return;
  anchor_ = {};
  const int last = static_cast<int>(pieces_.size()) - 1;
  // The range runs from offset 0 of piece 0 to the end of the last piece; offsets count UTF-16
  // units of the decoded text.
  caret_ = {last, static_cast<int>(PieceText(last).size())};
  hasSelection_ = true;
  update();
}

void TRichTextView::Deselect() {
  hasSelection_ = false;
  anchor_ = caret_ = {};
  update();
}

void TRichTextView::SelectWordAt(const QPoint& point) {
  if (pieces_.empty()) return;
  const TextPos at = PosAt(point);
  const QString text = PieceText(at.piece);
  // The offset is clamped to the piece length; the range then grows both ways up to a delimiter or
  // the piece edge. Clicking before x in "f(x, y)" gives 2 to 3.
  int begin = std::min(at.offset, static_cast<int>(text.size()));
  int end = begin;
  while (begin > 0 && !IsDelimiter(text[begin - 1])) --begin;
  while (end < text.size() && !IsDelimiter(text[end])) ++end;
  anchor_ = {at.piece, begin};
  caret_ = {at.piece, end};
  // The range is empty when the point sits between two delimiters, and then nothing is selected.
  hasSelection_ = begin != end;
  update();
}

void TRichTextView::PaintItem(QPainter& painter, const TDrawItem& item) {
  const QFont font = FontOf(pieces_[item.Piece].StyleNo);
  const QFontMetrics metrics(font);
  painter.setFont(font);
  painter.setPen(ToQColor(ColorOf(pieces_[item.Piece].StyleNo)));
  painter.drawText(item.Rect.left(), item.Baseline, item.Text);
  if (!hasSelection_) return;
  const TextPos from = std::min(anchor_, caret_);
  const TextPos to = std::max(anchor_, caret_);
  const int length = static_cast<int>(item.Text.size());
  // Maps the selection onto this item's characters: pieces before or after it clamp to 0 or the
  // item length. For a selection from (2, 3) to (4, 1), an item of piece 3 gets all of its text,
  // and an item of piece 4 with Start 0 gets characters 0 to 1.
  const int begin = std::clamp(
      item.Piece == from.piece ? from.offset - item.Start : (item.Piece > from.piece ? 0 : length),
      0, length);
  const int end = std::clamp(
      item.Piece == to.piece ? to.offset - item.Start : (item.Piece < to.piece ? length : 0), 0,
      length);
  if (begin >= end) return;
  const int x = item.Rect.left() + metrics.horizontalAdvance(item.Text.left(begin));
  const QString part = item.Text.mid(begin, end - begin);
  painter.fillRect(QRect(x, item.Rect.top(), metrics.horizontalAdvance(part), item.Rect.height()),
                   palette().color(QPalette::Highlight));
  // The selected part is drawn again over the highlight in SelectedTextColor.
  painter.setPen(ToQColor(SelectedTextColor));
  painter.drawText(x, item.Baseline, part);
}

void TRichTextView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(styles_ != nullptr ? styles_->Color : 0));
  for (const TDrawItem& item : items_) {
    // Items run from top to bottom, so painting stops at the first item below the view.
    if (item.Rect.top() >= height()) break;
    PaintItem(painter, item);
  }
}

// Wrapping depends on the width, so each resize lays the text out again; the repaint after the
// resize shows the new layout.
void TRichTextView::resizeEvent(QResizeEvent*) { Layout(); }

void TRichTextView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // A press collapses the selection to the clicked position, which becomes the anchor for a drag.
  anchor_ = caret_ = PosAt(event->position().toPoint());
  hasSelection_ = false;
  update();
}

void TRichTextView::mouseMoveEvent(QMouseEvent* event) {
  // Only left-button drags extend the selection; a caret back on the anchor means no selection.
  if (!(event->buttons() & Qt::LeftButton) || pieces_.empty()) return;
  caret_ = PosAt(event->position().toPoint());
  hasSelection_ = caret_ != anchor_;
  update();
}

void TRichTextView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) SelectWordAt(event->position().toPoint());
}

void TRichTextView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    // Copy puts text on the clipboard only when there is a selection; keys other than copy and
    // select-all go to the base class.
    if (hasSelection_) QApplication::clipboard()->setText(SelectedText());
  } else if (event->matches(QKeySequence::SelectAll)) {
    SelectAll();
  } else {
    QWidget::keyPressEvent(event);
  }
}
