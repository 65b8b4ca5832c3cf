/*
 * Encrypts a bitmap's covered pixel bytes in place with XChaCha20-Poly1305 and lays an 84-byte
 * record into extra rows below the picture, then reads that record back and opens it. Sealing
 * gathers the colour rows and then the alpha rows into one message block, encrypts it with the
 * record bytes before the tag as associated data, grows the bitmap, scatters the ciphertext back
 * and writes the record rows. Reading the state looks only at the record rows. Unsealing gathers
 * the rows again, verifies and decrypts, shrinks the bitmap and scatters the plaintext.
 * RecordBytes and ParseRecord must agree on the offsets below.
 */
#include "proc/ImageSeal.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "base/Endian.h"
#include "platform/LargeBlocks.h"
#include "proc/RowBands.h"
#include "proc/Sodium.h"

namespace {

constexpr std::uint8_t kMagic[8] = {'V', 'e', 'i', 'l', 'S', 'e', 'a', 'l'};
constexpr std::uint8_t kKdfArgon2id13 = crypto_pwhash_ALG_ARGON2ID13;
// Written into every alpha byte of the record rows; ReadRecordRows counts any other value as a
// non-canonical record.
constexpr std::uint8_t kOpaque = 255;

// Field offsets of the record.
constexpr std::size_t kOffVersion = 8;
constexpr std::size_t kOffPixelFormat = 9;
constexpr std::size_t kOffFlags = 10;
constexpr std::size_t kOffKdf = 11;
constexpr std::size_t kOffPasses = 12;
// Bytes 12 to 27 hold four little-endian 32-bit fields: passes, memory in KiB, width and height.
constexpr std::size_t kOffMemory = 16;
constexpr std::size_t kOffWidth = 20;
constexpr std::size_t kOffHeight = 24;
// The salt takes bytes 28 to 43, the nonce 44 to 67 and the tag 68 to 83, so 68 + 16 reaches the
// 84 bytes that the first static_assert checks.
constexpr std::size_t kOffSalt = 28;
constexpr std::size_t kOffNonce = 44;
constexpr std::size_t kOffTag = 68;  // everything before it is associated data
static_assert(kOffTag + sizeof(TPxSealTag) == kSealRecordSize);
static_assert(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES == sizeof(TPxSealNonce));
static_assert(crypto_aead_xchacha20poly1305_ietf_ABYTES == sizeof(TPxSealTag));
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == sizeof(TPxSealKeyBytes));
static_assert(crypto_pwhash_SALTBYTES == sizeof(TPxSealSalt));

using TRecord = std::array<std::uint8_t, kSealRecordSize>;

// Always writes the current version and the Argon2id id, whatever the header holds. Unsealing
// rebuilds the associated data through this function, which is why RecordConsistent first requires
// the stored magic, version and KDF bytes to equal these constants.
TRecord RecordBytes(const TPxSealHeader& h) {
  TRecord r{};
  std::copy(std::begin(kMagic), std::end(kMagic), r.begin());
  r[kOffVersion] = kSealVersion;
  r[kOffPixelFormat] = static_cast<std::uint8_t>(h.pixelFormat);
  r[kOffFlags] = h.flags;
  r[kOffKdf] = kKdfArgon2id13;
  StoreLE32(&r[kOffPasses], h.limits.passes);
  StoreLE32(&r[kOffMemory], h.limits.memoryKiB);
  StoreLE32(&r[kOffWidth], h.width);
  StoreLE32(&r[kOffHeight], h.height);
  std::copy(h.salt.begin(), h.salt.end(), &r[kOffSalt]);
  std::copy(h.nonce.begin(), h.nonce.end(), &r[kOffNonce]);
  std::copy(h.tag.begin(), h.tag.end(), &r[kOffTag]);
  return r;
}

