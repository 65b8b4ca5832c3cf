#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

// Argon2id limits as a sealed image records them.
struct TPxSealLimits {
  std::uint32_t passes = 0;     // opslimit
  std::uint32_t memoryKiB = 0;  // memlimit / 1024
  friend auto operator<=>(const TPxSealLimits&, const TPxSealLimits&) = default;
};

using TPxSealSalt = std::array<std::uint8_t, 16>;
using TPxSealKeyBytes = std::array<std::uint8_t, 32>;

// What a new seal uses: libsodium's "interactive" limits.
TPxSealLimits DefaultSealLimits();
// Limits a reader accepts; anything else is refused before any derivation,
// so an image cannot ask for unbounded memory or time.
bool SealLimitsAcceptable(TPxSealLimits limits);

// Fills `size` bytes from the system's secure random source.
void SecureRandomBytes(std::uint8_t* data, std::size_t size);

// A 256-bit key derived from a keyword with one salt and one set of limits.
// The key bytes are wiped when the object goes away.
class TPxSealKey {
 public:
  // Throws std::runtime_error when the derivation fails (out of memory).
  static TPxSealKey Derive(std::string_view keyword, const TPxSealSalt& salt, TPxSealLimits limits);
  // A key given whole, for tests and the fuzz target.
  static TPxSealKey FromBytes(const TPxSealKeyBytes& key, const TPxSealSalt& salt, TPxSealLimits limits);

  TPxSealKey(TPxSealKey&& other) noexcept;
  TPxSealKey& operator=(TPxSealKey&&) = delete;
  TPxSealKey(const TPxSealKey&) = delete;
  TPxSealKey& operator=(const TPxSealKey&) = delete;
  ~TPxSealKey();

  const std::uint8_t* Bytes() const { return key_.data(); }
  const TPxSealSalt& Salt() const { return salt_; }
  TPxSealLimits Limits() const { return limits_; }

 private:
  TPxSealKey(const TPxSealSalt& salt, TPxSealLimits limits) : salt_(salt), limits_(limits) {}

  TPxSealKeyBytes key_{};
  TPxSealSalt salt_{};
  TPxSealLimits limits_{};
};

// The derivations of one keyword: one per salt and limits, made when first
// asked for. Sealing many images shares one random salt; every image still
// gets its own nonce.
class TPxSealKeyring {
 public:
  explicit TPxSealKeyring(std::string keyword, TPxSealLimits sealLimits = DefaultSealLimits());
  TPxSealKeyring(const TPxSealKeyring&) = delete;
  TPxSealKeyring& operator=(const TPxSealKeyring&) = delete;
  ~TPxSealKeyring();

  const std::string& Keyword() const { return keyword_; }
  // The key new seals use (a fresh random salt, derived once).
  const TPxSealKey& SealingKey();
  // The key for an image sealed with this salt and these limits.
  const TPxSealKey& KeyFor(const TPxSealSalt& salt, TPxSealLimits limits);

 private:
  std::string keyword_;
  TPxSealLimits sealLimits_;
  const TPxSealKey* sealing_ = nullptr;
  std::map<std::pair<TPxSealSalt, TPxSealLimits>, std::unique_ptr<TPxSealKey>> keys_;
};
