#pragma once

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QWidget>

#include "bitmap/Bitmap.h"

// A 24-bit bitmap of one colour (0x00BBGGRR).
inline void FillBitmap(TPxBitmap& bitmap, int width, int height, TColor color) {
  bitmap.SetLocation(pxMemory);
  bitmap.Allocate(width, height, px24RGB);
  bitmap.Fill(color);
}

// What the widget paints, at its own size.
inline QImage Render(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline void SendEnter(QWidget& widget) {
  QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
  QApplication::sendEvent(&widget, &event);
}

inline void SendLeave(QWidget& widget) {
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(&widget, &event);
}
