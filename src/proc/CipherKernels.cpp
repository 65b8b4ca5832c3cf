/*
 * Runs a block cipher in place over a buffer of 8-byte blocks. The AVX-512 and AVX2 paths load
 * blocks in groups, split every block's two 32-bit words into a vector of first words and one of
 * second words for EncipherWords or DecipherWords, then interleave them back; the scalar path
 * calls EncipherBlock or DecipherBlock once per block. The kernel is the first the CPU supports of
 * AVX-512, AVX2 and scalar, found once and cached.
 */
#include "proc/CipherKernels.h"

#include <bit>
#include <cstring>
#include <utility>

namespace {

// The words are loaded with memcpy in native order, so their values depend on it.
static_assert(std::endian::native == std::endian::little,
              "the kernels read blocks as little-endian words");

using TU32x8 = std::uint32_t __attribute__((vector_size(32)));
using TU32x16 = std::uint32_t __attribute__((vector_size(64)));

// Vectors worked side by side in one step: as many as keep the vector units
// busy while their words stay in registers (32 of them with AVX-512, 16
// with AVX2).
template <class V>
constexpr std::size_t kVectorsPerStep = sizeof(V) == 64 ? 8 : 4;

// Two vectors of interleaved blocks (y0 z0 y1 z1 ...) into one of y words and one of z words.
template <class V, std::size_t... I>
[[gnu::always_inline]] inline void SplitWords(const V& a, const V& b, V& y, V& z,
                                              std::index_sequence<I...>) {
  // With 8 lanes, a = y0 z0 … y3 z3 and b = y4 z4 … y7 z7; the even indices 0 to 14 pick y0…y7,
  // the odd ones z0…z7.
  y = __builtin_shufflevector(a, b, (2 * I)...);
  z = __builtin_shufflevector(a, b, (2 * I + 1)...);
}

// The inverse of SplitWords.
template <class V, std::size_t... I>
[[gnu::always_inline]] inline void JoinWords(const V& y, const V& z, V& a, V& b,
                                             std::index_sequence<I...>) {
  constexpr std::size_t n = sizeof...(I);
  // With n = 8, a takes 0,8,1,9,2,10,3,11 (y0 z0 … y3 z3) and b takes 4,12,5,13,… (y4 z4 … y7 z7),
  // the original order.
  a = __builtin_shufflevector(y, z, ((I % 2) * n + I / 2)...);
  b = __builtin_shufflevector(y, z, ((I % 2) * n + n / 2 + I / 2)...);
}

// AVX2: 4 vectors of 8 words, so 32 blocks or 256 bytes per step; AVX-512: 8 × 16 = 128 blocks or
// 1024 bytes.
template <class V>
constexpr std::size_t kBlocksPerStep = kVectorsPerStep<V> * sizeof(V) / sizeof(std::uint32_t);

template <class V, TPxCipherDirection direction>
[[gnu::always_inline]] inline void CipherStep(std::uint8_t* data, const TPxKeyWords& k) {
  constexpr auto lanes = std::make_index_sequence<sizeof(V) / sizeof(std::uint32_t)>{};
  V y[kVectorsPerStep<V>], z[kVectorsPerStep<V>];
#pragma GCC unroll 8
  for (std::size_t g = 0; g < kVectorsPerStep<V>; ++g) {
    V a, b;
    std::memcpy(&a, data + 2 * g * sizeof(V), sizeof(V));
    std::memcpy(&b, data + (2 * g + 1) * sizeof(V), sizeof(V));
    SplitWords(a, b, y[g], z[g], lanes);
  }
  // The direction is a template argument, so each instantiated step holds one branch only.
  if constexpr (direction == TPxCipherDirection::Encipher) {
    EncipherWords(y, z, k);
  } else {
    DecipherWords(y, z, k);
  }
#pragma GCC unroll 8
  for (std::size_t g = 0; g < kVectorsPerStep<V>; ++g) {
    V a, b;
    JoinWords(y[g], z[g], a, b, lanes);
    std::memcpy(data + 2 * g * sizeof(V), &a, sizeof(V));
    std::memcpy(data + (2 * g + 1) * sizeof(V), &b, sizeof(V));
  }
}

template <class V, TPxCipherDirection direction>
[[gnu::always_inline]] inline void VectorBlocks(std::uint8_t* data, std::size_t blocks,
                                                const TPxKeyWords& k) {
  constexpr std::size_t step = kBlocksPerStep<V>;
  // For 70 blocks with AVX2, two steps take 64 and the last 6 go through the buffer.
  for (; blocks >= step; blocks -= step, data += step * 8) CipherStep<V, direction>(data, k);
  if (blocks == 0) return;
  // The last blocks go through a padded copy: one more step is cheaper than
  // a block-by-block walk.
  std::uint8_t buffer[step * 8] = {};
  std::memcpy(buffer, data, blocks * 8);
  CipherStep<V, direction>(buffer, k);
  std::memcpy(data, buffer, blocks * 8);
}

// The target attribute lets this function use AVX2 though the rest is built without it, and the
// always-inline templates are compiled inside it; it is only reached after CipherBlocks has
// checked support.
__attribute__((target("avx2"))) void Avx2Blocks(std::uint8_t* data, std::size_t blocks,
                                                const TPxKeyWords& k,
                                                TPxCipherDirection direction) {
  if (direction == TPxCipherDirection::Encipher) {
    VectorBlocks<TU32x8, TPxCipherDirection::Encipher>(data, blocks, k);
  } else {
    VectorBlocks<TU32x8, TPxCipherDirection::Decipher>(data, blocks, k);
  }
}

__attribute__((target("avx512f"))) void Avx512Blocks(std::uint8_t* data, std::size_t blocks,
                                                     const TPxKeyWords& k,
                                                     TPxCipherDirection direction) {
  if (direction == TPxCipherDirection::Encipher) {
    VectorBlocks<TU32x16, TPxCipherDirection::Encipher>(data, blocks, k);
  } else {
    VectorBlocks<TU32x16, TPxCipherDirection::Decipher>(data, blocks, k);
  }
}

void ScalarBlocks(std::uint8_t* data, std::size_t blocks, const TPxCipherKey& key,
                  TPxCipherDirection direction) {
  const auto block = direction == TPxCipherDirection::Encipher ? EncipherBlock : DecipherBlock;
  for (std::size_t i = 0; i < blocks; ++i) block(data + 8 * i, key);
}

}  // namespace

