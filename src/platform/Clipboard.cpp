/*
 * Forwards each bitmap clipboard call to the Qt application's clipboard; HasImage also answers
 * false when the clipboard offers no MIME data at all.
 */
#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

bool TSystemClipboard::HasImage() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr && data->hasImage();
}

QImage TSystemClipboard::Image() { return QGuiApplication::clipboard()->image(); }

void TSystemClipboard::SetImage(const QImage& image) { QGuiApplication::clipboard()->setImage(image); }
