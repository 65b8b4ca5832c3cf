#pragma once

#include <cstddef>
#include <cstdint>

#include "io/Stream.h"

// Decodes run-length packets from the stream; a packet may run on from one
// row into the next.
class TPxTgaRunDecoder {
 public:
  TPxTgaRunDecoder(TPxStream& stream, int pixelBytes) : stream_(stream), pixelBytes_(pixelBytes) {}

  // Fills `count` pixels of pixelBytes each; false when the data ends first.
  bool Decode(std::uint8_t* out, int count);

 private:
  TPxStream& stream_;
  const int pixelBytes_;
  int repeat_ = 0;   // pixels of the current run packet still to give
  int literal_ = 0;  // pixels of the current raw packet still to read
  std::uint8_t pixel_[4]{};
};

// Bytes EncodeTgaRow may produce for `count` pixels.
std::size_t TgaRowBound(int count, int pixelBytes);

// Run-length encodes one row of `count` pixels into `out` (TgaRowBound
// bytes); returns the bytes produced. Packets end with the row.
std::size_t EncodeTgaRow(const std::uint8_t* pixels, int count, int pixelBytes, std::uint8_t* out);
