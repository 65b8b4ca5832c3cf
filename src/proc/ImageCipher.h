#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "proc/ImageProc.h"

// The four key words k0 .. k3, read little-endian from the key bytes.
using TPxKeyWords = std::array<std::uint32_t, 4>;

enum class TPxCipherDirection { Encipher, Decipher };

TPxCipherKey KeywordToKey(std::string_view keyword);
TPxKeyWords KeyWords(const TPxCipherKey& key);

// Transform one 8-byte block in place.
void EncipherBlock(std::uint8_t* block, const TPxCipherKey& key);
void DecipherBlock(std::uint8_t* block, const TPxCipherKey& key);

// Walks every row of one plane: whole blocks through the block function,
// the row's last L mod 8 bytes XORed with the key bytes. Reports progress
// after each row through proc's OnProgress (proc may be null).
void CipherRows(TPxBitmap& plane, const TPxCipherKey& key, TPxCipherDirection direction,
                TImageProc* proc);
