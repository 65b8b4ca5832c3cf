#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <string>
#include <vector>

#include "bitmap/Color.h"
#include "widgets/TextStyleTable.h"

class QPainter;

// A piece of text of a rich-text view: the 8-bit text, its style and
// whether it continues the current line.
struct TLineInfo {
  std::string Text;
  int StyleNo = 0;
  bool SameLine = false;
  friend bool operator==(const TLineInfo&, const TLineInfo&) = default;
};

// One run of text as laid out: a part of a piece on one line.
struct TDrawItem {
  int Piece;  // index of the piece
  int Start;  // first character of the piece in this run
  QString Text;
  QRect Rect;  // in the view's coordinates
  int Baseline;
  int Line;  // visual line, from 0
};

// A read-only text of styled pieces that wraps at its width minus the
// margins, without a scroll bar (what does not fit is cut off). Text can be
// selected with the mouse: drag for characters, double-click for a word
// between delimiters.
class TRichTextView : public QWidget {
  Q_OBJECT
 public:
  explicit TRichTextView(QWidget* parent = nullptr);

  void SetStyle(TTextStyleTable* styles);
  TTextStyleTable* Style() const { return styles_; }

  int LeftMargin = 5;
  int RightMargin = 5;
  int TopMargin = 2;
  // Selected text is drawn in this colour on the system highlight colour.
  TColor SelectedTextColor = 0x80FFFF;
  // Characters that end a word for selection by word.
  QString Delimiters = QStringLiteral(" .;,:(){}\"");

  void ClearText();
  // A piece that starts a new line.
  void AddNewLine(const std::string& text, int styleNo);
  // A piece that continues the current line; the first piece of an empty
  // view starts the first line.
  void AddSameLine(const std::string& text, int styleNo);
  // Lays the pieces out at the current width.
  void FormatText();

  const std::vector<TLineInfo>& Pieces() const { return pieces_; }
  // The layout made by the last FormatText (or resize).
  const std::vector<TDrawItem>& DrawItems() const { return items_; }
  int LineCount() const;
  // Draw items whose line is at least partly inside the view.
  int VisibleLineCount() const;

  QString SelectedText() const;
  void SelectAll();
  void Deselect();
  // Selects the word at the point, as a double-click does.
  void SelectWordAt(const QPoint& point);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // A position in the text: piece and character.
  struct TextPos {
    int piece = 0;
    int offset = 0;
    friend auto operator<=>(const TextPos&, const TextPos&) = default;
  };
  QFont FontOf(int styleNo) const;
  TColor ColorOf(int styleNo) const;
  TextPos PosAt(const QPoint& point) const;
  QString PieceText(int piece) const;
  bool IsDelimiter(QChar c) const;
  void Layout();
  // Ends line `line`, whose items start at `first`: gives them one height
  // and baseline; returns the top of the next line.
  int CloseLine(std::size_t first, int line, int top, int emptyHeight);
  void PaintItem(QPainter& painter, const TDrawItem& item);

  TTextStyleTable* styles_ = nullptr;
  std::vector<TLineInfo> pieces_;
  std::vector<TDrawItem> items_;
  TextPos anchor_;
  TextPos caret_;
  bool hasSelection_ = false;
};
