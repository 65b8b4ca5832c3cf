/*
 * Tests how TPxBitmap stores its rows. It covers row length by alignment, bottom-up rows in one
 * aligned memory block, and top-down rows in several segments when no single block can be had.
 * Rows go to temporary files above a size threshold or when memory fails, and to platform bitmaps
 * for display. Size checks, palettes, moving between storages, resizing, copying, taking over
 * another bitmap's content and reading platform bitmaps are covered too. StorageSettings holds
 * process-wide settings that several tests change, so the fixture resets them after each test. A
 * byte pattern that differs by row and column shows that rows stay apart and survive every move.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bitmap/Bitmap.h"
#include "bitmap/PixelRows.h"
#include "platform/LargeBlocks.h"
#include "platform/PhysicalMemory.h"

namespace {

// A byte pattern that differs from row to row and column to column.
std::uint8_t PatternByte(int x, int y) { return static_cast<std::uint8_t>(x * 7 + y * 13 + 1); }

// Writes the pattern into every pixel byte of every row, leaving row padding alone.
void FillPattern(TPxBitmap& bitmap) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* row = bitmap.Scanline(y);
    for (int x = 0; x < bitmap.PixelBytesPerRow(); ++x) row[x] = PatternByte(x, y);
  }
}

// True when the top-left width × height bytes of every row hold the pattern.
bool HasPattern(const TPxBitmap& bitmap, int bytes, int rows) {
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* row = bitmap.Scanline(y);
    for (int x = 0; x < bytes; ++x) {
      if (row[x] != PatternByte(x, y)) return false;
    }
  }
  return true;
}

// Checks all rows over their full pixel width.
bool HasPattern(const TPxBitmap& bitmap) {
  return HasPattern(bitmap, bitmap.PixelBytesPerRow(), bitmap.Height());
}

// Storage settings restored after each test.
class BitmapStorage : public ::testing::Test {
 protected:
  // Tests replace the allocator, the threshold or the fallback flag; without this reset a later
  // test would inherit them.
  void TearDown() override { StorageSettings() = TPxStorageSettings{}; }
};

// A threshold of zero bytes sends every allocation of this bitmap to a temporary file.
TPxBitmap* InTempFile(TPxBitmap& bitmap) {
  bitmap.SetFileStorageThreshold(0);
  return &bitmap;
}

}  // namespace

TEST_F(BitmapStorage, RowLengthFollowsAlignment) {
  struct Case {
    int width;
    TPxPixelFormat format;
    int alignment;
    int rowLength;
  };
  // Alignment is in bits. 3 px24RGB pixels are 9 bytes, padded to 12 at 32 bits, 10 at 16 and kept
  // at 9 at 8. 100 px1g pixels take 13 bytes, padded to 16 at 32 bits. 7 px16g pixels are 14
  // bytes, padded to 16 at 64 bits.
  const Case cases[] = {
      {3, px24RGB, 32, 12}, {100, px1g, 32, 16}, {3, px24RGB, 8, 9},   {100, px1g, 8, 13},
      {3, px24RGB, 16, 10}, {5, pxRGB48, 32, 32}, {7, px16g, 64, 16},  {1, px32f, 32, 4},
  };
  for (const Case& c : cases) {
    TPxBitmap bitmap;
    bitmap.SetRowAlignment(c.alignment);
    ASSERT_TRUE(bitmap.Allocate(c.width, 2, c.format));
    EXPECT_EQ(bitmap.RowLength(), c.rowLength) << c.width << " " << PixelFormatName(c.format);
  }
}

TEST_F(BitmapStorage, MemoryRowsAreBottomUpInOneAlignedBlock) {
  TPxBitmap bitmap(5, 4, px24RGB);
  ASSERT_EQ(bitmap.Location(), pxMemory);
  const std::uint8_t* top = bitmap.Scanline(0);
  const std::uint8_t* bottom = bitmap.Scanline(3);
  // Row 0 lies highest: each row further down the image is one RowLength lower in memory, and the
  // bottom row starts the block on a 64-byte boundary.
  EXPECT_EQ(top - bottom, 3 * bitmap.RowLength());
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bottom) % 64, 0u);
}

TEST(LargeBlocks, LargeBlocksStartOnAHugePageAndHoldTheirBytes) {
  // A 2 MiB huge page; blocks of half a page or more must start on such a page.
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  for (std::size_t bytes : {std::size_t{100}, kHugePage / 2, 3 * kHugePage + 5}) {
    auto* block = static_cast<std::uint8_t*>(AllocateLargeBlock(bytes));
    ASSERT_NE(block, nullptr) << bytes;
    std::memset(block, 0x5A, bytes);
    EXPECT_EQ(block[bytes - 1], 0x5A);
    if (bytes >= kHugePage / 2) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePage, 0u);
    }
    // The block is released with std::free, so AllocateLargeBlock must hand out memory that free
    // accepts.
    std::free(block);
  }
}

TEST_F(BitmapStorage, AllocateRefusesBadSizesAndLeavesEmptyBitmap) {
  struct Case {
    int width, height;
    TPxPixelFormat format;
  };
  // Zero and negative sizes and a missing format are refused, and so are sizes whose byte count
  // overflows, such as INT_MAX pxRGB48 pixels of 6 bytes each.
  const Case cases[] = {
      {0, 5, px24RGB},         {5, 0, px24RGB},       {-3, 5, px8g},
      {5, -3, px8g},           {5, 5, pxNone},        {INT_MAX, 2, pxRGB48},
      {INT_MAX, INT_MAX, px1g}, {INT_MIN, INT_MIN, px24RGB},
  };
  for (const Case& c : cases) {
    // Starts non-empty, so the checks show that a refused Allocate also drops the old pixels.
    TPxBitmap bitmap(4, 4, px24RGB);
    EXPECT_FALSE(bitmap.Allocate(c.width, c.height, c.format)) << c.width << "x" << c.height;
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_EQ(bitmap.Scanline(0), nullptr);
  }
}

TEST_F(BitmapStorage, ScanlineOutsideTheBitmapIsNull) {
  TPxBitmap bitmap(4, 4, px8g);
  EXPECT_EQ(bitmap.Scanline(-1), nullptr);
  EXPECT_EQ(bitmap.Scanline(4), nullptr);
  // A bitmap with no rows gives null even for row 0.
  EXPECT_EQ(TPxBitmap().Scanline(0), nullptr);
}

TEST_F(BitmapStorage, AllocateWithSameValuesKeepsPixels) {
  TPxBitmap bitmap(9, 7, px24RGB);
  FillPattern(bitmap);
  // Asking again for the same size and format keeps the pixels instead of clearing them.
  ASSERT_TRUE(bitmap.Allocate(9, 7, px24RGB));
  EXPECT_TRUE(HasPattern(bitmap));
}

TEST_F(BitmapStorage, Px8pGetsA256EntryPalette) {
  TPxBitmap bitmap(3, 3, px8p);
  EXPECT_EQ(bitmap.PaletteCount(), 256);
  bitmap.SetPaletteEntry(7, TPxRGB{1, 2, 3});
  TPxRGB entry{9, 9, 9};
  bitmap.GetPaletteEntry(7, entry);
  EXPECT_EQ(entry, (TPxRGB{1, 2, 3}));
  // Out-of-range indices are tried both ways; the check after them shows entry still holds the
  // value read before.
  bitmap.GetPaletteEntry(256, entry);  // outside: untouched
  bitmap.SetPaletteEntry(-1, TPxRGB{4, 4, 4});
  EXPECT_EQ(entry, (TPxRGB{1, 2, 3}));
}

TEST_F(BitmapStorage, StorageGoesToTempFileAboveThreshold) {
  TPxBitmap small(10, 10, px24RGB);
  EXPECT_EQ(small.Location(), pxMemory);

  TPxBitmap large;
  // 10 x 10 px24RGB needs at least 300 bytes, which is above the 100-byte threshold.
  large.SetFileStorageThreshold(100);
  ASSERT_TRUE(large.Allocate(10, 10, px24RGB));
  EXPECT_EQ(large.Location(), pxTempFile);

  TPxBitmap memory;
  // Asking for memory does not override the threshold: the bitmap still goes to a temporary file.
  memory.SetLocation(pxMemory);
  memory.SetFileStorageThreshold(100);
  ASSERT_TRUE(memory.Allocate(10, 10, px24RGB));
  EXPECT_EQ(memory.Location(), pxTempFile);
}

TEST_F(BitmapStorage, AutomaticThresholdIsPhysicalMemoryOver1_3) {
  EXPECT_EQ(AutomaticFileStorageThreshold(),
            static_cast<std::int64_t>(static_cast<double>(TotalPhysicalMemory()) / 1.3));
  EXPECT_EQ(TPxBitmap().FileStorageThreshold(), AutomaticFileStorageThreshold());
  // The setting becomes the default threshold of bitmaps made after it.
  StorageSettings().fileStorageThreshold = 1234;
  EXPECT_EQ(TPxBitmap().FileStorageThreshold(), 1234);
}

TEST_F(BitmapStorage, TempFileRowsHoldTheirBytesAcrossWindows) {
  // 3 MiB rows: every row needs a window of its own.
  for (int width : {7, 1 << 20}) {
    TPxBitmap bitmap;
    InTempFile(bitmap);
    ASSERT_TRUE(bitmap.Allocate(width, 9, px24RGB));
    ASSERT_EQ(bitmap.Location(), pxTempFile);
    FillPattern(bitmap);
    EXPECT_TRUE(HasPattern(bitmap)) << width;
  }
}

TEST_F(BitmapStorage, PinnedRowStaysMappedWhileOtherRowsAreReached) {
  TPxBitmap bitmap;
  InTempFile(bitmap);
  ASSERT_TRUE(bitmap.Allocate(1 << 20, 8, px24RGB));
  FillPattern(bitmap);
  // Rows 1 to 6 are reached through Scanline while rows 0 and 7 are pinned. Each row is 3 MiB and
  // so needs a window of its own, yet the pinned data keeps the pattern and writes through it
  // reach the bitmap.
  TPxPinnedRow first = bitmap.PinScanline(0);
  TPxPinnedRow last = bitmap.PinScanline(7);
  for (int y = 1; y < 7; ++y) bitmap.Scanline(y)[0] = 0xAB;
  EXPECT_EQ(first.Data()[5], PatternByte(5, 0));
  EXPECT_EQ(last.Data()[5], PatternByte(5, 7));
  first.Data()[0] = 0xCD;
  EXPECT_EQ(bitmap.Scanline(0)[0], 0xCD);
}

TEST_F(BitmapStorage, TempFilesAreCreatedPrivatelyAndUnlinked) {
  // A directory of its own, pointed to by TMPDIR, so every file in it belongs to this bitmap.
  char dir[] = "/tmp/veilpix-tmpXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  setenv("TMPDIR", dir, 1);
  {
    TPxBitmap bitmap;
    InTempFile(bitmap);
    EXPECT_TRUE(bitmap.Allocate(16, 16, px24RGB));
    EXPECT_EQ(bitmap.Location(), pxTempFile);
    DIR* listing = opendir(dir);
    int entries = 0;
    while (dirent* e = readdir(listing)) entries += e->d_name[0] != '.';
    closedir(listing);
    EXPECT_EQ(entries, 0);
  }
  // TMPDIR is put back as it was, or removed if it was unset.
  if (old != nullptr) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
  rmdir(dir);
}

TEST_F(BitmapStorage, UnusableTempDirectoryFallsBackToMemory) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  // A directory that does not exist makes the temporary file fail; Allocate must still succeed, in
  // memory.
  setenv("TMPDIR", "/nonexistent/veilpix", 1);
  TPxBitmap bitmap;
  InTempFile(bitmap);
  EXPECT_TRUE(bitmap.Allocate(8, 8, px8g));
  EXPECT_EQ(bitmap.Location(), pxMemory);
  if (old != nullptr) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
}

namespace {

// Refuses blocks above a limit, as a fragmented address space would.
std::size_t g_blockLimit = 0;
// Any request larger than g_blockLimit fails, so a limit of 0 fails every nonzero request.
void* LimitedMalloc(std::size_t bytes) { return bytes > g_blockLimit ? nullptr : std::malloc(bytes); }

}  // namespace

TEST_F(BitmapStorage, NoSingleBlockGivesSegmentsStoredTopDown) {
  g_blockLimit = 12u << 20;  // a 40 MiB image fits in four 10 MiB segments
  StorageSettings().allocateBlock = LimitedMalloc;
  TPxBitmap bitmap(4096, 3414, px24RGB);  // 12288 bytes a row, 853.5 rows a segment
  // Segments still count as memory storage.
  ASSERT_EQ(bitmap.Location(), pxMemory);
  // Within a segment rows run top-down: row 1 lies one RowLength after row 0, unlike rows in the
  // single bottom-up block.
  EXPECT_EQ(bitmap.Scanline(1) - bitmap.Scanline(0), bitmap.RowLength());
  FillPattern(bitmap);
  EXPECT_TRUE(HasPattern(bitmap));
}

// Decoders write straight into BottomUpRows: it must be the block every
// row lies in, and null wherever rows do not lie in one.
TEST_F(BitmapStorage, BottomUpRowsOnlyForOneMemoryBlock) {
  struct Case {
    const char* name;
    TPxLocation location;
    std::size_t blockLimit;  // 0: any block
    int height;              // of 12288-byte rows
    bool oneBlock;
  };
  // 40 MiB do not fit in one 12 MiB block: four 10 MiB segments.
  const Case cases[] = {
      {"memory", pxMemory, 0, 3414, true},
      {"segments", pxMemory, 12u << 20, 3414, false},
      {"temporary file", pxTempFile, 0, 5, false},
      {"platform bitmap", pxTBitmap, 0, 5, false},
  };
  for (const Case& c : cases) {
    // Each case starts from default settings, so only the segments case uses the limited
    // allocator.
    StorageSettings() = TPxStorageSettings{};
    g_blockLimit = c.blockLimit;
    if (c.blockLimit != 0) StorageSettings().allocateBlock = LimitedMalloc;
    TPxBitmap bitmap;
    bitmap.SetLocation(c.location);
    if (c.location == pxTempFile) InTempFile(bitmap);
    ASSERT_TRUE(bitmap.Allocate(4096, c.height, px24RGB)) << c.name;
    ASSERT_EQ(bitmap.Location(), c.location) << c.name;
    // Null for segments, temporary files and platform bitmaps, where the rows are not in one
    // block.
    std::uint8_t* block = bitmap.BottomUpRows();
    if (!c.oneBlock) {
      EXPECT_EQ(block, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(block, nullptr) << c.name;
    // In the one-block case row y lies (height - 1 - y) rows of 12288 bytes above the block start;
    // the last row is the block start itself.
    for (int y : {0, 1, c.height / 2, c.height - 1})
      EXPECT_EQ(bitmap.Scanline(y), block + std::size_t{12288} * (c.height - 1 - y)) << y;
  }
  EXPECT_EQ(TPxBitmap().BottomUpRows(), nullptr);
}

TEST_F(BitmapStorage, NoMemoryFallsBackToTempFileOrFails) {
  // A limit of 0 makes every memory block fail, so the 64 x 64 bitmap goes to a temporary file.
  g_blockLimit = 0;
  StorageSettings().allocateBlock = LimitedMalloc;
  TPxBitmap fallback(64, 64, px24RGB);
  EXPECT_EQ(fallback.Location(), pxTempFile);
  FillPattern(fallback);
  EXPECT_TRUE(HasPattern(fallback));

  // With the fallback off, the same failure makes Allocate return false and leaves the bitmap
  // empty.
  StorageSettings().tempFileFallbackAllowed = false;
  TPxBitmap none;
  EXPECT_FALSE(none.Allocate(64, 64, px24RGB));
  EXPECT_TRUE(none.IsEmpty());
}

TEST_F(BitmapStorage, LocationChangesMoveRowsPaletteAndAlpha) {
  TPxBitmap bitmap(13, 11, px8p);
  FillPattern(bitmap);
  bitmap.SetPaletteEntry(200, TPxRGB{5, 6, 7});
  // One alpha byte is marked to show that the alpha plane moves with its owner.
  bitmap.AlphaChannel()->Scanline(3)[4] = 77;
  bitmap.SetFileStorageThreshold(0);
  bitmap.SetLocation(pxTempFile);
  ASSERT_EQ(bitmap.Location(), pxTempFile);
  ASSERT_EQ(bitmap.AlphaChannel()->Location(), pxTempFile);
  // The threshold is raised first; left at 0 it would send the bitmap back to a temporary file,
  // since the threshold wins over the location asked for, as StorageGoesToTempFileAboveThreshold
  // shows.
  bitmap.SetFileStorageThreshold(1 << 30);
  bitmap.SetLocation(pxMemory);
  ASSERT_EQ(bitmap.Location(), pxMemory);
  EXPECT_TRUE(HasPattern(bitmap));
  TPxRGB entry;
  bitmap.GetPaletteEntry(200, entry);
  EXPECT_EQ(entry, (TPxRGB{5, 6, 7}));
  EXPECT_EQ(bitmap.AlphaChannel()->Scanline(3)[4], 77);
}

TEST_F(BitmapStorage, RowAlignmentChangeKeepsPixels) {
  TPxBitmap bitmap(5, 6, px24RGB);
  FillPattern(bitmap);
  // 5 px24RGB pixels are 15 bytes; 8-bit alignment adds no padding.
  bitmap.SetRowAlignment(8);
  EXPECT_EQ(bitmap.RowLength(), 15);
  EXPECT_TRUE(HasPattern(bitmap));
  bitmap.SetRowAlignment(12);  // not a whole number of bytes: ignored
  EXPECT_EQ(bitmap.RowAlignment(), 8);
}

TEST_F(BitmapStorage, ResizingKeepsTheTopLeftContent) {
  for (bool file : {false, true}) {
    TPxBitmap bitmap;
    if (file) InTempFile(bitmap);
    // Width 10 to 6 and height 8 to 12 must keep the top-left 6 pixels (18 bytes) of the first 8
    // rows; the added rows are not checked.
    ASSERT_TRUE(bitmap.Allocate(10, 8, px24RGB));
    FillPattern(bitmap);
    bitmap.AlphaChannel();
    bitmap.SetWidth(6);
    bitmap.SetHeight(12);
    EXPECT_EQ(bitmap.Width(), 6);
    EXPECT_EQ(bitmap.Height(), 12);
    EXPECT_TRUE(HasPattern(bitmap, 18, 8)) << file;
    // The alpha plane made above follows the new height.
    EXPECT_EQ(bitmap.AlphaChannel()->Height(), 12);
    // A width of 0 empties the bitmap.
    bitmap.SetWidth(0);
    EXPECT_TRUE(bitmap.IsEmpty());
  }
}

// Rows laid anew (over the same memory block when it has room) must stay
// apart and reachable, with the palette and the alpha plane following.
TEST_F(BitmapStorage, HeightWithoutKeptRowsGivesDistinctRowsAndKeepsPalette) {
  struct Case {
    int width, height, newHeight;
    TPxPixelFormat format;
    bool file;
  };
  const Case cases[] = {
      {6000, 40, 41, px24RGB, false},  // one row more: the block's room
      {8, 30, 300, px1g, false},       // more rows than the room: a new block
      {33, 20, 19, px8p, false},
      {33, 20, 3, px8p, false},        // far smaller: a new block
      {10, 8, 12, px8p, true},
  };
  for (const Case& c : cases) {
    TPxBitmap bitmap;
    if (c.file) InTempFile(bitmap);
    ASSERT_TRUE(bitmap.Allocate(c.width, c.height, c.format));
    bitmap.SetPaletteEntry(3, TPxRGB{9, 8, 7});
    bitmap.AlphaChannel();
    // Rows are laid anew without keeping content. The pattern is written only after the change, so
    // rows sharing memory would overwrite each other's bytes and fail the check.
    bitmap.SetHeightDiscardingRows(c.newHeight);
    ASSERT_EQ(bitmap.Height(), c.newHeight) << c.width;
    FillPattern(bitmap);
    EXPECT_TRUE(HasPattern(bitmap)) << c.width << " " << c.newHeight;
    ASSERT_EQ(bitmap.AlphaChannel()->Height(), c.newHeight);
    // The alpha plane gets the same check, to show that its rows are distinct too.
    FillPattern(*bitmap.AlphaChannel());
    EXPECT_TRUE(HasPattern(*bitmap.AlphaChannel()));
    if (c.format == px8p) {
      TPxRGB entry;
      bitmap.GetPaletteEntry(3, entry);
      EXPECT_EQ(entry, (TPxRGB{9, 8, 7}));
    }
  }
}

TEST_F(BitmapStorage, FormatWidthAndHeightCanBeSetOneAfterTheOther) {
  TPxBitmap bitmap;
  // Storage is made only once format, width and height are all set, so width without height leaves
  // the bitmap empty.
  bitmap.SetPixelFormat(px24RGB);
  bitmap.SetWidth(4);
  EXPECT_TRUE(bitmap.IsEmpty());
  bitmap.SetHeight(3);
  EXPECT_FALSE(bitmap.IsEmpty());
  EXPECT_NE(bitmap.Scanline(2), nullptr);
}

TEST_F(BitmapStorage, AssignCopiesEverything) {
  for (bool file : {false, true}) {
    TPxBitmap source;
    if (file) InTempFile(source);
    ASSERT_TRUE(source.Allocate(7, 5, px8p));
    FillPattern(source);
    source.SetPaletteEntry(3, TPxRGB{9, 8, 7});
    source.AlphaChannel()->Scanline(0)[0] = 1;
    TPxBitmap copy;
    if (file) InTempFile(copy);
    // Copies location, format, pixels, palette and alpha, and the copied alpha is still marked as
    // an alpha channel.
    copy.Assign(source);
    EXPECT_EQ(copy.Location(), source.Location());
    EXPECT_EQ(copy.PixelFormat(), px8p);
    EXPECT_TRUE(HasPattern(copy));
    TPxRGB entry;
    copy.GetPaletteEntry(3, entry);
    EXPECT_EQ(entry, (TPxRGB{9, 8, 7}));
    ASSERT_TRUE(copy.HasAlphaChannel());
    EXPECT_TRUE(copy.AlphaChannel()->IsAlphaChannel());
    EXPECT_EQ(copy.AlphaChannel()->Scanline(0)[0], 1);

    TPxBitmap plain(7, 5, px24RGB);
    // A source without alpha removes the copy's alpha, and an empty source empties the copy.
    copy.Assign(plain);
    EXPECT_FALSE(copy.HasAlphaChannel());
    copy.Assign(TPxBitmap());
    EXPECT_TRUE(copy.IsEmpty());
  }
}

// Taking over must hand on the very rows (no copy) with everything that
// describes them, in every storage, and leave the source empty.
TEST_F(BitmapStorage, TakeContentOfMovesRowsPaletteAlphaAndRange) {
  for (bool file : {false, true}) {
    TPxBitmap source;
    if (file) InTempFile(source);
    ASSERT_TRUE(source.Allocate(7, 5, px8p));
    FillPattern(source);
    source.SetPaletteEntry(3, TPxRGB{9, 8, 7});
    source.SetValueRange(2, 200);
    source.SetRowAlignment(8);
    source.AlphaChannel()->Scanline(0)[0] = 1;
    const TPxLocation location = source.Location();
    // Only the memory case compares row addresses; for the temporary file only the bytes are
    // checked.
    const std::uint8_t* rows = file ? nullptr : source.Scanline(0);

    TPxBitmap target(3, 3, px24RGB);
    // The target's own 3 x 3 px24RGB content is replaced by the source's.
    target.TakeContentOf(source);
    // The source gives up its rows, its alpha and its value range.
    EXPECT_TRUE(source.IsEmpty());
    EXPECT_FALSE(source.HasAlphaChannel());
    EXPECT_FALSE(source.HasValueRange());
    EXPECT_EQ(target.Location(), location);
    EXPECT_EQ(target.RowAlignment(), 8);
    if (rows != nullptr) EXPECT_EQ(target.Scanline(0), rows);
    EXPECT_TRUE(HasPattern(target));
    TPxRGB entry;
    target.GetPaletteEntry(3, entry);
    EXPECT_EQ(entry, (TPxRGB{9, 8, 7}));
    EXPECT_EQ(target.ValueRangeMax(), 200);
    ASSERT_TRUE(target.HasAlphaChannel());
    EXPECT_EQ(target.AlphaChannel()->Scanline(0)[0], 1);
  }
}

TEST_F(BitmapStorage, ReleaseStorageEmptiesAndOptionallyKeepsAlpha) {
  TPxBitmap bitmap(4, 4, px24RGB);
  bitmap.AlphaChannel();
  // false keeps the alpha plane while the pixel storage goes; true drops the alpha as well.
  bitmap.ReleaseStorage(false);
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_TRUE(bitmap.HasAlphaChannel());
  bitmap.ReleaseStorage(true);
  EXPECT_FALSE(bitmap.HasAlphaChannel());
}

// ---- Display storage ---------------------------------------------------------

TEST_F(BitmapStorage, DisplayStorageHoldsOnlyPlatformFormats) {
  struct Case {
    TPxPixelFormat asked;
    TPxPixelFormat held;  // pxNone: refused
  };
  // px16g is held as px8g; px32f, pxCMYK, pxRGB48 and pxCIELab have no platform form and are
  // refused.
  const Case cases[] = {
      {px1g, px1g},       {px8p, px8p},     {px8g, px8g},      {px16g, px8g},
      {px24RGB, px24RGB}, {px32RGB, px32RGB}, {px32f, pxNone}, {pxCMYK, pxNone},
      {pxRGB48, pxNone},  {pxCIELab, pxNone},
  };
  for (const Case& c : cases) {
    TPxBitmap bitmap;
    bitmap.SetLocation(pxTBitmap);
    const bool ok = bitmap.Allocate(6, 3, c.asked);
    EXPECT_EQ(ok, c.held != pxNone) << PixelFormatName(c.asked);
    if (!ok) {
      // A refusal leaves a message in LastError that begins with the pixel format's name.
      EXPECT_EQ(bitmap.LastError(), std::string(PixelFormatName(c.asked)) +
                                        " pixel format not allowed when Location=pxTBitmap "
                                        "Please set TImageView.LegacyBitmap=false.");
      continue;
    }
    EXPECT_EQ(bitmap.PixelFormat(), c.held);
    ASSERT_NE(bitmap.CurrentPlatformBitmap(), nullptr);
  }
}

TEST_F(BitmapStorage, WrappedPlatformBitmapIsReReadOnEveryQuery) {
  TPxDib dib;
  ASSERT_TRUE(dib.Create(5, 4, 32));
  TPxBitmap bitmap;
  // The bitmap reads the dib in place, so a write through Scanline shows up in the dib's row.
  bitmap.WrapPlatformBitmap(&dib);
  EXPECT_EQ(bitmap.Location(), pxTBitmap);
  EXPECT_EQ(bitmap.PixelFormat(), px32RGB);
  bitmap.Scanline(0)[0] = 42;
  EXPECT_EQ(dib.Row(0)[0], 42);

  bitmap.SetPixelFormat(px24RGB);  // a 32-bit display image stays 32-bit
  EXPECT_EQ(bitmap.PixelFormat(), px32RGB);
  // 5 pixels of 4 bytes give 20, with no padding needed.
  EXPECT_EQ(bitmap.RowLength(), 20);

  // Recreating the dib as 8-bit with a gray ramp changes what the bitmap reports, with no call on
  // the bitmap: width 9, px8g, and 9 bytes padded to 12.
  ASSERT_TRUE(dib.Create(9, 2, 8));
  dib.SetGrayRampPalette();
  EXPECT_EQ(bitmap.Width(), 9);
  EXPECT_EQ(bitmap.PixelFormat(), px8g);
  EXPECT_EQ(bitmap.RowLength(), 12);
}

TEST_F(BitmapStorage, PlatformBitmapHandsOverTheRows) {
  TPxBitmap bitmap(6, 5, px24RGB);
  FillPattern(bitmap);
  // Asking for the platform bitmap moves the storage to pxTBitmap. Byte 17 of row 4 is the last
  // pixel byte of the 18-byte row.
  TPxDib* dib = bitmap.PlatformBitmap();
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(bitmap.Location(), pxTBitmap);
  EXPECT_EQ(dib->BitCount(), 24);
  EXPECT_EQ(dib->Row(4)[17], PatternByte(17, 4));
  EXPECT_TRUE(HasPattern(bitmap));
}

TEST_F(BitmapStorage, AssignFromPlatformBitmapByPlatformFormat) {
  struct Case {
    int bits;
    TPxDib::Kind kind;
    bool blackWhite;
    Bytes row;  // first row bytes of the platform bitmap, 4 pixels wide
    TPxPixelFormat format;
    Bytes pixels;  // first row pixel bytes of the result
  };
  // 1-bit black and white stays px1g. Any other 1-bit palette, and 4-bit, give px8p with one index
  // a pixel, high bits first: 0xA0 gives 1, 0, 1, 0 and 0x1F, 0x3C give 1, 15, 3, 12. 16-bit
  // pixels are little-endian words widened to blue, green, red bytes: in 5-5-5, 0x7C1F is full red
  // and blue (0xF8 each) and 0x03E0 is full green; in 5-6-5, 0x07E0 gives green 0xFC and 0xF800
  // gives red 0xF8.
  const Case cases[] = {
      {1, TPxDib::Kind::Rgb, true, {0xA0}, px1g, {0xA0}},
      {1, TPxDib::Kind::Rgb, false, {0xA0}, px8p, {1, 0, 1, 0}},
      {4, TPxDib::Kind::Rgb, false, {0x1F, 0x3C}, px8p, {1, 15, 3, 12}},
      {8, TPxDib::Kind::Rgb, false, {9, 8, 7, 6}, px8p, {9, 8, 7, 6}},
      {16, TPxDib::Kind::Rgb, false, {0x1F, 0x7C, 0xE0, 0x03, 0, 0, 0, 0}, px24RGB,
       {0xF8, 0, 0xF8, 0, 0xF8, 0, 0, 0, 0, 0, 0, 0}},
      {16, TPxDib::Kind::Rgb565, false, {0xE0, 0x07, 0x00, 0xF8, 0, 0, 0, 0}, px24RGB,
       {0, 0xFC, 0, 0, 0, 0xF8, 0, 0, 0, 0, 0, 0}},
      {24, TPxDib::Kind::Rgb, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, px24RGB,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {32, TPxDib::Kind::Rgb, false, Bytes(16, 0x33), px32RGB, Bytes(16, 0x33)},
  };
  for (const Case& c : cases) {
    TPxDib dib;
    ASSERT_TRUE(dib.Create(4, 2, c.bits, c.kind));
    if (c.bits == 1) {
      if (c.blackWhite) dib.SetBlackWhitePalette(); else dib.Palette() = {{1, 2, 3}, {4, 5, 6}};
    }
    std::memcpy(dib.Row(0), c.row.data(), c.row.size());
    TPxBitmap bitmap;
    bitmap.AssignFromPlatformBitmap(dib);
    ASSERT_EQ(bitmap.PixelFormat(), c.format) << c.bits;
    EXPECT_EQ(RowBytes(bitmap, 0), c.pixels) << c.bits;
    if (c.format == px8p) {
      // 8-bit gets a 256-entry palette; 1-bit and 4-bit get 2 and 16 entries.
      EXPECT_EQ(bitmap.PaletteCount(), c.bits == 8 ? 256 : 1 << c.bits);
    }
  }
}

TEST_F(BitmapStorage, DeviceDependentPlatformBitmapIsNotCopied) {
  TPxBitmap bitmap(3, 3, px8g);
  FillPattern(bitmap);
  TPxDib dib;
  ASSERT_TRUE(dib.Create(5, 5, 24, TPxDib::Kind::DeviceDependent));
  // A device-dependent platform bitmap is not read, so the bitmap keeps its 3 x 3 size and its
  // pattern.
  bitmap.AssignFromPlatformBitmap(dib);
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_TRUE(HasPattern(bitmap));
}

TEST_F(BitmapStorage, DisplayStorageTurnsOtherPlatformFormatsInto24Bit) {
  TPxDib dib;
  ASSERT_TRUE(dib.Create(2, 1, 8));
  dib.Palette()[5] = TPxRGB{10, 20, 30};
  dib.Row(0)[1] = 5;
  TPxBitmap bitmap;
  bitmap.SetLocation(pxTBitmap);
  // Display storage turns the 8-bit dib into px24RGB through its palette, so pixel 1, index 5,
  // becomes 10, 20, 30.
  bitmap.AssignFromPlatformBitmap(dib);
  EXPECT_EQ(bitmap.Location(), pxTBitmap);
  ASSERT_EQ(bitmap.PixelFormat(), px24RGB);
  EXPECT_EQ(RowBytes(bitmap, 0), (Bytes{0, 0, 0, 10, 20, 30}));
}
