// The linear window: both ends clip, the middle is a straight line, a
// width of 1 is a threshold, and the range window spans low to high.
#include <gtest/gtest.h>

#include "codecs/dicom/DicomWindow.h"

namespace {

struct Case {
  const char* name;
  double value;
  TPxDicomWindow window;
  int expected;
};

TEST(DicomWindow, MapsValuesLikeTheLinearFunction) {
  const Case cases[] = {
      {"at the bottom", 0, {2048, 4096}, 0},
      {"below the bottom", -500, {2048, 4096}, 0},
      {"at the top", 4095, {2048, 4096}, 255},
      {"above the top", 9000, {2048, 4096}, 255},
      {"the centre", 2048, {2048, 4096}, 128},
      {"a quarter", 1024, {2048, 4096}, 64},
      {"a narrow window's inside", 45, {40, 400}, 131},
      {"threshold below", 9.5, {10, 1}, 0},
      {"threshold above", 10, {10, 1}, 255},
      {"width below 1 acts as 1", 10, {10, 0}, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ApplyDicomWindow(c.value, c.window, 255), c.expected);
  }
}

TEST(DicomWindow, RangeWindowSpansLowToHigh) {
  for (const auto& [low, high] : {std::pair{100.0, 500.0}, {-1024.0, 3071.0}, {7.0, 7.0}}) {
    SCOPED_TRACE(low);
    const TPxDicomWindow window = DicomWindowOfRange(low, high);
    EXPECT_EQ(ApplyDicomWindow(low, window, 255), 0);
    EXPECT_EQ(ApplyDicomWindow(high, window, 255), low == high ? 0 : 255);
    EXPECT_EQ(ApplyDicomWindow(high, window, 65535), low == high ? 0 : 65535);
  }
}

}  // namespace
