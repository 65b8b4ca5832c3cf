#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <vector>

#include "bitmap/Color.h"

// One text style: font name, size in points, colour, bold.
struct TFontInfo {
  QString FontName = QStringLiteral("Arial");
  int Size = 8;
  TColor Color = 0;
  bool Bold = false;
  QFont ToQFont() const;
};

// The styles of a rich-text view, numbered from 0, and its background.
class TTextStyleTable : public QObject {
  Q_OBJECT
 public:
  explicit TTextStyleTable(QObject* parent = nullptr) : QObject(parent) {}

  TColor Color = 0;  // background of the views that use the table
  std::vector<TFontInfo> TextStyles;

  // Style `index`, or the first one (or a default) when out of range.
  const TFontInfo& Style(int index) const;
};
