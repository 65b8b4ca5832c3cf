// The GIF frame loop of the multi-image loader: one entry per frame, each
// the canvas as the frames so far leave it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/gif/GifTestSupport.h"
#include "formats/ImageMIO.h"

namespace {

// GIF keeps the disposal method at bit 2 of the graphic control packed byte, so Frame shifts it
// there. Bit 0, kTransparent, is the flag that turns on the transparent index.
constexpr std::uint8_t kDisposalShift = 2;
constexpr std::uint8_t kTransparent = 1;

// Global table: red, green, blue, white.
const Bytes kTable = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
// Bytes are in scanline order, blue first, which is why kRed puts 255 last while the table lists
// red as 255, 0, 0.
constexpr TPxRGB kRed{0, 0, 255};
constexpr TPxRGB kGreen{0, 255, 0};
constexpr TPxRGB kBlue{255, 0, 0};
constexpr TPxRGB kWhite{255, 255, 255};

// Every pixel of the frame is the same table index; with kTable, indices 0 to 3 are red, green,
// blue and white. The transparent flag stays clear unless a test sets controlPacked afterwards.
GifFrame Frame(int left, int top, int width, int height, std::uint8_t index, int disposal = 0) {
  return GifFrame{.left = left,
                  .top = top,
                  .width = width,
                  .height = height,
                  .controlPacked = static_cast<std::uint8_t>(disposal << kDisposalShift),
                  .indices = Bytes(static_cast<std::size_t>(width) * height, index)};
}

// The background is index 3 in the four-colour global table, so disposed or uncovered canvas reads
// white.
GifFile Screen(int width, int height, std::vector<GifFrame> frames) {
  GifFile file;
  file.screenWidth = width;
  file.screenHeight = height;
  file.background = 3;  // white
  file.globalTable = kTable;
  file.frames = std::move(frames);
  return file;
}

// Feeds encoded GIF bytes through a memory stream into the multi-image loader, which appends
// entries to list; Colour and Alpha then read one pixel of an entry.
struct Loader {
  TImageList list;
  TImageMIO mio{&list};

  void Load(const GifFile& file) { Load(file.Build()); }
  void Load(const Bytes& bytes) {
    TPxMemoryStream stream(bytes);
    mio.LoadGifStream(stream);
  }

  // Assumes a 24-bit entry: three bytes per pixel, starting at 3 * x.
  TPxRGB Colour(int entry, int x, int y) {
    TPxRGB c;
    std::memcpy(&c, list.EntryImage(entry).Scanline(y) + 3 * x, 3);
    return c;
  }
  int Alpha(int entry, int x, int y) {
    TPxBitmap& image = list.EntryImage(entry);
    // An entry without an alpha channel counts as fully opaque, 255.
    return image.HasAlphaChannel() ? image.AlphaChannel()->Scanline(y)[x] : 255;
  }
};

// Delays are in hundredths of a second and durations in milliseconds, so 5 becomes 50 and 2
// becomes 20. A zero delay takes the duration before it, or 100 for the first frame, giving 100,
// 50, 50, 20. Each entry is a whole canvas, so every record reports left and top 0 and disposal 2,
// whatever the frame said.
TEST(GifFrames, DelaysBecomeDurationsAndRecordsDescribeTheCanvas) {
  std::vector<GifFrame> frames;
  for (int delay : {0, 5, 0, 2}) {
    GifFrame f = Frame(1, 1, 1, 1, 1);
    f.delay = delay;
    frames.push_back(f);
  }
  Loader loader;
  loader.Load(Screen(3, 2, frames));
  ASSERT_FALSE(loader.mio.Aborting) << loader.mio.LastError();
  ASSERT_EQ(loader.list.EntryCount(), 4);
  const int durations[] = {100, 50, 50, 20};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(loader.list.Duration(i), durations[i]) << i;
    EXPECT_EQ(loader.list.Background(i), MakeColor(255, 255, 255)) << i;
    EXPECT_EQ(loader.list.EntryWidth(i), 3);
    const TPxIOParams& record = *loader.mio.ParamsAt(i);
    EXPECT_EQ(record.FileType, ftGIF);
    EXPECT_EQ(record.ImageIndex, i);
    EXPECT_EQ(record.GifImageCount, 4);
    EXPECT_EQ(record.GifDisposal, 2);
    EXPECT_EQ(record.GifLeft, 0);
    EXPECT_EQ(record.GifTop, 0);
  }
}

