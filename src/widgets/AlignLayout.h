#pragma once

#include <QLayout>
#include <QList>
#include <QRect>

// Where a control sits in its parent.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// The parent's layout of aligned controls: first the top controls, then
// the bottom, left and right ones, each kind in the order added, take their
// height across the remaining width or their width down the remaining
// height; client controls get the rest. Placed controls keep their rectangle, optionally
// stretching their right edge with the parent's width.
class TAlignLayout : public QLayout {
 public:
  explicit TAlignLayout(QWidget* parent);
  ~TAlignLayout() override;

  // `extent` is the height of top/bottom controls and the width of
  // left/right controls; client controls ignore it.
  void AddControl(QWidget* control, TAlign align, int extent = 0);
  // At `rect` in the parent's client area. With `stretchRight` the right
  // edge keeps its distance to the client area's right edge, taken from
  // `designClientWidth`.
  void AddPlaced(QWidget* control, const QRect& rect, bool stretchRight = false,
                 int designClientWidth = 0);

  // QLayout
  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  struct Entry {
    QLayoutItem* item;
    TAlign align;
    int extent;
    QRect placed;
    int rightMargin;  // -1: fixed width
  };
  static void Place(const Entry& entry, const QRect& client, QRect& rest);

  QList<Entry> entries_;
};
