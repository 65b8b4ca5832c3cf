/*
 * Tests sealing, which encrypts a bitmap's colour and alpha bytes in place and appends rows
 * holding a record of header fields, salt, nonce and authentication tag. SealBitmap writes the
 * record, ReadSealHeader reads it back, and UnsealBitmap with the matching key restores every byte
 * and the original height. The tests check round trips across shapes, formats and image files, and
 * that a wrong keyword or any single changed bit is refused through TImageProc::DecryptAny without
 * touching the bitmap. They also compare the record with a direct libsodium XChaCha20-Poly1305
 * encryption and check the bounds on key-derivation limits.
 */
#include "proc/ImageSeal.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <set>
#include <string>
#include <vector>

#include "bitmap/PixelRows.h"
#include "io/TestImages.h"
#include "proc/ImageProc.h"

namespace {

// Cheap limits keep the tests fast; the default limits have a test of their own.
constexpr TPxSealLimits kFastLimits{1, 8};
// A fixed salt, so FastKey derives the same key for the same keyword on every call.
const TPxSealSalt kSalt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

TPxSealKey FastKey(std::string_view keyword) { return TPxSealKey::Derive(keyword, kSalt, kFastLimits); }

struct Planes {
  // Height is compared so that an unseal that leaves the record rows behind fails the equality.
  int height = 0;
  Bytes colour;
  Bytes alpha;  // empty without an alpha channel
  bool operator==(const Planes&) const = default;
};

Planes PlanesOf(TPxBitmap& bitmap) {
  return {bitmap.Height(), PixelBytes(bitmap), bitmap.HasAlphaChannel() ? PixelBytes(*bitmap.AlphaChannel()) : Bytes{}};
}

std::unique_ptr<TPxBitmap> Picture(int width, int height, TPxPixelFormat format, bool alpha, int seed = 1) {
  auto bitmap = PatternBitmap(width, height, format, seed);
  if (alpha) {
    TPxBitmap& plane = *bitmap->AlphaChannel();
    for (int y = 0; y < height; ++y) {
      // The alpha plane gets its own pattern, wrapping modulo 256, so colour and alpha bytes
      // differ and a mix-up between planes shows.
      for (int x = 0; x < width; ++x) plane.Scanline(y)[x] = static_cast<std::uint8_t>(x * 7 + y * 3 + seed);
    }
  }
  return bitmap;
}

struct Shape {
  int width;
  int height;
  TPxPixelFormat format;
  bool alpha;
};

// Shapes include single pixels whose rows are far shorter than the record, one-row and one-column
// images, 8-bit grey, 32-bit and 48-bit formats, and one large image.
const Shape kShapes[] = {
    {1, 1, px24RGB, false},   {1, 1, px24RGB, true},    {2, 3, px24RGB, false},  {29, 1, px24RGB, true},
    {1, 40, px8g, false},     {13, 7, px8g, true},      {33, 9, px32RGB, false}, {17, 5, pxRGB48, false},
    {1000, 700, px24RGB, true},
};

TEST(ImageSealTest, UnsealingGivesBackEveryByteAndTheHeight) {
  const TPxSealKey key = FastKey("right");
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " " + PixelFormatName(s.format));
    auto bitmap = Picture(s.width, s.height, s.format, s.alpha);
    const Planes original = PlanesOf(*bitmap);
    ASSERT_TRUE(SealBitmap(*bitmap, key));
    EXPECT_EQ(bitmap->Width(), s.width);
    // The height grows by the record rows needed for this row length: one row for a 1000-pixel
    // 24-bit row of 3000 bytes, several for short rows.
    EXPECT_EQ(bitmap->Height(), s.height + SealRecordRows(bitmap->PixelBytesPerRow()));
    EXPECT_EQ(bitmap->PixelFormat(), s.format);
    const auto header = ReadSealHeader(*bitmap);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->height, static_cast<std::uint32_t>(s.height));
    const auto rowBytes = static_cast<std::ptrdiff_t>(bitmap->PixelBytesPerRow());
    // The first row must no longer hold the plain bytes it started with.
    EXPECT_NE(RowBytes(*bitmap, 0), Bytes(original.colour.begin(), original.colour.begin() + rowBytes));
    ASSERT_TRUE(UnsealBitmap(*bitmap, *header, key));
    EXPECT_EQ(PlanesOf(*bitmap), original);
    // An unsealed bitmap carries no record.
    EXPECT_EQ(ReadSealState(*bitmap), TPxSealState::None);
  }
}

