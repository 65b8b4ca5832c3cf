/*
 * Converts the three BMP header records between their little-endian on-disk bytes and struct
 * fields. Each Read takes fields from a cursor in file order and skips the ones the struct does
 * not keep. Each Write stores fields at fixed offsets into a caller's buffer of the header's size.
 */
#include "codecs/bmp/BmpHeaders.h"

#include <cstring>

#include "base/Endian.h"

void TPxBmpFileHeader::Read(TPxByteCursor& in) {
  signature = in.U16LE();
  fileSize = in.U32LE();
  in.Skip(4);  // two reserved words
  pixelOffset = in.U32LE();
}

void TPxBmpFileHeader::Write(std::uint8_t* out) const {
  // Zeroing first leaves the reserved words at offsets 6 to 9 as zero.
  std::memset(out, 0, kSize);
  StoreLE16(out, signature);
  StoreLE32(out + 2, fileSize);
  StoreLE32(out + 10, pixelOffset);
}

void TPxBmpCoreHeader::Read(TPxByteCursor& in) {
  in.Skip(4);  // header size
  width = in.U16LE();
  height = in.U16LE();
  planes = in.U16LE();
  bitCount = in.U16LE();
}

void TPxBmpCoreHeader::Write(std::uint8_t* out) const {
  StoreLE32(out, kSize);
  StoreLE16(out + 4, width);
  StoreLE16(out + 6, height);
  StoreLE16(out + 8, planes);
  StoreLE16(out + 10, bitCount);
}

void TPxBmpInfoHeader::Read(TPxByteCursor& in) {
  size = in.U32LE();
  width = in.I32LE();
  height = in.I32LE();
  planes = in.U16LE();
  bitCount = in.U16LE();
  compression = in.U32LE();
  imageSize = in.U32LE();
  xPelsPerMeter = in.I32LE();
  yPelsPerMeter = in.I32LE();
  colorsUsed = in.U32LE();
  colorsImportant = in.U32LE();
}

void TPxBmpInfoHeader::Write(std::uint8_t* out) const {
  // The buffer must hold `size` bytes; with size 64, the 24 bytes past offset 40 stay zero.
  std::memset(out, 0, size);
  StoreLE32(out, size);
  // Signed fields are stored by bit pattern, so a negative height survives unchanged.
  StoreLE32(out + 4, static_cast<std::uint32_t>(width));
  StoreLE32(out + 8, static_cast<std::uint32_t>(height));
  StoreLE16(out + 12, planes);
  StoreLE16(out + 14, bitCount);
  StoreLE32(out + 16, compression);
  StoreLE32(out + 20, imageSize);
  StoreLE32(out + 24, static_cast<std::uint32_t>(xPelsPerMeter));
  StoreLE32(out + 28, static_cast<std::uint32_t>(yPelsPerMeter));
  StoreLE32(out + 32, colorsUsed);
  StoreLE32(out + 36, colorsImportant);
}
