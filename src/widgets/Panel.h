#pragma once

#include <QString>
#include <QWidget>

#include "bitmap/Color.h"
#include "widgets/AlignLayout.h"

enum class TBevelCut { bvNone, bvLowered, bvRaised };
enum class TTextAlignment { taLeftJustify, taRightJustify, taCenter };

// A panel with an outer and an inner bevel (one pixel each), a caption and
// a layout of aligned children inside the bevels. A see-through panel
// paints no background of its own, so its parent's shows through.
class TPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TPanel(QWidget* parent = nullptr);

  TBevelCut BevelOuter() const { return bevelOuter_; }
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevels(TBevelCut outer, TBevelCut inner);
  // Pixels the bevels take on each side.
  int BorderSize() const;

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  TTextAlignment Alignment() const { return alignment_; }
  void SetAlignment(TTextAlignment alignment);
  // Caption colour; the font is the widget's.
  void SetFontColor(TColor color);

  // Background colour of a panel that is not see-through (default: the
  // system button-face colour).
  void SetColor(TColor color);
  bool SeeThrough() const { return seeThrough_; }
  void SetSeeThrough(bool seeThrough);

  // The children's layout.
  TAlignLayout& Controls() { return *layout_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void UpdateMargins();

  TAlignLayout* layout_;
  TBevelCut bevelOuter_ = TBevelCut::bvRaised;
  TBevelCut bevelInner_ = TBevelCut::bvNone;
  QString caption_;
  TTextAlignment alignment_ = TTextAlignment::taCenter;
  TColor fontColor_ = 0;
  TColor color_;
  bool seeThrough_ = false;
};