// Checks nothing. Magic, version and KDF stay in the raw bytes for RecordConsistent, and `r` must
// hold at least kSealRecordSize bytes.
TPxSealHeader ParseRecord(const std::uint8_t* r) {
  TPxSealHeader h;
  h.pixelFormat = static_cast<TPxPixelFormat>(r[kOffPixelFormat]);
  h.flags = r[kOffFlags];
  h.limits = {LoadLE32(r + kOffPasses), LoadLE32(r + kOffMemory)};
  h.width = LoadLE32(r + kOffWidth);
  h.height = LoadLE32(r + kOffHeight);
  std::copy_n(r + kOffSalt, h.salt.size(), h.salt.begin());
  std::copy_n(r + kOffNonce, h.nonce.size(), h.nonce.begin());
  std::copy_n(r + kOffTag, h.tag.size(), h.tag.begin());
  return h;
}

// The existing alpha plane; AlphaChannel() creates nothing when there is one.
const TPxBitmap& AlphaPlane(const TPxBitmap& bitmap) {
  // Callers reach this only when the bitmap has an alpha channel, so the cast does not lead to a
  // new plane.
  return *const_cast<TPxBitmap&>(bitmap).AlphaChannel();
}

std::size_t RowBytes(const TPxBitmap& bitmap) { return static_cast<std::size_t>(bitmap.PixelBytesPerRow()); }

// The sealed message: colour rows 0 .. height - 1, then the same alpha rows.
std::size_t MessageSize(const TPxBitmap& bitmap, int height, bool alpha) {
  // For example, 300 covered bytes per row, a width of 100 and alpha give 400 bytes per row, and
  // 10 rows give 4000 bytes.
  const std::size_t perRow = RowBytes(bitmap) + (alpha ? static_cast<std::size_t>(bitmap.Width()) : 0);
  return perRow * static_cast<std::size_t>(height);
}

// The message between the rows and the cipher, in a block of its own that
// is not cleared first: every byte is copied in before it is read. Wiped
// when it goes away while it may hold plaintext.
class TMessage {
 public:
  // The block is released with std::free through the Free deleter. A null block becomes
  // std::bad_alloc, so every caller gets usable memory.
  explicit TMessage(std::size_t size) : bytes_(static_cast<std::uint8_t*>(AllocateLargeBlock(size))), size_(size) {
    if (bytes_ == nullptr) throw std::bad_alloc();
  }
  ~TMessage() {
    // The bytes are wiped only while they may hold plaintext. Callers clear the flag once the
    // block holds ciphertext.
    if (plaintext_) sodium_memzero(bytes_.get(), size_);
  }
  TMessage(const TMessage&) = delete;
  TMessage& operator=(const TMessage&) = delete;

  std::uint8_t* Data() { return bytes_.get(); }
  std::size_t Size() const { return size_; }
  void SetPlaintext(bool plaintext) { plaintext_ = plaintext; }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Free> bytes_;
  std::size_t size_;
  // Starts true so that pixels gathered for sealing are wiped if an exception leaves before
  // encryption.
  bool plaintext_ = true;
};

