/*
 * Converts point sizes to pixel heights at kScreenDpi, builds fonts whose size is a pixel height,
 * and converts between TColor and QColor one component at a time.
 */
#include "widgets/FontsAndColors.h"

namespace {
constexpr int kPointsPerInch = 72;
}

int PointsToPixels(int points) {
  // Adding half of 72 rounds to the nearest pixel: 10 points give (960 + 36) / 72 = 13.
  return (points * kScreenDpi + kPointsPerInch / 2) / kPointsPerInch;
}

QFont PixelFont(const QString& name, int pixelHeight, bool bold) {
  QFont font(name);
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  return font;
}

QFont PointFont(const QString& name, int points, bool bold) {
  return PixelFont(name, PointsToPixels(points), bold);
}

QColor ToQColor(TColor color) {
  return QColor(ColorRed(color), ColorGreen(color), ColorBlue(color));
}

TColor FromQColor(const QColor& color) {
  return MakeColor(static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
                   static_cast<std::uint8_t>(color.blue()));
}
