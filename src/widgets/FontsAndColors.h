#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "bitmap/Color.h"

// Screen resolution the window sizes are given for.
constexpr int kScreenDpi = 96;

// Character cell height in pixels of a font of `points` at 96 pixels per inch
// (8 points -> 11 pixels).
int PointsToPixels(int points);

// A font asked for by name with its size as a pixel height, so that sizes
// do not depend on the screen's resolution.
QFont PixelFont(const QString& name, int pixelHeight, bool bold = false);
QFont PointFont(const QString& name, int points, bool bold = false);

QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

// A caption font of a thumbnail list: name, character cell height in pixels,
// colour and weight.
struct TFontSpec {
  QString Name = QStringLiteral("Arial");
  int Height = 12;
  TColor Color = 0;
  bool Bold = false;
  QFont ToQFont() const { return PixelFont(Name, Height, Bold); }
  friend bool operator==(const TFontSpec&, const TFontSpec&) = default;
};
