/*
 * Converts rows to and from PackBits packets. The encoder finds runs with RunAt, turns each run of
 * at least kMinRun equal bytes into a two-byte run packet, collects the other bytes into literal
 * packets of up to kMaxPacket bytes through PutLiterals, and sends the whole row in one stream
 * write. The decoder walks packet headers from the cursor and stops when the row is full or the
 * strip is used up.
 */
#include "codecs/tiff/PackBits.h"

#include <algorithm>
#include <vector>

#include "base/ByteCursor.h"
#include "codecs/tiff/BitReverse.h"
#include "io/Stream.h"

namespace {

constexpr std::size_t kMaxPacket = 128;
constexpr std::size_t kMinRun = 4;
constexpr std::int8_t kNoOpHeader = -128;

// Length of the run of equal bytes at `at`, at most one packet.
std::size_t RunAt(std::span<const std::uint8_t> row, std::size_t at) {
  // A packet holds at most 128 bytes, so the scan stops there; the result is always at least 1.
  const std::size_t limit = std::min(row.size(), at + kMaxPacket);
  std::size_t end = at + 1;
  while (end < limit && row[end] == row[at]) ++end;
  return end - at;
}

void PutLiterals(std::span<const std::uint8_t> literals, std::vector<std::uint8_t>& out) {
  if (literals.empty()) return;
  // Header n means n + 1 literal bytes follow, so 1 to 128 bytes give headers 0 to 127.
  out.push_back(static_cast<std::uint8_t>(literals.size() - 1));
  out.insert(out.end(), literals.begin(), literals.end());
}

}  // namespace

void PackBitsEncodeRow(std::span<const std::uint8_t> row, TPxStream& stream, bool& aborting) {
  std::vector<std::uint8_t> out;
  // The worst case is all literals: one extra header byte per 128 bytes of row.
  out.reserve(row.size() + row.size() / kMaxPacket + 1);
  std::size_t literalStart = 0;
  std::size_t at = 0;
  while (at < row.size()) {
    const std::size_t run = RunAt(row, at);
    if (run >= kMinRun) {
      PutLiterals(row.subspan(literalStart, at - literalStart), out);
      // The run header is 1 - run: a run of 4 gives -3 (0xFD), and a run of 128 gives -127.
      out.push_back(static_cast<std::uint8_t>(1 - static_cast<int>(run)));
      out.push_back(row[at]);
      at += run;
      literalStart = at;
      continue;
    }
    // Shorter runs join the pending literals one byte at a time; 128 pending bytes are flushed as
    // a full packet before this byte joins.
    if (at - literalStart == kMaxPacket) {
      PutLiterals(row.subspan(literalStart, kMaxPacket), out);
      literalStart = at;
    }
    ++at;
  }
  PutLiterals(row.subspan(literalStart, at - literalStart), out);
  if (!stream.Write(out.data(), out.size())) aborting = true;
}

void PackBitsDecodeRow(TPxByteCursor& strip, std::span<std::uint8_t> row, int fillOrder) {
  std::size_t filled = 0;
  while (filled < row.size() && strip.Remaining() > 0) {
    const auto header = static_cast<std::int8_t>(InFillOrder(strip.U8(), fillOrder));
    // The header byte has already been consumed, so skipping -128 moves on to the next packet.
    if (header == kNoOpHeader) continue;
    if (header >= 0) {
      const auto literals = strip.Bytes(std::min<std::size_t>(header + 1, strip.Remaining()));
      const std::size_t n = std::min(literals.size(), row.size() - filled);
      for (std::size_t i = 0; i < n; ++i) row[filled + i] = InFillOrder(literals[i], fillOrder);
      filled += n;
    } else if (strip.Remaining() > 0) {
      const std::uint8_t value = InFillOrder(strip.U8(), fillOrder);
      // A negative header h repeats the next byte 1 - h times, so -3 gives 4 copies; copies beyond
      // the row are dropped.
      const std::size_t n = std::min<std::size_t>(1 - header, row.size() - filled);
      std::fill_n(row.begin() + static_cast<std::ptrdiff_t>(filled), n, value);
      filled += n;
    }
  }
  std::fill(row.begin() + static_cast<std::ptrdiff_t>(filled), row.end(), 0);
}
