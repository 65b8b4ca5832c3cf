// Our player of Enhanced Metafiles: what each common record draws, where
// the mapping puts it, and damaged files.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bitmap/Bitmap.h"
#include "codecs/metafile/EmfBuilder.h"
#include "codecs/metafile/Metafile.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Colours are written 0x00BBGGRR, red in the low byte, as the records carry them. At packs a
// pixel's bytes the same way, so probes compare with these directly.
constexpr std::uint32_t kRed = 0x0000FF;
constexpr std::uint32_t kBlue = 0xFF0000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
// With the high bit set, an object index names a stock object: kStock | kNullPen selects stock
// object 8 and kStock | kNullBrush selects stock object 5.
constexpr std::int32_t kStock = static_cast<std::int32_t>(0x80000000);
constexpr int kNullBrush = 5;
constexpr int kNullPen = 8;
// 1270 hundredths of a millimetre: 48 pixels at 96 dpi, one logical unit
// a pixel.
constexpr int kFrame = 1270;
// The builder writes the bounds as 1270 * 96 / 2540 = 48 pixels a side, and every probe coordinate
// must stay inside that.
constexpr int kSide = 48;

struct TPlayed {
  TPxBitmap bitmap;
  TPxIOParams params;
  bool aborting = false;
  std::string reason;

  // Reads three bytes a pixel, so it holds only for the px24RGB bitmaps the tests check for.
  std::uint32_t At(int x, int y) const {
    const std::uint8_t* p = bitmap.Scanline(y) + 3 * x;
    return std::uint32_t{p[2]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[0]} << 16;
  }
};

// The progress object writes the flag inside `played`, so the reader's abort shows in the result;
// the reason is copied out after the read returns.
std::unique_ptr<TPlayed> Play(const Bytes& file) {
  auto played = std::make_unique<TPlayed>();
  TPxMemoryStream stream(file);
  TPxIOProgress progress(played->aborting);
  ReadEmfStream(stream, played->bitmap, played->params, 0, progress);
  played->reason = progress.Reason();
  return played;
}

// Creates a solid red brush as handle 1 (index, style 0, colour, hatch) and a black pen 1 wide as
// handle 2 (index, style 0, width, unused, colour), and selects both.
void RedBrushBlackPen(TEmfBuilder& b) {
  b.Record(TEmfBuilder::kCreateBrush, {1, 0, static_cast<std::int32_t>(kRed), 0});
  b.Record(TEmfBuilder::kSelectObject, {1});
  b.Record(TEmfBuilder::kCreatePen, {2, 0, 1, 0, static_cast<std::int32_t>(kBlack)});
  b.Record(TEmfBuilder::kSelectObject, {2});
}

struct Probe {
  int x;
  int y;
  std::uint32_t colour;
};

struct Case {
  const char* name;
  // Appends the drawing records to a fresh builder. `probes` are pixel positions, each with the
  // colour it must have afterwards.
  std::function<void(TEmfBuilder&)> draw;
  std::vector<Probe> probes;
};

