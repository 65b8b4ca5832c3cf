/*
 * Maps sample values through a linear DICOM window to integer levels from 0 to top, and derives
 * the window that spans a value range.
 */
#include "codecs/dicom/DicomWindow.h"

#include <algorithm>
#include <cmath>

int ApplyDicomWindow(double value, const TPxDicomWindow& window, int top) {
  const double width = std::max(window.width, 1.0);
  const double middle = window.center - 0.5;
  const double halfSpan = (width - 1) / 2;
  // At width 1 halfSpan is 0, so these two tests take every value and the division below never
  // sees zero.
  if (value <= middle - halfSpan) return 0;
  if (value > middle + halfSpan) return top;
  const double level = ((value - middle) / (width - 1) + 0.5) * top;
  return std::clamp(static_cast<int>(std::lround(level)), 0, top);
}

TPxDicomWindow DicomWindowOfRange(double low, double high) {
  const double width = std::max(high - low + 1, 1.0);
  return {low + width / 2, width};
}
