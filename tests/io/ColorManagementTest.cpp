/*
 * Checks ICC colour management layered on the row converter: which profile is used, when the plain
 * formula applies instead, and how a profile is marked as applied so it is not used twice. The
 * fixture loads a wide-gamut RGB profile from the system colour directory and skips the test if
 * that file is absent. It switches management on in SetUp and off in TearDown, so each test starts
 * with the switch in a known state. Conversions go through ConvertColorRow with the fixture's
 * params_, so the profiles set on params_ decide the result.
 */
#include "io/ColorManagement.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Oracle.h"
#include "bitmap/Bitmap.h"
#include "io/ColorConversion.h"
#include "io/IOParams.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kAdobeRgb = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
constexpr const char* kGray = "/usr/share/color/icc/Gray.icc";

// Red, green, blue pixels a wide-gamut profile moves: pure green, a mid tone.
const Bytes kRgbRow = {0, 255, 0, 200, 60, 30};
// The same row turned blue, green, red by formula.
const Bytes kSwapped = {0, 255, 0, 30, 60, 200};

// Colour management switched on for a test, whatever it was.
class ColorManagementTest : public testing::Test {
 protected:
  void SetUp() override {
    if (access(kAdobeRgb, R_OK) != 0) GTEST_SKIP() << "missing " << kAdobeRgb;
    adobe_ = ReadFile(kAdobeRgb);
    SetColorManagement(true);
  }
  void TearDown() override { SetColorManagement(false); }

  Bytes Convert(int sourceKind, const Bytes& source, int targetKind = ckBgr) {
    // Four bytes per pixel for CMYK and three for every other kind used here, so a six-byte RGB
    // row is two pixels.
    const int count = static_cast<int>(source.size()) / (sourceKind == ckCmyk ? 4 : 3);
    Bytes target(static_cast<std::size_t>(count) * (targetKind == ckCmyk ? 4 : 3));
    ConvertColorRow(source.data(), sourceKind, target.data(), &params_, count, targetKind);
    return target;
  }

  Bytes adobe_;
  TPxIOParams params_;
};

// This test is outside the fixture, so nothing has switched management on.
TEST(ColorManagementSwitch, IsOffByDefault) { EXPECT_FALSE(ColorManagementOn()); }

TEST_F(ColorManagementTest, InputProfileMovesColoursOnlyWhileSwitchedOn) {
  params_.InputIccProfile.Data = adobe_;
  const Bytes managed = Convert(ckRgb, kRgbRow);
  // A real profile changes the row, yet green stays the largest channel of the first pixel.
  EXPECT_NE(managed, kSwapped);
  EXPECT_GT(managed[1], 200);  // still green
  // A BGR source holding the same colours must give the same managed result as the RGB source.
  EXPECT_EQ(Convert(ckBgr, kSwapped), managed);
  SetColorManagement(false);
  EXPECT_EQ(Convert(ckRgb, kRgbRow), kSwapped);
}

// The cases in which the formula applies although the switch is on.
TEST_F(ColorManagementTest, FormulaWhenNoProfileApplies) {
  const Bytes broken = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'I', 'C', 'C'};
  struct Case {
    const char* name;
    Bytes input;
    bool applied;
  };
  // A missing, unparsable or truncated profile, or one already marked Applied, leaves the formula
  // in use. Marking it applied then reports false and does not change the flag.
  for (const Case& c : {Case{"none", {}, false}, Case{"broken", broken, false},
                        Case{"applied already", adobe_, true},
                        Case{"truncated", Bytes(adobe_.begin(), adobe_.begin() + 200), false}}) {
    SCOPED_TRACE(c.name);
    params_.InputIccProfile.Data = c.input;
    params_.InputIccProfile.Applied = c.applied;
    EXPECT_EQ(Convert(ckRgb, kRgbRow), kSwapped);
    EXPECT_FALSE(MarkIccProfileApplied(params_, ckRgb));
    EXPECT_EQ(params_.InputIccProfile.Applied, c.applied);
  }
}