const Case kCases[] = {
    {"rectangle: fill and outline",
     [](TEmfBuilder& b) {
       // Checks the fill inside the box, the black outline on its left and top edges, and the
       // white page outside it.
       RedBrushBlackPen(b);
       b.Record(TEmfBuilder::kRectangle, {10, 10, 30, 20});
     },
     {{20, 15, kRed}, {10, 15, kBlack}, {20, 10, kBlack}, {5, 5, kWhite}, {35, 15, kWhite}}},
    {"ellipse: inside filled, corners of its box not",
     [](TEmfBuilder& b) {
       RedBrushBlackPen(b);
       // Points (2,2) and (38,38) lie inside the 0..40 box but outside the curve, so they stay
       // white.
       b.Record(TEmfBuilder::kEllipse, {0, 0, 40, 40});
     },
     {{20, 20, kRed}, {2, 2, kWhite}, {38, 38, kWhite}, {0, 20, kBlack}}},
    {"16-bit polygon with null pen",
     [](TEmfBuilder& b) {
       b.Record(TEmfBuilder::kCreateBrush, {1, 0, static_cast<std::int32_t>(kBlue), 0});
       b.Record(TEmfBuilder::kSelectObject, {1});
       // With the null pen only the fill is drawn. The polygon's points are packed as 16-bit
       // pairs, x low and y high: 0 is (0,0), 40 is (40,0) and 40 << 16 is (0,40). (0,0) is probed
       // to show the vertex itself is filled.
       b.Record(TEmfBuilder::kSelectObject, {kStock | kNullPen});
       // Bounds, 3 points: (0,0) (40,0) (0,40).
       b.Record(TEmfBuilder::kPolygon16, {0, 0, 40, 40, 3, 0, 40, 40 << 16});
     },
     {{5, 5, kBlue}, {30, 5, kBlue}, {35, 35, kWhite}, {0, 0, kBlue}}},
    {"lines with a pen 3 wide",
     [](TEmfBuilder& b) {
       // A pen 3 wide centred on y = 24 covers rows 23 to 25, so row 27 stays white. The line ends
       // at x = 40, so x = 45 is untouched.
       b.Record(TEmfBuilder::kCreatePen, {1, 0, 3, 0, static_cast<std::int32_t>(kBlue)});
       b.Record(TEmfBuilder::kSelectObject, {1});
       b.Record(TEmfBuilder::kMoveTo, {5, 24});
       b.Record(TEmfBuilder::kLineTo, {40, 24});
     },
     {{20, 23, kBlue}, {20, 24, kBlue}, {20, 25, kBlue}, {20, 27, kWhite}, {45, 24, kWhite}}},
    {"anisotropic window and viewport: 10 units across the raster",
     [](TEmfBuilder& b) {
       // Map mode 8 is anisotropic: 10 window units span 48 pixels, 4.8 a unit. The rectangle
       // 5..10 therefore covers pixels 24 to 48, and (20,20) and (30,20) fall outside it.
       b.Record(TEmfBuilder::kSetMapMode, {8});
       b.Record(TEmfBuilder::kSetWindowExt, {10, 10});
       b.Record(TEmfBuilder::kSetViewportExt, {kSide, kSide});
       b.Record(TEmfBuilder::kSelectObject, {kStock | kNullPen});
       b.Record(TEmfBuilder::kCreateBrush, {1, 0, static_cast<std::int32_t>(kRed), 0});
       b.Record(TEmfBuilder::kSelectObject, {1});
       b.Record(TEmfBuilder::kRectangle, {5, 5, 10, 10});
     },
     {{30, 30, kRed}, {47, 47, kRed}, {20, 20, kWhite}, {30, 20, kWhite}}},
    {"window origin moves the drawing",
     [](TEmfBuilder& b) {
       // Logical (100,100) maps to pixel (0,0), so the rectangle 110..130 is drawn at 10..30.
       b.Record(TEmfBuilder::kSetWindowOrg, {100, 100});
       RedBrushBlackPen(b);
       b.Record(TEmfBuilder::kRectangle, {110, 110, 130, 130});
     },
     {{20, 20, kRed}, {5, 5, kWhite}}},
    {"null brush: only the outline",
     [](TEmfBuilder& b) {
       RedBrushBlackPen(b);
       // Selecting the stock null brush replaces the red one, leaving only the black outline.
       b.Record(TEmfBuilder::kSelectObject, {kStock | kNullBrush});
       b.Record(TEmfBuilder::kRectangle, {10, 10, 30, 30});
     },
     {{20, 20, kWhite}, {10, 20, kBlack}}},
    {"a deleted brush cannot be selected again",
     [](TEmfBuilder& b) {
       RedBrushBlackPen(b);
       // Handle 3 is deleted before it is selected, so the select must be ignored and the red
       // brush 1 stays in use.
       b.Record(TEmfBuilder::kCreateBrush, {3, 0, static_cast<std::int32_t>(kBlue), 0});
       b.Record(TEmfBuilder::kDeleteObject, {3});
       b.Record(TEmfBuilder::kSelectObject, {3});
       b.Record(TEmfBuilder::kRectangle, {10, 10, 30, 30});
     },
     {{20, 20, kRed}}},
    {"a 2 x 2 picture stretched over 40 x 40",
     [](TEmfBuilder& b) {
       // Top row red, blue; bottom row white, black (blue, green, red bytes).
       b.Picture(0, 0, 40, 40, 2, 2, {0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 0});
     },
     {{10, 10, kRed}, {30, 10, kBlue}, {10, 30, kWhite}, {30, 30, kBlack}, {45, 45, kWhite}}},
};

TEST(EmfPlayer, CommonRecordsDrawWhereTheMappingPutsThem) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TEmfBuilder builder;
    c.draw(builder);
    // Every case gets a fresh builder and a 1270-unit frame, so the bitmap is 48 x 48.
    const auto played = Play(builder.File(kFrame, kFrame));
    ASSERT_FALSE(played->aborting) << played->reason;
    ASSERT_EQ(played->bitmap.Width(), kSide);
    ASSERT_EQ(played->bitmap.Height(), kSide);
    EXPECT_EQ(played->bitmap.PixelFormat(), px24RGB);
    EXPECT_EQ(played->params.DpiX, kMetafileDpi);
    for (const Probe& p : c.probes) {
      EXPECT_EQ(played->At(p.x, p.y), p.colour) << "at " << p.x << ", " << p.y;
    }
  }
}

