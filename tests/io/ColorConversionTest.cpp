/*
 * Checks the row colour converter for each supported pair of kinds, its use in place, the calls it
 * rejects, and the process-wide function pointer through which callers reach it. Each table case
 * converts a row of count pixels and compares the whole target buffer, so a byte written too many
 * or too few shows as a mismatch.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "io/ColorConversion.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// count is in pixels; the byte lengths of source and expected follow from the kinds.
struct ColorCase {
  const char* name;
  int count;
  int sourceKind;
  Bytes source;
  int targetKind;
  Bytes expected;
};

// Targets are blue, green, red unless the kind says otherwise.
const ColorCase kCases[] = {
    {"RgbSwapped", 2, ckRgb, {1, 2, 3, 10, 20, 30}, ckBgr, {3, 2, 1, 30, 20, 10}},
    {"BgrCopied", 1, ckBgr, {1, 2, 3}, ckBgr, {1, 2, 3}},
    {"BgrToCmyk", 1, ckBgr, {50, 100, 200}, ckCmyk, {255, 127, 63, 200}},
    {"BlackToCmyk", 1, ckBgr, {0, 0, 0}, ckCmyk, {0, 0, 0, 1}},
    {"CmykToBgr", 1, ckCmyk, {255, 127, 63, 200}, ckBgr, {49, 99, 200}},
    {"BgrToGray", 2, ckBgr, {50, 100, 200, 255, 255, 255}, ckGray, {117, 255}},
    {"WhiteToLab", 1, ckBgr, {255, 255, 255}, ckCieLab, {255, 0, 0}},
    {"RedToLab", 1, ckBgr, {0, 0, 255}, ckCieLab, {136, 80, 67}},
    {"BlueToLabNegativeB", 1, ckBgr, {255, 0, 0}, ckCieLab, {82, 79, 148}},
    {"LabWhite", 1, ckCieLab, {255, 0, 0}, ckBgr, {255, 255, 255}},
    {"LabBlack", 1, ckCieLab, {0, 0, 0}, ckBgr, {0, 0, 0}},
    {"Rgb16LittleEndian", 1, ckRgb16LE, {0x34, 0x12, 0xCD, 0xAB, 0xFF, 0x00}, ckBgr,
     {0x00, 0xAB, 0x12}},
    {"Rgb16BigEndian", 1, ckRgb16BE, {0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF}, ckBgr,
     {0x00, 0xAB, 0x12}},
    {"YCbCrGray", 1, ckYCbCr, {128, 128, 128}, ckBgr, {128, 128, 128}},
    {"YCbCrTruncated", 1, ckYCbCr, {100, 128, 129}, ckBgr, {100, 99, 101}},
    {"YCbCrClampedLow", 1, ckYCbCr, {76, 85, 255}, ckBgr, {0, 0, 254}},
    {"YCbCrClampedHigh", 1, ckYCbCr, {255, 255, 255}, ckBgr, {255, 120, 255}},
};

class ColorKindTest : public testing::TestWithParam<ColorCase> {};

TEST_P(ColorKindTest, ConvertsRow) {
  const ColorCase& c = GetParam();
  // Prefilling with 0xEE makes any byte the converter leaves unwritten differ from the expected
  // bytes. In the 16-bit cases only the high byte of each sample is kept: little-endian 0x34 0x12
  // becomes 0x12, and red, which comes first in the source, lands last in blue, green, red order.
  Bytes target(c.expected.size(), 0xEE);
  StandardConvertColorRow(c.source.data(), c.sourceKind, target.data(), nullptr, c.count,
                          c.targetKind);
  EXPECT_EQ(target, c.expected);
}

// The case name names each instantiated test, so a failure points at its row of the table.
INSTANTIATE_TEST_SUITE_P(Kinds, ColorKindTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(ColorConversionTest, LabWithNegativeBComesBackNearBlue) {
  // These are the Lab bytes that the BlueToLabNegativeB case produces, so this test checks the
  // round trip back to blue to within 5 per channel.
  const Bytes lab = {82, 79, 148};
  Bytes bgr(3);
  StandardConvertColorRow(lab.data(), ckCieLab, bgr.data(), nullptr, 1, ckBgr);
  EXPECT_GE(bgr[0], 250);
  EXPECT_LE(bgr[1], 5);
  EXPECT_LE(bgr[2], 5);
}

TEST(ColorConversionTest, InPlace) {
  Bytes row = {1, 2, 3, 4, 5, 6};
  // Source and target share one buffer, and each pixel must still come out with its first and
  // third bytes exchanged.
  StandardConvertColorRow(row.data(), ckRgb, row.data(), nullptr, 2, ckBgr);
  EXPECT_EQ(row, (Bytes{3, 2, 1, 6, 5, 4}));
}

TEST(ColorConversionTest, UnknownKindsAndEmptyRowsWriteNothing) {
  const Bytes source = {1, 2, 3, 4};
  // Each call uses a kind pair the converter does not handle, or a pixel count of zero or below,
  // and must leave all four target bytes at 0xEE.
  const std::tuple<int, int, int> kCalls[] = {{3, ckBgr, 1},     {ckGray, ckBgr, 1},
                                               {ckBgr, ckRgb, 1}, {ckBgr, 9, 1},
                                               {ckBgr, ckBgr, 0}, {ckBgr, ckBgr, -1}};
  for (const auto& [from, to, count] : kCalls) {
    Bytes target(4, 0xEE);
    StandardConvertColorRow(source.data(), from, target.data(), nullptr, count, to);
    EXPECT_EQ(target, Bytes(4, 0xEE)) << from << " -> " << to << " x " << count;
  }
}

// Has ConvertColorRow's signature, ignores the kinds and params, and inverts three bytes per
// pixel.
void Inverting(const std::uint8_t* source, int, std::uint8_t* target, TPxIOParams*, int count,
               int) {
  for (int i = 0; i < count * 3; ++i) target[i] = static_cast<std::uint8_t>(255 - source[i]);
}

TEST(ColorConversionTest, ProcessWideRoutineIsReplaceable) {
  EXPECT_EQ(ConvertColorRow, StandardConvertColorRow);
  ConvertColorRow = Inverting;
  const Bytes source = {0, 10, 255};
  Bytes target(3);
  ConvertColorRow(source.data(), ckBgr, target.data(), nullptr, 1, ckBgr);
  // The standard routine is put back before the check, so a failing expectation cannot leave the
  // inverting routine in place for later tests.
  ConvertColorRow = StandardConvertColorRow;
  EXPECT_EQ(target, (Bytes{255, 245, 0}));
}

}  // namespace
