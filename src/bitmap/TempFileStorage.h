#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "bitmap/RowStorage.h"
#include "platform/TempFile.h"

// Rows in a temporary file, top-down at row × rowLength. Row maps a window
// of the file around the requested row, replacing the previous window;
// pinned rows get mappings of their own.
class TPxTempFileStorage : public TPxRowStorage {
 public:
  static std::unique_ptr<TPxTempFileStorage> Create(std::int64_t rowLength, int height,
                                                    TPxAccessMode mode);
  ~TPxTempFileStorage() override;

  std::uint8_t* Row(int row) override;
  std::uint8_t* PinRow(int row) override;
  void UnpinRow(std::uint8_t* address) override;

  // Copies the whole file of a storage with the same row length and height.
  bool CopyFileFrom(const TPxTempFileStorage& source);
  // Writes every row from memory, rows[r] holding RowLength() bytes of row
  // r, with gathered writes instead of mapped windows: the file's pages are
  // filled once, never zeroed or faulted in first.
  bool WriteRows(const std::vector<const std::uint8_t*>& rows);
  std::int64_t RowLength() const { return rowLength_; }
  int Height() const { return height_; }

 public:
  struct Mapping {
    std::uint8_t* base = nullptr;
    std::size_t length = 0;
    std::int64_t offset = 0;  // file offset of base
  };

 private:
  TPxTempFileStorage(std::int64_t rowLength, int height, TPxAccessMode mode)
      : rowLength_(rowLength), height_(height), mode_(mode) {}
  Mapping Map(std::int64_t first, std::int64_t last) const;
  static void Unmap(Mapping& mapping);
  bool InWindow(std::int64_t first, std::int64_t last) const;

  TPxTempFile file_;
  std::int64_t rowLength_;
  int height_;
  TPxAccessMode mode_;
  Mapping window_;
  std::vector<std::pair<std::uint8_t*, Mapping>> pins_;
};