// Copies the message's rows between the bitmap and the message (into the
// message when `gather`), in bands on the cores; false when a row cannot
// be reached.
bool Transfer(const TPxBitmap& bitmap, int height, bool alpha, std::uint8_t* message, bool gather) {
  // In the message, colour row r starts at r * colourBytes and alpha row r at alphaPart + r *
  // width. With 300 colour bytes and 10 rows, the alpha part starts at byte 3000.
  const TPxBitmap* alphaPlane = alpha ? &AlphaPlane(bitmap) : nullptr;
  const std::size_t colourBytes = RowBytes(bitmap);
  const auto alphaBytes = static_cast<std::size_t>(bitmap.Width());
  std::uint8_t* alphaPart = message + colourBytes * static_cast<std::size_t>(height);
  // Shared by all band threads. Once one row is unreachable, every band's loop stops at its next
  // row check.
  std::atomic<bool> reached{true};
  const auto copyRow = [&](const TPxBitmap& plane, int r, std::uint8_t* part, std::size_t n) {
    std::uint8_t* row = plane.Scanline(r);
    if (row == nullptr) {
      reached = false;
      return;
    }
    std::uint8_t* bytes = part + n * static_cast<std::size_t>(r);
    if (gather) {
      std::memcpy(bytes, row, n);
    } else {
      std::memcpy(row, bytes, n);
    }
  };
  const auto band = [&](int first, int last) {
    for (int r = first; r < last && reached; ++r) {
      copyRow(bitmap, r, message, colourBytes);
      if (alphaPlane != nullptr) copyRow(*alphaPlane, r, alphaPart, alphaBytes);
    }
  };
  // With 0 threads wanted, RowThreads chooses one thread for small or file-backed bitmaps. There
  // is nothing to report per row.
  ForEachRowBand(height, RowThreads(bitmap, 0), band, [](int) {});
  return reached;
}

// Throws instead of returning false because the callers have already changed the bitmap's height
// when this runs.
void Scatter(TPxBitmap& bitmap, int height, bool alpha, TMessage& message) {
  if (!Transfer(bitmap, height, alpha, message.Data(), false)) {
    throw std::runtime_error("cannot reach the image rows to write them");
  }
}

// The record followed by zeros over the covered bytes of the record rows,
// and opaque alpha in them.
void WriteRecordRows(TPxBitmap& bitmap, int firstRow, const TRecord& record, bool alpha) {
  const std::size_t perRow = RowBytes(bitmap);
  std::size_t done = 0;
  for (int r = firstRow; r < bitmap.Height(); ++r) {
    std::uint8_t* row = bitmap.Scanline(r);
    if (row == nullptr) throw std::runtime_error("cannot reach the image rows to write them");
    // The record flows across rows. With 30 bytes per row, the rows take 30, 30 and 24 record
    // bytes, and the rest of the third row is zero. Once done reaches 84, n is 0 and the remaining
    // rows are all zeros.
    const std::size_t n = std::min(perRow, record.size() - std::min(done, record.size()));
    std::copy_n(record.data() + done, n, row);
    std::fill(row + n, row + perRow, 0);
    done += n;
    if (alpha) {
      std::uint8_t* a = bitmap.AlphaChannel()->Scanline(r);
      if (a == nullptr) throw std::runtime_error("cannot reach the image rows to write them");
      std::fill_n(a, bitmap.Width(), kOpaque);
    }
  }
}

// The covered bytes of the record rows; `canonical` tells whether every
// filler byte is zero and every alpha byte of those rows opaque. Nothing
// when a row cannot be reached.
std::optional<std::vector<std::uint8_t>> ReadRecordRows(const TPxBitmap& bitmap, int firstRow, bool& canonical) {
  const std::size_t perRow = RowBytes(bitmap);
  std::vector<std::uint8_t> bytes;
  // Called with ReadSealState's first record row, this reads SealRecordRows rows, which is at
  // least the 84 record bytes for a row of at least one byte. The filler check therefore starts
  // past the record.
  bytes.reserve(perRow * static_cast<std::size_t>(bitmap.Height() - firstRow));
  canonical = true;
  for (int r = firstRow; r < bitmap.Height(); ++r) {
    const std::uint8_t* row = bitmap.Scanline(r);
    if (row == nullptr) return std::nullopt;
    bytes.insert(bytes.end(), row, row + perRow);
    if (bitmap.HasAlphaChannel()) {
      const std::uint8_t* a = AlphaPlane(bitmap).Scanline(r);
      if (a == nullptr) return std::nullopt;
      canonical = canonical && std::all_of(a, a + bitmap.Width(), [](std::uint8_t v) { return v == kOpaque; });
    }
  }
  canonical = canonical && std::all_of(bytes.begin() + kSealRecordSize, bytes.end(), [](std::uint8_t v) { return v == 0; });
  return bytes;
}

