#pragma once

#include <cstddef>
#include <cstdint>

#include "proc/ImageCipher.h"

// Row kernels: all blocks of a buffer at once. Every kernel gives the same
// bytes as EncipherBlock / DecipherBlock applied block by block.
enum class TPxCipherKernel { Scalar, Avx2, Avx512 };

bool CipherKernelSupported(TPxCipherKernel kernel);
// The widest kernel this CPU runs, found once.
TPxCipherKernel BestCipherKernel();

// Transforms `blocks` consecutive 8-byte blocks starting at data.
void CipherBlocks(std::uint8_t* data, std::size_t blocks, const TPxCipherKey& key,
                  TPxCipherDirection direction);
void CipherBlocks(std::uint8_t* data, std::size_t blocks, const TPxCipherKey& key,
                  TPxCipherDirection direction, TPxCipherKernel kernel);

inline constexpr std::uint32_t kCipherDelta = 0x9E3779B9u;
inline constexpr int kCipherRounds = 32;

// The rounds over G independent word pairs (y, z). W is std::uint32_t or a
// vector of them; the pairs are interleaved to hide instruction latency.
// Each step is evaluated strictly left to right.
template <class W, std::size_t G>
[[gnu::always_inline]] inline void EncipherWords(W (&y)[G], W (&z)[G], const TPxKeyWords& k) {
  std::uint32_t sum = 0;
  for (int round = 0; round < kCipherRounds; ++round) {
    sum += kCipherDelta;
#pragma GCC unroll 8
    for (std::size_t g = 0; g < G; ++g) {
      W t = (z[g] << 4) + k[0];
      t = ((t ^ z[g]) + sum) ^ (z[g] >> 5);
      y[g] += t + k[1];
    }
#pragma GCC unroll 8
    for (std::size_t g = 0; g < G; ++g) {
      W t = (y[g] << 4) + k[2];
      t = ((t ^ y[g]) + sum) ^ (y[g] >> 5);
      z[g] += t + k[3];
    }
  }
}

template <class W, std::size_t G>
[[gnu::always_inline]] inline void DecipherWords(W (&y)[G], W (&z)[G], const TPxKeyWords& k) {
  std::uint32_t sum = kCipherDelta * kCipherRounds;
  for (int round = 0; round < kCipherRounds; ++round) {
#pragma GCC unroll 8
    for (std::size_t g = 0; g < G; ++g) {
      W t = (y[g] << 4) + k[2];
      t = ((t ^ y[g]) + sum) ^ (y[g] >> 5);
      z[g] -= t + k[3];
    }
#pragma GCC unroll 8
    for (std::size_t g = 0; g < G; ++g) {
      W t = (z[g] << 4) + k[0];
      t = ((t ^ z[g]) + sum) ^ (z[g] >> 5);
      y[g] -= t + k[1];
    }
    sum -= kCipherDelta;
  }
}
