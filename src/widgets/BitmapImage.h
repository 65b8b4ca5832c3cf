#pragma once

#include <QImage>

class TPxBitmap;

// A QImage of the bitmap for painting or the clipboard: RGB888 (blue, green,
// red order kept by QImage::Format_BGR888) or ARGB32 when the bitmap has an
// alpha channel. Any pixel format is first converted as the engine does.
// A null image for an empty bitmap.
QImage BitmapToImage(const TPxBitmap& bitmap);

// The image as a 24-bit bitmap (alpha dropped), as a pasted clipboard bitmap
// is drawn onto a 24-bit one. False for a null image.
bool ImageToBitmap(const QImage& image, TPxBitmap& bitmap);