bool MagicPresent(const std::uint8_t* record) {
  int differing = 0;
  // Counts differing bits rather than bytes. For example, one magic byte with two flipped bits
  // gives 2, which is within kSealMagicSlack, so the image is reported Damaged instead of None.
  for (std::size_t i = 0; i < sizeof kMagic; ++i) differing += std::popcount(static_cast<unsigned>(record[i] ^ kMagic[i]));
  return differing <= kSealMagicSlack;
}

// The record agrees with itself and with the bitmap it was read from.
bool RecordConsistent(const std::uint8_t* r, const TPxSealHeader& h, const TPxBitmap& bitmap, int height) {
  // The magic must match exactly here. Only the alpha flag bit may be set, and it must match the
  // bitmap. The height compared is the picture without the record rows. Limits outside the
  // accepted range are refused so that no unbounded derivation follows.
  return std::equal(std::begin(kMagic), std::end(kMagic), r) && r[kOffVersion] == kSealVersion &&
         r[kOffKdf] == kKdfArgon2id13 && (h.flags & ~kSealFlagAlpha) == 0 &&
         ((h.flags & kSealFlagAlpha) != 0) == bitmap.HasAlphaChannel() && h.pixelFormat == bitmap.PixelFormat() &&
         h.width == static_cast<std::uint32_t>(bitmap.Width()) && h.height == static_cast<std::uint32_t>(height) &&
         SealLimitsAcceptable(h.limits);
}

bool Sealable(const TPxBitmap& bitmap) {
  // Keeps height plus record rows within int for the growth in SealBitmapWithNonce.
  return bitmap.Width() >= 1 && bitmap.Height() >= 1 && bitmap.PixelFormat() != pxNone &&
         bitmap.Height() <= INT_MAX - SealRecordRows(bitmap.PixelBytesPerRow());
}

}  // namespace

int SealRecordRows(int rowBytes) {
  // The result is the ceiling of 84 over the row size: 30 bytes per row gives 3 rows and 100 gives
  // 1. A row size of zero or less counts as 1, giving 84 rows.
  const auto perRow = static_cast<std::size_t>(std::max(rowBytes, 1));
  return static_cast<int>((kSealRecordSize + perRow - 1) / perRow);
}

TPxSealState ReadSealState(const TPxBitmap& bitmap, TPxSealHeader* header) {
  if (bitmap.Width() < 1 || bitmap.PixelFormat() == pxNone) return TPxSealState::None;
  const int recordRows = SealRecordRows(bitmap.PixelBytesPerRow());
  // A picture needs at least one row above the record, so a bitmap no taller than the record rows
  // has no seal.
  if (bitmap.Height() <= recordRows) return TPxSealState::None;
  const int height = bitmap.Height() - recordRows;
  bool canonical = false;
  const auto rows = ReadRecordRows(bitmap, height, canonical);
  if (!rows || !MagicPresent(rows->data())) return TPxSealState::None;
  const TPxSealHeader h = ParseRecord(rows->data());
  // Filler bytes that are not zero or alpha bytes that are not opaque mark the record Damaged, as
  // does any disagreement with the bitmap. `header` is filled only for Intact.
  if (!canonical || !RecordConsistent(rows->data(), h, bitmap, height)) return TPxSealState::Damaged;
  if (header != nullptr) *header = h;
  return TPxSealState::Intact;
}

std::optional<TPxSealHeader> ReadSealHeader(const TPxBitmap& bitmap) {
  TPxSealHeader header;
  if (ReadSealState(bitmap, &header) != TPxSealState::Intact) return std::nullopt;
  return header;
}

bool SealBitmap(TPxBitmap& bitmap, const TPxSealKey& key) {
  // A fresh random nonce per image lets many images share one keyring key.
  TPxSealNonce nonce;
  SecureRandomBytes(nonce.data(), nonce.size());
  return SealBitmapWithNonce(bitmap, key, nonce);
}

