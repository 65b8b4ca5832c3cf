/*
 * Shared byte helpers for the format probes: reading bytes relative to the probe's start, matching
 * signatures in them, and recognising a stream-header tag.
 */
#include "io/FormatProbe.h"

#include <algorithm>

#include "io/Stream.h"
#include "io/StreamHeader.h"

TPxProbeBytes ReadProbeBytes(const TPxProbeInput& in, std::size_t offset, std::size_t n) {
  TPxProbeBytes bytes(n);
  if (!in.stream.Seek(in.start + static_cast<std::int64_t>(offset))) return {};
  bytes.resize(in.stream.Read(bytes.data(), n));
  return bytes;
}

bool HasAt(const TPxProbeBytes& bytes, std::size_t offset, std::string_view signature) {
  return bytes.size() >= offset + signature.size() &&
         std::equal(signature.begin(), signature.end(), bytes.begin() + offset,
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

bool StartsWith(const TPxProbeInput& in, std::string_view signature) {
  return HasAt(ReadProbeBytes(in, 0, signature.size()), 0, signature);
}

bool StartsWithStreamHeader(const TPxProbeInput& in, std::string_view tag) {
  // A stream no longer than a whole stream header is refused before any read, so callers need not
  // check the size.
  if (in.size <= kStreamHeaderSize) return false;
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, tag.size() + 1);
  return HasAt(bytes, 0, tag) && bytes.size() > tag.size() && bytes[tag.size()] == 0;
}
