/*
 * Draws a 48-pixel square picture for a file that could not be read. It shows an outlined white
 * page with a turned-down top-right corner and a red band across it. The extension appears in the
 * band in bold white capitals, cut to five characters and centred.
 */
#include "widgets/FileTypeIcon.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kSide = 48;
constexpr int kFold = 12;     // size of the turned-down corner
constexpr int kMargin = 6;    // between the page and the picture's edge
constexpr int kBandTop = 28;  // the extension's band
constexpr int kBandHeight = 13;
const QColor kPage(0xFF, 0xFF, 0xFF);
const QColor kOutline(0x60, 0x60, 0x60);
const QColor kBand(0xC0, 0x30, 0x30);

}  // namespace

QImage UnreadableFileIcon(const QString& extension) {
  QImage icon(kSide, kSide, QImage::Format_RGB32);
  icon.fill(Qt::white);
  QPainter painter(&icon);
  painter.setRenderHint(QPainter::Antialiasing);
  const int left = kMargin;
  const int right = kSide - kMargin;
  QPainterPath page;
  // The page outline runs clockwise from the top-left and cuts the top-right corner diagonally by
  // kFold pixels.
  page.moveTo(left, 1);
  page.lineTo(right - kFold, 1);
  page.lineTo(right, 1 + kFold);
  page.lineTo(right, kSide - 2);
  page.lineTo(left, kSide - 2);
  page.closeSubpath();
  painter.setPen(QPen(kOutline, 1));
  painter.setBrush(kPage);
  painter.drawPath(page);
  // These two lines draw the fold's inner edges, which make the cut corner read as turned down.
  painter.drawLine(right - kFold, 1, right - kFold, 1 + kFold);
  painter.drawLine(right - kFold, 1 + kFold, right, 1 + kFold);
  painter.fillRect(QRect(2, kBandTop, kSide - 4, kBandHeight), kBand);
  QFont font(QStringLiteral("Arial"));
  // A text height 3 pixels below the band's leaves a small gap above and below the letters.
  font.setPixelSize(kBandHeight - 3);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(2, kBandTop, kSide - 4, kBandHeight), Qt::AlignCenter,
                   extension.toUpper().left(5));
  return icon;
}