bool SealBitmapWithNonce(TPxBitmap& bitmap, const TPxSealKey& key, const TPxSealNonce& nonce) {
  // Returns false before anything changes when the bitmap is empty, has no pixel format or is too
  // tall to grow.
  if (!Sealable(bitmap)) return false;
  EnsureSodium();
  const int height = bitmap.Height();
  const bool alpha = bitmap.HasAlphaChannel();
  TPxSealHeader header;
  header.pixelFormat = bitmap.PixelFormat();
  header.flags = alpha ? kSealFlagAlpha : 0;
  header.limits = key.Limits();
  header.width = static_cast<std::uint32_t>(bitmap.Width());
  header.height = static_cast<std::uint32_t>(height);
  header.salt = key.Salt();
  header.nonce = nonce;

  TMessage message(MessageSize(bitmap, height, alpha));
  // The rows are gathered before the bitmap grows, so an unreachable row leaves the bitmap
  // unchanged.
  if (!Transfer(bitmap, height, alpha, message.Data(), true)) return false;
  TRecord record = RecordBytes(header);
  // Encrypts in place, since the output and the input are the same block. The tag goes straight
  // into the record at byte 68. The associated data is the 68 record bytes before it, with the
  // width, height, limits, salt and nonce already filled in.
  crypto_aead_xchacha20poly1305_ietf_encrypt_detached(message.Data(), &record[kOffTag], nullptr, message.Data(),
                                                      message.Size(), record.data(), kOffTag, nullptr, nonce.data(),
                                                      key.Bytes());
  message.SetPlaintext(false);  // encrypted in place
  bitmap.SetHeightDiscardingRows(height + SealRecordRows(bitmap.PixelBytesPerRow()));
  // Any height not above the picture's counts as a failed growth. From here on, failures throw
  // because the bitmap has changed.
  if (bitmap.Height() <= height) throw std::runtime_error("out of memory while sealing the image");
  Scatter(bitmap, height, alpha, message);
  WriteRecordRows(bitmap, height, record, alpha);
  return true;
}

bool UnsealBitmap(TPxBitmap& bitmap, const TPxSealHeader& header, const TPxSealKey& key,
                  const std::function<void()>& beforeChange) {
  const int height = static_cast<int>(header.height);
  const bool alpha = (header.flags & kSealFlagAlpha) != 0;
  // Only the height and alpha flag are checked here. The other fields are expected to come from
  // ReadSealState, which checks them against the bitmap.
  if (header.height < 1 || header.height >= static_cast<std::uint32_t>(bitmap.Height()) ||
      alpha != bitmap.HasAlphaChannel()) {
    return false;
  }
  EnsureSodium();
  TMessage message(MessageSize(bitmap, height, alpha));
  message.SetPlaintext(false);  // ciphertext until it is opened
  if (!Transfer(bitmap, height, alpha, message.Data(), true)) return false;
  const TRecord record = RecordBytes(header);
  // Set before decrypting, since decryption writes plaintext into this same block.
  message.SetPlaintext(true);
  // The associated data is rebuilt from the header. Any changed record field or ciphertext byte
  // makes verification fail, and the bitmap is untouched.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(message.Data(), nullptr, message.Data(), message.Size(),
                                                          header.tag.data(), record.data(), kOffTag,
                                                          header.nonce.data(), key.Bytes()) != 0) {
    return false;
  }
  // Runs only after the tag is verified, so a wrong keyword triggers no callback.
  if (beforeChange) beforeChange();
  bitmap.SetHeightDiscardingRows(height);
  // The record rows are gone only if the height is now exactly the picture's. Otherwise the call
  // throws after beforeChange has already run.
  if (bitmap.Height() != height) throw std::runtime_error("out of memory while opening the sealed image");
  Scatter(bitmap, height, alpha, message);
  return true;
}
