/*
 * Checks ReadRest, which reads from the stream's current position to its end, optionally capped by
 * a size limit, and returns either the bytes or the reason for failing. Each case builds an
 * OverstatedStream from ten held bytes and a claimed size. A claimed size larger than the held
 * data drives the short-read and out-of-memory cases.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "io/Stream.h"
#include "support/OverstatedStream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Failure = TPxStreamBlock::Failure;

constexpr std::int64_t kHeld = 10;  // bytes 0, 1, ... 9

struct RestCase {
  const char* name;
  std::int64_t claimed;  // the stream's size
  std::int64_t start;
  std::int64_t sizeLimit;
  Failure failure;
  std::size_t length;
  Bytes bytes;
  std::int64_t end;  // the stream's position after
};

// A size limit of 0 means no cap. On ShortRead the length is the claimed 20, yet no bytes come
// back and the stream stops at 10, where the held data ends. On OutOfMemory the requested 2^62 is
// reported and the position does not move. Past the end nothing is read and the position stays at
// 12.
const RestCase kCases[] = {
    {"the rest", kHeld, 3, 0, Failure::None, 7, {3, 4, 5, 6, 7, 8, 9}, 10},
    {"capped by the limit", kHeld, 3, 4, Failure::None, 4, {3, 4, 5, 6}, 7},
    {"a limit beyond the rest", kHeld, 3, 100, Failure::None, 7, {3, 4, 5, 6, 7, 8, 9}, 10},
    {"an empty rest", kHeld, 10, 0, Failure::None, 0, {}, 10},
    {"a position past the end", kHeld, 12, 5, Failure::None, 0, {}, 12},
    {"a stream that comes up short", 20, 0, 0, Failure::ShortRead, 20, {}, 10},
    {"more than memory holds",
     std::int64_t{1} << 62,
     0,
     0,
     Failure::OutOfMemory,
     std::size_t{1} << 62,
     {},
     0},
};

TEST(ReadRestTest, TakesWhatTheReaderMayReadOrSaysWhyNot) {
  for (const RestCase& c : kCases) {
    SCOPED_TRACE(c.name);
    Bytes held(kHeld);
    std::iota(held.begin(), held.end(), 0);
    OverstatedStream stream(held, c.claimed);
    ASSERT_TRUE(stream.Seek(c.start));
    const TPxStreamBlock block = ReadRest(stream, c.sizeLimit);
    EXPECT_EQ(block.failure, c.failure);
    EXPECT_EQ(block.length, c.length);
    if (c.bytes.empty())
      EXPECT_EQ(block.bytes, nullptr);
    else
      EXPECT_EQ(Bytes(block.bytes.get(), block.bytes.get() + block.length), c.bytes);
    EXPECT_EQ(stream.Position(), c.end);
  }
}

}  // namespace
