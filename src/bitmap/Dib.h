#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bitmap/Color.h"

// The platform bitmap: a device-independent bitmap of our own. Rows are
// stored bottom-up and padded to 4 bytes, as a Windows DIB. Widgets turn it
// into a QImage only to paint it.
class TPxDib {
 public:
  enum class Kind {
    Rgb,              // 1, 4, 8, 24 or 32 bits; 16 bits means 5-5-5
    Rgb565,           // 16 bits, 5-6-5
    DeviceDependent,  // contents not reachable as rows
  };

  TPxDib() = default;
  TPxDib(const TPxDib&) = delete;
  TPxDib& operator=(const TPxDib&) = delete;

  // Allocates zeroed rows; false (and an empty bitmap) for a bad size or bit
  // count. Palette bit counts (1, 4, 8) get a palette of 2^bits entries.
  bool Create(int width, int height, int bitCount, Kind kind = Kind::Rgb);
  void Clear();
  // A copy of another bitmap; false (and an empty bitmap) when out of memory.
  bool CopyFrom(const TPxDib& other);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int BitCount() const { return bitCount_; }
  Kind GetKind() const { return kind_; }
  int Stride() const { return stride_; }
  bool IsEmpty() const { return width_ == 0 || height_ == 0; }

  // Row 0 is the top row.
  std::uint8_t* Row(int row) { return bits_.get() + RowOffset(row); }
  const std::uint8_t* Row(int row) const { return bits_.get() + RowOffset(row); }

  std::vector<TPxRGB>& Palette() { return palette_; }
  const std::vector<TPxRGB>& Palette() const { return palette_; }
  void SetGrayRampPalette();
  void SetBlackWhitePalette();
  bool PaletteIsGrayRamp() const;
  bool PaletteIsBlackWhite() const;

  // Set by whoever changes the rows behind the owner's back.
  bool modified = false;

  static int StrideFor(int width, int bitCount);

 private:
  std::size_t RowOffset(int row) const {
    return static_cast<std::size_t>(height_ - 1 - row) * static_cast<std::size_t>(stride_);
  }

  int width_ = 0;
  int height_ = 0;
  int bitCount_ = 0;
  int stride_ = 0;
  Kind kind_ = Kind::Rgb;
  struct FreeBits {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  // Allocates `bytes` zeroed; false when out of memory.
  bool AllocateBits(std::size_t bytes);

  std::unique_ptr<std::uint8_t, FreeBits> bits_;
  std::size_t bitsSize_ = 0;
  std::vector<TPxRGB> palette_;
};
