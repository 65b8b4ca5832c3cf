#pragma once

#include <cstdint>
#include <span>

// The code tables of ITU-T T.4 and T.6.

// A code: its bits, the first sent in the most significant place, and how
// many there are.
struct TPxFaxCode {
  std::uint16_t bits;
  std::uint8_t length;
};

struct TPxRunCode {
  int run;
  TPxFaxCode code;
};

enum TPxFaxColour { kFaxWhite = 0, kFaxBlack = 1 };

constexpr int kMaxTerminatingRun = 63;
constexpr int kMakeUpStep = 64;
constexpr int kMaxMakeUpRun = 2560;
constexpr int kMaxRunCodeLength = 13;

// Terminating code of a run of 0 to 63 pixels.
TPxFaxCode TerminatingCode(TPxFaxColour colour, int run);
// Make-up code of a multiple of 64 up to 2560.
TPxFaxCode MakeUpCode(TPxFaxColour colour, int run);
// Every run code of a colour: terminating, make-up and the extended
// make-up codes shared by both colours.
std::span<const TPxRunCode> RunCodes(TPxFaxColour colour);

constexpr TPxFaxCode kEolCode{0b000000000001, 12};
// The bit after an EOL of a two-dimensional Group 3 stream.
constexpr TPxFaxCode kOneDTag{1, 1};
constexpr TPxFaxCode kTwoDTag{0, 1};

// Modes of two-dimensional coding.
constexpr TPxFaxCode kPassCode{0b0001, 4};
constexpr TPxFaxCode kHorizontalCode{0b001, 3};
constexpr int kMaxVerticalDistance = 3;
// Vertical modes by a1 - b1 + 3: VL3, VL2, VL1, V0, VR1, VR2, VR3.
constexpr TPxFaxCode kVerticalCodes[2 * kMaxVerticalDistance + 1] = {
    {0b0000010, 7}, {0b000010, 6}, {0b010, 3}, {0b1, 1}, {0b011, 3}, {0b000011, 6}, {0b0000011, 7},
};
// Extension codes (uncompressed mode) begin with these bits.
constexpr TPxFaxCode kExtensionPrefix{0b0000001, 7};
