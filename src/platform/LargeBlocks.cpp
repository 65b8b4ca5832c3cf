#include "platform/LargeBlocks.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeBlock = kHugePage / 2;
constexpr std::size_t kPage = 4096;
constexpr std::size_t kPrefaultBlock = 128 * 1024;

// Maps the whole pages of the block in one call instead of one fault per
// page as they are first written. Only a hint, like the huge pages.
void Prefault(void* block, std::size_t bytes) {
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kPage - 1) / kPage * kPage;
  const std::uintptr_t last = (start + bytes) / kPage * kPage;
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

}  // namespace

void* AllocateLargeBlock(std::size_t bytes) {
  if (bytes < kLargeBlock || bytes > SIZE_MAX - kHugePage) {
    void* block = std::malloc(bytes);
    if (block != nullptr && bytes >= kPrefaultBlock) Prefault(block, bytes);
    return block;
  }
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
