/*
 * Unit tests of the icon reader on hand-built directories and of the writer on small bitmaps.
 * IconFile and Entry assemble the 6-byte header and the 16-byte entries, so each malformed
 * directory must fail with a named reason and an empty bitmap. The other tests round-trip SaveIco
 * output through LoadIco, some after patching single bytes.
 */
#include <gtest/gtest.h>

#include "base/Endian.h"
#include "codecs/RgbaOracle.h"
#include "codecs/ico/IcoTestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// An icon directory header of `count` entries, each entry as given, then
// `data`.
Bytes IconFile(std::uint16_t count, const std::vector<Bytes>& entries, const Bytes& data = {}) {
  Bytes file(6, 0);
  StoreLE16(&file[2], kIcoTypeIcon);
  StoreLE16(&file[4], count);
  for (const Bytes& e : entries) file.insert(file.end(), e.begin(), e.end());
  file.insert(file.end(), data.begin(), data.end());
  return file;
}

Bytes Entry(std::uint32_t bytes, std::uint32_t offset) {
  Bytes e(16, 0);
  // Width and height are 1; the byte count and data offset are the only other fields set.
  e[0] = e[1] = 1;
  StoreLE32(&e[8], bytes);
  StoreLE32(&e[12], offset);
  return e;
}

TEST(IcoReader, HostileDirectoriesFailWithAReason) {
  // Offset 22 is where data starts after the header and one entry; a count of 65535 claims far
  // more directory than the file holds.
  const struct {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"65535 entries in a small file", IconFile(65535, {Entry(40, 22)}), "65535 images runs past"},
      {"no entries", IconFile(0, {}), "no image"},
      {"data past the end", IconFile(1, {Entry(4000, 22)}, Bytes(40, 0)), "past the end"},
      {"offset past the end", IconFile(1, {Entry(1, 0xFFFFFFF0)}), "past the end"},
      {"short header", Bytes{0, 0, 1}, "6-byte header"},
      {"no bitmap header", IconFile(1, {Entry(8, 22)}, Bytes(8, 0)), "no bitmap header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto loaded = LoadIco(c.file);
    EXPECT_TRUE(loaded->aborting);
    EXPECT_NE(loaded->reason.find(c.reason), std::string::npos) << loaded->reason;
    EXPECT_TRUE(loaded->bitmap.IsEmpty());
  }
}

TEST(IcoReader, AnIndexPastTheDirectoryFailsAndStillCountsTheImages) {
  auto bitmap = RgbaBitmap(2, 2, RgbaPattern(2, 2, 0, 0));
  const Bytes file = SaveIco(*bitmap);
  const auto loaded = LoadIco(file, 1);
  EXPECT_TRUE(loaded->aborting);
  EXPECT_EQ(loaded->count, 1);
  // Index 1 is named in the reason as image 2, counting from one, while count still reports the
  // single image.
  EXPECT_NE(loaded->reason.find("no image 2"), std::string::npos) << loaded->reason;
}

TEST(IcoReader, AnOldIconWithoutAlphaBytesTakesItsAndMask) {
  // A 32-bit 2 x 1 image whose alpha bytes are all 0: the AND mask decides.
  auto bitmap = RgbaBitmap(2, 1, {10, 20, 30, 0, 40, 50, 60, 255});
  Bytes file = SaveIco(*bitmap);
  // The pixels start after the 6-byte header, one 16-byte entry and a 40-byte bitmap header; bytes
  // 3 and 7 are the two pixels' alpha.
  const std::size_t pixels = 22 + 40;
  file[pixels + 3] = 0;
  file[pixels + 7] = 0;
  const auto loaded = LoadIco(file);
  ASSERT_FALSE(loaded->aborting) << loaded->reason;
  // With both alpha bytes zero, the AND mask gives the alpha back, so the dump shows the original
  // 0 and 255.
  EXPECT_EQ(RgbaDump(loaded->bitmap, loaded->mask.get()), (Bytes{10, 20, 30, 0, 40, 50, 60, 255}));
}

TEST(IcoWriter, StoresEveryPixelAndAlphaByteAtBothKindsOfImage) {
  for (const int side : {1, 255, 256}) {
    SCOPED_TRACE(side);
    const Bytes rgba = RgbaPattern(side, 2, 0, 2);
    auto bitmap = RgbaBitmap(side, 2, rgba);
    bool aborting = true;
    const Bytes file = SaveIco(*bitmap, &aborting);
    ASSERT_FALSE(aborting);
    // Byte 22 is the first data byte, and 0x89 there marks PNG; byte 6 is the entry's width,
    // written as 0 for 256.
    EXPECT_EQ(file.at(22) == 0x89, side >= 256) << "PNG from 256 pixels on";
    EXPECT_EQ(file.at(6), side >= 256 ? 0 : side);
    const auto loaded = LoadIco(file);
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    EXPECT_EQ(RgbaDump(loaded->bitmap, loaded->mask.get()), rgba);
  }
}

TEST(IcoWriter, AnEmptyBitmapFails) {
  TPxBitmap empty;
  bool aborting = false;
  SaveIco(empty, &aborting);
  // An empty bitmap must set the flag; the bytes returned are not checked.
  EXPECT_TRUE(aborting);
}

}  // namespace