TEST(ImageSealTest, SealedFilesOpenAfterBmpTiffAndPng) {
  TempDirectory dir;
  const TPxSealKey key = FastKey("files");
  const struct {
    const char* extension;
    bool alpha;
  } cases[] = {{"bmp", false}, {"tif", false}, {"png", false}, {"tif", true}, {"png", true}};
  // Alpha is tried only with TIFF and PNG.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.extension) + (c.alpha ? " with alpha" : ""));
    auto bitmap = Picture(23, 11, px24RGB, c.alpha, 4);
    const Planes original = PlanesOf(*bitmap);
    ASSERT_TRUE(SealBitmap(*bitmap, key));
    const std::string path = dir.File(std::string("sealed.") + c.extension);
    // The file round trip must keep every byte, or the header and tag would not check out.
    SaveImage(*bitmap, path);
    auto loaded = LoadImage(path);
    const auto header = ReadSealHeader(*loaded);
    ASSERT_TRUE(header.has_value());
    ASSERT_TRUE(UnsealBitmap(*loaded, *header, key));
    EXPECT_EQ(PlanesOf(*loaded), original);
  }
}

// Where a bit is flipped: a plane and a byte in it, counted from the first
// covered byte of `row` (negative rows count from the bottom).
struct Flip {
  const char* what;
  bool alphaPlane;
  // Negative values are added to the plane's height.
  int row;
  int byte;
};

// The record starts at the first covered byte below the picture; a
// 10-pixel 24-bit row holds 30 bytes, so the 84-byte record takes 3 rows.
constexpr int kRecordRow = -3;
// The 6-row picture plus 3 record rows gives 9 rows, so row -3 is the first record row and row -4
// the last picture row, whose byte 29 is its last byte; the record holds magic 0-7, header fields
// 8-27, salt 28-43, nonce 44-67, tag 68-83 and zero filler 84-89.
const Flip kFlips[] = {
    {"first pixel byte", false, 0, 0},
    {"last pixel byte", false, -4, 29},
    {"alpha byte", true, 2, 5},
    {"magic", false, kRecordRow, 3},
    {"version", false, kRecordRow, 8},
    {"pixel format", false, kRecordRow, 9},
    {"flags", false, kRecordRow, 10},
    {"kdf", false, kRecordRow, 11},
    {"passes", false, kRecordRow, 12},
    {"memory", false, kRecordRow, 17},
    {"width", false, kRecordRow, 20},
    {"height", false, kRecordRow, 24},
    {"salt", false, kRecordRow + 1, 0},   // record byte 30
    {"nonce", false, kRecordRow + 1, 20},  // record byte 50
    {"tag", false, kRecordRow + 2, 10},    // record byte 70
    {"filler", false, -1, 29},
    {"record row alpha", true, -1, 0},
};

class SealRefusalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 10x6 picture with alpha, so each plane holds 9 rows once sealed.
    sealed_ = Picture(10, 6, px24RGB, true, 9);
    original_ = PlanesOf(*sealed_);
    ASSERT_TRUE(SealBitmap(*sealed_, key_));
  }

  // Decrypting through the processing object: refused, nothing changed.
  void ExpectRefused(TPxBitmap& bitmap, const std::string& keyword) {
    // Refusal must leave both planes and the height unchanged and fire no finish event.
    const Planes before = PlanesOf(bitmap);
    TPxSealKeyring keys(keyword, kFastLimits);
    TImageProc proc(bitmap);
    int events = 0;
    proc.OnFinishWork = [&](TPxObject*) { ++events; };
    EXPECT_TRUE(proc.IsSealed());
    EXPECT_EQ(proc.DecryptAny(keys), TPxDecryptOutcome::Refused);
    EXPECT_EQ(PlanesOf(bitmap), before);
    EXPECT_EQ(events, 0);
  }

  const TPxSealKey key_ = FastKey("right");
  std::unique_ptr<TPxBitmap> sealed_;
  Planes original_;
};

TEST_F(SealRefusalTest, AWrongKeywordIsRefused) {
  // The keywords differ from the right one only in case, or are empty.
  ExpectRefused(*sealed_, "Right");
  ExpectRefused(*sealed_, "");
}

