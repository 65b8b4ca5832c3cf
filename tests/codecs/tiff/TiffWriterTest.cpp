/*
 * Tests the TIFF page writer, the EXIF block builder and DoubleToRational by writing into memory
 * streams and checking the result byte by byte or through outside readers: Pillow via an oracle
 * script, tiffdump, tiffinfo and exiftool. Bitmaps come from colour functions, from seeded noise
 * or from random stored bytes, so each expected image can be rebuilt from its seed. WritePage
 * wraps one WriteTiffStream call with its own abort flag, and Record supplies a parameter record
 * at 300 dpi. Multi-page tests append pages one call at a time and walk the IFD chain to check
 * order and links. Failure tests check that an abort leaves the header link zero or the old bytes
 * untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Oracle.h"
#include "base/Endian.h"
#include "bitmap/Bitmap.h"
#include "codecs/bmp/Bmp.h"
#include "codecs/tiff/TiffReader.h"
#include "codecs/tiff/TiffStripFile.h"
#include "codecs/tiff/TiffTags.h"
#include "codecs/tiff/TiffWriter.h"
#include "formats/ImageList.h"
#include "formats/ImageMIO.h"
#include "io/ColorConversion.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"
#include "proc/ImageCipher.h"
#include "support/CommandOutput.h"
#include "support/ShortStream.h"

namespace {

using tiff_test::Bytes;
using tiff_test::ReadFile;
using tiff_test::TempDir;
namespace fs = std::filesystem;

// Fixed tool paths; each test that needs a tool checks it with Have and skips when it is absent.
constexpr const char* kTiffdump = "/usr/bin/tiffdump";
constexpr const char* kTiffinfo = "/usr/bin/tiffinfo";
constexpr const char* kExiftool = "/usr/bin/exiftool";

// Only checks that something exists at the path, not that it runs.
bool Have(const char* tool) { return fs::exists(tool); }

void SaveBytes(const fs::path& path, const Bytes& bytes) { tiff_test::WriteFile(path, bytes); }

// A px24RGB bitmap from a function of x and y giving red, green, blue.
template <class Colour>
std::unique_ptr<TPxBitmap> RgbBitmap(int width, int height, Colour colour) {
  auto bitmap = std::make_unique<TPxBitmap>(width, height, px24RGB);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->Scanline(y);
    for (int x = 0; x < width; ++x) {
      const std::array<std::uint8_t, 3> rgb = colour(x, y);
      // The bitmap keeps each pixel as blue, green, red, so red (rgb[0]) goes to byte 3x+2; for x
      // = 1 red lands in row[5] and blue in row[3].
      row[3 * x] = rgb[2];
      row[3 * x + 1] = rgb[1];
      row[3 * x + 2] = rgb[0];
    }
  }
  return bitmap;
}

// Draws three numbers per pixel in row order and keeps the low byte of each, so the same seed
// always rebuilds the same bitmap; the append tests rely on this to know each page's pixels.
std::unique_ptr<TPxBitmap> NoiseBitmap(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  return RgbBitmap(width, height, [&](int, int) {
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(random()),
                                       static_cast<std::uint8_t>(random()),
                                       static_cast<std::uint8_t>(random())};
  });
}

// Red, green, blue bytes of a px24RGB bitmap, row by row.
Bytes RgbBytes(const TPxBitmap& bitmap) {
  // Reverses the stored blue-green-red order, giving the sample order the writer puts in the file
  // and Pillow decodes.
  Bytes rgb;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.Scanline(y);
    for (int x = 0; x < bitmap.Width(); ++x)
      rgb.insert(rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
  }
  return rgb;
}

// The result of one write: the stream's bytes afterwards, the flag the progress object was given,
// and the page count WriteTiffStream returned.
struct Written {
  Bytes bytes;
  bool aborting = false;
  int pages = 0;
};

// `existing` seeds the stream so that `append` can add a page to a file already written; with no
// bytes and no append a fresh single-page file is made.
Written WritePage(TPxBitmap* bitmap, TPxIOParams& params, Bytes existing = {},
                  bool append = false) {
  TPxMemoryStream stream(std::move(existing));
  Written result;
  // The progress object takes result.aborting, and the writer reports an abort through it; callers
  // read the flag after the call.
  TPxIOProgress progress(result.aborting);
  result.pages = WriteTiffStream(stream, append, bitmap, progress, params);
  // Copied only after the write, so it holds whatever the writer left, including a partial or
  // untouched file.
  result.bytes = stream.Data();
  return result;
}

// A record as a view's image has it: resolutions of 300.
std::unique_ptr<TPxIOParams> Record() {
  // All other fields keep their defaults; a default record writes zero resolutions, as
  // RecordWithoutOwnerWritesZeroResolutions checks.
  auto params = std::make_unique<TPxIOParams>();
  params->DpiX = params->DpiY = 300;
  return params;
}

// Pillow's mode name and the decoded pixel bytes of one page.
struct Page {
  std::string mode;
  Bytes pixels;
};

// Page `index` of the file as Pillow (libtiff) decodes it.
Page Decode(const Bytes& file, int index = 0) {
  // The oracle script needs a file path, so the bytes go to a temporary directory first; it prints
  // one line, the mode and then the pixels in hex.
  TempDir dir;
  SaveBytes(dir / "page.tif", file);
  std::istringstream line(RunOracle(
      "tiff_pages.py", "pixels " + (dir / "page.tif").string() + " " + std::to_string(index)));
  Page page;
  std::string hex;
  line >> page.mode >> hex;
  page.pixels = FromHex(hex);
  return page;
}

// tiffdump's listing of the file; `options` such as "-o OFFSET" go first.
std::string Tiffdump(const Bytes& file, const std::string& options = "") {
  // The options are put before the path so that flags such as -o, which picks the IFD offset, take
  // effect.
  TempDir dir;
  SaveBytes(dir / "dump.tif", file);
  return RunTool(std::string(kTiffdump) + " " + options + " " + (dir / "dump.tif").string());
}

// Little-endian reads at a byte offset; the caller must keep the four or two bytes inside `b`.
std::uint32_t Le32(const Bytes& b, std::size_t at) { return LoadLE32(&b[at]); }
std::uint16_t Le16(const Bytes& b, std::size_t at) { return LoadLE16(&b[at]); }

// ---- Layout ---------------------------------------------------------------

TEST(TiffWriterTest, SmallRgbPageHasTheDocumentedLayout) {
  // Pixel (x, y) is red x, green y, blue x + y + 10, so each sample is tied to its place.
  auto bitmap = RgbBitmap(3, 2, [](int x, int y) {
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                       static_cast<std::uint8_t>(x + y + 10)};
  });
  auto params = Record();
  const Written file = WritePage(bitmap.get(), *params);
  ASSERT_FALSE(file.aborting);
  EXPECT_EQ(file.pages, 1);
  const Bytes& b = file.bytes;
  // 210 = 8 header + 16 for two rationals + 6 for three BitsPerSample shorts + 18 pixel bytes (3 ×
  // 2 × 3) + an IFD of 2 + 13 × 12 + 4 = 162 bytes.
  ASSERT_EQ(b.size(), 210u);
  // Little-endian header, magic 42 and a first-IFD offset of 48, so the out-of-line data comes
  // before the IFD.
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 8), (Bytes{'I', 'I', 42, 0, 48, 0, 0, 0}));
  // XResolution 300/1 at 8 and YResolution 300/1 at 16, named by the 282 and 283 entries below.
  EXPECT_EQ(Le32(b, 8), 300u);
  EXPECT_EQ(Le32(b, 12), 1u);
  EXPECT_EQ(Le32(b, 16), 300u);
  EXPECT_EQ(Le32(b, 20), 1u);
  // The three BitsPerSample values of 8, too many for the value field, so they are stored out of
  // line at 24.
  EXPECT_EQ(Bytes(b.begin() + 24, b.begin() + 30), (Bytes{8, 0, 8, 0, 8, 0}));
  // The single strip starts at 30, right after the BitsPerSample array, in red-green-blue order.
  EXPECT_EQ(Bytes(b.begin() + 30, b.begin() + 48), RgbBytes(*bitmap));
  ASSERT_EQ(Le16(b, 48), 13);
  // Each pair is a tag and its 4-byte value field, which is the value when it fits and an offset
  // otherwise: 258 points at 24, 273 at 30, 282 and 283 at 8 and 16, and 279 holds the 18 strip
  // bytes.
  const std::vector<std::pair<std::uint16_t, std::uint32_t>> expected = {
      {254, 0}, {256, 3}, {257, 2},  {258, 24}, {259, 1},  {262, 2}, {273, 30},
      {277, 3}, {278, 2}, {279, 18}, {282, 8},  {283, 16}, {296, 2}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // An IFD entry is tag (2), type (2), count (4) and value (4), so the value field starts at
    // byte 8 of the entry.
    const std::size_t at = 50 + 12 * i;
    EXPECT_EQ(Le16(b, at), expected[i].first);
    EXPECT_EQ(Le32(b, at + 8), expected[i].second) << "tag " << expected[i].first;
  }
  // 50 + 13 × 12 = 206: the next-IFD link after the last entry is zero, which ends the chain.
  EXPECT_EQ(Le32(b, 206), 0u);
}

// A 1000-pixel px24RGB row is 3000 bytes, so 200 rows make 600000 bytes per strip; 1000 rows give
// 5 strips and 1001 rows give 6, the last holding one row.
TEST(TiffWriterTest, StripsHoldAboutHalfAMegabyteOfRows) {
  struct Case {
    int height;
    std::string rowsPerStrip;
    std::string strips;
  };
  for (const Case& c : {Case{1000, "1<200>", "LONG (4) 5<"}, Case{1001, "1<200>", "LONG (4) 6<"}}) {
    auto bitmap = std::make_unique<TPxBitmap>(1000, c.height, px24RGB);
    bitmap->Fill(0);
    auto params = Record();
    const Written file = WritePage(bitmap.get(), *params);
    ASSERT_FALSE(file.aborting);
    // The check comes after the write, so without tiffdump the first case still runs the writer
    // before the test skips.
    if (!Have(kTiffdump)) GTEST_SKIP() << "tiffdump missing";
    const std::string dump = Tiffdump(file.bytes);
    // tiffdump prints a value list as count<values>, so "1<200>" is one LONG of 200 and "5<"
    // starts a list of five offsets or counts.
    EXPECT_NE(dump.find("RowsPerStrip (278) LONG (4) " + c.rowsPerStrip), std::string::npos)
        << dump;
    EXPECT_NE(dump.find("StripOffsets (273) " + c.strips), std::string::npos) << dump;
    EXPECT_NE(dump.find("StripByteCounts (279) " + c.strips), std::string::npos) << dump;
  }
}

// ---- Pixels, decoded by libtiff ------------------------------------------

constexpr int kW = 13;  // odd, so that packed rows end inside a byte
constexpr int kH = 7;

// Gray level (37x + 53y) mod 256 in all three channels, so each row covers many levels.
std::unique_ptr<TPxBitmap> GrayBitmap() {
  return RgbBitmap(kW, kH, [](int x, int y) {
    const auto g = static_cast<std::uint8_t>((x * 37 + y * 53) % 256);
    return std::array<std::uint8_t, 3>{g, g, g};
  });
}

// Cycles through the first `colours` entries by (x + 2y) mod colours, so the image has at most
// that many distinct colours; the palette cases expect these to be written as a colour map.
std::unique_ptr<TPxBitmap> FewColours(int colours) {
  static const std::array<std::uint8_t, 3> kColours[] = {
      {200, 10, 10}, {10, 180, 40}, {0, 0, 250}, {240, 240, 0}, {90, 20, 150}};
  return RgbBitmap(kW, kH, [=](int x, int y) { return kColours[(x + 2 * y) % colours]; });
}

std::unique_ptr<TPxBitmap> BlackAndWhite() {
  // White where (x² + y) mod 3 is 0 and black elsewhere, so only the two levels appear.
  return RgbBitmap(kW, kH, [](int x, int y) {
    const std::uint8_t v = (x * x + y) % 3 == 0 ? 255 : 0;
    return std::array<std::uint8_t, 3>{v, v, v};
  });
}

// Alpha x × 19 + y varies over the image; a fully opaque alpha is expected to be dropped, as the
// "opaque alpha counts as none" case shows.
std::unique_ptr<TPxBitmap> WithAlpha(std::unique_ptr<TPxBitmap> bitmap) {
  TPxBitmap* alpha = bitmap->AlphaChannel();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) alpha->Scanline(y)[x] = static_cast<std::uint8_t>(x * 19 + y);
  return bitmap;
}

// Fills the stored bytes of each row straight from a generator seeded with 7, so any pixel format
// gets content that can be rebuilt without knowing its layout.
std::unique_ptr<TPxBitmap> NativeBitmap(TPxPixelFormat format) {
  auto bitmap = std::make_unique<TPxBitmap>(kW, kH, format);
  std::mt19937 random(7);
  for (int y = 0; y < kH; ++y)
    for (int i = 0; i < bitmap->PixelBytesPerRow(); ++i)
      bitmap->Scanline(y)[i] = static_cast<std::uint8_t>(random());
  return bitmap;
}

// Each pixel's bytes mapped by `f` from the blue, green, red pixel.
template <class F>
Bytes MapPixels(const TPxBitmap& bitmap, F f) {
  Bytes out;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.Scanline(y);
    for (int x = 0; x < bitmap.Width(); ++x) f(row + 3 * x, x, y, out);
  }
  return out;
}

// Only PixelBytesPerRow bytes of each row are taken, so any row padding never reaches the expected
// data.
Bytes StoredBytes(const TPxBitmap& bitmap) {
  Bytes out;
  for (int y = 0; y < bitmap.Height(); ++y)
    out.insert(out.end(), bitmap.Scanline(y), bitmap.Scanline(y) + bitmap.PixelBytesPerRow());
  return out;
}

// The bit, sample and photometric fields go into the record; `expected` builds from the bitmap the
// bytes Pillow should return in `mode`.
struct PixelCase {
  std::string name;
  std::function<std::unique_ptr<TPxBitmap>()> make;
  int bitsPerSample;
  int samplesPerPixel;
  std::uint8_t photometric;
  std::vector<std::uint8_t> compressions;  // TiffCompression values tried
  std::string mode;                        // as Pillow gives it
  std::function<Bytes(const TPxBitmap&)> expected;
};

std::vector<PixelCase> PixelCases() {
  // The four compressions tried for most cases; other cases list their own.
  const std::vector<std::uint8_t> common = {tcNone, tcLzw, tcPackBits, tcZip};
  const auto gray = [](const TPxBitmap& b) {
    // All three channels are equal, so the stored blue byte gives the gray level.
    return MapPixels(b, [](const std::uint8_t* p, int, int, Bytes& o) { o.push_back(p[0]); });
  };
  return {
      {"rgb",
       [] { return NoiseBitmap(kW, kH, 3); },
       8,
       3,
       tpRgb,
       {tcNone, tcLzw, tcPackBits, tcZip, tcDeflate, tcOther},
       "RGB",
       RgbBytes},
      {"rgb alpha",
       [] { return WithAlpha(NoiseBitmap(kW, kH, 4)); },
       8,
       3,
       tpRgb,
       {tcNone, tcLzw, tcPackBits},
       "RGBA",
       [](const TPxBitmap& b) {
         // AlphaChannel is not const, hence the cast; the alpha is read, never changed.
         TPxBitmap& a = *const_cast<TPxBitmap&>(b).AlphaChannel();
         return MapPixels(b, [&](const std::uint8_t* p, int x, int y, Bytes& o) {
           // Red, green, blue from the stored blue-green-red pixel, then the alpha of the same x
           // and y.
           o.insert(o.end(), {p[2], p[1], p[0], a.Scanline(y)[x]});
         });
       }},
      {"rgb alpha deflate",
       [] { return WithAlpha(NoiseBitmap(kW, kH, 5)); },
       8,
       3,
       tpRgb,
       {tcZip},
       "RGB",
       RgbBytes},
      {"gray 8", GrayBitmap, 8, 1, tpRgb, common, "L", gray},
      {"gray 4", GrayBitmap, 4, 1, tpRgb, common, "L",
       [](const TPxBitmap& b) {
         return MapPixels(b, [](const std::uint8_t* p, int, int, Bytes& o) {
           // Four bits keep the high half of each level, and the expected 8-bit value is that
           // nibble × 17: 200 gives 12, then 204.
           o.push_back(static_cast<std::uint8_t>((p[0] >> 4) * 17));
         });
       }},
      {"gray 16", GrayBitmap, 16, 1, tpRgb, common, "I;16",
       [](const TPxBitmap& b) {
         return MapPixels(b, [](const std::uint8_t* p, int, int, Bytes& o) {
           // A 16-bit sample equal to v × 257 has both bytes equal to v, for example 0x37 becoming
           // 0x3737.
           o.insert(o.end(), {p[0], p[0]});
         });
       }},
      {"px8g", [] { return NativeBitmap(px8g); }, 8, 1, tpRgb, common, "L", StoredBytes},
      {"px16g",
       [] { return NativeBitmap(px16g); },
       16,
       1,
       tpRgb,
       {tcNone, tcLzw},
       "I;16",
       StoredBytes},
      {"palette 8", [] { return FewColours(5); }, 8, 1, tpRgb, common, "RGB", RgbBytes},
      {"palette 4",
       [] { return FewColours(5); },
       4,
       1,
       tpPalette,
       {tcNone, tcLzw},
       "RGB",
       RgbBytes},
      {"palette 2",
       [] { return FewColours(4); },
       2,
       1,
       tpPalette,
       {tcNone, tcPackBits},
       "RGB",
       RgbBytes},
      {"mono",
       BlackAndWhite,
       1,
       1,
       tpBlackIsZero,
       {tcNone, tcCcittHuffman, tcG3Fax1D, tcG3Fax2D, tcG4Fax, tcLzw, tcPackBits, tcZip},
       "L",
       gray},
      {"cmyk bitmap",
       [] { return NativeBitmap(pxCMYK); },
       8,
       4,
       tpCmyk,
       {tcNone, tcLzw, tcPackBits},
       "CMYK",
       [](const TPxBitmap& b) {
         // Pillow's CMYK values are expected to be each stored byte subtracted from 255.
         Bytes ink = StoredBytes(b);
         for (auto& v : ink) v = static_cast<std::uint8_t>(255 - v);
         return ink;
       }},
      {"cmyk from rgb",
       [] { return NoiseBitmap(kW, kH, 6); },
       8,
       3,
       tpCmyk,
       {tcNone, tcLzw},
       "CMYK",
       [](const TPxBitmap& b) {
         return MapPixels(b, [](const std::uint8_t* p, int, int, Bytes& o) {
           // C, M, Y = 255 − channel × 255 / max and K = 255 − max: red 100, green 50, blue 0
           // gives 0, 128, 255, 155. The floor of 1 keeps black from dividing by zero and gives
           // 255, 255, 255, 254.
           const int r = p[2], g = p[1], bl = p[0];
           const int m = std::max({r, g, bl, 1});
           o.insert(o.end(), {static_cast<std::uint8_t>(255 - r * 255 / m),
                              static_cast<std::uint8_t>(255 - g * 255 / m),
                              static_cast<std::uint8_t>(255 - bl * 255 / m),
                              static_cast<std::uint8_t>(255 - m)});
         });
       }},
      {"cie lab", [] { return NoiseBitmap(kW, kH, 7); }, 8, 3, tpCieLab, {tcNone, tcPackBits},
       "LAB",
       [](const TPxBitmap& b) {
         return MapPixels(b, [](const std::uint8_t* p, int, int, Bytes& o) {
           std::uint8_t lab[3];
           // Converts one pixel from blue-green-red to CIE Lab with the library's standard
           // conversion, the values Pillow should read back.
           StandardConvertColorRow(p, ckBgr, lab, nullptr, 1, ckCieLab);
           o.insert(o.end(), lab, lab + 3);
         });
       }},
      {"rgb48",
       [] { return NativeBitmap(pxRGB48); },
       16,
       3,
       tpRgb,
       {tcNone, tcLzw},
       "RGB",
       [](const TPxBitmap& b) {
         // Pillow gives 8-bit RGB for this page, so only the byte at each odd index of the stored
         // words is expected.
         Bytes high;
         const Bytes words = StoredBytes(b);
         for (std::size_t i = 1; i < words.size(); i += 2) high.push_back(words[i]);
         return high;
       }},
  };
}

// The dump line of `tag` (name and number as tiffdump prints them).
std::string DumpLine(const std::string& dump, const std::string& tag) {
  // Takes the first match of the tag text plus a space; it returns empty when there is none and
  // the rest of the dump when the line has no newline.
  const std::size_t at = dump.find(tag + " ");
  if (at == std::string::npos) return {};
  return dump.substr(at, dump.find('\n', at) - at);
}

// Each case changes one field of a fresh record on a 4 × 3 noise page and checks only that tag's
// dump line.
TEST(TiffWriterTest, TagsFollowTheRecord) {
  if (!Have(kTiffdump)) GTEST_SKIP() << "tiffdump missing";
  struct Case {
    std::string name;
    std::function<void(TPxIOParams&)> set;
    std::string tag;
    std::string line;  // expected dump line; empty: no such tag
  };
  const std::vector<Case> cases = {
      {"4-character name inline", [](TPxIOParams& p) { p.TiffDocumentName = "abcd"; },
       "DocumentName (269)", "DocumentName (269) ASCII (2) 4<abcd>"},
      {"5-character name with its zero", [](TPxIOParams& p) { p.TiffDocumentName = "abcde"; },
       "DocumentName (269)", "DocumentName (269) ASCII (2) 6<abcde\\0>"},
      {"empty name", [](TPxIOParams& p) { p.TiffDocumentName.clear(); }, "DocumentName (269)", ""},
      {"description", [](TPxIOParams& p) { p.TiffImageDescription = "a picture"; },
       "ImageDescription (270)", "ImageDescription (270) ASCII (2) 10<a picture\\0>"},
      {"page name", [](TPxIOParams& p) { p.TiffPageName = "p1"; }, "PageName (285)",
       "PageName (285) ASCII (2) 2<p1>"},
      {"page number", [](TPxIOParams& p) { p.TiffPageNumber = 2; }, "PageNumber (297)",
       "PageNumber (297) SHORT (3) 2<2 65535>"},
      {"no page number", [](TPxIOParams&) {}, "PageNumber (297)", ""},
      {"x position", [](TPxIOParams& p) { p.TiffXPos = 12; }, "XPosition (286)",
       "XPosition (286) RATIONAL (5) 1<12>"},
      {"no y position", [](TPxIOParams&) {}, "YPosition (287)", ""},
      {"resolution", [](TPxIOParams& p) { p.DpiX = 72; }, "XResolution (282)",
       "XResolution (282) RATIONAL (5) 1<72>"},
      {"xmp", [](TPxIOParams& p) { p.XmpData = "<x/>"; }, "700 (0x2bc)",
       "700 (0x2bc) BYTE (1) 4<0x3c 0x78 0x2f 0x3e>"},
      {"icc profile", [](TPxIOParams& p) { p.InputIccProfile.Data = {1, 2, 3, 4, 5, 6}; },
       "ICC Profile (34675)", "ICC Profile (34675) UNDEFINED (7) 6<0x1 0x2 0x3 0x4 0x5 0x6>"},
      {"applied icc profile",
       [](TPxIOParams& p) {
         p.InputIccProfile.Data = {1, 2, 3, 4, 5, 6};
         // A profile marked as applied is expected to be left out, although its data is set.
         p.InputIccProfile.Applied = true;
       },
       "ICC Profile (34675)", ""},
      {"annotations",
       [](TPxIOParams& p) {
         p.ImagingAnnotations().Data = {9, 8};
       },
       "32932 (0x80a4)", "32932 (0x80a4) BYTE (1) 2<0x9 0x8>"},
      {"iptc plain block",
       [](TPxIOParams& p) {
         p.IPTC.Add(2, 5, {'t', 'i', 't', 'l', 'e'});
       },
       "33723 (0x83bb)", "33723 (0x83bb) LONG (4) 5<540 469893122 83887362 1819568500 101>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bitmap = NoiseBitmap(4, 3, 1);
    auto params = Record();
    c.set(*params);
    const Written file = WritePage(bitmap.get(), *params);
    ASSERT_FALSE(file.aborting);
    const std::string line = DumpLine(Tiffdump(file.bytes), c.tag);
    // An empty expectation means the tag must be absent; otherwise only the expected prefix is
    // compared, since long value lists run on.
    if (c.line.empty())
      EXPECT_EQ(line, "");
    else
      EXPECT_EQ(line.substr(0, c.line.size()), c.line);
  }
}

TEST(TiffWriterTest, RecordWithoutOwnerWritesZeroResolutions) {
  if (!Have(kTiffdump)) GTEST_SKIP() << "tiffdump missing";
  auto bitmap = NoiseBitmap(2, 2, 1);
  // A default-constructed record, not Record(), so no resolution has been set.
  TPxIOParams params;
  const std::string dump = Tiffdump(WritePage(bitmap.get(), params).bytes);
  EXPECT_NE(dump.find("XResolution (282) RATIONAL (5) 1<0>"), std::string::npos) << dump;
  EXPECT_NE(dump.find("YResolution (283) RATIONAL (5) 1<0>"), std::string::npos) << dump;
}

TEST(TiffWriterTest, CompressionPhotometricAndPredictorTags) {
  if (!Have(kTiffdump)) GTEST_SKIP() << "tiffdump missing";
  // `bits` and `samples` are what the record asks for; the written tags may differ, as rgb48
  // writes 16 bits when asked for 8.
  struct Case {
    std::string name;
    std::function<std::unique_ptr<TPxBitmap>()> make;
    int bits;
    int samples;
    std::uint8_t compression;
    std::vector<std::string> lines;
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      {"rgb lzw",
       [] { return NoiseBitmap(5, 4, 1); },
       8,
       3,
       tcLzw,
       {"Compression (259) SHORT (3) 1<5>", "Predictor (317) SHORT (3) 1<2>",
        "SamplesPerPixel (277) SHORT (3) 1<3>"},
       {"ExtraSamples (338)"}},
      {"rgba lzw",
       [] { return WithAlpha(NoiseBitmap(kW, kH, 1)); },
       8,
       3,
       tcLzw,
       {"SamplesPerPixel (277) SHORT (3) 1<4>", "ExtraSamples (338) SHORT (3) 1<2>",
        "BitsPerSample (258) SHORT (3) 4<8 8 8 8>"},
       {"Predictor (317)"}},
      {"opaque alpha counts as none",
       [] {
         auto b = NoiseBitmap(5, 4, 1);
         b->AlphaChannel()->Fill(255);
         return b;
       },
       8,
       3,
       tcLzw,
       {"Predictor (317) SHORT (3) 1<2>", "SamplesPerPixel (277) SHORT (3) 1<3>"},
       {}},
      {"gray deflate",
       GrayBitmap,
       8,
       1,
       tcZip,
       {"Compression (259) SHORT (3) 1<32946>", "Photometric (262) SHORT (3) 1<1>"},
       {"Predictor (317)", "Colormap (320)"}},
      {"gray 10 is not deflate",
       GrayBitmap,
       8,
       1,
       tcDeflate,
       {"Compression (259) SHORT (3) 1<1>"},
       {}},
      {"palette packbits",
       [] { return FewColours(3); },
       8,
       1,
       tcPackBits,
       {"Compression (259) SHORT (3) 1<32773>", "Photometric (262) SHORT (3) 1<3>",
        "Colormap (320) SHORT (3) 768<51400 2570 0 0 0"},
       {}},
      {"palette drops ccitt",
       [] { return FewColours(3); },
       8,
       1,
       tcG4Fax,
       {"Compression (259) SHORT (3) 1<1>"},
       {}},
      {"group 3 2-d",
       BlackAndWhite,
       1,
       1,
       tcG3Fax2D,
       {"Compression (259) SHORT (3) 1<3>", "Photometric (262) SHORT (3) 1<0>",
        "Group3Options (292) LONG (4) 1<1>", "Group4Options (293) LONG (4) 1<0>",
        "FillOrder (266) SHORT (3) 1<1>", "CleanFaxData (327) SHORT (3) 1<0>"},
       {}},
      {"ccitt on rgb falls back",
       [] { return NoiseBitmap(5, 4, 1); },
       8,
       3,
       tcG4Fax,
       {"Compression (259) SHORT (3) 1<1>", "Photometric (262) SHORT (3) 1<2>"},
       {"Group3Options (292)"}},
      {"rgb48",
       [] { return NativeBitmap(pxRGB48); },
       8,
       3,
       tcLzw,
       {"BitsPerSample (258) SHORT (3) 3<16 16 16>"},
       {"Predictor (317)"}},
      {"cie lab",
       [] { return NoiseBitmap(5, 4, 1); },
       8,
       3,
       tcNone,
       {"Photometric (262) SHORT (3) 1<8>"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto bitmap = c.make();
    auto params = Record();
    params->BitsPerSample = c.bits;
    params->SamplesPerPixel = c.samples;
    params->TiffCompression = c.compression;
    // Only this case sets a photometric; every other case keeps Record's default.
    if (c.name == "cie lab") params->TiffPhotometric = tpCieLab;
    const Written file = WritePage(bitmap.get(), *params);
    ASSERT_FALSE(file.aborting);
    const std::string dump = Tiffdump(file.bytes);
    for (const std::string& line : c.lines)
      EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
    // A tag that must not appear anywhere in the dump, not even in another line.
    for (const std::string& tag : c.absent) EXPECT_EQ(dump.find(tag), std::string::npos) << tag;
  }
}

TEST(TiffWriterTest, PagesDecodeToTheirPixelsWithLibtiff) {
  // Each case is written once per listed compression, with a fresh bitmap and record each time,
  // and decoded with Pillow.
  for (const PixelCase& c : PixelCases()) {
    for (std::uint8_t compression : c.compressions) {
      SCOPED_TRACE(c.name + ", TiffCompression " + std::to_string(compression));
      auto bitmap = c.make();
      auto params = Record();
      params->BitsPerSample = c.bitsPerSample;
      params->SamplesPerPixel = c.samplesPerPixel;
      params->TiffPhotometric = c.photometric;
      params->TiffCompression = compression;
      const Written file = WritePage(bitmap.get(), *params);
      ASSERT_FALSE(file.aborting);
      const Page page = Decode(file.bytes);
      EXPECT_EQ(page.mode, c.mode);
      EXPECT_EQ(ToHex(page.pixels), ToHex(c.expected(*bitmap)));
    }
  }
}

// The value field of `tag` in the IFD at `ifd` (0 when absent).
std::uint32_t EntryValue(const Bytes& file, std::uint32_t ifd, std::uint16_t tag) {
  // The value field is returned raw: the value itself when it fits in four bytes, else the offset
  // of the data; 0 when no entry has the tag.
  for (std::uint16_t i = 0; i < Le16(file, ifd); ++i) {
    const std::size_t at = ifd + 2 + 12 * i;
    if (Le16(file, at) == tag) return Le32(file, at + 8);
  }
  return 0;
}

// The first value of a SHORT entry (inline or out of line).
std::uint32_t FirstShort(const Bytes& file, std::uint32_t ifd, std::uint16_t tag) {
  for (std::uint16_t i = 0; i < Le16(file, ifd); ++i) {
    const std::size_t at = ifd + 2 + 12 * i;
    if (Le16(file, at) != tag) continue;
    // Up to two SHORTs fit the 4-byte value field, so the first is read in place; with three or
    // more the field is an offset and the first short is read there.
    return Le32(file, at + 4) <= 2 ? Le16(file, at + 8) : Le16(file, Le32(file, at + 8));
  }
  return 0;
}

// Whatever the record says, an uncompressed page holds exactly the rows its
// tags describe.
TEST(TiffWriterTest, AnyRecordGivesAConsistentPage) {
  // Ten formats × 9 bit settings × 6 sample settings × 9 photometrics give 4860 records, many of
  // them nonsensical.
  const TPxPixelFormat formats[] = {px1g,    px8p,  px8g,     px16g,    px24RGB,
                                    pxCMYK,  pxRGB48, px32RGB, pxCIELab, px32f};
  for (TPxPixelFormat format : formats) {
    for (int bits : {0, 1, 2, 4, 5, 8, 12, 16, 32}) {
      for (int samples : {0, 1, 2, 3, 4, 5}) {
        for (std::uint8_t photometric = 0; photometric <= 8; ++photometric) {
          SCOPED_TRACE(std::to_string(format) + " " + std::to_string(bits) + " " +
                       std::to_string(samples) + " " + std::to_string(photometric));
          auto bitmap = NativeBitmap(format);
          auto params = Record();
          params->BitsPerSample = bits;
          params->SamplesPerPixel = samples;
          params->TiffPhotometric = photometric;
          const Written file = WritePage(bitmap.get(), *params);
          ASSERT_FALSE(file.aborting);
          const std::uint32_t ifd = Le32(file.bytes, 4);
          const std::uint32_t tagBits = FirstShort(file.bytes, ifd, kTagBitsPerSample);
          const std::uint32_t tagSamples = FirstShort(file.bytes, ifd, kTagSamplesPerPixel);
          // Whatever the record asked for, the one strip must hold ceil(kW × bits × samples / 8)
          // bytes per row for kH rows: 1 bit × 1 sample gives (13 + 7) / 8 = 2 bytes × 7 = 14.
          EXPECT_EQ(EntryValue(file.bytes, ifd, kTagStripByteCounts),
                    (kW * tagBits * tagSamples + 7) / 8 * kH);
        }
      }
    }
  }
}

// ---- Pages of one file ----------------------------------------------------

// Offsets of the IFDs in chain order, starting from the header.
std::vector<std::uint32_t> Chain(const Bytes& file) {
  std::vector<std::uint32_t> ifds;
  // Each link sits after the count and the entries, at at + 2 + 12 × count; the cap of 16 stops a
  // looping chain.
  for (std::uint32_t at = Le32(file, 4); at != 0 && ifds.size() < 16;
       at = Le32(file, at + 2 + 12 * Le16(file, at)))
    ifds.push_back(at);
  return ifds;
}

// Writes `count` pages as the multi-page save does; page k is NoiseBitmap(seed k).
Bytes MultiPage(int count) {
  Bytes file;
  for (int k = 0; k < count; ++k) {
    auto bitmap = NoiseBitmap(5, 3, static_cast<unsigned>(k));
    auto params = Record();
    // Page k asks for index k, so each page goes after those already written.
    params->SetImageIndex(k);
    const Written page = WritePage(bitmap.get(), *params, file, k > 0);
    EXPECT_FALSE(page.aborting);
    // The returned count is the number of pages in the whole file after the write, not just those
    // added.
    EXPECT_EQ(page.pages, k + 1);
    file = page.bytes;
  }
  return file;
}

TEST(TiffWriterTest, AppendedPagesFollowEachOther) {
  const Bytes file = MultiPage(3);
  const std::vector<std::uint32_t> chain = Chain(file);
  ASSERT_EQ(chain.size(), 3u);
  // Appended IFDs lie after the existing data, so their offsets rise along the chain.
  EXPECT_LT(chain[0], chain[1]);
  EXPECT_LT(chain[1], chain[2]);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(ToHex(Decode(file, k).pixels), ToHex(RgbBytes(*NoiseBitmap(5, 3, k))));
  }
}

TEST(TiffWriterTest, AppendInsertsAtTheImageIndex) {
  struct Case {
    int index;
    std::vector<unsigned> order;  // seeds of the pages in file order; 9 is the new one
  };
  // Indexes 0 and 1 insert before the page at that place; 7 is past the end and -1 means no place,
  // and both are expected to add the page last.
  for (const Case& c : {Case{0, {9, 0, 1}}, Case{1, {0, 9, 1}}, Case{2, {0, 1, 9}},
                        Case{7, {0, 1, 9}}, Case{-1, {0, 1, 9}}}) {
    SCOPED_TRACE(c.index);
    auto bitmap = NoiseBitmap(5, 3, 9);
    auto params = Record();
    params->TiffImageIndex = c.index;
    const Written file = WritePage(bitmap.get(), *params, MultiPage(2), true);
    ASSERT_FALSE(file.aborting);
    EXPECT_EQ(file.pages, 3);
    ASSERT_EQ(Chain(file.bytes).size(), 3u);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(ToHex(Decode(file.bytes, k).pixels),
                ToHex(RgbBytes(*NoiseBitmap(5, 3, c.order[k]))));
  }
}

TEST(TiffWriterTest, AppendRefusesWhatIsNotALittleEndianChain) {
  const Bytes good = MultiPage(1);
  Bytes bigEndian = good;
  bigEndian[0] = bigEndian[1] = 'M';
  Bytes selfLinked = good;  // the page's link points back at its own IFD
  // Overwrites the first IFD's next link with that IFD's own offset, making a one-page loop.
  StoreLE32(&selfLinked[Chain(good)[0] + 2 + 12 * Le16(good, Chain(good)[0])], Chain(good)[0]);
  Bytes pastTheEnd = good;
  // The first IFD offset points 100 bytes past the end of the file.
  StoreLE32(&pastTheEnd[4], static_cast<std::uint32_t>(good.size() + 100));
  struct Case {
    std::string name;
    Bytes file;
  };
  for (const Case& c :
       {Case{"big-endian", bigEndian}, Case{"loop", selfLinked}, Case{"past the end", pastTheEnd},
        Case{"empty", {}}, Case{"short", {'I', 'I'}}}) {
    SCOPED_TRACE(c.name);
    auto bitmap = NoiseBitmap(2, 2, 1);
    auto params = Record();
    params->TiffImageIndex = 5;
    const Written file = WritePage(bitmap.get(), *params, c.file, true);
    // Every refused append must set the abort flag, report no pages and leave the bytes exactly as
    // given.
    EXPECT_TRUE(file.aborting);
    EXPECT_EQ(file.pages, 0);
    EXPECT_EQ(file.bytes, c.file);
  }
}

// Hand-made chains whose link at the insertion point shares bytes with
// another block of the chain: writing the new page's offset there would
// change that block, so the append is refused and the file left alone.
TEST(TiffWriterTest, AppendRefusesALinkThatAnotherBlockHolds) {
  const auto header = [](std::size_t size, std::uint32_t first) {
    Bytes file(size, 0);
    file[0] = file[1] = 'I';
    StoreLE16(&file[2], 42);
    StoreLE32(&file[4], first);
    return file;
  };
  // The only IFD starts at the header's link: its count (4) is that link.
  const Bytes overHeader = header(4 + 2 + 4 * 12 + 4, 4);
  // IFDs at 8, 20 and 10: the link of the one at 8 is the count (20) of the
  // one at 10, whose own link is at 10 + 2 + 20 * 12.
  Bytes overCount = header(10 + 2 + 20 * 12 + 4, 8);
  // The IFD at 8 has count 0, so its link is bytes 10 to 13; the 20 stored there is also the count
  // of the IFD at 10.
  StoreLE32(&overCount[10], 20);
  // The IFD at 20 also has count 0, and its link at 22 points to 10, whose link at 252 is zero and
  // ends the chain.
  StoreLE32(&overCount[22], 10);
  // IFDs at 8 (one entry) and 14: the last link lies in the first IFD's entry.
  Bytes inEntries = header(8 + 2 + 12 + 4, 8);
  StoreLE16(&inEntries[8], 1);
  StoreLE16(&inEntries[10], kTagImageWidth);
  // The entry runs from 10 to 21, and the next IFD at 14 has count 0 there, so its link, bytes 16
  // to 19, lies inside the first IFD's entry.
  StoreLE32(&inEntries[22], 14);
  struct Case {
    std::string name;
    Bytes file;
    int index;
  };
  // Each index picks the link that would be rewritten: 0 the header's, 1 the link after the first
  // IFD, -1 the last one.
  for (const Case& c : {Case{"IFD over the header", overHeader, 0},
                        Case{"link in a later IFD's count", overCount, 1},
                        Case{"link in an earlier IFD's entry", inEntries, -1}}) {
    SCOPED_TRACE(c.name);
    auto bitmap = NoiseBitmap(2, 2, 1);
    auto params = Record();
    params->TiffImageIndex = c.index;
    const Written file = WritePage(bitmap.get(), *params, c.file, true);
    EXPECT_TRUE(file.aborting);
    EXPECT_EQ(file.pages, 0);
    EXPECT_EQ(file.bytes, c.file);
  }
}

// ---- Failures -------------------------------------------------------------

TEST(TiffWriterTest, ShortWritesAbortAndLeaveTheChainAlone) {
  auto bitmap = WithAlpha(NoiseBitmap(kW, kH, 2));
  auto params = Record();
  params->TiffCompression = tcLzw;
  params->TiffDocumentName = "a longer name";
  const std::size_t full = WritePage(bitmap.get(), *params).bytes.size();
  // Every capacity below the full size must fail, from no bytes at all up to one byte short.
  for (std::size_t capacity = 0; capacity < full; ++capacity) {
    SCOPED_TRACE(capacity);
    ShortStream stream(capacity);
    bool aborting = false;
    TPxIOProgress progress(aborting);
    // A fresh record each time, with the same settings that gave `full`.
    auto record = Record();
    record->TiffCompression = tcLzw;
    record->TiffDocumentName = "a longer name";
    WriteTiffStream(stream, false, bitmap.get(), progress, *record);
    EXPECT_TRUE(aborting);
    if (stream.Data().size() >= 8) {
      // The header's IFD link is expected to stay zero on failure, so a partial file has no page.
      EXPECT_EQ(Le32(stream.Data(), 4), 0u);  // header left blank
    }
  }
  // An append that fails leaves the existing chain as it was.
  const Bytes existing = MultiPage(1);
  // Room for the existing file plus 0, 5 or 40 bytes, all below what the new page needs.
  for (std::size_t extra : {0, 5, 40}) {
    ShortStream stream(existing.size() + extra);
    stream.Write(existing.data(), existing.size());
    // The stream holds the old file and is rewound so that the writer reads it from the start.
    stream.Seek(0);
    bool aborting = false;
    TPxIOProgress progress(aborting);
    auto record = Record();
    record->TiffImageIndex = 1;
    WriteTiffStream(stream, true, bitmap.get(), progress, *record);
    EXPECT_TRUE(aborting);
    // Only the old file's bytes are compared; anything written after them may remain.
    EXPECT_EQ(Bytes(stream.Data().begin(), stream.Data().begin() + existing.size()), existing);
  }
}

TEST(TiffWriterTest, ProgressRunsPerRowAndCanCancel) {
  auto bitmap = NoiseBitmap(3, 50, 1);
  auto params = Record();
  TPxMemoryStream stream;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  std::vector<int> seen;
  // Records each percentage and sets the abort flag once 40 is reached.
  progress.Handler = [&](TPxObject*, int percent) {
    seen.push_back(percent);
    if (percent >= 40) aborting = true;
  };
  WriteTiffStream(stream, false, bitmap.get(), progress, *params);
  EXPECT_TRUE(aborting);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 0);
  // The last report seen is 40, so the writer stops calling the handler once the flag is set.
  EXPECT_EQ(seen.back(), 40);
  EXPECT_EQ(Le32(stream.Data(), 4), 0u);  // no IFD was linked
}

TEST(TiffWriterTest, EmptyBitmapAborts) {
  // A default-constructed bitmap with no rows or pixels.
  TPxBitmap empty;
  auto params = Record();
  EXPECT_TRUE(WritePage(&empty, *params).aborting);
}

TEST(TiffWriterTest, FailedMultiPageSaveLeavesTheOldFile) {
  TempDir dir;
  const std::string path = (dir / "pages.tif").string();
  // Known old content that a failed save must not replace.
  SaveBytes(path, {'o', 'l', 'd'});
  TImageList list;
  TImageMIO mio(&list);
  list.AppendBitmapEntry(*NoiseBitmap(4, 4, 1));
  // Adds an entry with no image after the bitmap, so the second page fails.
  list.InsertEntry(list.EntryCount());  // an empty image: its page fails
  mio.SaveTiffFile(path, false);
  EXPECT_TRUE(mio.Aborting);
  EXPECT_EQ(ReadFile(path), (Bytes{'o', 'l', 'd'}));
}

// ---- Encrypted pixels -----------------------------------------------------

TEST(TiffWriterTest, EncryptedPixelsSurviveByteForByte) {
  auto bitmap = NoiseBitmap(31, 17, 11);
  // Enciphers the rows with the key made from "x" before writing, so the stored pixels are cipher
  // output.
  CipherRows(*bitmap, KeywordToKey("x"), TPxCipherDirection::Encipher, nullptr);
  for (std::uint8_t compression : {tcNone, tcLzw}) {
    SCOPED_TRACE(static_cast<int>(compression));
    auto params = Record();
    params->TiffCompression = compression;
    const Written file = WritePage(bitmap.get(), *params);
    ASSERT_FALSE(file.aborting);
    // The decoded bytes must match the enciphered pixels exactly, uncompressed and through LZW.
    EXPECT_EQ(ToHex(Decode(file.bytes).pixels), ToHex(RgbBytes(*bitmap)));
  }
}

// ---- EXIF -----------------------------------------------------------------

void SetExif(TPxIOParams& p) {
  // Tags set through MarkExifTag count as present; ExifFlash is set but not marked, so the
  // exiftool test expects it absent.
  p.ExifHasData = true;
  p.ExifMake = "Cam";
  p.ExifModel = "Model X";
  p.ExifImageDescription = "exif description";
  p.ExifXResolution = 72;
  p.ExifExposureTime = 0.004;
  p.MarkExifTag(kTagExposureTime, false);
  p.ExifFNumber = 2.8;
  p.MarkExifTag(kTagFNumber, false);
  p.ExifISOSpeedRatings = {200, 0};
  p.MarkExifTag(kTagIsoSpeedRatings, false);
  p.ExifFlash = 16;  // not marked present: left out
  p.ExifExifVersion = "0230";
  p.ExifDateTimeOriginal = "2020:01:02 03:04:05";
  p.ExifUserComment = u"h\u00e9llo";
  p.ExifXPTitle = u"Title";
  p.ExifRating = 3;
  p.ExifWhitePoint = {0.3127, 0.329};
  p.ExifExposureMode = 0;
  p.GpsVersionID = "2.2.0.0";
  p.GpsLatitudeRef = "N";
  p.GpsLatitude = {48, 51, 29.5};
  p.GpsLongitudeRef = "E";
  p.GpsLongitude = {2, 17, 40};
  p.GpsAltitude = 35.5;
  p.GpsMapDatum = "WGS-84";
}

// exiftool's "Tag: value" lines (numeric values) for the file.
std::map<std::string, std::string> ExifTool(const Bytes& tiff) {
  TempDir dir;
  SaveBytes(dir / "exif.tif", tiff);
  // -s gives short tag names and -n numeric values, which the expected strings below use.
  std::istringstream lines(
      RunTool(std::string(kExiftool) + " -s -n " + (dir / "exif.tif").string()));
  std::map<std::string, std::string> tags;
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    // The name is padded with spaces up to the colon, so trailing spaces are trimmed; the value
    // starts two characters after the colon, past ": ".
    name.erase(name.find_last_not_of(' ') + 1);
    // A tag printed twice keeps its last value.
    tags[name] = line.substr(colon + 2);
  }
  return tags;
}

TEST(TiffWriterTest, ExifAndGpsBlocksReadBackWithExiftool) {
  if (!Have(kExiftool)) GTEST_SKIP() << "exiftool missing";
  auto bitmap = NoiseBitmap(4, 4, 1);
  auto params = Record();
  SetExif(*params);
  const Written file = WritePage(bitmap.get(), *params);
  ASSERT_FALSE(file.aborting);
  auto tags = ExifTool(file.bytes);
  // Latitude 48 + 51/60 + 29.5/3600 = 48.8581944… and longitude 2 + 17/60 + 40/3600 = 2.2944…;
  // Orientation 1 is expected although SetExif never sets it.
  const std::map<std::string, std::string> expected = {{"Make", "Cam"},
                                                       {"Model", "Model X"},
                                                       {"ImageDescription", "exif description"},
                                                       {"XResolution", "72"},
                                                       {"ExposureTime", "0.004"},
                                                       {"FNumber", "2.8"},
                                                       {"ISO", "200"},
                                                       {"ExifVersion", "0230"},
                                                       {"DateTimeOriginal", "2020:01:02 03:04:05"},
                                                       {"UserComment", "h\u00e9llo"},
                                                       {"XPTitle", "Title"},
                                                       {"Rating", "3"},
                                                       {"WhitePoint", "0.3127 0.329"},
                                                       {"ExposureMode", "0"},
                                                       {"GPSVersionID", "2 2 0 0"},
                                                       {"GPSLatitudeRef", "N"},
                                                       {"GPSLatitude", "48.8581944444444"},
                                                       {"GPSLongitude", "2.29444444444444"},
                                                       {"GPSAltitude", "35.5"},
                                                       {"GPSMapDatum", "WGS-84"},
                                                       {"Orientation", "1"}};
  for (const auto& [name, value] : expected) EXPECT_EQ(tags[name], value) << name;
  // Tags that must not be written: Flash because it was not marked, and others SetExif never
  // gives.
  for (const char* name : {"Flash", "YCbCrPositioning", "DigitalZoomRatio", "GPSSatellites"})
    EXPECT_EQ(tags.count(name), 0u) << name;
  // The image itself is unchanged by the block.
  EXPECT_EQ(ToHex(Decode(file.bytes).pixels), ToHex(RgbBytes(*bitmap)));
}

// tiffdump reads the EXIF and GPS IFDs at the offsets the page names.
TEST(TiffWriterTest, ExifAndGpsIfdsReadBackWithTiffdump) {
  if (!Have(kTiffdump)) GTEST_SKIP() << "tiffdump missing";
  auto bitmap = NoiseBitmap(4, 4, 1);
  auto params = Record();
  SetExif(*params);
  const Written file = WritePage(bitmap.get(), *params);
  ASSERT_FALSE(file.aborting);
  const std::string page = Tiffdump(file.bytes);
  // Reads the offset between < and > of a pointer tag's line and dumps the IFD found at that
  // offset with -o.
  const auto subDirectory = [&](const std::string& tag) {
    const std::string line = DumpLine(page, tag);
    const std::size_t open = line.find('<');
    EXPECT_NE(open, std::string::npos) << tag << " missing:\n" << page;
    if (open == std::string::npos) return std::string();
    return Tiffdump(file.bytes, "-o " + line.substr(open + 1, line.find('>') - open - 1));
  };
  const std::string exif = subDirectory("34665 (0x8769)");
  for (const char* line :
       {"33434 (0x829a) RATIONAL (5) 1<0.004>", "33437 (0x829d) RATIONAL (5) 1<2.8>",
        "34855 (0x8827) SHORT (3) 1<200>", "36864 (0x9000) ASCII (2) 4<0230>",
        "36867 (0x9003) ASCII (2) 20<2020:01:02 03:04:05\\0>"}) {
    EXPECT_NE(exif.find(line), std::string::npos) << line << "\n" << exif;
  }
  const std::string gps = subDirectory("34853 (0x8825)");
  for (const char* line : {"0 (0) BYTE (1) 4<0x2 0x2 00 00>", "1 (0x1) ASCII (2) 1<N>",
                           "2 (0x2) RATIONAL (5) 3<48 51 29.5>", "6 (0x6) RATIONAL (5) 1<35.5>"}) {
    EXPECT_NE(gps.find(line), std::string::npos) << line << "\n" << gps;
  }
}

TEST(TiffWriterTest, ExifBlockForJpegFiles) {
  auto params = Record();
  SetExif(*params);
  params->ExifThumbnail = NoiseBitmap(3, 2, 8);
  // With true the block starts with "Exif" and two zero bytes, then the TIFF data.
  const Bytes block = BuildExifBlock(*params, true);
  ASSERT_GT(block.size(), 14u);
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 10),
            (Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0}));
  const Bytes tiff(block.begin() + 6, block.end());
  // Without the prefix the result is the same TIFF data, six bytes shorter.
  EXPECT_EQ(BuildExifBlock(*params, false), tiff);
  ASSERT_EQ(Chain(tiff).size(), 2u);  // the main IFD and the thumbnail
  const std::uint32_t thumbnail = Chain(tiff)[1];
  EXPECT_EQ(EntryValue(tiff, thumbnail, kTagImageWidth), 3u);
  EXPECT_EQ(EntryValue(tiff, thumbnail, kTagCompression), 6u);
  const std::uint32_t jpeg = EntryValue(tiff, thumbnail, kTagJpegInterchangeFormat);
  ASSERT_LE(jpeg + 2u, tiff.size());
  // The thumbnail's data offset must point at the JPEG start marker 0xFF 0xD8 inside the block.
  EXPECT_EQ(Bytes(tiff.begin() + jpeg, tiff.begin() + jpeg + 2), (Bytes{0xFF, 0xD8}));
  TPxIOParams read;
  // Reading the block back must rebuild a thumbnail of the same 3 × 2 size.
  ASSERT_TRUE(ReadExifBlock(block.data(), block.size(), read));
  ASSERT_NE(read.ExifThumbnail, nullptr);
  EXPECT_EQ(read.ExifThumbnail->Width(), 3);
  EXPECT_EQ(read.ExifThumbnail->Height(), 2);
  if (!Have(kExiftool)) GTEST_SKIP() << "exiftool missing";
  auto tags = ExifTool(tiff);
  EXPECT_EQ(tags["Make"], "Cam");
  EXPECT_EQ(tags["GPSMapDatum"], "WGS-84");
}

TEST(TiffWriterTest, ExifBlockWithoutExifDataHoldsTheDescription) {
  if (!Have(kTiffdump)) GTEST_SKIP() << "tiffdump missing";
  auto params = Record();
  params->TiffImageDescription = "plain";
  // ExifHasData is not set, so the block is built from the plain record fields alone.
  const Bytes tiff = BuildExifBlock(*params, false);
  const std::string dump = Tiffdump(tiff);
  EXPECT_NE(dump.find("ImageDescription (270) ASCII (2) 6<plain\\0>"), std::string::npos) << dump;
  EXPECT_NE(dump.find("XResolution (282) RATIONAL (5) 1<300>"), std::string::npos) << dump;
  // No image tags and a single IFD: the block describes no pixels.
  EXPECT_EQ(dump.find("ImageWidth"), std::string::npos) << dump;
  EXPECT_EQ(Chain(tiff).size(), 1u);
}

// ---- Rationals and IPTC ---------------------------------------------------

TEST(TiffWriterTest, DoubleToRationalByContinuedFractions) {
  struct Case {
    double x;
    TPxRational r;
  };
  // Values are clamped to 999999999: 1e-20 becomes 1/999999999, 1e20 and 5e9 become 999999999/1,
  // and the sign stays on the numerator, as in −5/2.
  for (const Case& c :
       {Case{300, {300, 1}}, Case{0, {0, 1}}, Case{0.5, {1, 2}}, Case{0.1, {1, 10}},
        Case{1.0 / 3, {1, 3}}, Case{-2.5, {-5, 2}}, Case{3.14159265358979, {103993, 33102}},
        Case{1e-20, {1, 999999999}}, Case{-1e-20, {-1, 999999999}}, Case{1e20, {999999999, 1}},
        Case{5e9, {999999999, 1}}}) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(DoubleToRational(c.x), c.r);
  }
}

// ---- Command line -------------------------------------------------------

TEST(TiffWriterTest, CommandLineEncryptWritesATiffPage) {
  if (!Have(kTiffinfo)) GTEST_SKIP() << "tiffinfo missing";
  TempDir dir;
  auto bitmap = NoiseBitmap(40, 30, 2);
  TPxMemoryStream bmp;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  auto params = Record();
  // The program reads a BMP file, so the noise bitmap is first saved as one.
  WriteBmpStream(bmp, *bitmap, *params, false, progress);
  SaveBytes(dir / "in.bmp", bmp.Data());
  const std::string out = (dir / "out.tif").string();
  const std::string log =
      RunTool(std::string(VEILPIX_CLI) + " encrypt -k x " + (dir / "in.bmp").string() + " " + out);
  ASSERT_TRUE(fs::exists(out)) << log;
  const std::string info = RunTool(std::string(kTiffinfo) + " " + out);
  EXPECT_NE(info.find("Image Width: 40 Image Length: 30"), std::string::npos) << info;
  // No second directory in tiffinfo's listing, so the output holds exactly one page.
  EXPECT_EQ(info.find("TIFF directory 1"), std::string::npos) << info;
  const Page page = Decode(ReadFile(out));
  EXPECT_EQ(page.mode, "RGB");
  EXPECT_EQ(page.pixels.size(), 40u * 30 * 3);
  // Size and mode must match a 40 × 30 RGB page while the bytes differ from the plain input, since
  // they were enciphered.
  EXPECT_NE(page.pixels, RgbBytes(*bitmap));  // enciphered
}

}  // namespace
