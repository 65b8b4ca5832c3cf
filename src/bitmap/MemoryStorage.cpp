#include "bitmap/MemoryStorage.h"

#include <algorithm>
#include <cstdlib>

#include "bitmap/Bitmap.h"
#include "platform/PhysicalMemory.h"

namespace {

constexpr std::int64_t kAlignment = 64;
constexpr std::int64_t kSpareBytes = 128;
constexpr std::int64_t kMinSegmentBytes = 10485760;  // 10 MiB
constexpr int kFirstSegmentCount = 4;
// Room for rows added at the bottom: at least one row and this many bytes.
constexpr std::int64_t kGrowthBytes = 512;

std::uint8_t* AllocateBlock(std::int64_t bytes) {
  if (bytes <= 0 || static_cast<std::uint64_t>(bytes) > SIZE_MAX) return nullptr;
  return static_cast<std::uint8_t*>(StorageSettings().allocateBlock(static_cast<std::size_t>(bytes)));
}

}  // namespace

void TPxMemoryStorage::FreeBlock::operator()(void* p) const { std::free(p); }

std::unique_ptr<TPxMemoryStorage> TPxMemoryStorage::Create(std::int64_t rowLength, int height,
                                                           bool segmentsAllowed) {
  // More than the machine's memory is never had in memory; small segments
  // would otherwise reach such a size one by one.
  const std::int64_t memory = TotalPhysicalMemory();
  if (memory > 0 && rowLength * height > memory) return nullptr;
  std::unique_ptr<TPxMemoryStorage> storage(new TPxMemoryStorage(rowLength, height));
  if (storage->AllocateSingle()) return storage;
  if (segmentsAllowed && storage->AllocateSegments()) return storage;
  return nullptr;
}

bool TPxMemoryStorage::AllocateSingle() {
  const std::int64_t capacity = rowLength_ * height_ + std::max(rowLength_, kGrowthBytes);
  std::uint8_t* block = AllocateBlock(capacity + kSpareBytes);
  if (block == nullptr) return false;
  blocks_.emplace_back(block);
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  base_ = block + (kAlignment - address % kAlignment) % kAlignment;
  capacity_ = capacity;
  return true;
}

bool TPxMemoryStorage::Relayout(int height) {
  const std::int64_t bytes = rowLength_ * height;
  if (rowsPerSegment_ != 0 || height < 1 || bytes > capacity_ || bytes < capacity_ / 2) return false;
  height_ = height;
  return true;
}

// 4 segments, then 8, 16, ... while the count stays below the height; a
// segment count above 4 is not tried once segments fall below 10 MiB.
bool TPxMemoryStorage::AllocateSegments() {
  for (std::int64_t count = kFirstSegmentCount; count < height_; count *= 2) {
    const int rowsPerSegment = static_cast<int>((height_ + count - 1) / count);
    if (count > kFirstSegmentCount && rowsPerSegment * rowLength_ < kMinSegmentBytes) break;
    if (TrySegments(rowsPerSegment)) return true;
  }
  return false;
}

bool TPxMemoryStorage::TrySegments(int rowsPerSegment) {
  std::vector<Block> blocks;
  for (int first = 0; first < height_; first += rowsPerSegment) {
    const int rows = std::min(rowsPerSegment, height_ - first);
    std::uint8_t* block = AllocateBlock(rows * rowLength_);
    if (block == nullptr) return false;
    blocks.emplace_back(block);
  }
  blocks_ = std::move(blocks);
  rowsPerSegment_ = rowsPerSegment;
  return true;
}

std::uint8_t* TPxMemoryStorage::Row(int row) {
  if (rowsPerSegment_ == 0) return base_ + rowLength_ * (height_ - 1 - row);
  return blocks_[row / rowsPerSegment_].get() + (row % rowsPerSegment_) * rowLength_;
}