TEST_F(SealRefusalTest, EverySingleBitChangeIsRefused) {
  for (const Flip& flip : kFlips) {
    for (int bit : {0, 7}) {
      SCOPED_TRACE(std::string(flip.what) + " bit " + std::to_string(bit));
      TPxBitmap changed;
      // Each flip works on a copy, so every case starts from the same sealed picture.
      changed.Assign(*sealed_);
      TPxBitmap& plane = flip.alphaPlane ? *changed.AlphaChannel() : changed;
      const int row = flip.row >= 0 ? flip.row : plane.Height() + flip.row;
      // Bits 0 and 7 cover both ends of each byte.
      plane.Scanline(row)[flip.byte] ^= static_cast<std::uint8_t>(1u << bit);
      ExpectRefused(changed, "right");
    }
  }
}

TEST_F(SealRefusalTest, TheRightKeywordOpensItThroughTheProcessingObject) {
  TPxSealKeyring keys("right", kFastLimits);
  TImageProc proc(*sealed_);
  EXPECT_EQ(proc.DecryptAny(keys), TPxDecryptOutcome::Unsealed);
  EXPECT_EQ(PlanesOf(*sealed_), original_);
  // A plain image then goes the compatible way.
  EXPECT_EQ(proc.DecryptAny(keys), TPxDecryptOutcome::Compatible);
  // Unlike the unseal, this path changes the pixels of the plain image.
  EXPECT_NE(PlanesOf(*sealed_), original_);
}

TEST(ImageSealTest, TwoSealsOfOneImageDiffer) {
  TPxSealKeyring keys("same", kFastLimits);
  auto first = Picture(16, 8, px24RGB, false);
  auto second = Picture(16, 8, px24RGB, false);
  // Temporary TImageProc objects seal the bitmaps in place.
  ASSERT_TRUE(TImageProc(*first).Seal(keys.SealingKey()));
  ASSERT_TRUE(TImageProc(*second).Seal(keys.SealingKey()));
  EXPECT_NE(PixelBytes(*first), PixelBytes(*second));
  // One keyring shares its salt; each seal has its own nonce.
  EXPECT_EQ(ReadSealHeader(*first)->salt, ReadSealHeader(*second)->salt);
  // Equal salts with different nonces still give different ciphertexts.
  EXPECT_NE(ReadSealHeader(*first)->nonce, ReadSealHeader(*second)->nonce);
  // A second keyring from the same keyword draws a different salt.
  TPxSealKeyring other("same", kFastLimits);
  EXPECT_NE(other.SealingKey().Salt(), keys.SealingKey().Salt());
}

TEST(ImageSealTest, AFlatPictureHasNoRepeatedBlocks) {
  TPxBitmap flat(64, 64, px24RGB);
  for (int y = 0; y < 64; ++y) std::fill_n(flat.Scanline(y), flat.PixelBytesPerRow(), 0x80);
  ASSERT_TRUE(SealBitmap(flat, FastKey("flat")));
  std::set<Bytes> blocks;
  std::size_t count = 0;
  for (int y = 0; y < 64; ++y) {
    const std::uint8_t* row = flat.Scanline(y);
    // 64 pixels at 3 bytes give 192-byte rows, so 24 eight-byte blocks per row and 1536 in all;
    // all must differ although every plain byte is 0x80.
    for (int x = 0; x + 8 <= flat.PixelBytesPerRow(); x += 8, ++count) blocks.insert(Bytes(row + x, row + x + 8));
  }
  EXPECT_EQ(blocks.size(), count);
}

