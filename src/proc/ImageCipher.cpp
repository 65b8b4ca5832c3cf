/*
 * Derives a 16-byte key from a keyword and applies the block cipher to a bitmap in place. A
 * keyword overload of Encrypt or Decrypt hashes the keyword with KeywordToKey and calls
 * CipherBitmap. CipherBitmap checks the bitmap, optionally pushes an undo snapshot, and runs
 * CipherRows over the colour plane and then over the alpha plane. CipherRows splits the rows into
 * bands across threads and reports progress per row, then notification and FinishWork close the
 * operation.
 */
#include "proc/ImageCipher.h"

#include <cstddef>

#include "base/Endian.h"
#include "proc/CipherKernels.h"
#include "proc/RowBands.h"
#include "proc/UndoCaptions.h"

namespace {

template <TPxCipherDirection direction>
void CipherBlock(std::uint8_t* block, const TPxCipherKey& key) {
  std::uint32_t y[1] = {LoadLE32(block)};
  std::uint32_t z[1] = {LoadLE32(block + 4)};
  // The one-word-pair case of the shared round templates, so single blocks give the same bytes as
  // the row kernels.
  if constexpr (direction == TPxCipherDirection::Encipher) {
    EncipherWords(y, z, KeyWords(key));
  } else {
    DecipherWords(y, z, KeyWords(key));
  }
  StoreLE32(block, y[0]);
  StoreLE32(block + 4, z[0]);
}

// Row ends shorter than a block: the same XOR both ways.
void XorWithKey(std::uint8_t* bytes, std::size_t count, const TPxCipherKey& key) {
  for (std::size_t i = 0; i < count; ++i) bytes[i] ^= key[i];
}

}  // namespace

TPxCipherKey KeywordToKey(std::string_view keyword) {
  TPxKeyWords k{};
  for (unsigned char c : keyword) {
    // Each of the four words keeps its own running hash with different shift amounts, so one
    // keyword yields four different key words.
    for (int j = 0; j < 4; ++j) k[j] = c + (k[j] << (j + 3)) + (k[j] << (j + 13)) - k[j];
  }
  TPxCipherKey key;
  for (int j = 0; j < 4; ++j) StoreLE32(key.data() + 4 * j, k[j]);
  return key;
}

TPxKeyWords KeyWords(const TPxCipherKey& key) {
  return {LoadLE32(key.data()), LoadLE32(key.data() + 4), LoadLE32(key.data() + 8),
          LoadLE32(key.data() + 12)};
}

void EncipherBlock(std::uint8_t* block, const TPxCipherKey& key) {
  CipherBlock<TPxCipherDirection::Encipher>(block, key);
}

void DecipherBlock(std::uint8_t* block, const TPxCipherKey& key) {
  CipherBlock<TPxCipherDirection::Decipher>(block, key);
}

void CipherRows(TPxBitmap& plane, const TPxCipherKey& key, TPxCipherDirection direction,
                TImageProc* proc) {
  const int height = plane.Height();
  // Only the pixel bytes of a row are transformed, and any row padding beyond them is left as it
  // is.
  const auto covered = static_cast<std::size_t>(plane.PixelBytesPerRow());
  // For example, a 10-pixel 24-bit row covers 30 bytes, so 3 whole blocks are ciphered and the
  // last 6 bytes are XORed with key bytes 0 to 5.
  const std::size_t blocks = covered / 8;
  const auto cipherBand = [&](int first, int last) {
    for (int r = first; r < last; ++r) {
      std::uint8_t* row = plane.Scanline(r);
      if (row == nullptr) continue;  // only when a file row cannot be mapped
      CipherBlocks(row, blocks, key, direction);
      XorWithKey(row + 8 * blocks, covered % 8, key);
    }
  };
  const auto reportRow = [&](int r) {
    if (proc && proc->OnProgress) {
      // Converts the row index to a percentage of the height, so row 50 of 200 reports 25.
      proc->OnProgress(proc, static_cast<int>(static_cast<double>(r) / height * 100));
    }
  };
  // With a null proc, 0 threads are requested.
  ForEachRowBand(height, RowThreads(plane, proc ? proc->Threads : 0), cipherBand, reportRow);
}

void TImageProc::Encrypt(std::string_view keyword) { Encrypt(KeywordToKey(keyword)); }

void TImageProc::Decrypt(std::string_view keyword) { Decrypt(KeywordToKey(keyword)); }

void TImageProc::Encrypt(TPxCipherKey key) { CipherBitmap(key, true); }

void TImageProc::Decrypt(TPxCipherKey key) { CipherBitmap(key, false); }

void TImageProc::CipherBitmap(const TPxCipherKey& key, bool encrypt) {
  // An empty format set accepts any pixel format, so the cipher never converts the image first.
  if (!PrepareBitmap({})) return;
  if (AutoUndo) PushUndoCaptioned(encrypt ? kUndoCaptionEncrypt : kUndoCaptionDecrypt, pxuImage);
  const auto direction = encrypt ? TPxCipherDirection::Encipher : TPxCipherDirection::Decipher;
  CipherRows(*bitmap_, key, direction, this);
  // The alpha plane is ciphered with the same key and direction as the colour plane.
  if (bitmap_->HasAlphaChannel()) CipherRows(*bitmap_->AlphaChannel(), key, direction, this);
  NotifyImageChanged();
  FinishWork();
}
