/*
 * Converts rows of pixels between colour kinds. A colour-managed step is tried first; otherwise
 * each source is turned into blue, green, red bytes and, unless that is already the target, then
 * into the target kind. ConvertColorRow is the replaceable pointer the codecs call, and it starts
 * as StandardConvertColorRow.
 */
#include "io/ColorConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bitmap/CieLab.h"
#include "bitmap/PixelConversion.h"
#include "io/ColorManagement.h"

TPxConvertColorRow ConvertColorRow = StandardConvertColorRow;

namespace {

using Byte = std::uint8_t;

// Toggles a* and b* between signed bytes and the bitmap's +128 form.
constexpr Byte kLabSignFlip = 0x80;

constexpr int kBgrBytes = 3;

// Bytes per pixel of a source kind; 0 marks a kind that cannot be a source, such as ckGray.
int SourceBytes(int kind) {
  switch (kind) {
    case ckRgb:
    case ckBgr:
    case ckCieLab:
    case ckYCbCr:
      return 3;
    case ckCmyk:
      return 4;
    case ckRgb16LE:
    case ckRgb16BE:
      return 6;
    default:
      return 0;
  }
}

// Bytes per pixel of a target kind; ckRgb, ckYCbCr and the 16-bit kinds give 0 and cannot be
// targets.
int TargetBytes(int kind) {
  switch (kind) {
    case ckBgr:
    case ckCieLab:
      return 3;
    case ckCmyk:
      return 4;
    case ckGray:
      return 1;
    default:
      return 0;
  }
}

// Drops the fraction before clamping: 254.9 gives 254, -3.7 gives 0 and 306.05 gives 255.
Byte TruncatedByte(double v) { return static_cast<Byte>(std::clamp(std::trunc(v), 0.0, 255.0)); }

// Y=128, Cb=128, Cr=255 gives cr=127. Red is 128+178.05, clamped to 255; green is 128-90.70,
// truncated to 37; blue is 128. The stored bytes are 128, 37, 255.
void YCbCrToBgr(const Byte* in, Byte* out, int count) {
  for (int i = 0; i < count; ++i, in += 3, out += 3) {
    const double y = in[0];
    const double cb = in[1] - 128.0;
    const double cr = in[2] - 128.0;
    out[2] = TruncatedByte(y + 1.402 * cr);
    out[1] = TruncatedByte(y - 0.34414 * cb - 0.71414 * cr);
    out[0] = TruncatedByte(y + 1.772 * cb);
  }
}

// XOR with 0x80 adds 128 modulo 256 to a* and b*: signed -1 (0xFF) becomes 0x7F, and 0 becomes
// 128.
void SignedLabToBgr(const Byte* in, Byte* out, int count) {
  for (int i = 0; i < count; ++i, in += 3, out += 3) {
    const Byte lab[3] = {in[0], static_cast<Byte>(in[1] ^ kLabSignFlip),
                         static_cast<Byte>(in[2] ^ kLabSignFlip)};
    LabToBgr(lab, out);
  }
}

void BgrToSignedLab(const Byte* in, Byte* out, int count) {
  for (int i = 0; i < count; ++i, in += 3, out += 3) {
    BgrToLab(in, out);
    out[1] ^= kLabSignFlip;
    out[2] ^= kLabSignFlip;
  }
}

// True when the half-open ranges [a, a+aBytes) and [b, b+bBytes) meet. 6 bytes at 100 and 3 bytes
// at 103 overlap; 3 bytes at 106 do not.
bool Overlap(const Byte* a, std::size_t aBytes, const Byte* b, std::size_t bBytes) {
  const auto first = reinterpret_cast<std::uintptr_t>(a);
  const auto second = reinterpret_cast<std::uintptr_t>(b);
  return first < second + bBytes && second < first + aBytes;
}

void ToBgr(const Byte* in, int kind, Byte* bgr, int count) {
  switch (kind) {
    case ckRgb:
      for (int i = 0; i < count; ++i, in += 3, bgr += 3) {
        bgr[0] = in[2];
        bgr[1] = in[1];
        bgr[2] = in[0];
      }
      break;
    case ckBgr:
      std::memcpy(bgr, in, static_cast<std::size_t>(count) * kBgrBytes);
      break;
    case ckCmyk:
      BgrFromPixels(pxCMYK, in, bgr, count);
      break;
    case ckCieLab:
      SignedLabToBgr(in, bgr, count);
      break;
    case ckRgb16LE:
      BgrFromPixels(pxRGB48, in, bgr, count);
      break;
    case ckRgb16BE:
      // Keeps the high byte of each big-endian word: red's at offset 0, green's at 2 and blue's at
      // 4.
      for (int i = 0; i < count; ++i, in += 6, bgr += 3) {
        bgr[0] = in[4];
        bgr[1] = in[2];
        bgr[2] = in[0];
      }
      break;
    case ckYCbCr:
      YCbCrToBgr(in, bgr, count);
      break;
    default:
      break;
  }
}

void FromBgr(const Byte* bgr, Byte* out, int kind, int count) {
  switch (kind) {
    case ckBgr:
      std::memcpy(out, bgr, static_cast<std::size_t>(count) * kBgrBytes);
      break;
    case ckCmyk:
      PixelsFromBgr(pxCMYK, bgr, out, count);
      break;
    case ckCieLab:
      BgrToSignedLab(bgr, out, count);
      break;
    case ckGray:
      PixelsFromBgr(px8g, bgr, out, count);
      break;
    default:
      break;
  }
}

}  // namespace

void StandardConvertColorRow(const std::uint8_t* source, int sourceKind, std::uint8_t* target,
                             TPxIOParams* parameters, int count, int targetKind) {
  // Null buffers, an empty row or a kind the byte tables reject leave the target untouched.
  if (count <= 0 || source == nullptr || target == nullptr || SourceBytes(sourceKind) == 0 ||
      TargetBytes(targetKind) == 0)
    return;
  if (ManagedConvertColorRow(source, sourceKind, target, parameters, count, targetKind)) return;
  const std::size_t bgrBytes = static_cast<std::size_t>(count) * kBgrBytes;
  const std::size_t sourceBytes = static_cast<std::size_t>(count) * SourceBytes(sourceKind);
  // Writes straight into the target when it wants BGR and the ranges are apart. An in-place ckRgb
  // to ckBgr row overlaps, so it takes the copy below instead.
  if (targetKind == ckBgr && !Overlap(source, sourceBytes, target, bgrBytes)) {
    ToBgr(source, sourceKind, target, count);
    return;
  }
  // Through a row of its own, so that source and target may overlap.
  std::vector<Byte> bgr(bgrBytes);
  ToBgr(source, sourceKind, bgr.data(), count);
  FromBgr(bgr.data(), target, targetKind, count);
}