// With a single frame nothing is composited. The entry keeps the 3 x 1 frame size, its own left
// position and disposal, and no alpha channel; index 2 is blue.
TEST(GifFrames, ASingleFrameIsStoredAsRead) {
  Loader loader;
  loader.Load(Screen(8, 8, {Frame(2, 1, 3, 1, 2, 1)}));
  ASSERT_FALSE(loader.mio.Aborting) << loader.mio.LastError();
  ASSERT_EQ(loader.list.EntryCount(), 1);
  EXPECT_EQ(loader.list.EntryWidth(0), 3);
  EXPECT_EQ(loader.list.EntryHeight(0), 1);
  EXPECT_FALSE(loader.list.EntryImage(0).HasAlphaChannel());
  EXPECT_EQ(loader.Colour(0, 2, 0), kBlue);
  EXPECT_EQ(loader.list.Duration(0), 100);
  EXPECT_EQ(loader.mio.ParamsAt(0)->GifLeft, 2);
  EXPECT_EQ(loader.mio.ParamsAt(0)->GifDisposal, 1);
}

TEST(GifFrames, FramesAreDrawnAtTheirPositionsAndDisposed) {
  struct Pixel {
    int entry, x, y;
    TPxRGB colour;
    int alpha;
  };
  // Green at x 0 and the transparent index 2 at x 1. controlPacked holds only the transparent
  // flag, so the disposal is 0.
  GifFrame seeThrough = Frame(0, 0, 2, 1, 1);
  seeThrough.indices = {1, 2};
  seeThrough.transparentIndex = 2;
  seeThrough.controlPacked = kTransparent;
  // In the first case, entry 0 shows the red 2 x 2 frame and transparent white at (2, 0), which
  // nothing has drawn yet. Disposal 2 then clears that rectangle, so entry 1 is transparent white
  // there, with green added at (2, 1).
  const struct {
    const char* name;
    GifFile file;
    std::vector<Pixel> expected;
  } cases[] = {
      {"restore to background clears the previous rectangle",
       Screen(3, 2, {Frame(0, 0, 2, 2, 0, 2), Frame(2, 1, 1, 1, 1)}),
       {{0, 0, 0, kRed, 255}, {0, 2, 0, kWhite, 0}, {1, 0, 0, kWhite, 0}, {1, 1, 1, kWhite, 0},
        {1, 2, 1, kGreen, 255}}},
      {"transparent pixels show the canvas",
       Screen(2, 1, {Frame(0, 0, 2, 1, 0), seeThrough}),
       {{1, 0, 0, kGreen, 255}, {1, 1, 0, kRed, 255}}},
      {"restore to previous puts the canvas back",
       Screen(2, 1, {Frame(0, 0, 2, 1, 0), Frame(0, 0, 1, 1, 2, 3), Frame(1, 0, 1, 1, 1)}),
       {{1, 0, 0, kBlue, 255}, {2, 0, 0, kRed, 255}, {2, 1, 0, kGreen, 255}}},
      {"a larger frame grows the canvas, opaque background outside",
       Screen(2, 1, {Frame(0, 0, 2, 1, 0), Frame(0, 0, 1, 2, 1)}),
       {{1, 1, 0, kRed, 255}, {1, 0, 1, kGreen, 255}, {1, 1, 1, kWhite, 255}}},
      {"frames beyond the canvas are clipped",
       Screen(2, 2, {Frame(0, 0, 2, 2, 0), Frame(1, 1, 2, 2, 1), Frame(60000, 0, 1, 1, 2, 3),
                     Frame(0, 0, 1, 1, 1)}),
       {{1, 0, 0, kRed, 255}, {1, 1, 1, kGreen, 255}, {2, 1, 1, kGreen, 255},
        {3, 0, 0, kGreen, 255}, {3, 1, 1, kGreen, 255}}},
  };
  // Each case gets a fresh Loader so no canvas or entry carries over.
  for (const auto& c : cases) {
    Loader loader;
    loader.Load(c.file);
    ASSERT_FALSE(loader.mio.Aborting) << c.name << ": " << loader.mio.LastError();
    for (const Pixel& p : c.expected) {
      EXPECT_EQ(loader.Alpha(p.entry, p.x, p.y), p.alpha) << c.name << " " << p.entry;
      EXPECT_EQ(loader.Colour(p.entry, p.x, p.y), p.colour) << c.name << " " << p.entry;
    }
  }
}

