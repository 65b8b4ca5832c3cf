#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/Stream.h"

// One 16-byte directory entry. For cursors `planes` and `bitCount` hold the
// hot spot.
struct TPxIcoEntry {
  static constexpr std::size_t kSize = 16;

  std::uint8_t width = 0;  // 0 stands for 256
  std::uint8_t height = 0;
  std::uint8_t colours = 0;
  std::uint8_t reserved = 0;
  std::uint16_t planes = 0;
  std::uint16_t bitCount = 0;
  std::uint32_t bytes = 0;
  std::uint32_t offset = 0;  // from the start of the file

  void Write(std::uint8_t* out) const;
};

// The header and entries of an icon or cursor file.
struct TPxIcoDirectory {
  static constexpr std::size_t kHeaderSize = 6;

  std::uint16_t type = 0;
  std::vector<TPxIcoEntry> entries;

  // Reads the directory at the stream's position; `fileSize` bytes belong to
  // the file from there. An empty reason means success.
  std::string Read(TPxStream& stream, std::int64_t fileSize);
  void WriteHeader(std::uint8_t* out) const;
};
