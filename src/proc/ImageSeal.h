#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "bitmap/Bitmap.h"
#include "proc/SealKey.h"

// Sealed images: the pixel bytes the compatible cipher covers (the first
// PixelBytesPerRow bytes of every colour row, then every alpha row) are
// encrypted with XChaCha20-Poly1305 under a key derived with Argon2id; the
// record needed to open them is laid into extra rows below the picture.
// docs/sealed-images.md describes the layout byte by byte.

inline constexpr std::size_t kSealRecordSize = 84;
inline constexpr std::uint8_t kSealVersion = 1;
inline constexpr std::uint8_t kSealFlagAlpha = 1;

using TPxSealNonce = std::array<std::uint8_t, 24>;
using TPxSealTag = std::array<std::uint8_t, 16>;

// The record as read from a sealed image.
struct TPxSealHeader {
  TPxPixelFormat pixelFormat = pxNone;
  std::uint8_t flags = 0;
  TPxSealLimits limits;
  std::uint32_t width = 0;
  std::uint32_t height = 0;  // of the picture without the record rows
  TPxSealSalt salt{};
  TPxSealNonce nonce{};
  TPxSealTag tag{};
};

// Rows the record takes below a picture whose rows cover `rowBytes` bytes.
int SealRecordRows(int rowBytes);

// None: no record below the picture. Damaged: a record whose magic is
// there (at most kSealMagicSlack bits differ) but that disagrees with the
// bitmap or itself, or whose filler is not zero; such an image is refused,
// never decrypted the compatible way. Intact: a record to try keys on.
enum class TPxSealState { None, Damaged, Intact };
inline constexpr int kSealMagicSlack = 8;

// Reads only the record rows; fills `header` when the record is intact.
TPxSealState ReadSealState(const TPxBitmap& bitmap, TPxSealHeader* header = nullptr);
// The record of an intact seal; nothing otherwise.
std::optional<TPxSealHeader> ReadSealHeader(const TPxBitmap& bitmap);

// Seals the bitmap in place with a fresh random nonce: encrypts the covered
// bytes and appends the record rows. False, with the bitmap unchanged, for
// an empty bitmap or one too tall to grow.
bool SealBitmap(TPxBitmap& bitmap, const TPxSealKey& key);
// The same with a given nonce, for tests and the fuzz target.
bool SealBitmapWithNonce(TPxBitmap& bitmap, const TPxSealKey& key, const TPxSealNonce& nonce);

// Opens a sealed bitmap whose record is `header` with a key derived from its
// salt and limits: on success the bitmap holds the original bytes and
// height. False, with the bitmap unchanged, when the tag does not match.
// `beforeChange` runs once the tag is verified, before the bitmap changes.
bool UnsealBitmap(TPxBitmap& bitmap, const TPxSealHeader& header, const TPxSealKey& key,
                  const std::function<void()>& beforeChange = {});

// What the user is told when a sealed image does not open.
inline constexpr const char* kSealRefusedText = "wrong keyword, or the image was changed";
