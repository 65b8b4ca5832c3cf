/*
 * Moves the 18-byte header between bytes and fields: Read takes the fields from a cursor in file
 * order, 16-bit ones little-endian, and Write puts each at its fixed offset, width at 12 and
 * height at 14.
 */
#include <cstring>

#include "codecs/tga/Tga.h"

void TPxTgaHeader::Read(TPxByteCursor& in) {
  idLength = in.U8();
  colourMapType = in.U8();
  imageType = in.U8();
  mapFirst = in.U16LE();
  mapLength = in.U16LE();
  mapEntryBits = in.U8();
  xOrigin = in.U16LE();
  yOrigin = in.U16LE();
  width = in.U16LE();
  height = in.U16LE();
  pixelBits = in.U8();
  descriptor = in.U8();
}

void TPxTgaHeader::Write(std::uint8_t* out) const {
  std::memset(out, 0, kSize);
  out[0] = idLength;
  out[1] = colourMapType;
  out[2] = imageType;
  StoreLE16(out + 3, mapFirst);
  StoreLE16(out + 5, mapLength);
  out[7] = mapEntryBits;
  StoreLE16(out + 8, xOrigin);
  StoreLE16(out + 10, yOrigin);
  StoreLE16(out + 12, width);
  StoreLE16(out + 14, height);
  out[16] = pixelBits;
  out[17] = descriptor;
}
