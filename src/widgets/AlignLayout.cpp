/*
 * Lays out a parent's controls in setGeometry. It walks the kinds in kAlignOrder and, within each
 * kind, the entries in the order added. Each entry goes to Place together with the client
 * rectangle and a shrinking "rest" rectangle. Top, bottom, left and right entries cut their extent
 * off the matching side of rest. Client entries take whatever rest is left at their turn. Placed
 * entries are positioned relative to the client's top-left corner and ignore rest. The layout owns
 * each entry's QLayoutItem, and the destructor deletes them.
 */
#include "widgets/AlignLayout.h"

#include <QWidget>
#include <QWidgetItem>

namespace {

// Controls take their places kind by kind, each kind in the order added.
constexpr TAlign kAlignOrder[] = {TAlign::alTop,   TAlign::alBottom, TAlign::alLeft,
                                  TAlign::alRight, TAlign::alClient, TAlign::alNone};

}  // namespace

TAlignLayout::TAlignLayout(QWidget* parent) : QLayout(parent) {
  // With zero margins, contentsRect equals the rectangle given to setGeometry, so placed
  // rectangles are relative to the parent's own corner.
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
}

TAlignLayout::~TAlignLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void TAlignLayout::AddControl(QWidget* control, TAlign align, int extent) {
  addChildWidget(control);
  // A rightMargin of -1 marks a fixed width; the placed rectangle stays empty because aligned
  // controls never read it.
  entries_.append({new QWidgetItem(control), align, extent, {}, -1});
  invalidate();
}

void TAlignLayout::AddPlaced(QWidget* control, const QRect& rect, bool stretchRight,
                             int designClientWidth) {
  addChildWidget(control);
  // Example: rect x 10, width 100 and designClientWidth 300 give 300 - 110 = 190. In a client area
  // 500 wide from 0, the right edge then lands at 499 - 190 = 309.
  const int rightMargin = stretchRight ? designClientWidth - (rect.x() + rect.width()) : -1;
  entries_.append({new QWidgetItem(control), TAlign::alNone, 0, rect, rightMargin});
  invalidate();
}

void TAlignLayout::addItem(QLayoutItem* item) {
  // Items added through QLayout's own calls become placed, fixed-width entries at their current
  // geometry, and this call does not invalidate.
  entries_.append({item, TAlign::alNone, 0, item->geometry(), -1});
}

QLayoutItem* TAlignLayout::itemAt(int index) const {
  return index >= 0 && index < entries_.size() ? entries_[index].item : nullptr;
}

QLayoutItem* TAlignLayout::takeAt(int index) {
  if (index < 0 || index >= entries_.size()) return nullptr;
  return entries_.takeAt(index).item;
}

int TAlignLayout::count() const { return static_cast<int>(entries_.size()); }

QSize TAlignLayout::sizeHint() const { return minimumSize(); }

// Only the margins are reported, so the layout asks its parent for no room on behalf of its
// controls.
QSize TAlignLayout::minimumSize() const {
  const QMargins m = contentsMargins();
  return {m.left() + m.right(), m.top() + m.bottom()};
}

void TAlignLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const QRect client = contentsRect();
  QRect rest = client;
  // Kind comes before insertion order: every top control is placed before any bottom control, even
  // one added earlier.
  for (TAlign pass : kAlignOrder) {
    for (const Entry& e : entries_) {
      if (e.align == pass) Place(e, client, rest);
    }
  }
}

void TAlignLayout::Place(const Entry& e, const QRect& client, QRect& rest) {
  QRect r;
  switch (e.align) {
    case TAlign::alTop:
      // The extent is clamped to what rest has left. Example: rest from top 0 with height 200 and
      // extent 30 gives rows 0..29, and rest then starts at 30.
      r = QRect(rest.left(), rest.top(), rest.width(), std::min(e.extent, rest.height()));
      rest.setTop(r.bottom() + 1);
      break;
    case TAlign::alBottom:
      // Counted up from rest's bottom edge. Example: rest bottom 199 and extent 20 give rows
      // 180..199, and rest ends at 179.
      r = QRect(rest.left(), rest.bottom() + 1 - std::min(e.extent, rest.height()), rest.width(),
                std::min(e.extent, rest.height()));
      rest.setBottom(r.top() - 1);
      break;
    case TAlign::alLeft:
      r = QRect(rest.left(), rest.top(), std::min(e.extent, rest.width()), rest.height());
      rest.setLeft(r.right() + 1);
      break;
    case TAlign::alRight:
      r = QRect(rest.right() + 1 - std::min(e.extent, rest.width()), rest.top(),
                std::min(e.extent, rest.width()), rest.height());
      rest.setRight(r.left() - 1);
      break;
    case TAlign::alClient:
      // rest is not shrunk, so a second client control is given the same rectangle.
      r = rest;
      break;
    case TAlign::alNone:
      r = e.placed.translated(client.topLeft());
      // The right edge follows the current client width; the left edge stays at the placed x.
      if (e.rightMargin >= 0) r.setRight(client.right() - e.rightMargin);
      break;
  }
  // A right margin wider than the space left can put the right edge before the left one, which
  // gives a negative width here.
  if (r.width() < 0) r.setWidth(0);
  if (r.height() < 0) r.setHeight(0);
  if (QWidget* w = e.item->widget()) {
    w->setGeometry(r);
  } else {
    e.item->setGeometry(r);
  }
}
