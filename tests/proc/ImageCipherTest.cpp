/*
 * Tests for enciphering image rows with a keyword-derived key through TImageProc, checked first
 * against known answers printed by an independent script. ParseOracle turns the script's tagged
 * text, once per run, into key, block, image and progress cases. The image cases write oracle rows
 * into bitmaps with padded rows and compare every plane, the padding and the palette afterwards.
 * Further tests cover alpha planes, empty bitmaps, threading, round trips, undo snapshots, and the
 * SIMD row kernels against the scalar one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Oracle.h"
#include "bitmap/Bitmap.h"
#include "proc/CipherKernels.h"
#include "proc/ImageCipher.h"
#include "proc/ImageProc.h"
#include "proc/ProcTestSupport.h"
#include "proc/UndoCaptions.h"

namespace {

// ---- Known answers from the independent script ------------------------------

struct KeyCase {
  std::string keyword;
  Bytes key;
};

struct BlockCase {
  Bytes key, plain, enciphered, deciphered;
};

struct ImageCase {
  std::string format;
  int width = 0, height = 0;
  bool encrypt = true;
  std::string keyword;
  bool alpha = false;
  // One entry per row, each holding that row's pixel bytes without padding.
  std::vector<Bytes> rowsIn, rowsOut;    // colour plane
  std::vector<Bytes> alphaIn, alphaOut;  // alpha plane, when present
};

struct ProgressCase {
  int height = 0;
  // The expected percentage reported after each row, one value per row.
  std::vector<int> reports;
};

struct Oracle {
  std::vector<KeyCase> keys;
  std::vector<BlockCase> blocks;
  std::vector<ImageCase> images;
  std::vector<ProgressCase> progress;
};

std::string TextFromHex(const std::string& hex) {
  const Bytes bytes = FromHex(hex);
  return std::string(bytes.begin(), bytes.end());
}

// Each row line holds a tag, which is read and ignored, followed by the hex bytes before and
// after; malformed input stops the loop early and leaves fewer rows than count.
void ReadImageRows(std::istream& in, int count, std::vector<Bytes>& before,
                   std::vector<Bytes>& after) {
  std::string tag, from, to;
  for (int r = 0; r < count && in >> tag >> from >> to; ++r) {
    before.push_back(FromHex(from));
    after.push_back(FromHex(to));
  }
}

Oracle ParseOracle(const std::string& text) {
  Oracle oracle;
  std::istringstream in(text);
  std::string tag;
  // Tags other than the four known ones are skipped one word at a time.
  while (in >> tag) {
    if (tag == "key") {
      std::string keyword, key;
      in >> keyword >> key;
      // Keywords arrive as hex, so spaces and other bytes survive the split on whitespace.
      oracle.keys.push_back({TextFromHex(keyword), FromHex(key)});
    } else if (tag == "block") {
      std::string hex[4];
      in >> hex[0] >> hex[1] >> hex[2] >> hex[3];
      // The fields are the key, the plaintext, the plaintext enciphered, and the plaintext
      // deciphered.
      oracle.blocks.push_back({FromHex(hex[0]), FromHex(hex[1]), FromHex(hex[2]), FromHex(hex[3])});
    } else if (tag == "image") {
      ImageCase c;
      std::string direction, keyword;
      int alpha = 0;
      in >> c.format >> c.width >> c.height >> direction >> keyword >> alpha;
      c.encrypt = direction == "encrypt";
      c.keyword = TextFromHex(keyword);
      c.alpha = alpha != 0;
      // Colour rows come first, followed by alpha rows when the alpha flag is nonzero.
      ReadImageRows(in, c.height, c.rowsIn, c.rowsOut);
      if (c.alpha) ReadImageRows(in, c.height, c.alphaIn, c.alphaOut);
      oracle.images.push_back(std::move(c));
    } else if (tag == "progress") {
      ProgressCase c;
      in >> c.height;
      c.reports.resize(static_cast<std::size_t>(c.height));
      for (int& per : c.reports) in >> per;
      oracle.progress.push_back(std::move(c));
    }
  }
  return oracle;
}

const Oracle& KnownAnswers() {
  // The script runs once per test program, and later calls reuse the parsed cases.
  static const Oracle oracle = ParseOracle(RunOracle("cipher_kat.py"));
  return oracle;
}

TPxPixelFormat FormatNamed(const std::string& name) {
  for (int f = 0; f < kPixelFormatCount; ++f) {
    const auto format = static_cast<TPxPixelFormat>(f);
    if (name == PixelFormatName(format)) return format;
  }
  // An unknown name fails the current test and yields pxNone, so the caller can carry on.
  ADD_FAILURE() << "unknown pixel format " << name;
  return pxNone;
}

TPxCipherKey KeyFrom(const Bytes& bytes) {
  TPxCipherKey key{};
  // Shorter input leaves the remaining key bytes zero, and longer input is cut to the key size.
  std::copy_n(bytes.begin(), std::min(bytes.size(), key.size()), key.begin());
  return key;
}

// Filler for row padding, which ExpectPlane checks afterwards to show the cipher stays within each
// row's pixel bytes.
constexpr std::uint8_t kPadding = 0xA5;

// Writes one plane from the oracle rows, padding bytes set to kPadding.
void SetPlane(TPxBitmap& plane, const std::vector<Bytes>& rows) {
  for (int r = 0; r < plane.Height(); ++r) {
    std::uint8_t* row = plane.Scanline(r);
    // The whole stored row, padding included, is filled first, and then the oracle row overwrites
    // the pixel bytes.
    std::fill_n(row, plane.RowLength(), kPadding);
    std::copy(rows[r].begin(), rows[r].end(), row);
  }
}

void ExpectPlane(const TPxBitmap& plane, const std::vector<Bytes>& rows) {
  // The bytes per row that the cipher covers; whatever lies beyond them up to RowLength is
  // padding.
  const int covered = plane.PixelBytesPerRow();
  for (int r = 0; r < plane.Height(); ++r) {
    const std::uint8_t* row = plane.Scanline(r);
    EXPECT_EQ(Bytes(row, row + covered), rows[r]) << "row " << r;
    EXPECT_TRUE(std::all_of(row + covered, row + plane.RowLength(),
                            [](std::uint8_t b) { return b == kPadding; }))
        << "padding of row " << r;
  }
}

// Guards against a script that printed nothing, which would let every loop below pass without
// checking anything.
TEST(ImageCipherOracleTest, ScriptProducedEveryKindOfCase) {
  const Oracle& oracle = KnownAnswers();
  EXPECT_FALSE(oracle.keys.empty());
  EXPECT_FALSE(oracle.blocks.empty());
  EXPECT_FALSE(oracle.images.empty());
  EXPECT_FALSE(oracle.progress.empty());
}

TEST(ImageCipherOracleTest, KeywordToKey) {
  for (const KeyCase& c : KnownAnswers().keys) {
    const TPxCipherKey key = KeywordToKey(c.keyword);
    EXPECT_EQ(Bytes(key.begin(), key.end()), c.key) << "keyword '" << c.keyword << "'";
  }
}

TEST(ImageCipherOracleTest, Blocks) {
  for (const BlockCase& c : KnownAnswers().blocks) {
    const TPxCipherKey key = KeyFrom(c.key);
    Bytes block = c.plain;
    EncipherBlock(block.data(), key);
    EXPECT_EQ(block, c.enciphered);
    // Deciphering starts again from the plaintext, so each direction is checked against the script
    // on its own, not as the inverse of the other.
    block = c.plain;
    DecipherBlock(block.data(), key);
    EXPECT_EQ(block, c.deciphered);
  }
}

class ImageCipherImageTest : public ::testing::TestWithParam<std::int64_t> {};

// Every oracle image through the processing object, in memory and in a temporary file.
TEST_P(ImageCipherImageTest, MatchesOracle) {
  for (const ImageCase& c : KnownAnswers().images) {
    SCOPED_TRACE(c.format + " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                 (c.encrypt ? " encrypt" : " decrypt"));
    TPxBitmap bitmap;
    // A threshold of 2^40 bytes keeps every case in memory, while 0 sends every case to a
    // temporary file, as the assertion below requires.
    bitmap.SetFileStorageThreshold(GetParam());
    ASSERT_TRUE(bitmap.Allocate(c.width, c.height, FormatNamed(c.format)));
    ASSERT_EQ(bitmap.Location(), GetParam() == 0 ? pxTempFile : pxMemory);
    // Paletted formats get distinct entries, and a copy of them lets the test show that the cipher
    // leaves the palette alone.
    for (int i = 0; i < bitmap.PaletteCount(); ++i) {
      const auto v = static_cast<std::uint8_t>(i);
      bitmap.SetPaletteEntry(
          i, TPxRGB{v, static_cast<std::uint8_t>(~v), static_cast<std::uint8_t>(v ^ 0x5A)});
    }
    std::vector<TPxRGB> palette(bitmap.PaletteEntries(),
                                bitmap.PaletteEntries() + bitmap.PaletteCount());
    SetPlane(bitmap, c.rowsIn);
    if (c.alpha) SetPlane(*bitmap.AlphaChannel(), c.alphaIn);

    TImageProc proc(bitmap);
    c.encrypt ? proc.Encrypt(c.keyword) : proc.Decrypt(c.keyword);

    EXPECT_EQ(bitmap.Width(), c.width);
    EXPECT_EQ(bitmap.Height(), c.height);
    EXPECT_EQ(bitmap.PixelFormat(), FormatNamed(c.format));
    ExpectPlane(bitmap, c.rowsOut);
    // The cipher must neither add nor drop an alpha plane.
    ASSERT_EQ(bitmap.HasAlphaChannel(), c.alpha);
    if (c.alpha) ExpectPlane(*bitmap.AlphaChannel(), c.alphaOut);
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), bitmap.PaletteEntries()));
  }
}

INSTANTIATE_TEST_SUITE_P(Storage, ImageCipherImageTest,
                         ::testing::Values(std::int64_t{1} << 40, std::int64_t{0}),
                         [](const auto& info) { return info.param == 0 ? "TempFile" : "Memory"; });

TEST(ImageCipherOracleTest, ProgressAfterEachRowThenHundred) {
  for (const ProgressCase& c : KnownAnswers().progress) {
    // One-pixel-wide 8-bit images, so only the height shapes the progress.
    TPxBitmap bitmap(1, c.height, px8g);
    TImageProc proc(bitmap);
    EventLog log;
    log.Listen(proc);
    proc.Encrypt("k");
    std::vector<int> expected = c.reports;
    // The per-row reports are followed by 100 and then the finish event.
    expected.insert(expected.end(), {100, EventLog::kFinish});
    EXPECT_EQ(log.events, expected) << "height " << c.height;
  }
}

// ---- Behaviour of the operations ---------------------------------------------

TEST(ImageCipherTest, AlphaPlaneFollowsTheColourPlane) {
  TPxBitmap bitmap(3, 4, px24RGB);
  FillPattern(bitmap, 1);
  FillPattern(*bitmap.AlphaChannel(), 2);
  const Bytes alphaBefore = PixelBytes(*bitmap.AlphaChannel());
  TImageProc proc(bitmap);
  std::vector<int> reports;
  std::vector<bool> alphaChanged;
  // Records each report, and whether the alpha plane has changed yet at that moment.
  proc.OnProgress = [&](TPxObject* sender, int per) {
    EXPECT_EQ(sender, &proc);
    reports.push_back(per);
    alphaChanged.push_back(PixelBytes(*bitmap.AlphaChannel()) != alphaBefore);
  };
  proc.Encrypt("Veilpix");
  // Four rows give reports of 0, 25, 50 and 75 per plane (100 x row / 4, with row counted from 0),
  // colour plane first; the alpha plane has already changed at its own first report, so each
  // report follows its row, and a single 100 ends the run.
  EXPECT_EQ(reports, (std::vector<int>{0, 25, 50, 75, 0, 25, 50, 75, 100}));
  EXPECT_EQ(alphaChanged,
            (std::vector<bool>{false, false, false, false, true, true, true, true, true}));
}

TEST(ImageCipherTest, EmptyBitmapTouchesNoRowAndStillFinishes) {
  TPxBitmap bitmap;
  TImageProc proc(bitmap);
  EventLog log;
  log.Listen(proc);
  proc.Decrypt("key");
  // With no rows there are no per-row reports, but 100 and the finish event still arrive.
  EXPECT_EQ(log.events, (std::vector<int>{100, EventLog::kFinish}));
  EXPECT_TRUE(bitmap.IsEmpty());
  // The cipher must not create an alpha plane on an empty bitmap.
  EXPECT_FALSE(bitmap.HasAlphaChannel());
}

// Rows split over threads give the bytes and the progress of one thread, in
// memory (rows bottom-up) and in display storage, with an alpha plane.
TEST(ImageCipherTest, ThreadsGiveTheBytesAndProgressOfOneThread) {
  struct Case {
    int width, height;
    TPxPixelFormat format;
    TPxLocation location;
  };
  // Shapes include a single column, 3 rows shared by 3 threads, and 1-bit rows of 13 bytes that
  // are not a multiple of 8.
  const Case cases[] = {{37, 29, px24RGB, pxMemory}, {37, 29, px24RGB, pxTBitmap},
                        {1, 50, px24RGB, pxMemory},  {101, 3, px32RGB, pxTBitmap},
                        {100, 41, px1g, pxMemory},   {13, 97, px8g, pxMemory}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " " << Name(c.format)
                                      << " location " << int{c.location});
    std::vector<Bytes> results;
    std::vector<std::vector<int>> progress;
    for (const int threads : {1, 2, 3}) {
      TPxBitmap bitmap;
      bitmap.SetLocation(c.location);
      ASSERT_TRUE(bitmap.Allocate(c.width, c.height, c.format));
      FillPattern(bitmap, 5);
      // Each run builds a fresh bitmap from the same seeds, so all three runs start from identical
      // bytes.
      FillPattern(*bitmap.AlphaChannel(), 6);
      TImageProc proc(bitmap);
      proc.Threads = threads;
      EventLog log;
      log.Listen(proc);
      proc.Encrypt("Veilpix");
      Bytes bytes = PixelBytes(bitmap);
      const Bytes alpha = PixelBytes(*bitmap.AlphaChannel());
      bytes.insert(bytes.end(), alpha.begin(), alpha.end());
      results.push_back(bytes);
      progress.push_back(log.events);
    }
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[2], results[0]);
    // Progress must match as well, so splitting rows over threads may neither reorder nor repeat
    // reports.
    EXPECT_EQ(progress[1], progress[0]);
    EXPECT_EQ(progress[2], progress[0]);
  }
}

enum class Step { Encrypt, Decrypt, EncryptKey, DecryptKey };

struct RoundTrip {
  const char* name;
  // Each step names an operation and its keyword; the Key forms pass the key derived from the
  // keyword instead.
  std::vector<std::pair<Step, const char*>> steps;
};

// Each sequence restores the picture exactly.
TEST(ImageCipherTest, RoundTripsRestoreEveryByte) {
  const RoundTrip trips[] = {
      {"encrypt, decrypt", {{Step::Encrypt, "Veilpix"}, {Step::Decrypt, "Veilpix"}}},
      {"decrypt, encrypt", {{Step::Decrypt, "Veilpix"}, {Step::Encrypt, "Veilpix"}}},
      {"wrong keyword undone",
       {{Step::Encrypt, "right"},
        {Step::Decrypt, "wrong"},
        {Step::Encrypt, "wrong"},
        {Step::Decrypt, "right"}}},
      {"two and two",
       {{Step::Encrypt, "a"}, {Step::Encrypt, "b"}, {Step::Decrypt, "b"}, {Step::Decrypt, "a"}}},
      {"key and keyword forms",
       {{Step::EncryptKey, "Veilpix"},
        {Step::Decrypt, "Veilpix"},
        {Step::Encrypt, ""},
        {Step::DecryptKey, ""}}},
  };
  struct Shape {
    int width, height;
    TPxPixelFormat format;
    bool alpha;
  };
  // The shapes mix formats, sizes down to a single pixel, and planes with and without alpha.
  const Shape shapes[] = {{5, 3, px24RGB, true},
                          {13, 2, px1g, false},
                          {3, 2, pxRGB48, true},
                          {1, 1, px8g, false},
                          {9, 2, px32f, false}};
  for (const Shape& s : shapes) {
    TPxBitmap bitmap(s.width, s.height, s.format);
    FillPattern(bitmap, 7);
    if (s.alpha) FillPattern(*bitmap.AlphaChannel(), 8);
    const Bytes pixels = PixelBytes(bitmap);
    const Bytes alpha = s.alpha ? PixelBytes(*bitmap.AlphaChannel()) : Bytes{};
    TImageProc proc(bitmap);
    // One processor runs every trip on the same bitmap in turn, so each trip starts from the bytes
    // the previous trip restored.
    for (const RoundTrip& trip : trips) {
      bool changed = false;
      for (const auto& [step, keyword] : trip.steps) {
        switch (step) {
          case Step::Encrypt: proc.Encrypt(keyword); break;
          case Step::Decrypt: proc.Decrypt(keyword); break;
          // Because a key-form encrypt is undone by a keyword-form decrypt, passing KeywordToKey
          // of a keyword must act like passing the keyword itself.
          case Step::EncryptKey: proc.Encrypt(KeywordToKey(keyword)); break;
          case Step::DecryptKey: proc.Decrypt(KeywordToKey(keyword)); break;
        }
        // Tracks whether any step altered the pixels, so a cipher that did nothing cannot pass
        // just by leaving the bytes alone.
        changed = changed || PixelBytes(bitmap) != pixels;
      }
      SCOPED_TRACE(std::string(trip.name) + " on " + PixelFormatName(s.format));
      EXPECT_TRUE(changed);
      EXPECT_EQ(PixelBytes(bitmap), pixels);
      if (s.alpha) {
        EXPECT_EQ(PixelBytes(*bitmap.AlphaChannel()), alpha);
      }
    }
  }
}

TEST(ImageCipherTest, SnapshotIsTakenForAllButThinImages) {
  struct Case {
    int width, height;
    bool encrypt;
    int snapshots;
    const char* caption;
  };
  // Images only one pixel wide or one pixel high are still changed, but the test expects no undo
  // snapshot for them; larger images take one, captioned by direction.
  const Case cases[] = {{4, 4, true, 1, kUndoCaptionEncrypt},
                        {4, 4, false, 1, kUndoCaptionDecrypt},
                        {1, 100, true, 0, ""},
                        {100, 1, false, 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    TPxObject owner;
    TImageProc proc(&owner);
    ASSERT_TRUE(proc.Bitmap()->Allocate(c.width, c.height, px24RGB));
    FillPattern(*proc.Bitmap(), 5);
    const Bytes before = PixelBytes(*proc.Bitmap());
    c.encrypt ? proc.Encrypt("key") : proc.Decrypt("key");
    EXPECT_NE(PixelBytes(*proc.Bitmap()), before);
    ASSERT_EQ(proc.UndoCount(), c.snapshots);
    if (c.snapshots == 0) continue;
    EXPECT_EQ(proc.GetUndoCaption(0), c.caption);
    // Undoing the snapshot restores the bytes from before the operation.
    proc.Undo();
    EXPECT_EQ(PixelBytes(*proc.Bitmap()), before);
  }
}

// ---- Row kernels --------------------------------------------------------------

class CipherKernelTest : public ::testing::TestWithParam<TPxCipherKernel> {};

// Every length up to a few whole SIMD steps and their remainders; bytes after
// the last whole block stay as they were.
TEST_P(CipherKernelTest, SameBytesAsScalar) {
  // Skips instead of failing when this CPU cannot run the kernel.
  if (!CipherKernelSupported(GetParam())) GTEST_SKIP() << "CPU lacks this kernel";
  // A fixed seed keeps the row and key bytes the same on every run.
  std::mt19937 random(42);
  for (std::size_t length = 0; length <= 3200; ++length) {  // three AVX-512 steps and more
    // Eight spare bytes past the row's end show that a kernel writes nothing after its last whole
    // block.
    Bytes row(length + 8);
    for (std::uint8_t& b : row) b = static_cast<std::uint8_t>(random());
    TPxCipherKey key;
    for (std::uint8_t& b : key) b = static_cast<std::uint8_t>(random());
    for (auto direction : {TPxCipherDirection::Encipher, TPxCipherDirection::Decipher}) {
      Bytes scalar = row;
      Bytes simd = row;
      CipherBlocks(scalar.data(), length / 8, key, direction, TPxCipherKernel::Scalar);
      CipherBlocks(simd.data(), length / 8, key, direction, GetParam());
      ASSERT_EQ(simd, scalar) << "length " << length;
      // Compares with the untouched row from the first byte after the last whole block, so a
      // partial trailing block and the spare bytes keep the values they were generated with.
      ASSERT_TRUE(std::equal(row.begin() + static_cast<std::ptrdiff_t>(length / 8 * 8), row.end(),
                             simd.begin() + static_cast<std::ptrdiff_t>(length / 8 * 8)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Simd, CipherKernelTest,
                         ::testing::Values(TPxCipherKernel::Avx2, TPxCipherKernel::Avx512),
                         [](const auto& info) {
                           return info.param == TPxCipherKernel::Avx2 ? "Avx2" : "Avx512";
                         });

}  // namespace