bool CipherKernelSupported(TPxCipherKernel kernel) {
  switch (kernel) {
    case TPxCipherKernel::Avx512: return __builtin_cpu_supports("avx512f");
    case TPxCipherKernel::Avx2: return __builtin_cpu_supports("avx2");
    case TPxCipherKernel::Scalar: break;
  }
  return true;
}

TPxCipherKernel BestCipherKernel() {
  static const TPxCipherKernel best = [] {
    for (TPxCipherKernel kernel : {TPxCipherKernel::Avx512, TPxCipherKernel::Avx2}) {
      if (CipherKernelSupported(kernel)) return kernel;
    }
    return TPxCipherKernel::Scalar;
  }();
  return best;
}

void CipherBlocks(std::uint8_t* data, std::size_t blocks, const TPxCipherKey& key,
                  TPxCipherDirection direction) {
  CipherBlocks(data, blocks, key, direction, BestCipherKernel());
}

void CipherBlocks(std::uint8_t* data, std::size_t blocks, const TPxCipherKey& key,
                  TPxCipherDirection direction, TPxCipherKernel kernel) {
  // An unsupported kernel, asked for directly, falls back to scalar instead of running
  // instructions the CPU lacks.
  if (!CipherKernelSupported(kernel)) kernel = TPxCipherKernel::Scalar;
  switch (kernel) {
    // The vector paths take KeyWords(key), built once per call; the scalar path takes the key as
    // given.
    case TPxCipherKernel::Avx512: Avx512Blocks(data, blocks, KeyWords(key), direction); return;
    case TPxCipherKernel::Avx2: Avx2Blocks(data, blocks, KeyWords(key), direction); return;
    case TPxCipherKernel::Scalar: ScalarBlocks(data, blocks, key, direction); return;
  }
}
