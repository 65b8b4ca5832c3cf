/*
 * Derives seal keys from a keyword with libsodium's Argon2id, within fixed bounds on passes and
 * memory. It supplies secure random bytes for salts and nonces. Key objects wipe their bytes when
 * moved from or destroyed. The keyring caches one derived key per salt and limits pair.
 */
#include "proc/SealKey.h"

#include <sodium.h>

#include <stdexcept>

#include "proc/Sodium.h"

namespace {

// Bounds of what a reader derives with: Argon2id's own minimum, and at most
// libsodium's "moderate" memory with a few more passes.
constexpr std::uint32_t kMinPasses = crypto_pwhash_OPSLIMIT_MIN;
// At most 8 passes.
constexpr std::uint32_t kMaxPasses = 8;
// Memory is kept in KiB, as the record stores it; libsodium's byte limits are divided by 1024.
constexpr std::uint32_t kMinMemoryKiB = crypto_pwhash_MEMLIMIT_MIN / 1024;
constexpr std::uint32_t kMaxMemoryKiB = crypto_pwhash_MEMLIMIT_MODERATE / 1024;

}  // namespace

TPxSealLimits DefaultSealLimits() {
  return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024};
}

bool SealLimitsAcceptable(TPxSealLimits limits) {
  return limits.passes >= kMinPasses && limits.passes <= kMaxPasses && limits.memoryKiB >= kMinMemoryKiB &&
         limits.memoryKiB <= kMaxMemoryKiB;
}

void SecureRandomBytes(std::uint8_t* data, std::size_t size) {
  EnsureSodium();
  randombytes_buf(data, size);
}

TPxSealKey TPxSealKey::Derive(std::string_view keyword, const TPxSealSalt& salt, TPxSealLimits limits) {
  if (!SealLimitsAcceptable(limits)) throw std::invalid_argument("key derivation limits out of range");
  EnsureSodium();
  TPxSealKey key(salt, limits);
  // The limits were checked above, so memoryKiB * 1024 is at most libsodium's moderate limit.
  if (crypto_pwhash(key.key_.data(), key.key_.size(), keyword.data(), keyword.size(), salt.data(),
                    limits.passes, std::size_t{limits.memoryKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("cannot derive the key from the keyword: out of memory");
  }
  return key;
}

TPxSealKey TPxSealKey::FromBytes(const TPxSealKeyBytes& bytes, const TPxSealSalt& salt, TPxSealLimits limits) {
  TPxSealKey key(salt, limits);
  key.key_ = bytes;
  return key;
}

// Copies the fields and then wipes the source key, so only one live object holds the key bytes.
TPxSealKey::TPxSealKey(TPxSealKey&& other) noexcept
    : key_(other.key_), salt_(other.salt_), limits_(other.limits_) {
  sodium_memzero(other.key_.data(), other.key_.size());
}

TPxSealKey::~TPxSealKey() { sodium_memzero(key_.data(), key_.size()); }

TPxSealKeyring::TPxSealKeyring(std::string keyword, TPxSealLimits sealLimits)
    : keyword_(std::move(keyword)), sealLimits_(sealLimits) {}

TPxSealKeyring::~TPxSealKeyring() { sodium_memzero(keyword_.data(), keyword_.size()); }

// The first call picks a random salt and keeps a pointer to the keyring's key for it. The pointer
// stays valid because the map owns that key through a unique_ptr.
const TPxSealKey& TPxSealKeyring::SealingKey() {
  if (sealing_ == nullptr) {
    TPxSealSalt salt;
    SecureRandomBytes(salt.data(), salt.size());
    sealing_ = &KeyFor(salt, sealLimits_);
  }
  return *sealing_;
}

const TPxSealKey& TPxSealKeyring::KeyFor(const TPxSealSalt& salt, TPxSealLimits limits) {
  // operator[] creates an empty slot for a new pair. If Derive throws, the slot stays null and the
  // next request retries the derivation.
  auto& slot = keys_[{salt, limits}];
  if (slot == nullptr) slot = std::make_unique<TPxSealKey>(TPxSealKey::Derive(keyword_, salt, limits));
  return *slot;
}