TEST_F(ColorManagementTest, ProfileOfAnotherColourSpaceLeavesTheFormula) {
  params_.InputIccProfile.Data = adobe_;
  const Bytes cmyk = {255, 127, 63, 200};
  // An RGB profile is not used for a CMYK source, so the result matches the CMYK-to-BGR formula
  // case.
  EXPECT_EQ(Convert(ckCmyk, cmyk), (Bytes{49, 99, 200}));
  if (access(kGray, R_OK) == 0) {
    params_.InputIccProfile.Data = ReadFile(kGray);
    EXPECT_EQ(Convert(ckRgb, kRgbRow), kSwapped);
  }
}

TEST_F(ColorManagementTest, WritersTargetsAreNotManaged) {
  params_.InputIccProfile.Data = adobe_;
  const Bytes bgr = {50, 100, 200};
  // Converting toward CMYK is left to the formula, even with an input profile set.
  EXPECT_EQ(Convert(ckBgr, bgr, ckCmyk), (Bytes{255, 127, 63, 200}));
}

TEST_F(ColorManagementTest, OutputProfileStandsInForAMissingInputProfile) {
  params_.OutputIccProfile.Data = adobe_;
  EXPECT_NE(Convert(ckRgb, kRgbRow), kSwapped);
  // With no input profile, marking applies to the output profile, and that mark stops later
  // conversions from using it.
  EXPECT_TRUE(MarkIccProfileApplied(params_, ckRgb));
  EXPECT_TRUE(params_.OutputIccProfile.Applied);
  EXPECT_FALSE(params_.InputIccProfile.Applied);
  EXPECT_EQ(Convert(ckRgb, kRgbRow), kSwapped);
}

TEST_F(ColorManagementTest, DefaultProfileIsTheTarget) {
  params_.InputIccProfile.Data = adobe_;
  params_.DefaultIccProfile().Data = adobe_;
  const Bytes same = Convert(ckRgb, kRgbRow);
  // With the same profile as both source and target, the managed result stays within 1 of the
  // formula.
  for (std::size_t i = 0; i < same.size(); ++i) EXPECT_NEAR(same[i], kSwapped[i], 1) << i;
}

TEST_F(ColorManagementTest, WholeBitmapIsConvertedOnceAndMarked) {
  params_.InputIccProfile.Data = adobe_;
  TPxBitmap bitmap(2, 3, px24RGB);
  for (int y = 0; y < bitmap.Height(); ++y)
    std::copy(kSwapped.begin(), kSwapped.end(), bitmap.Scanline(y));
  // The expected row is computed before the bitmap is converted, while the profile is not yet
  // marked applied.
  const Bytes expected = Convert(ckBgr, kSwapped);
  ASSERT_TRUE(ApplyInputIccProfile(bitmap, params_));
  EXPECT_TRUE(params_.InputIccProfile.Applied);
  for (int y = 0; y < bitmap.Height(); ++y)
    EXPECT_EQ(Bytes(bitmap.Scanline(y), bitmap.Scanline(y) + 6), expected) << y;
  // The profile is now marked applied, so a second call returns false and leaves the pixels as
  // converted the first time.
  EXPECT_FALSE(ApplyInputIccProfile(bitmap, params_));
  EXPECT_EQ(Bytes(bitmap.Scanline(0), bitmap.Scanline(0) + 6), expected);
}

TEST_F(ColorManagementTest, WholeBitmapUntouchedWhileSwitchedOff) {
  SetColorManagement(false);
  params_.InputIccProfile.Data = adobe_;
  TPxBitmap bitmap(2, 1, px24RGB);
  std::copy(kSwapped.begin(), kSwapped.end(), bitmap.Scanline(0));
  // With the switch off, no conversion happens and the profile is not marked.
  EXPECT_FALSE(ApplyInputIccProfile(bitmap, params_));
  EXPECT_FALSE(params_.InputIccProfile.Applied);
  EXPECT_EQ(Bytes(bitmap.Scanline(0), bitmap.Scanline(0) + 6), kSwapped);
}

}  // namespace
