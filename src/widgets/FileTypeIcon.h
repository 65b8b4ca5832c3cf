#pragma once

#include <QImage>
#include <QString>

// The picture of a file that could not be read: a page with a broken
// corner and the file's extension written across it.
QImage UnreadableFileIcon(const QString& extension);
