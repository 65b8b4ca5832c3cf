#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class TPxStream;

// What every content probe sees: the stream at the start position and the
// stream's total size (low 32 bits). Probes may move the stream; detection
// puts it back.
struct TPxProbeInput {
  TPxStream& stream;
  std::int64_t start;
  std::uint32_t size;
};

using TPxProbeBytes = std::vector<std::uint8_t>;

// Up to n bytes at start + offset; fewer at the end of the stream.
TPxProbeBytes ReadProbeBytes(const TPxProbeInput& in, std::size_t offset, std::size_t n);
bool HasAt(const TPxProbeBytes& bytes, std::size_t offset, std::string_view signature);
bool StartsWith(const TPxProbeInput& in, std::string_view signature);
// A stream header tag followed by the first of its zero bytes, in a stream
// longer than a stream header.
bool StartsWithStreamHeader(const TPxProbeInput& in, std::string_view tag);