// 1-bit frames keep px1g: black from frame 0 at x 0 and white from frame 1 at x 1 make the top two
// bits 01, hence 0x40.
TEST(GifFrames, FramesKeepTheirPixelFormat) {
  GifFile blackWhite = Screen(2, 1, {Frame(0, 0, 2, 1, 0), Frame(1, 0, 1, 1, 1)});
  blackWhite.globalTable = {0, 0, 0, 255, 255, 255};
  blackWhite.background = 0;
  for (GifFrame& f : blackWhite.frames) f.bits = 1;
  Loader loader;
  loader.Load(blackWhite);
  ASSERT_EQ(loader.list.EntryCount(), 2);
  EXPECT_EQ(loader.list.EntryImage(1).PixelFormat(), px1g);
  EXPECT_EQ(loader.list.EntryImage(1).Scanline(0)[0] & 0xC0, 0x40);

  // NativePixelFormat keeps palette entries as px8p; its indices still resolve to red from frame 0
  // at the left and blue from frame 1 at the right.
  loader.mio.NativePixelFormat = true;
  loader.list.Clear();
  loader.Load(Screen(2, 1, {Frame(0, 0, 2, 1, 0), Frame(1, 0, 1, 1, 2)}));
  ASSERT_EQ(loader.list.EntryCount(), 2);
  TPxBitmap& second = loader.list.EntryImage(1);
  ASSERT_EQ(second.PixelFormat(), px8p);
  TPxRGB left;
  TPxRGB right;
  second.GetPaletteEntry(second.Scanline(0)[0], left);
  second.GetPaletteEntry(second.Scanline(0)[1], right);
  EXPECT_EQ(left, kRed);
  EXPECT_EQ(right, kBlue);
}

// Entry 1 is selected, so the three frames go in at 1 to 3 and the old entry 1, with its comment,
// moves to 4. Progress is reported at the start and after each frame as frames done * 100 / 3,
// truncated: 0, 33, 66, 100. Finish fires once.
TEST(GifFrames, FramesGoInAtTheSelectedEntryWithProgress) {
  Loader loader;
  loader.list.InsertEntry(0);
  loader.list.InsertEntry(1);
  loader.mio.ParamsAt(1)->GifComments = {"old"};
  loader.list.Select(1);
  std::vector<int> progress;
  int finished = 0;
  loader.mio.OnProgress = [&progress](TPxObject*, int percent) { progress.push_back(percent); };
  loader.mio.OnFinishWork = [&finished](TPxObject*) { ++finished; };
  loader.Load(Screen(2, 2, {Frame(0, 0, 1, 1, 0), Frame(1, 1, 1, 1, 1), Frame(0, 1, 1, 1, 2)}));
  ASSERT_FALSE(loader.mio.Aborting) << loader.mio.LastError();
  ASSERT_EQ(loader.list.EntryCount(), 5);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(loader.mio.ParamsAt(i)->FileType, ftGIF) << i;
  EXPECT_EQ(loader.mio.ParamsAt(4)->GifComments, std::vector<std::string>{"old"});
  EXPECT_EQ(progress, (std::vector<int>{0, 33, 66, 100}));
  EXPECT_EQ(finished, 1);
}

TEST(GifFrames, BadFilesAbortKeepingTheFramesBefore) {
  GifFile brokenSecond = Screen(2, 2, {Frame(0, 0, 2, 2, 0)});
  // A second frame whose minimum code size is out of range.
  brokenSecond.extras = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 12, 1, 0, 0};
  // 65535 x 65535 pixels cannot come from these few bytes, so the loader refuses before keeping
  // even the first frame.
  GifFile hugeScreen = Screen(65535, 65535, {Frame(0, 0, 1, 1, 0), Frame(0, 0, 1, 1, 1)});
  // Each copy of the screen fits what the data could fill, the second does not.
  Bytes twoScreens = Screen(1, 1, {Frame(0, 0, 1, 1, 0), Frame(0, 0, 1, 1, 1)}).Build();
  // side is chosen so that side * side is about two thirds of the pixels the data could fill.
  // Bytes 6 to 9 of a GIF hold the little-endian screen width and height, and both become side.
  const auto side = static_cast<int>(
      std::sqrt(static_cast<double>(twoScreens.size() * kGifMaxPixelsPerDataByte) * 2 / 3));
  for (int at : {6, 8}) {
    twoScreens[at] = static_cast<std::uint8_t>(side);
    twoScreens[at + 1] = static_cast<std::uint8_t>(side >> 8);
  }
  GifFile noFrames = Screen(2, 2, {});
  const struct {
    const char* name;
    Bytes file;
    int entries;
  } cases[] = {
      {"broken second frame", brokenSecond.Build(), 1},
      {"screen larger than the data could fill", hugeScreen.Build(), 0},
      {"screens together larger than the data could fill", twoScreens, 1},
      {"no frames", noFrames.Build(), 0},
      {"short header", Bytes{'G', 'I', 'F', '8', '9', 'a', 1}, 0},
  };
  // Every case must abort with a message. The list and the params must agree on the frames kept
  // before the failure.
  for (const auto& c : cases) {
    Loader loader;
    loader.Load(c.file);
    EXPECT_TRUE(loader.mio.Aborting) << c.name;
    EXPECT_FALSE(loader.mio.LastError().empty()) << c.name;
    EXPECT_EQ(loader.list.EntryCount(), c.entries) << c.name;
    EXPECT_EQ(loader.mio.ParamsCount(), c.entries) << c.name;
  }
}

}  // namespace
