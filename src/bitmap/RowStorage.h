#pragma once

#include <cstdint>

// Where the rows of a bitmap live. Row 0 is the top row in every storage.
class TPxRowStorage {
 public:
  virtual ~TPxRowStorage() = default;

  // The row's first byte; good until the next Row call on this storage.
  virtual std::uint8_t* Row(int row) = 0;

  // A row that stays reachable until UnpinRow, alongside Row results.
  virtual std::uint8_t* PinRow(int row) { return Row(row); }
  virtual void UnpinRow(std::uint8_t* /*address*/) {}
};

// How rows of temporary-file storage are mapped.
enum class TPxAccessMode { Read = 1, Write = 2, ReadWrite = 3 };
