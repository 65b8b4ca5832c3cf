/*
 * Tests for building colour transforms from ICC profile bytes. TIccTransform::Create must return
 * null for bytes that are not a usable profile. A transform built from an sRGB profile file on
 * disk must convert 8-bit pixels to the expected colours and byte order, in place or into a
 * separate buffer.
 */
#include "platform/IccTransform.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "Oracle.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A profile header that claims far more tag data than it holds.
Bytes LyingProfile() {
  // 132 bytes: the 128-byte header followed by the tag count at offset 128, with the colour space
  // signature at offset 16 and the 'acsp' file signature at offset 36, where the ICC format places
  // them, but no tag table after them.
  Bytes bytes(132, 0);
  bytes[0] = 0x7F;  // declared size
  bytes[16] = 'R';
  bytes[17] = 'G';
  bytes[18] = 'B';
  bytes[19] = ' ';
  bytes[36] = 'a';
  bytes[37] = 'c';
  bytes[38] = 's';
  bytes[39] = 'p';
  bytes[128] = 0x10;  // tag count
  return bytes;
}

TEST(IccTransformTest, RefusesWhatIsNoUsableProfile) {
  const Bytes garbage(300, 0xAB);
  EXPECT_EQ(TIccTransform::Create({}, TIccSource::Rgb8), nullptr);
  EXPECT_EQ(TIccTransform::Create(garbage, TIccSource::Rgb8), nullptr);
  EXPECT_EQ(TIccTransform::Create(LyingProfile(), TIccSource::Rgb8), nullptr);
  // A profile one byte longer than kMaxIccProfileBytes must be refused.
  EXPECT_EQ(TIccTransform::Create(Bytes(kMaxIccProfileBytes + 1, 0), TIccSource::Rgb8), nullptr);
}

// sRGB as a Debian package ships it, against the built-in sRGB.
TEST(IccTransformTest, SrgbProfileKeepsColoursInEveryLayout) {
  constexpr const char* kSrgb = "/usr/share/color/icc/sRGB.icc";
  if (access(kSrgb, R_OK) != 0) GTEST_SKIP() << "missing " << kSrgb;
  const Bytes profile = ReadFile(kSrgb);
  const auto rgb = TIccTransform::Create(profile, TIccSource::Rgb8);
  const auto bgr = TIccTransform::Create(profile, TIccSource::Bgr8);
  ASSERT_NE(rgb, nullptr);
  ASSERT_NE(bgr, nullptr);
  // An RGB profile gives no transform for the inverted CMYK source layout.
  EXPECT_EQ(TIccTransform::Create(profile, TIccSource::InverseCmyk8), nullptr);
  const Bytes in = {10, 128, 250, 255, 0, 0};
  Bytes out(in.size());
  // Two RGB pixels go in, and the expected output lists each pixel's bytes in reverse order, each
  // within one step, so the Rgb8 source converts to BGR output.
  rgb->Apply(in.data(), out.data(), 2);
  const Bytes swapped = {250, 128, 10, 0, 0, 255};
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], swapped[i], 1) << i;
  // Converting in place must give exactly the same bytes as converting into a separate output
  // buffer.
  Bytes inPlace = swapped;
  bgr->Apply(inPlace.data(), inPlace.data(), 2);
  Bytes apart(swapped.size());
  bgr->Apply(swapped.data(), apart.data(), 2);
  EXPECT_EQ(inPlace, apart);
}

}  // namespace
