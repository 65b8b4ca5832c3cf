// Windows Metafiles through libwmf: records the library is not given, and
// the reasons that come back from the library's child processes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bitmap/Bitmap.h"
#include "codecs/metafile/Metafile.h"
#include "codecs/metafile/WmfBuilder.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

// The words of a 2 x 2 picture of 24 bits, bottom row first: red, green;
// blue, white. Each row is padded to 8 bytes.
std::vector<int> Picture(int headerSize, int height, int compression) {
  std::vector<int> w = {headerSize, 0, 2, 0, height & 0xFFFF, height >> 16 & 0xFFFF, 1, 24,
                        compression, 0};
  w.resize(w.size() + 10, 0);  // image size, resolutions, colours used and important
  for (int v : {0x0000, 0x00FF, 0xFF00, 0x0000, 0x00FF, 0xFF00, 0xFFFF, 0x0000}) w.push_back(v);
  return w;
}

// A 64 x 48 drawing with the picture stretched over (5, 5) - (45, 35).
std::vector<std::uint8_t> DrawingWith(const std::vector<int>& picture) {
  TWmfBuilder b;
  b.Record(TWmfBuilder::kSetWindowOrg, {0, 0});
  b.Record(TWmfBuilder::kSetWindowExt, {48, 64});
  // Copy, RGB colours, source 2 x 2 at 0, 0, destination 40 x 30 at 5, 5.
  std::vector<int> params = {0x0020, 0x00CC, 0, 2, 2, 0, 0, 30, 40, 5, 5};
  params.insert(params.end(), picture.begin(), picture.end());
  b.Record(TWmfBuilder::kStretchDib, params);
  return b.File(64, 48, kMetafileDpi);
}

std::uint32_t At(const TPxBitmap& bitmap, int x, int y) {
  const std::uint8_t* p = bitmap.Scanline(y) + 3 * x;
  return std::uint32_t{p[2]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[0]} << 16;
}

// A picture whose header lies about its rows held libwmf's reader for
// minutes: such records are left out and the rest is drawn.
TEST(WmfReader, PicturesThatDoNotFitTheirRecordAreLeftOut) {
  const struct {
    const char* name;
    std::vector<int> picture;
    bool drawn;
  } cases[] = {
      {"a picture that fits", Picture(40, 2, 0), true},
      {"an info header of 2 bytes", Picture(2, 2, 0), false},
      {"1.5 million rows in 16 bytes", Picture(40, 0x180001, 0), false},
      {"rows upside down past the record", Picture(40, -3, 0), false},
      {"run-length rows", Picture(40, 2, 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPxMemoryStream stream(DrawingWith(c.picture));
    TPxBitmap bitmap;
    TPxIOParams params;
    bool aborting = false;
    TPxIOProgress progress(aborting);
    ReadWmfStream(stream, bitmap, params, 0, progress);
    ASSERT_FALSE(aborting) << progress.Reason();
    ASSERT_EQ(bitmap.Width(), 64);
    ASSERT_EQ(bitmap.Height(), 48);
    // The library smooths the stretched picture: drawn means not the page.
    for (const auto [x, y] : {std::pair{15, 12}, std::pair{35, 28}})
      EXPECT_EQ(At(bitmap, x, y) != kWhite, c.drawn) << x << ", " << y;
  }
}

// The measuring child's size is checked here; the library's own failures
// come back as its reason.
TEST(WmfReader, FailuresGiveTheirReason) {
  TWmfBuilder rectangle;
  rectangle.Record(TWmfBuilder::kRectangle, {10, 10, 0, 0});
  const struct {
    const char* name;
    std::vector<std::uint8_t> file;
    const char* reason;
  } cases[] = {
      {"a drawing wider than allowed", rectangle.File(20000, 100, kMetafileDpi),
       "Windows Metafile: a drawing of 20000 x 100 pixels is too large"},
      {"a header that is no metafile's", std::vector<std::uint8_t>(64, 'x'),
       "Windows Metafile: the metafile is damaged"},
      {"nothing drawn, no size", TWmfBuilder().File(0, 0, 0),
       "Windows Metafile: the drawing has no size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPxMemoryStream stream(c.file);
    TPxBitmap bitmap;
    TPxIOParams params;
    bool aborting = false;
    TPxIOProgress progress(aborting);
    ReadWmfStream(stream, bitmap, params, 0, progress);
    EXPECT_TRUE(aborting);
    EXPECT_EQ(progress.Reason(), c.reason);
  }
}

}  // namespace
