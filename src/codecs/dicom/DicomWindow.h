#pragma once

// The linear window of DICOM's value of interest step: a value at or below
// the window's bottom gives 0, one above its top gives `top`, and values
// between lie on a straight line. The width is at least 1.
struct TPxDicomWindow {
  double center = 0;
  double width = 0;
};

int ApplyDicomWindow(double value, const TPxDicomWindow& window, int top);

// The window that maps `low` to 0 and `high` to the top: the one used when
// the file names none.
TPxDicomWindow DicomWindowOfRange(double low, double high);
