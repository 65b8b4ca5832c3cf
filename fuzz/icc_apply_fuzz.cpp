// Input: an ICC profile, applied to a small image as a file's embedded
// profile, and as the target profile of a row.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TouchRows.h"
#include "bitmap/Bitmap.h"
#include "io/ColorConversion.h"
#include "io/ColorManagement.h"
#include "io/IOParams.h"

namespace {

constexpr int kWidth = 16;
constexpr int kHeight = 4;

// Each byte is x * 37 + y * 91 modulo 256; for example x = 1, y = 1 gives 128.
void FillPattern(TPxBitmap& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* row = bitmap.Scanline(y);
    for (int x = 0; x < bitmap.PixelBytesPerRow(); ++x)
      row[x] = static_cast<std::uint8_t>(x * 37 + y * 91);
  }
}

// Runs the profile first as the image's embedded profile, then as the input of a CMYK row written
// into the first row of that image.
void ApplyToImage(const std::vector<std::uint8_t>& profile) {
  TPxIOParams params;
  params.InputIccProfile.Data = profile;
  TPxBitmap bitmap(kWidth, kHeight, px24RGB);
  FillPattern(bitmap);
  ApplyInputIccProfile(bitmap, params);
  TouchEveryRow(bitmap);
  // Cleared so that the row conversion runs with the same profile, whatever ApplyInputIccProfile
  // did to the flag.
  params.InputIccProfile.Applied = false;
  // 4 bytes per CMYK pixel, 64 in all, convert into the 48 BGR bytes of the bitmap's first row.
  std::uint8_t cmyk[4 * kWidth];
  for (int i = 0; i < 4 * kWidth; ++i) cmyk[i] = static_cast<std::uint8_t>(i * 53);
  ConvertColorRow(cmyk, ckCmyk, bitmap.Scanline(0), &params, kWidth, ckBgr);
}

// The same profile is both the input and the default profile, and the row converts in place.
void ApplyAsTarget(const std::vector<std::uint8_t>& profile) {
  TPxIOParams params;
  params.InputIccProfile.Data = profile;
  params.DefaultIccProfile().Data = profile;
  std::uint8_t row[3 * kWidth];
  for (int i = 0; i < 3 * kWidth; ++i) row[i] = static_cast<std::uint8_t>(i * 29);
  ConvertColorRow(row, ckRgb, row, &params, kWidth, ckBgr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Turned on before both paths run.
  SetColorManagement(true);
  const std::vector<std::uint8_t> profile(data, data + size);
  ApplyToImage(profile);
  ApplyAsTarget(profile);
  return 0;
}
