#include "platform/LargeBlocks.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBlock = kHugePage / 2;

}  // namespace

void* AllocateLargeBlock(std::size_t bytes) {
  if (bytes < kLargeBlock || bytes > SIZE_MAX - kHugePage) return std::malloc(bytes);
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* block = std::aligned_alloc(kHugePage, rounded);
  // Only a hint: without huge pages the block works as well.
  if (block != nullptr) madvise(block, rounded, MADV_HUGEPAGE);
  return block;
}

void* AllocateZeroedLargeBlock(std::size_t bytes) {
  void* block = std::calloc(bytes, 1);
  if (block == nullptr || bytes < kLargeBlock) return block;
  // calloc clears no page the system gives fresh, so the block cannot be
  // aligned as a whole; the huge-page hint covers its aligned stretches.
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHugePage - 1) / kHugePage * kHugePage;
  const std::uintptr_t last = (start + bytes) / kHugePage * kHugePage;
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  return block;
}