TEST(EmfPlayer, TheFrameGivesTheSizeAt96Dpi) {
  TEmfBuilder builder;
  // 2540 * 96 / 2540 = 96 and 1270 * 96 / 2540 = 48. With no records, the page stays white.
  const auto played = Play(builder.File(2540, 1270));  // 1 x 0.5 inch
  ASSERT_FALSE(played->aborting) << played->reason;
  EXPECT_EQ(played->bitmap.Width(), 96);
  EXPECT_EQ(played->bitmap.Height(), 48);
  EXPECT_EQ(played->At(50, 20), kWhite);
}

void Put32(Bytes& file, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

TEST(EmfPlayer, DamagedFilesFailWithAReason) {
  TEmfBuilder plain;
  plain.Record(TEmfBuilder::kRectangle, {1, 1, 5, 5});
  const Bytes good = plain.File(kFrame, kFrame);
  // The builder's header is 88 bytes, so the rectangle record starts there and its size word is at
  // 92. Counting the header as record 1 makes this record 2. Other offsets: 4 is the header's
  // size, 8..23 the bounds, 24..39 the frame (32 its right edge), and 40 the signature.
  const std::size_t firstRecord = 88;
  const struct {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* reason;
  } cases[] = {
      {"no signature", [](Bytes& f) { Put32(f, 40, 0); }, "the header is damaged"},
      {"header longer than the file", [](Bytes& f) { Put32(f, 4, 4096); }, "the header is damaged"},
      {"cut inside the header", [](Bytes& f) { f.resize(60); }, "the header is damaged"},
      {"record of size 0", [&](Bytes& f) { Put32(f, firstRecord + 4, 0); }, "record 2 is damaged"},
      {"record past the end", [&](Bytes& f) { Put32(f, firstRecord + 4, 4000); }, "record 2 is damaged"},
      {"record size not a multiple of 4", [&](Bytes& f) { Put32(f, firstRecord + 4, 26); }, "record 2 is damaged"},
      {"rectangle record too short", [&](Bytes& f) {
         // Size 12 leaves the rectangle only one of its four coordinates. The bytes after it are
         // rewritten as an end record of 20 bytes, so the file still ends properly.
         Put32(f, firstRecord + 4, 12);
         Put32(f, firstRecord + 12, 14);  // what follows reads as the end
         Put32(f, firstRecord + 16, 20);
       }, "record 2 (type 43) is damaged"},
      {"frame of a million pixels a side", [](Bytes& f) { Put32(f, 32, 30000000); }, "too large"},
      {"empty frame and bounds", [](Bytes& f) {
         // Clears bounds and frame, then sets the bounds' right edge to -1, left of its left edge,
         // so neither gives a size.
         for (std::size_t at = 8; at < 40; at += 4) Put32(f, at, 0);
         Put32(f, 16, static_cast<std::uint32_t>(-1));
       }, "no size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = good;
    c.damage(file);
    const auto played = Play(file);
    EXPECT_TRUE(played->aborting);
    // Each reason is matched as a substring and must carry the format's prefix.
    EXPECT_NE(played->reason.find("Enhanced Metafile: "), std::string::npos) << played->reason;
    EXPECT_NE(played->reason.find(c.reason), std::string::npos) << played->reason;
  }
}

// The polygon claims 1000 points but its record holds a single point word.
TEST(EmfPlayer, PicturesAndPointListsLargerThanTheirRecordFail) {
  const struct {
    const char* name;
    std::function<void(TEmfBuilder&)> draw;
  } cases[] = {
      {"more points than the record holds",
       [](TEmfBuilder& b) { b.Record(TEmfBuilder::kPolygon16, {0, 0, 9, 9, 1000, 0}); }},
      {"picture rows past its bits",
       [](TEmfBuilder& b) {
         // Twelve bytes are two rows of 2 pixels; the file is patched below to claim 200 rows.
         b.Picture(0, 0, 10, 10, 2, 2, Bytes(12, 0));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TEmfBuilder builder;
    c.draw(builder);
    Bytes file = builder.File(kFrame, kFrame);
    // Only the picture case is patched, picked by its name. 88 + 80 is where the picture's info
    // header starts: the record at 88, then 8 bytes of record header and 72 of fields. The height
    // sits 8 bytes into that header.
    if (std::string(c.name).starts_with("picture")) {
      // The picture claims 200 rows: width 2, height 200 in its header.
      Put32(file, 88 + 80 + 8, 200);
    }
    const auto played = Play(file);
    EXPECT_TRUE(played->aborting) << c.name;
    EXPECT_NE(played->reason.find("is damaged"), std::string::npos) << played->reason;
  }
}

}  // namespace
