#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

class TPxStream;

// The 12-byte header written before image data in streams with
// StreamHeaders on: a 4-byte tag, 4 zero bytes, the length of the data
// that follows as a 32-bit little-endian integer.
constexpr std::size_t kStreamHeaderSize = 12;
constexpr std::size_t kStreamHeaderTagSize = 4;
// Every tag starts the way format detection recognises its format.
constexpr std::string_view kStreamTagTiff = "TIFF";
constexpr std::string_view kStreamTagGif = "GIF2";
constexpr std::string_view kStreamTagJpeg = "JFIF";
constexpr std::string_view kStreamTagPcx = "PCX2";
constexpr std::string_view kStreamTagBmp = "BMP2";
constexpr std::string_view kStreamTagPng = "\x89PNG";

struct TPxStreamHeader {
  char tag[kStreamHeaderTagSize] = {};
  std::uint32_t length = 0;

  bool HasTag(std::string_view wanted) const { return std::string_view(tag, sizeof tag) == wanted; }
};

// Reads a header at the stream's position; nothing on a short read.
std::optional<TPxStreamHeader> ReadStreamHeader(TPxStream& stream);

// Reserves the header at the stream's position; Finish goes back, writes it
// with the length of what was written since, and returns to the end.
class TPxStreamHeaderWriter {
 public:
  TPxStreamHeaderWriter(TPxStream& stream, std::string_view tag);
  bool Finish();
  bool Ok() const { return ok_; }

 private:
  TPxStream& stream_;
  std::string_view tag_;
  std::int64_t start_;
  bool ok_;
};
