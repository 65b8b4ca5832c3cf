#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/RowStorage.h"

// Rows in process memory: one 64-byte aligned block with the rows stored
// bottom-up and room for a few rows more, or, when no single block can be
// had, segments of equal row count stored top-down.
class TPxMemoryStorage : public TPxRowStorage {
 public:
  // Null when neither one block nor (if allowed) segments can be had.
  static std::unique_ptr<TPxMemoryStorage> Create(std::int64_t rowLength, int height,
                                                  bool segmentsAllowed);

  std::uint8_t* Row(int row) override;
  // Lays `height` rows over the single block, their content undefined;
  // false for segments, or when the rows do not fit or would leave most
  // of the block unused.
  bool Relayout(int height);
  int SegmentCount() const { return static_cast<int>(blocks_.size()); }
  // The bottom row of the single block; null for segments.
  std::uint8_t* SingleBlock() const { return rowsPerSegment_ == 0 ? base_ : nullptr; }

 private:
  struct FreeBlock {
    void operator()(void* p) const;
  };
  using Block = std::unique_ptr<std::uint8_t, FreeBlock>;

  TPxMemoryStorage(std::int64_t rowLength, int height) : rowLength_(rowLength), height_(height) {}
  bool AllocateSingle();
  bool AllocateSegments();
  bool TrySegments(int rowsPerSegment);

  std::int64_t rowLength_;
  int height_;
  int rowsPerSegment_ = 0;  // 0: one bottom-up block
  std::uint8_t* base_ = nullptr;
  std::int64_t capacity_ = 0;  // bytes of the single block from base_
  std::vector<Block> blocks_;
};