// The record holds the standard construction: the covered bytes are the
// XChaCha20-Poly1305 ciphertext of the picture's bytes, the record's first
// 68 bytes the associated data.
TEST(ImageSealTest, TheRecordIsTheDocumentedOne) {
  // Fixed key bytes and a fixed nonce make the output reproducible, so it can be compared with a
  // direct libsodium call.
  const TPxSealKeyBytes raw{7};
  const TPxSealKey key = TPxSealKey::FromBytes(raw, kSalt, DefaultSealLimits());
  const TPxSealNonce nonce{9, 8, 7};
  auto bitmap = Picture(10, 2, px24RGB, false);
  const Bytes plain = PixelBytes(*bitmap);
  ASSERT_TRUE(SealBitmapWithNonce(*bitmap, key, nonce));
  Bytes record;
  for (int y = 2; y < bitmap->Height(); ++y) {
    const Bytes row = RowBytes(*bitmap, y);
    record.insert(record.end(), row.begin(), row.end());
  }
  // 10 pixels at 3 bytes make 30-byte rows; the 84-byte record needs 3 rows, 90 bytes, and the
  // last 6 are zero filler.
  ASSERT_EQ(record.size(), 90u);
  EXPECT_EQ(Bytes(record.begin(), record.begin() + 8), (Bytes{'V', 'e', 'i', 'l', 'S', 'e', 'a', 'l'}));
  // Bytes 8 to 27 hold the header fields at the offsets kFlips names, filled in for this 10x2
  // picture and the default limits.
  EXPECT_EQ(Bytes(record.begin() + 8, record.begin() + 28),
            (Bytes{1, px24RGB, 0, 2, 2, 0, 0, 0, 0, 0, 1, 0, 10, 0, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(Bytes(record.begin() + 28, record.begin() + 44), Bytes(kSalt.begin(), kSalt.end()));
  EXPECT_EQ(Bytes(record.begin() + 44, record.begin() + 68), Bytes(nonce.begin(), nonce.end()));
  EXPECT_EQ(Bytes(record.begin() + 84, record.end()), Bytes(6, 0));

  // The associated data is the first 68 record bytes, magic through nonce, so a change to the
  // header, salt or nonce fails the tag.
  Bytes cipher(plain.size());
  std::uint8_t tag[16];
  crypto_aead_xchacha20poly1305_ietf_encrypt_detached(cipher.data(), tag, nullptr, plain.data(), plain.size(),
                                                      record.data(), 68, nullptr, nonce.data(), raw.data());
  const Bytes sealed = PixelBytes(*bitmap);
  // The 60 covered bytes of the 10x2 picture must equal the libsodium ciphertext, and record bytes
  // 68 to 83 its tag.
  EXPECT_EQ(Bytes(sealed.begin(), sealed.begin() + 60), cipher);
  EXPECT_EQ(Bytes(record.begin() + 68, record.begin() + 84), Bytes(tag, tag + 16));
}

TEST(ImageSealTest, NewSealsUseAtLeastTheInteractiveLimits) {
  const TPxSealLimits limits = DefaultSealLimits();
  EXPECT_GE(limits.passes, crypto_pwhash_OPSLIMIT_INTERACTIVE);
  // memoryKiB is in KiB while the libsodium constant is in bytes, hence the factor 1024.
  EXPECT_GE(std::size_t{limits.memoryKiB} * 1024, crypto_pwhash_MEMLIMIT_INTERACTIVE);
  TPxSealKeyring keys("default");
  auto bitmap = Picture(4, 4, px24RGB, false);
  ASSERT_TRUE(TImageProc(*bitmap).Seal(keys.SealingKey()));
  // The record stores the limits used, so a reader derives the key with the same ones.
  EXPECT_EQ(ReadSealHeader(*bitmap)->limits, limits);
}

TEST(ImageSealTest, LimitsBeyondTheBoundsAreDamagedNotDerived) {
  // 1024 * 1024 KiB is 1 GiB; too much memory, too many passes or zero passes are refused, and
  // Derive throws rather than run with them.
  EXPECT_FALSE(SealLimitsAcceptable({1, 1024 * 1024}));  // 1 GiB
  EXPECT_FALSE(SealLimitsAcceptable({1000, 8}));
  EXPECT_FALSE(SealLimitsAcceptable({0, 8}));
  EXPECT_TRUE(SealLimitsAcceptable(DefaultSealLimits()));
  EXPECT_THROW(TPxSealKey::Derive("k", kSalt, {1, 1024 * 1024}), std::invalid_argument);
}

TEST(ImageSealTest, PlainImagesAndEmptyBitmapsAreNotSealed) {
  TPxBitmap empty;
  EXPECT_EQ(ReadSealState(empty), TPxSealState::None);
  // An empty bitmap cannot be sealed, and a plain pattern is not taken for a sealed image.
  EXPECT_FALSE(SealBitmap(empty, FastKey("k")));
  EXPECT_EQ(ReadSealState(*PatternBitmap(40, 40, px24RGB)), TPxSealState::None);
  TImageProc proc(empty);
  EXPECT_FALSE(proc.IsSealed());
}

}  // namespace
