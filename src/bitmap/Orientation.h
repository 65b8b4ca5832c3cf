#pragma once

class TPxBitmap;

// EXIF orientation values: where row 0 and column 0 of the stored image
// belong when the image is shown.
enum TPxOrientation : int {
  orTopLeft = 1,
  orTopRight = 2,     // mirrored left to right
  orBottomRight = 3,  // turned by 180 degrees
  orBottomLeft = 4,   // mirrored top to bottom
  orLeftTop = 5,      // transposed
  orRightTop = 6,     // to be turned 90 degrees clockwise
  orRightBottom = 7,  // transposed the other way
  orLeftBottom = 8,   // to be turned 90 degrees anticlockwise
};

// Turns and mirrors the bitmap (and its alpha channel) so that it shows
// upright; other values leave it as it is. False when memory ran out.
bool ApplyOrientation(TPxBitmap& bitmap, int orientation);
