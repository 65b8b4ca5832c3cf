/*
 * Tests the GIF LZW codec and the GIF reader and writer through the helpers of GifTestSupport.h.
 * LZW tests encode index buffers with GifLzwData and decode them with DecodeGifLzw over a memory
 * stream. They check the layout of the code stream (code size byte, 254-byte sub-blocks, clear
 * codes, interlace order) and how the decoder treats broken, short and empty input. Reader tests
 * build files byte by byte with GifFile and inspect what LoadGif returns. Writer tests save
 * bitmaps with SaveGif, check fixed offsets in the output and load it back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "codecs/bmp/BmpTestSupport.h"
#include "codecs/gif/GifTestSupport.h"

namespace {

// Four RGB triples for indices 0 to 3: black, red, green, blue. At 12 bytes, GifFile::SizeField
// gives 1, so the table is announced as four entries.
const Bytes kFourColours = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};

// Returns count indices below colours, drawn from a Mersenne Twister seeded with seed, so each
// test gets the same buffer on every run. colours must be nonzero because it is the modulus.
Bytes Indices(int count, int colours, unsigned seed) {
  std::mt19937 random(seed);
  Bytes out(static_cast<std::size_t>(count));
  for (auto& v : out) v = static_cast<std::uint8_t>(random() % colours);
  return out;
}

// Decodes with DecodeGifLzw, whose arguments take height before width, into a buffer prefilled
// with 0xEE so untouched pixels stand out. When moved is given, it reports whether the decoder
// left the stream anywhere but position 0.
Bytes Decode(const Bytes& data, int width, int height, bool interlaced, bool* moved = nullptr) {
  TPxMemoryStream stream(data);
  Bytes pixels(static_cast<std::size_t>(width) * height, 0xEE);
  DecodeGifLzw(stream, height, width, pixels.data(), interlaced);
  if (moved != nullptr) *moved = stream.Position() != 0;
  return pixels;
}

// One round-trip case: bits is the code size handed to the encoder and colours bounds the random
// indices. Every case below keeps colours at 2^bits.
struct LzwCase {
  int width, height, bits, colours;
  bool interlaced;
};

TEST(GifLzw, RoundTripsIndices) {
  const LzwCase cases[] = {
      {1, 1, 1, 2, false},   {9, 3, 1, 2, false},     {17, 11, 2, 4, true},
      {64, 64, 4, 16, false}, {300, 200, 8, 256, false}, {123, 77, 8, 256, true},
      {500, 400, 1, 2, false}, {33, 1, 3, 8, true},
  };
  for (const LzwCase& c : cases) {
    // Seeding with the width gives each case its own indices.
    const Bytes indices = Indices(c.width * c.height, c.colours, c.width);
    const Bytes data = GifLzwData(indices, c.width, c.height, c.bits, c.interlaced);
    // The first byte is the minimum code size, which the encoder raises to 2 when asked for 1 bit.
    // The last byte is the zero-length terminator block.
    EXPECT_EQ(data[0], c.bits < 2 ? 2 : c.bits);
    EXPECT_EQ(data.back(), 0);
    // The interlaced heights 11, 77 and 1 make the interlace passes end partway through the 8-row
    // pattern.
    EXPECT_EQ(Decode(data, c.width, c.height, c.interlaced), indices) << c.width << "x" << c.height;
  }
}

TEST(GifLzw, LongRunPassesTheFullTable) {
  // A run of 9 million indices needs more than 4095 codes of growing strings.
  const int width = 3000, height = 3000;
  // All indices are 5 and only the last is 6, so a decoder that extends the run's string to the
  // end fails on the final pixel.
  Bytes indices(static_cast<std::size_t>(width) * height, 5);
  indices.back() = 6;
  const Bytes data = GifLzwData(indices, width, height, 8);
  EXPECT_EQ(Decode(data, width, height, false), indices);
}

// The codes of LZW data, read with the widths the encoder gives them: after
// each code the width grows once the next free code passes 2^width - 1, and
// a clear code resets it from the code that follows.
std::vector<int> Codes(const Bytes& data, std::size_t count) {
  // Concatenates the sub-block payloads. at points at a length byte, starts just after the code
  // size byte at data[0], and stops at the zero terminator or the end of data.
  Bytes joined;
  for (std::size_t at = 1; at < data.size() && data[at] != 0; at += 1 + data[at]) {
    joined.insert(joined.end(), data.begin() + static_cast<std::ptrdiff_t>(at + 1),
                  data.begin() + static_cast<std::ptrdiff_t>(at + 1 + data[at]));
  }
  // With code size n, the clear code is 2^n, the end code 2^n + 1 and the first free code 2^n + 2;
  // codes start n + 1 bits wide.
  const int clear = 1 << data[0];
  int width = data[0] + 1;
  int next = clear + 2;
  std::vector<int> codes;
  // Stops after count codes or when fewer than width bits remain, so the result can be shorter
  // than count.
  for (std::size_t bit = 0; codes.size() < count && bit + width <= 8 * joined.size();) {
    int code = 0;
    // Bits are taken least significant first, both within each byte and within the code.
    for (int i = 0; i < width; ++i, ++bit) code |= ((joined[bit / 8] >> (bit % 8)) & 1) << i;
    codes.push_back(code);
    if (code == clear) {
      next = clear + 2;
      width = data[0] + 1;
      continue;
    }
    // This is checked before next advances, so the wider code starts one code late. With code size
    // 8, the codes read while next is 511 and while next is 512 are both 9 bits, and the code
    // after that is 10 bits.
    if (width < 12 && next > (1 << width) - 1) ++width;
    // next stops at 4096 and width at 12, so until a clear code every further code is read with 12
    // bits.
    if (next < 4096) ++next;
  }
  return codes;
}

TEST(GifLzw, ClearCodeOnceTheTableHasPassed4095) {
  // Every code after the first adds a string: 3838 strings fill codes 258 .. 4095,
  // so the 3839th code is followed by a clear code.
  const Bytes indices = Indices(20000, 256, 7);
  const Bytes data = GifLzwData(indices, 200, 100, 8);
  // Only the first 7700 codes are read, which is enough to reach the third clear at 7680.
  const std::vector<int> codes = Codes(data, 7700);
  ASSERT_EQ(codes.size(), 7700u);
  std::vector<std::size_t> clears;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == 256) clears.push_back(i);
  }
  // The gap of 3840 repeats, so the table restarts from 258 after each clear.
  EXPECT_EQ(clears, (std::vector<std::size_t>{0, 3840, 7680}));
  // Decoding must follow the encoder through both clears.
  EXPECT_EQ(Decode(data, 200, 100, false), indices);
}

// 4000 random indices from 256 colours compress poorly, so the data runs past one sub-block.
TEST(GifLzw, SubBlocksHold254Bytes) {
  const Bytes data = GifLzwData(Indices(4000, 256, 1), 4000, 1, 8);
  ASSERT_GT(data.size(), 260u);
  // Length bytes sit at 1 and at 1 + 255, because a full sub-block is one length byte plus 254
  // payload bytes.
  EXPECT_EQ(data[1], 254);
  EXPECT_EQ(data[1 + 255], 254);
}

TEST(GifLzw, InterlacedRowsUseFourPasses) {
  const int width = 2, height = 10;
  Bytes indices;
  // Row y holds the value y in both columns, so the first pixel of a stored row names its source
  // row.
  for (int y = 0; y < height; ++y) indices.insert(indices.end(), 2, static_cast<std::uint8_t>(y));
  const Bytes data = GifLzwData(indices, width, height, 4, true);
  // Decoded without interlacing, the rows come in the stored order.
  const Bytes stored = Decode(data, width, height, false);
  // The four passes for 10 rows: rows 0 and 8 (every 8th from 0), row 4 (every 8th from 4), rows 2
  // and 6 (every 4th from 2), then the odd rows.
  const int order[] = {0, 8, 4, 2, 6, 1, 3, 5, 7, 9};
  for (int i = 0; i < height; ++i) EXPECT_EQ(stored[2 * i], order[i]) << i;
}

TEST(GifLzw, BrokenDataPutsTheStreamBack) {
  // Code size 2: clear 4, end 5; after "0" the next free code is 6, so 7 is broken.
  const Bytes badCodeSize = {12, 1, 0, 0};
  // moved starts true, so false can only come from Decode. The decoder is expected to return the
  // stream to position 0 when it refuses the code size byte 12.
  bool moved = true;
  Decode(badCodeSize, 2, 2, false, &moved);
  EXPECT_FALSE(moved);
  // 3-bit codes 4, 0, 7: bits 100 000 111 -> 0x04, 0x01 (LSB first).
  const Bytes aboveNext = {2, 2, 0xC4, 0x01, 0};
  Decode(aboveNext, 2, 2, false, &moved);
  EXPECT_FALSE(moved);
}

// A zero width or height must not write a single pixel, even though the data holds six indices.
TEST(GifLzw, EmptyFrameTakesNoIndices) {
  const Bytes data = GifLzwData(Indices(6, 4, 2), 3, 2, 2);
  for (const auto& [width, height] : {std::pair{0, 2}, std::pair{3, 0}}) {
    // One sentinel byte is enough because no pixel may be written.
    Bytes pixels(1, 0xEE);
    TPxMemoryStream stream(data);
    DecodeGifLzw(stream, height, width, pixels.data(), false);
    EXPECT_EQ(pixels[0], 0xEE);
  }
}

TEST(GifLzw, ShortDataLeavesTheRestAlone) {
  Bytes data = GifLzwData(Indices(100, 4, 3), 10, 10, 2);
  data.resize(4);  // code size, length, two bytes; no terminator
  const Bytes pixels = Decode(data, 10, 10, false);
  // Two payload bytes of 3-bit codes cannot describe 100 indices, so the last pixel must keep the
  // 0xEE fill.
  EXPECT_EQ(pixels.back(), 0xEE);
}

// Returns an 8 x 6 screen with kFourColours as the global table and no frames; each test adds its
// own.
GifFile TwoFrameSource() {
  GifFile file;
  file.screenWidth = 8;
  file.screenHeight = 6;
  file.globalTable = kFourColours;
  return file;
}

TEST(GifReader, ReadsTheWantedFrameOfFive) {
  GifFile file = TwoFrameSource();
  for (int i = 0; i < 5; ++i) {
    GifFrame f;
    f.left = i;
    f.top = i + 1;
    f.width = 3 + i;
    f.height = 2;
    f.delay = 10 * i;
    // Disposal sits in bits 2 to 4 of the packed byte. For frame 3 this is 3 << 2 = 12, which
    // reads back as GifDisposal 3.
    f.controlPacked = static_cast<std::uint8_t>((i % 4) << 2);
    f.indices = Bytes(static_cast<std::size_t>(f.width * f.height),
                      static_cast<std::uint8_t>(i % 4));
    file.frames.push_back(f);
  }
  // Index 3 picks the frame with left 3, top 4, width 6 and delay 30. The frame count still comes
  // back as all five.
  const auto loaded = LoadGif(file.Build(), 3);
  ASSERT_FALSE(loaded->aborting);
  EXPECT_EQ(loaded->frames, 5);
  EXPECT_EQ(loaded->params.ImageCount, 5);
  EXPECT_EQ(loaded->params.GifImageCount, 5);
  EXPECT_EQ(loaded->bitmap.Width(), 6);
  EXPECT_EQ(loaded->bitmap.Height(), 2);
  EXPECT_EQ(loaded->params.GifLeft, 3);
  EXPECT_EQ(loaded->params.GifTop, 4);
  EXPECT_EQ(loaded->params.GifDelay, 30);
  EXPECT_EQ(loaded->params.GifDisposal, 3);
  EXPECT_EQ(loaded->params.GifScreenWidth, 8);
  // Two bits, because the global table has four entries.
  EXPECT_EQ(loaded->params.BitsPerSample, 2);
  EXPECT_EQ(loaded->params.ColorMapCount(), 4);
  const std::uint8_t* row = loaded->bitmap.Scanline(1);
  EXPECT_EQ(row[0], 255);  // index 3: blue
  EXPECT_EQ(row[2], 0);
}

// Asking for frame 4 of a one-frame file is not an error: the count comes back as 1 and no bitmap
// is made.
TEST(GifReader, IndexBeyondTheLastFrameOnlyCounts) {
  GifFile file = TwoFrameSource();
  file.frames.push_back(GifFrame{.indices = {1}});
  const auto loaded = LoadGif(file.Build(), 4);
  EXPECT_FALSE(loaded->aborting);
  EXPECT_EQ(loaded->frames, 1);
  EXPECT_TRUE(loaded->bitmap.IsEmpty());
}

// Without a graphic control extension, delay, transparency and disposal stay at zero and no alpha
// mask is made.
TEST(GifReader, FrameWithoutControlExtension) {
  GifFile file = TwoFrameSource();
  file.frames.push_back(GifFrame{.control = false, .indices = {2}});
  const auto loaded = LoadGif(file.Build());
  ASSERT_FALSE(loaded->aborting);
  EXPECT_EQ(loaded->params.GifDelay, 0);
  EXPECT_FALSE(loaded->params.GifTransparent);
  EXPECT_EQ(loaded->params.GifDisposal, 0);
  EXPECT_EQ(loaded->alpha, nullptr);
}

// A black-then-white two-entry table loads as 1-bit gray. The same colours in the other order, or
// four colours, load as 24-bit RGB unless NativePixelFormat asks for the palette format.
TEST(GifReader, PixelFormatFollowsTheTable) {
  struct Case {
    Bytes table;
    bool native;
    TPxPixelFormat format;
  };
  const Case cases[] = {
      {{0, 0, 0, 255, 255, 255}, false, px1g},
      {{255, 255, 255, 0, 0, 0}, false, px24RGB},
      {kFourColours, false, px24RGB},
      {kFourColours, true, px8p},
  };
  for (const Case& c : cases) {
    GifFile file = TwoFrameSource();
    GifFrame f{.width = 9, .height = 2, .localTable = c.table};
    // Row 0 is 0,1,0,1,0,1,0,1,1 and row 1 is 1,0,1,0,1,0,1,0,0, so the ninth column differs
    // between the rows.
    f.indices = {0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0};
    file.frames.push_back(f);
    const auto loaded = LoadGif(file.Build(), 0, c.native);
    ASSERT_FALSE(loaded->aborting);
    EXPECT_EQ(loaded->bitmap.PixelFormat(), c.format);
    if (c.format == px1g) {
      // The ninth column is kept.
      EXPECT_EQ(loaded->bitmap.Scanline(0)[1] & 0x80, 0x80);
      EXPECT_EQ(loaded->bitmap.Scanline(1)[1] & 0x80, 0);
      // The first eight indices of row 0 pack most significant bit first into 01010101, which is
      // 0x55.
      EXPECT_EQ(loaded->bitmap.Scanline(0)[0], 0x55);
    }
    if (c.format == px8p) {
      // In px8p each byte is an index, and column 8 of row 0 holds 1.
      EXPECT_EQ(loaded->bitmap.Scanline(0)[8], 1);
      EXPECT_EQ(loaded->bitmap.PaletteCount(), 4);
    }
  }
}

// Bit 0 of controlPacked sets the transparency flag, so index 2 becomes transparent. Background 1
// is read from entry 1 of the global table.
TEST(GifReader, TransparentIndexGivesAMask) {
  GifFile file = TwoFrameSource();
  file.background = 1;
  file.frames.push_back(GifFrame{.width = 2, .height = 1, .controlPacked = 1,
                                 .transparentIndex = 2, .indices = {2, 1}});
  const auto loaded = LoadGif(file.Build());
  ASSERT_FALSE(loaded->aborting);
  EXPECT_TRUE(loaded->params.GifTransparent);
  EXPECT_EQ(loaded->params.GifTransparentColor, (TPxRGB{0, 255, 0}));
  EXPECT_EQ(loaded->params.GifBackground, (TPxRGB{0, 0, 255}));
  ASSERT_NE(loaded->alpha, nullptr);
  // Pixel 0 uses index 2 and gets alpha 0; pixel 1 uses index 1 and stays opaque.
  EXPECT_EQ(loaded->alpha->Scanline(0)[0], 0);
  EXPECT_EQ(loaded->alpha->Scanline(0)[1], 255);
}

// The single pixel uses index 1, never the transparent index 3, so no mask is made.
TEST(GifReader, UnusedTransparentIndexGivesNoMask) {
  GifFile file = TwoFrameSource();
  file.frames.push_back(GifFrame{.controlPacked = 1, .transparentIndex = 3, .indices = {1}});
  EXPECT_EQ(LoadGif(file.Build())->alpha, nullptr);
}

TEST(GifReader, EachCommentSubBlockIsOneEntry) {
  GifFile file = TwoFrameSource();
  file.frames.push_back(GifFrame{.indices = {1}});
  // A comment extension with two sub-blocks, "abc" and the bytes d, 0, e, f, then the terminator.
  // The second entry comes back as "d", ending at the embedded zero.
  file.extras = {0x21, 0xFE, 3, 'a', 'b', 'c', 4, 'd', 0, 'e', 'f', 0};
  const auto loaded = LoadGif(file.Build());
  EXPECT_EQ(loaded->params.GifComments, (std::vector<std::string>{"abc", "d"}));
}

TEST(GifReader, HeaderOnlyFillsTheRecord) {
  GifFile file = TwoFrameSource();
  file.frames.push_back(GifFrame{.width = 4, .height = 3, .indices = Bytes(12, 1)});
  // The fourth argument asks for the header only: width and colour map count are filled in, but no
  // pixels are decoded.
  const auto loaded = LoadGif(file.Build(), 0, false, true);
  EXPECT_FALSE(loaded->aborting);
  EXPECT_EQ(loaded->params.Width, 4);
  EXPECT_EQ(loaded->params.ColorMapCount(), 4);
  EXPECT_TRUE(loaded->bitmap.IsEmpty());
}

TEST(GifReader, HostileFilesAbortOrStayDefined) {
  GifFile file = TwoFrameSource();
  file.frames.push_back(GifFrame{.width = 5, .height = 4, .indices = Indices(20, 4, 9)});
  const Bytes good = file.Build();
  // Every truncation is either refused or a defined image.
  for (std::size_t n = 0; n < good.size(); ++n) {
    const auto loaded = LoadGif(Bytes(good.begin(), good.begin() + n));
    // A prefix may load as nothing, but any bitmap it does produce must have the frame's width of
    // 5.
    if (!loaded->bitmap.IsEmpty()) {
      EXPECT_EQ(loaded->bitmap.Width(), 5);
    }
  }
  // A wrong signature, GIX89a, is refused.
  EXPECT_TRUE(LoadGif(Bytes{'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0})->aborting);
  // A screen descriptor and global table with no frame or trailer are refused.
  EXPECT_TRUE(LoadGif(Bytes(good.begin(), good.begin() + 13 + 12))->aborting);
  // A frame of 65535 x 65535 pixels backed by a few bytes is not allocated.
  GifFile lying = TwoFrameSource();
  lying.frames.push_back(GifFrame{.indices = {1}});
  Bytes bytes = lying.Build();
  // 13 header bytes, 12 table bytes, the 8-byte control extension, then the separator plus left
  // and top (5 bytes) lead to the width field.
  const std::size_t descriptor = 13 + 12 + 8 + 5;
  ASSERT_EQ(bytes[descriptor - 5], 0x2C);
  for (std::size_t i = descriptor; i < descriptor + 4; ++i) bytes[i] = 0xFF;  // width, height
  // Width and height of 65535 backed by a few data bytes must abort rather than allocate.
  EXPECT_TRUE(LoadGif(bytes)->aborting);
  GifFile empty = TwoFrameSource();
  empty.frames.push_back(GifFrame{.width = 0, .height = 3, .indices = {}});
  // The reader refuses a zero-width frame, where DecodeGifLzw only writes nothing for it.
  EXPECT_TRUE(LoadGif(empty.Build())->aborting);
}

// Default params give a 256-colour global table and one frame with a control extension.
TEST(GifWriter, DefaultsWriteA256ColourFile) {
  auto bitmap = RgbImage(40, 30, [](int x, int y) {
    return TPxRGB{static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 8),
                  static_cast<std::uint8_t>(x * y)};
  });
  TPxIOParams params;
  bool aborting = true;
  const Bytes file = SaveGif(*bitmap, params, &aborting);
  ASSERT_FALSE(aborting);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
  // The packed screen byte 0xF7 is the global table flag 0x80, colour resolution 7 in bits 4 to 6,
  // and size field 7 for 2^8 entries.
  EXPECT_EQ(file[10], 0xF7);
  // The control extension follows the 13-byte screen descriptor and 768 bytes of table.
  const std::size_t control = 13 + 3 * 256;
  EXPECT_EQ(file[control], 0x21);
  EXPECT_EQ(file[control + 1], 0xF9);
  // Disposal 2 in bits 2 to 4.
  EXPECT_EQ(file[control + 3], 2 << 2);
  // The control extension is 8 bytes long. The separator plus 9 descriptor bytes then put the code
  // size at +18, so no local table is written.
  EXPECT_EQ(file[control + 8], 0x2C);
  EXPECT_EQ(file[control + 18], 8);  // minimum code size
  EXPECT_EQ(file.back(), 0x3B);
  const auto loaded = LoadGif(file);
  ASSERT_FALSE(loaded->aborting);
  EXPECT_EQ(loaded->bitmap.Width(), 40);
}

// Each case saves with the given BitsPerSample and interlacing, then loads and compares pixels,
// delay, left offset, bits and comments.
TEST(GifWriter, RoundTripsEveryKind) {
  struct Case {
    int bits;
    int colours;
    bool interlaced;
  };
  for (const Case& c : {Case{8, 16, false}, Case{8, 16, true}, Case{4, 16, false},
                        Case{2, 4, true}}) {
    auto bitmap = RgbImage(21, 13, [&](int x, int y) { return PatternColour(x, y, c.colours); });
    TPxIOParams params;
    params.BitsPerSample = c.bits;
    params.GifInterlaced = c.interlaced;
    params.GifDelay = 7;
    params.GifLeft = 3;
    // The 300-byte comment comes back as entries of 255 and 45 bytes, because sub-blocks hold at
    // most 255 bytes and each loads as its own entry.
    params.GifComments = {"one", std::string(300, 'x')};
    const auto loaded = LoadGif(SaveGif(*bitmap, params));
    ASSERT_FALSE(loaded->aborting);
    EXPECT_EQ(RgbDump(loaded->bitmap), RgbDump(*bitmap)) << c.bits;
    EXPECT_EQ(loaded->params.GifInterlaced, c.interlaced);
    EXPECT_EQ(loaded->params.GifDelay, 7);
    EXPECT_EQ(loaded->params.GifLeft, 3);
    EXPECT_EQ(loaded->params.BitsPerSample, c.bits);
    EXPECT_EQ(loaded->params.GifComments,
              (std::vector<std::string>{"one", std::string(255, 'x'), std::string(45, 'x')}));
  }
}

// With one bit, the colour {10, 20, 30} comes back as 0 and {200, 210, 220} as 255, and the file
// loads as px1g.
TEST(GifWriter, OneBitWritesBlackAndWhite) {
  auto bitmap = RgbImage(9, 5, [](int x, int y) {
    return (x + y) % 3 == 0 ? TPxRGB{10, 20, 30} : TPxRGB{200, 210, 220};
  });
  TPxIOParams params;
  params.BitsPerSample = 1;
  const auto loaded = LoadGif(SaveGif(*bitmap, params));
  ASSERT_FALSE(loaded->aborting);
  ASSERT_EQ(loaded->bitmap.PixelFormat(), px1g);
  const Bytes rgb = RgbDump(loaded->bitmap);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 9; ++x) {
      EXPECT_EQ(rgb[3 * (y * 9 + x)], (x + y) % 3 == 0 ? 0 : 255) << x << "," << y;
    }
  }
}

// Reduced alpha goes to the last index: the control extension gets the transparency flag and index
// 255. Both the 128 pixel and the 0 pixel load as transparent.
TEST(GifWriter, AlphaBecomesTheLastIndex) {
  auto bitmap = RgbImage(6, 4, [](int x, int) { return PatternColour(x, 0, 6); });
  TPxBitmap* alpha = bitmap->AlphaChannel();
  ASSERT_NE(alpha, nullptr);
  alpha->Fill(255);
  alpha->Scanline(1)[2] = 128;
  alpha->Scanline(3)[5] = 0;
  TPxIOParams params;
  const Bytes file = SaveGif(*bitmap, params);
  const std::size_t control = 13 + 3 * 256;
  EXPECT_EQ(file[control + 3] & 1, 1);
  EXPECT_EQ(file[control + 6], 255);
  const auto loaded = LoadGif(file);
  ASSERT_FALSE(loaded->aborting);
  ASSERT_NE(loaded->alpha, nullptr);
  int transparent = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) transparent += loaded->alpha->Scanline(y)[x] == 0;
  EXPECT_EQ(transparent, 2);
  EXPECT_EQ(loaded->alpha->Scanline(1)[2], 0);
}

// A progress that is already aborting makes WriteGifStream write no byte.
TEST(GifWriter, AbortingBeforeWritesNothing) {
  auto bitmap = RgbImage(2, 2, [](int, int) { return TPxRGB{1, 2, 3}; });
  TPxIOParams params;
  bool aborting = true;
  TPxIOProgress progress(aborting);
  TPxMemoryStream stream;
  WriteGifStream(stream, *bitmap, params, progress);
  EXPECT_EQ(stream.Size(), 0);
}

}  // namespace
