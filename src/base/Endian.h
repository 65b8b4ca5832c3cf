/*
 * Inline loads and stores of unsigned integers at byte pointers in little- or big-endian order,
 * plus a byte swap of 16-bit words. They work byte by byte or through memcpy, so pointers need no
 * alignment. They never check bounds: the caller must supply enough bytes.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Little- and big-endian integers in byte buffers.

inline std::uint16_t LoadLE16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t LoadLE32(const std::uint8_t* p) {
  // The top byte is widened to 32 bits before its shift; shifted as a promoted int, a value of
  // 0x80 or more would overflow.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint16_t LoadBE16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
inline std::uint32_t LoadBE32(const std::uint8_t* p) {
  // The byte shifted by 24 is widened in the same way.
  return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}
inline std::uint64_t LoadBE64(const std::uint8_t* p) {
  return std::uint64_t{LoadBE32(p)} << 32 | LoadBE32(p + 4);
}

inline void StoreLE16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreLE32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void StoreBE16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
inline void StoreBE32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// The two bytes of each of `words` 16-bit words turned round, from `in` to
// `out` (which may be `in`): eight bytes at a time.
inline void SwapWordBytes(const std::uint8_t* in, std::uint8_t* out, std::size_t words) {
  constexpr std::uint64_t kLow = 0x00FF00FF00FF00FF;
  std::size_t i = 0;
  // Each pass swaps four words, eight bytes, in one 64-bit value; seven words, for instance, take
  // one pass here and three single steps below.
  for (; i + 4 <= words; i += 4) {
    std::uint64_t v;
    std::memcpy(&v, in + 2 * i, 8);
    // The mask picks alternate bytes; moving them up one byte and the others down swaps every
    // pair, in either machine byte order.
    v = (v & kLow) << 8 | (v >> 8 & kLow);
    std::memcpy(out + 2 * i, &v, 8);
  }
  for (; i < words; ++i) {
    // Saving the first byte keeps the swap right when out is the same buffer as in.
    const std::uint8_t first = in[2 * i];
    out[2 * i] = in[2 * i + 1];
    out[2 * i + 1] = first;
  }
}

// Either byte order, as a file declares it.
inline std::uint16_t Load16(const std::uint8_t* p, bool bigEndian) {
  return bigEndian ? LoadBE16(p) : LoadLE16(p);
}
inline std::uint32_t Load32(const std::uint8_t* p, bool bigEndian) {
  return bigEndian ? LoadBE32(p) : LoadLE32(p);
}
inline void Store16(std::uint8_t* p, std::uint16_t v, bool bigEndian) {
  if (bigEndian) {
    StoreBE16(p, v);
  } else {
    StoreLE16(p, v);
  }
}
inline void Store32(std::uint8_t* p, std::uint32_t v, bool bigEndian) {
  if (bigEndian) {
    StoreBE32(p, v);
  } else {
    StoreLE32(p, v);
  }
}
