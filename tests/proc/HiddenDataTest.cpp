/*
 * Tests for hiding a byte record in the low bits of a bitmap's carrier, which is the first 3 x
 * width bytes of each row, through TImageProc. Each record byte takes eight carrier bytes, and an
 * 8-byte header holding the size and a marker comes first, so a carrier of C bytes holds C / 8 - 8
 * payload bytes. The layout is checked against an independent script across three storages.
 * Capacity, bit rounding, reading back, header checks, removal, threading, format conversion,
 * events and undo are then each checked on small images.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Oracle.h"
#include "bitmap/Bitmap.h"
#include "proc/HiddenData.h"
#include "proc/ImageProc.h"
#include "proc/ProcTestSupport.h"

namespace {

// Where the test bitmap lives: ordinary memory, a temporary file, or display storage with four
// bytes per pixel.
enum class Storage { Memory, TempFile, Display32 };

const char* StorageName(Storage storage) {
  switch (storage) {
    case Storage::Memory: return "Memory";
    case Storage::TempFile: return "TempFile";
    case Storage::Display32: return "Display32";
  }
  // Reached only for a value outside the enum.
  return "";
}

// A patterned bitmap: px24RGB in memory or a temporary file, or a px32RGB
// display bitmap.
std::unique_ptr<TPxBitmap> MakeImage(int width, int height, Storage storage,
                                     std::uint32_t seed = 7) {
  auto bitmap = std::make_unique<TPxBitmap>();
  TPxPixelFormat format = px24RGB;
  // A threshold of 0 sends even the smallest allocation to file storage.
  if (storage == Storage::TempFile) bitmap->SetFileStorageThreshold(0);
  if (storage == Storage::Display32) {
    bitmap->SetLocation(pxTBitmap);
    format = px32RGB;
  }
  // EXPECT is used instead of ASSERT because ASSERT cannot appear in a function that returns a
  // value.
  EXPECT_TRUE(bitmap->Allocate(width, height, format));
  FillPattern(*bitmap, seed);
  return bitmap;
}

std::unique_ptr<TPxBitmap> MakeFilled(int width, int height, std::uint8_t value) {
  auto bitmap = std::make_unique<TPxBitmap>(width, height, px24RGB);
  // Every pixel byte of every row is set to value, so all carrier bytes share one low bit.
  SetPixelBytes(*bitmap, Bytes(static_cast<std::size_t>(bitmap->PixelBytesPerRow()) * height,
                               value));
  return bitmap;
}

// The carrier: the first 3 x width bytes of each row.
Bytes Carrier(const TPxBitmap& bitmap) {
  Bytes bytes;
  // For px32RGB rows the carrier still stops at 3 x width bytes, whatever the pixel boundaries,
  // and the last quarter of each row's pixel bytes goes to BeyondCarrier.
  const auto perRow = 3 * static_cast<std::size_t>(bitmap.Width());
  for (int r = 0; r < bitmap.Height(); ++r) {
    const std::uint8_t* row = bitmap.Scanline(r);
    bytes.insert(bytes.end(), row, row + perRow);
  }
  return bytes;
}

// Row bytes past the carrier (the fourth bytes of a px32RGB row's tail).
Bytes BeyondCarrier(const TPxBitmap& bitmap) {
  Bytes bytes;
  const auto from = 3 * static_cast<std::size_t>(bitmap.Width());
  const auto to = static_cast<std::size_t>(bitmap.PixelBytesPerRow());
  for (int r = 0; r < bitmap.Height(); ++r) {
    const std::uint8_t* row = bitmap.Scanline(r);
    bytes.insert(bytes.end(), row + from, row + to);
  }
  return bytes;
}

// The carrier after the write, as the independent layout script computes it.
std::string OracleCarrier(int width, int height, std::int32_t size, const Bytes& carrier,
                          const Bytes& payload) {
  // The script's arguments are width, height, size, and the hex carrier and payload in single
  // quotes; it prints the carrier after the write in hex, and trailing newlines are dropped so the
  // result compares equal to ToHex.
  std::string output = RunOracle("hidden_layout.py", std::to_string(width) + " " +
                                                         std::to_string(height) + " " +
                                                         std::to_string(size) + " '" + ToHex(carrier) +
                                                         "' '" + ToHex(payload) + "'");
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

struct LayoutCase {
  int width;
  int height;
  std::int32_t size;
};

// 100 x 100 "abc"-sized record; narrower than 22 px; 1 px wide; the 10 x 10
// overflow; header only; size -1; a carrier too small for a header.
constexpr LayoutCase kLayoutCases[] = {
    {100, 100, 3}, {7, 5, 4}, {1, 30, 2}, {10, 10, 40}, {33, 7, 20},
    {5, 5, 0},     {10, 10, -1}, {4, 4, 3}, {21, 3, 10},
};

// Each layout case runs in all three storages, so the expected carrier must not depend on where
// the rows live.
class HiddenLayoutTest : public ::testing::TestWithParam<std::tuple<LayoutCase, Storage>> {};

TEST_P(HiddenLayoutTest, WriteMatchesOracleAndReadsBack) {
  const auto [c, storage] = GetParam();
  auto bitmap = MakeImage(c.width, c.height, storage);
  const Bytes before = Carrier(*bitmap);
  const Bytes beyond = BeyondCarrier(*bitmap);
  // Negative sizes carry no payload, so for size -1 the payload is empty.
  const Bytes payload = PatternBytes(static_cast<std::size_t>(std::max(c.size, 0)), 99);

  TImageProc proc(*bitmap);
  // The write returns the requested size, even when the record cannot fit or the size is negative.
  EXPECT_EQ(proc.WriteHiddenData(payload.data(), c.size), c.size);

  EXPECT_EQ(ToHex(Carrier(*bitmap)), OracleCarrier(c.width, c.height, c.size, before, payload));
  // Bytes past the carrier, which only px32RGB rows have, must stay as they were.
  EXPECT_EQ(BeyondCarrier(*bitmap), beyond);
  EXPECT_EQ(Name(bitmap->PixelFormat()),
            Name(storage == Storage::Display32 ? px32RGB : px24RGB));

  const std::int64_t carrierBytes = 3LL * c.width * c.height;
  // A read succeeds only if the header fits in 64 carrier bytes and the size is non-negative and
  // below the carrier size; for example, 4 x 4 gives 48 carrier bytes, so the read returns 0 even
  // though 3 was written.
  const bool readable = carrierBytes >= 64 && c.size >= 0 && c.size < carrierBytes;
  Bytes buffer(payload.size() + 1, 0xAA);
  // The room passed is the size itself, with negative sizes clamped to 0.
  const std::int32_t read = proc.ReadHiddenData(buffer.data(), c.size > 0 ? c.size : 0);
  EXPECT_EQ(read, readable ? c.size : 0);
  if (readable) {
    // Only the bytes the carrier holds come back: 10 x 10 with size 40 holds 300 / 8 - 8 = 29
    // bytes, so 29 bytes match and buffer[29] keeps its 0xAA filler.
    const auto held = static_cast<std::size_t>(
        std::clamp<std::int64_t>(carrierBytes / 8 - 8, 0, c.size));
    EXPECT_TRUE(std::equal(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(held),
                           buffer.begin()));
    EXPECT_EQ(buffer[held], 0xAA) << "bytes beyond the carrier must not be filled";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HiddenLayoutTest,
    ::testing::Combine(::testing::ValuesIn(kLayoutCases),
                       ::testing::Values(Storage::Memory, Storage::TempFile, Storage::Display32)),
    [](const auto& info) {
      // Test names may use only letters, digits and underscores, so -1 is spelled Minus1.
      const LayoutCase& c = std::get<0>(info.param);
      return std::to_string(c.width) + "x" + std::to_string(c.height) + "_size" +
             (c.size < 0 ? "Minus" + std::to_string(-c.size) : std::to_string(c.size)) + "_" +
             StorageName(std::get<1>(info.param));
    });

TEST(HiddenDataTest, CapacityFollowsCarrierSize) {
  struct Case {
    int width, height;
    std::int32_t capacity;
  };
  // Capacity is C / 8 - 8 with integer division: 10 x 10 gives 300 / 8 - 8 = 29, 4 x 4 gives 48 /
  // 8 - 8 = -2, 1 x 1 gives 0 - 8 = -8, and 22 x 1 gives 66 / 8 - 8 = 0; negative values are
  // reported as they are.
  for (const Case& c : {Case{10, 10, 29}, Case{4, 4, -2}, Case{1, 1, -8}, Case{22, 1, 0}}) {
    auto bitmap = MakeImage(c.width, c.height, Storage::Memory);
    TImageProc proc(*bitmap);
    EXPECT_EQ(proc.HiddenDataCapacity(), c.capacity) << c.width << "x" << c.height;
    EXPECT_EQ(HiddenDataRoom(c.width, c.height), c.capacity) << c.width << "x" << c.height;
  }
  // 3 x 100000 x 100000 / 8 bytes are more than a signed 32-bit size counts.
  EXPECT_EQ(HiddenDataRoom(100000, 100000), std::numeric_limits<std::int32_t>::max());
  // With no carrier bytes, the header alone gives -8.
  EXPECT_EQ(HiddenDataRoom(0, 0), -8);
}

TEST(HiddenDataTest, CarrierBytesMoveUpByOneExcept255) {
  struct Case {
    std::uint8_t fill;
    std::int32_t size;  // 0: header bits all 0 in bytes 0..3; -1: all 1
    std::uint8_t expected;
  };
  // A byte whose low bit already equals the bit to hide stays as it is; otherwise it moves up by
  // one, except 255, which moves down to 254. Size 0 hides 0 bits, so 255 becomes 254, 1 becomes 2
  // and 0 stays; size -1 hides 1 bits, so 254 becomes 255, 0 becomes 1 and 255 stays.
  for (const Case& c : {Case{255, 0, 254}, Case{254, -1, 255}, Case{0, -1, 1}, Case{1, 0, 2},
                        Case{0, 0, 0}, Case{255, -1, 255}}) {
    auto bitmap = MakeFilled(8, 8, c.fill);
    TImageProc proc(*bitmap);
    proc.WriteHiddenData(nullptr, c.size);
    const Bytes carrier = Carrier(*bitmap);
    // The first 32 carrier bytes hold the four size bytes of the header, bit by bit.
    for (std::size_t i = 0; i < 32; ++i) {
      ASSERT_EQ(carrier[i], c.expected) << "fill " << int{c.fill} << " byte " << i;
    }
  }
}

TEST(HiddenDataTest, TextRoundTripsWithinFirstRecordBytes) {
  auto bitmap = MakeImage(100, 100, Storage::Memory);
  const Bytes before = Carrier(*bitmap);
  TImageProc proc(*bitmap);
  // The record is 8 header bytes plus 3 text bytes, which makes 11 record bytes or 88 carrier
  // bytes; every later byte must be untouched, and each earlier byte may change by one step at
  // most.
  EXPECT_EQ(proc.WriteHiddenText("abc"), 3);
  const Bytes after = Carrier(*bitmap);
  for (std::size_t i = 0; i < after.size(); ++i) {
    const int delta = after[i] - before[i];
    if (i >= 88) {
      ASSERT_EQ(delta, 0) << i;
    } else {
      ASSERT_TRUE(delta == 0 || delta == 1 || (before[i] == 255 && delta == -1)) << i;
    }
  }
  EXPECT_EQ(proc.ReadHiddenText(), "abc");
}

TEST(HiddenDataTest, ReadWithLittleRoomReturnsRecordedSize) {
  // 7 x 9 gives 189 carrier bytes, with room for 189 / 8 - 8 = 15 bytes, so "hello" fits.
  auto bitmap = MakeImage(7, 9, Storage::Memory);
  TImageProc proc(*bitmap);
  proc.WriteHiddenText("hello");
  // Each call returns the recorded size, 5, whatever room it is given; only as many bytes as the
  // room allows are copied, and none when the room is negative.
  EXPECT_EQ(proc.ReadHiddenData(nullptr, 0), 5);
  EXPECT_EQ(proc.ReadHiddenData(nullptr, 5), 5);
  std::string buffer(5, '#');
  EXPECT_EQ(proc.ReadHiddenData(buffer.data(), 2), 5);
  EXPECT_EQ(buffer, "he###");
  EXPECT_EQ(proc.ReadHiddenData(buffer.data(), -3), 5);
  EXPECT_EQ(buffer, "he###");
}

TEST(HiddenDataTest, HeaderValidOnlyWithZeroMarkerAndSizeBelowCarrier) {
  auto bitmap = MakeImage(10, 10, Storage::Memory);  // 300 carrier bytes
  TImageProc proc(*bitmap);
  struct Case {
    std::int32_t size, read;
  };
  // Sizes up to 299 are below the 300 carrier bytes and read back; 300 and negative sizes are
  // rejected and read as 0.
  for (const Case& c : {Case{299, 299}, Case{300, 0}, Case{-1, 0}, Case{-5, 0}}) {
    proc.WriteHiddenData(nullptr, c.size);
    EXPECT_EQ(proc.ReadHiddenData(nullptr, 0), c.read) << c.size;
  }
  // All-even bytes hide only 0 bits, so the header reads as size 0 with a zero marker, and the
  // test expects both reads to give nothing.
  auto even = MakeFilled(10, 10, 200);
  EXPECT_EQ(TImageProc(*even).ReadHiddenData(nullptr, 0), 0);
  EXPECT_EQ(TImageProc(*even).ReadHiddenText(), "");
}

TEST(HiddenDataTest, TextLongerThanCapacityIsCutButSizeKept) {
  auto bitmap = MakeImage(10, 10, Storage::Memory);
  TImageProc proc(*bitmap);
  const std::string text(40, 'x');
  // The write returns the full 40 even though only 29 bytes fit; the read returns 40 characters,
  // but only the first 29 were stored, so only those are compared.
  EXPECT_EQ(proc.WriteHiddenText(text), 40);
  const std::string read = proc.ReadHiddenText();
  ASSERT_EQ(read.size(), 40u);
  EXPECT_EQ(read.substr(0, 29), text.substr(0, 29));
}

TEST(HiddenDataTest, SizeBelowMinusOneTouchesOnlyTheFirstRecordByte) {
  auto bitmap = MakeImage(10, 10, Storage::Memory);
  const Bytes before = Carrier(*bitmap);
  TImageProc proc(*bitmap);
  const std::uint8_t data = 0x55;  // must not be read
  // A size below -1 still comes back as given, yet the test expects only the first eight carrier
  // bytes to change, each to an even value, and the data byte never to be read.
  EXPECT_EQ(proc.WriteHiddenData(&data, -100), -100);
  const Bytes after = Carrier(*bitmap);
  EXPECT_TRUE(std::equal(after.begin() + 8, after.end(), before.begin() + 8));
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(after[i] & 1, 0) << i;
}

TEST(HiddenDataTest, RemoveClearsEveryWholeRecordByte) {
  for (Storage storage : {Storage::Memory, Storage::TempFile, Storage::Display32}) {
    auto bitmap = MakeImage(10, 10, storage);  // C = 300, C mod 8 = 4
    TImageProc proc(*bitmap);
    proc.WriteHiddenText("secret");
    const Bytes before = Carrier(*bitmap);
    proc.RemoveHiddenText();
    const Bytes after = Carrier(*bitmap);
    // 300 carrier bytes hold 37 whole record bytes, or 296 carrier bytes, and removal must clear
    // all of them to even values; the last 4 bytes form no whole record byte and keep their
    // values.
    for (std::size_t i = 0; i < 296; ++i) ASSERT_EQ(after[i] & 1, 0) << i;
    EXPECT_TRUE(std::equal(after.begin() + 296, after.end(), before.begin() + 296));
    EXPECT_EQ(proc.ReadHiddenText(), "");
    EXPECT_EQ(proc.ReadHiddenData(nullptr, 0), 0);
    // Removal leaves the capacity unchanged.
    EXPECT_EQ(proc.HiddenDataCapacity(), 29);
  }
}

// Rows split over threads leave the bytes one thread leaves.
TEST(HiddenDataTest, ThreadsWriteAndRemoveAsOneThread) {
  for (Storage storage : {Storage::Memory, Storage::Display32}) {
    std::vector<Bytes> results;
    for (const int threads : {1, 2, 3}) {
      // 37 x 23 rows are split unevenly over 2 and 3 threads.
      auto bitmap = MakeImage(37, 23, storage);
      TImageProc proc(*bitmap);
      proc.Threads = threads;
      // 200 bytes need 208 x 8 = 1664 carrier bytes, far more than the 111 in one row, so the
      // record crosses many rows and every thread boundary.
      proc.WriteHiddenText(std::string(200, 'x'));  // more than one row
      Bytes bytes = Carrier(*bitmap);
      proc.RemoveHiddenText();
      const Bytes removed = Carrier(*bitmap);
      // The written and removed states are joined, so one comparison covers both.
      bytes.insert(bytes.end(), removed.begin(), removed.end());
      results.push_back(bytes);
    }
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[2], results[0]);
  }
}

TEST(HiddenDataTest, RemoveOnCarriersTooSmallForARecord) {
  for (int width : {1, 2, 3, 5}) {  // C = 9 .. 45 bytes
    auto bitmap = MakeImage(width, 3, Storage::Memory);
    TImageProc proc(*bitmap);
    // Carriers below 64 bytes cannot hold even a header, yet removal must still leave a state that
    // reads as empty text.
    proc.RemoveHiddenText();
    EXPECT_EQ(proc.ReadHiddenText(), "");
  }
}

TEST(HiddenDataTest, ReadingOneBitImageConvertsItToRgb) {
  TPxBitmap bitmap(16, 2, px1g);
  // Read most significant bit first, row 0's bytes 0xF0 and 0x0F set pixels 0 to 3 and 12 to 15
  // and clear pixels 4 to 11; the test expects set bits to become 255.
  SetPixelBytes(bitmap, Bytes{0xF0, 0x0F, 0x00, 0xFF});
  TImageProc proc(bitmap);
  // Even a read converts the 1-bit image to px24RGB when AutoConvertFormat is left as constructed.
  EXPECT_EQ(proc.ReadHiddenText(), "");
  ASSERT_EQ(Name(bitmap.PixelFormat()), Name(px24RGB));
  const Bytes pixels = PixelBytes(bitmap);
  for (int x = 0; x < 16; ++x) {
    const std::uint8_t expected = x < 4 || x >= 12 ? 255 : 0;
    EXPECT_EQ(pixels[3 * static_cast<std::size_t>(x)], expected) << x;
  }
}

TEST(HiddenDataTest, DisplayImageKeepsFourBytesPerPixel) {
  auto bitmap = MakeImage(25, 4, Storage::Display32);
  TImageProc proc(*bitmap);
  proc.WriteHiddenText("32-bit");
  EXPECT_EQ(Name(bitmap->PixelFormat()), Name(px32RGB));
  // 25 pixels x 4 bytes gives a 100-byte row, so no conversion to 24 bits took place.
  EXPECT_EQ(bitmap->RowLength(), 100);
  EXPECT_EQ(proc.ReadHiddenText(), "32-bit");
}

TEST(HiddenDataTest, RefusedGateChangesNothingAndRaisesNoEvent) {
  TPxBitmap bitmap(12, 12, px8g);
  FillPattern(bitmap, 3);
  const Bytes before = PixelBytes(bitmap);
  TImageProc proc(bitmap);
  // With conversion refused, a px8g image has no carrier: every call returns 0 or empty, raises no
  // event, and leaves the format and pixels as they were.
  proc.AutoConvertFormat = false;
  EventLog log;
  log.Listen(proc);
  EXPECT_EQ(proc.WriteHiddenText("abc"), 0);
  EXPECT_EQ(proc.WriteHiddenData(nullptr, 0), 0);
  EXPECT_EQ(proc.ReadHiddenData(nullptr, 0), 0);
  EXPECT_EQ(proc.ReadHiddenText(), "");
  EXPECT_EQ(proc.HiddenDataCapacity(), 0);
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(Name(bitmap.PixelFormat()), Name(px8g));
  EXPECT_EQ(PixelBytes(bitmap), before);
}

TEST(HiddenDataTest, NoBitmapGivesEmptyResults) {
  FakeProcView view;  // holds neither bitmap nor platform bitmap
  TImageProc proc;
  // An attached view that holds no bitmap gives empty results and raises no event.
  proc.SetAttachedView(&view);
  EventLog log;
  log.Listen(proc);
  EXPECT_EQ(proc.WriteHiddenText("abc"), 0);
  EXPECT_EQ(proc.ReadHiddenText(), "");
  EXPECT_EQ(proc.HiddenDataCapacity(), 0);
  EXPECT_TRUE(log.events.empty());
}

TEST(HiddenDataTest, EmptyBitmapHasNoRecord) {
  // A default TImageProc has an empty bitmap, so zero carrier bytes give -8, the write still
  // returns the requested 3, and nothing can be read back.
  TImageProc proc;
  EXPECT_EQ(proc.HiddenDataCapacity(), -8);
  EXPECT_EQ(proc.WriteHiddenText("abc"), 3);
  EXPECT_EQ(proc.ReadHiddenText(), "");
}

TEST(HiddenDataTest, EventsEndEveryCompletedOperation) {
  auto bitmap = MakeImage(10, 10, Storage::Memory);
  TImageProc proc(*bitmap);
  EventLog log;
  log.Listen(proc);
  constexpr int kF = EventLog::kFinish;
  struct Case {
    const char* name;
    void (*run)(TImageProc&);
    std::vector<int> events;
  };
  // Each completed operation ends with progress 100 and a finish event; reading text with a record
  // present ends two operations, capacity ends none, removal ends three, and reading empty text
  // ends one.
  const Case cases[] = {
      {"write", [](TImageProc& p) { p.WriteHiddenText("ab"); }, {100, kF}},
      {"read text", [](TImageProc& p) { p.ReadHiddenText(); }, {100, kF, 100, kF}},
      {"capacity", [](TImageProc& p) { p.HiddenDataCapacity(); }, {}},
      {"remove", [](TImageProc& p) { p.RemoveHiddenText(); }, {100, kF, 100, kF, 100, kF}},
      {"read empty text", [](TImageProc& p) { p.ReadHiddenText(); }, {100, kF}},
  };
  // The cases run in order on one image and one log, so "read empty text" depends on the removal
  // just before it.
  for (const Case& c : cases) {
    log.events.clear();
    c.run(proc);
    EXPECT_EQ(log.events, c.events) << c.name;
  }
}

TEST(HiddenDataTest, WritesTakeUndoSnapshots) {
  auto bitmap = MakeImage(10, 10, Storage::Memory);
  TPxObject owner;
  // The image is copied into the processor's own bitmap with Assign, and undo snapshots are
  // counted on that processor.
  TImageProc proc(&owner);
  proc.Bitmap()->Assign(*bitmap);
  proc.UndoLimit = 2;
  // Removal records its snapshots under the WriteHiddenData caption, and with UndoLimit 2 the test
  // expects exactly two.
  proc.RemoveHiddenText();
  EXPECT_EQ(proc.UndoCount(), 2);
  EXPECT_EQ(proc.GetUndoCaption(0), "WriteHiddenData");
  EXPECT_EQ(proc.GetUndoCaption(1), "WriteHiddenData");
}

}  // namespace
