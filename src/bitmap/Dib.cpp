/*
 * Implements creation, copying and the palette helpers of TPxDib. Create and CopyFrom clear the
 * bitmap on failure, so a failed call leaves it empty rather than half built. The size fields are
 * set only after the bits and the palette have been obtained. The two palette tests recognise
 * exactly the palettes that the two Set helpers produce.
 */
#include "bitmap/Dib.h"

#include <cstring>
#include <new>

#include "bitmap/PixelFormat.h"
#include "platform/LargeBlocks.h"

namespace {

bool IsSupportedBitCount(int bitCount) {
  switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32:
      return true;
    default:
      return false;
  }
}

}  // namespace

int TPxDib::StrideFor(int width, int bitCount) {
  // Rows are padded to 32 bits; Create fails on a negative result.
  return static_cast<int>(RowLengthFor(width, bitCount, 32));
}

bool TPxDib::Create(int width, int height, int bitCount, Kind kind) {
  // Clearing first means that every early false leaves an empty bitmap.
  Clear();
  if (width < 1 || height < 1 || !IsSupportedBitCount(bitCount)) return false;
  if (kind == Kind::Rgb565 && bitCount != 16) return false;
  const int stride = StrideFor(width, bitCount);
  if (stride < 0) return false;
  try {
    // A failed block becomes bad_alloc, so it shares the cleanup path of a failing vector.
    if (!AllocateBits(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height))) throw std::bad_alloc();
    // 1, 4 and 8 bits get 2, 16 and 256 entries.
    if (bitCount <= 8) palette_.assign(std::size_t{1} << bitCount, TPxRGB{});
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  width_ = width;
  height_ = height;
  bitCount_ = bitCount;
  stride_ = stride;
  kind_ = kind;
  return true;
}

bool TPxDib::AllocateBits(std::size_t bytes) {
  // Zero bytes need no block and count as success; bitsSize_ records only what was actually
  // obtained.
  bits_.reset(bytes > 0 ? static_cast<std::uint8_t*>(AllocateZeroedLargeBlock(bytes)) : nullptr);
  bitsSize_ = bits_ != nullptr ? bytes : 0;
  return bits_ != nullptr || bytes == 0;
}

void TPxDib::Clear() {
  bits_.reset();
  bitsSize_ = 0;
  palette_ = {};
  width_ = height_ = bitCount_ = stride_ = 0;
  kind_ = Kind::Rgb;
}

bool TPxDib::CopyFrom(const TPxDib& other) {
  // Without this early return, AllocateBits would free the source bits before memcpy reads them.
  if (&other == this) return true;
  try {
    if (!AllocateBits(other.bitsSize_)) throw std::bad_alloc();
    if (other.bitsSize_ > 0) std::memcpy(bits_.get(), other.bits_.get(), other.bitsSize_);
    palette_ = other.palette_;
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  width_ = other.width_;
  height_ = other.height_;
  bitCount_ = other.bitCount_;
  stride_ = other.stride_;
  kind_ = other.kind_;
  return true;
}

void TPxDib::SetGrayRampPalette() {
  palette_.resize(256);
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    palette_[i] = TPxRGB{v, v, v};
  }
}

// Black is index 0 and white is index 1, the order PaletteIsBlackWhite checks.
void TPxDib::SetBlackWhitePalette() { palette_ = {TPxRGB{0, 0, 0}, TPxRGB{255, 255, 255}}; }

bool TPxDib::PaletteIsGrayRamp() const {
  if (palette_.size() != 256) return false;
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    if (palette_[i] != TPxRGB{v, v, v}) return false;
  }
  return true;
}

bool TPxDib::PaletteIsBlackWhite() const {
  return palette_.size() == 2 && palette_[0] == TPxRGB{0, 0, 0} &&
         palette_[1] == TPxRGB{255, 255, 255};
}
