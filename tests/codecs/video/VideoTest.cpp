// The video reader's budget, its single-frame route and damaged files.
#include <gtest/gtest.h>

#include <filesystem>

#include "codecs/video/Video.h"
#include "codecs/video/VideoTestSupport.h"
#include "formats/ImageIO.h"
#include "io/FileTypes.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

namespace {

using VideoTest = VideoFiles;

// One budget setting and the number of frames it should let through; loaded also slices the tool's
// frames, so it must stay within 0..10.
struct BudgetCase {
  const char* name;
  int maxFrames;
  int maxMegabytes;
  int loaded;
};

// Each 320 x 240 frame at 3 bytes per pixel is 230,400 bytes. 1 MiB is 1,048,576 bytes, which
// holds 4 whole frames (4.55), so the byte budget case expects 4.
TEST_F(VideoTest, FramesPastTheBudgetAreCountedNotLoaded) {
  // 10 frames of 320 x 240 take 2.2 MiB.
  const std::string path = MakeVideo("budget.avi", "-c:v ffv1", 10, 10, "320x240");
  const std::vector<TRgbFrame> all = ToolFrames(path);
  const BudgetCase cases[] = {
      {"within both", 10, 1024, 10},
      {"frame count", 4, 1024, 4},
      {"bytes: 1 MiB holds 4 frames", 1000, 1, 4},
      {"no frame", 0, 1024, 0},
  };
  for (const BudgetCase& c : cases) {
    SCOPED_TRACE(c.name);
    TLoadedVideo loaded;
    loaded.io.FrameSettings().AviMaxFrames = c.maxFrames;
    loaded.io.FrameSettings().AviMaxMegabytes = c.maxMegabytes;
    loaded.io.LoadFile(path);
    ASSERT_FALSE(loaded.io.Aborting) << loaded.io.LastError();
    ASSERT_EQ(loaded.list.EntryCount(), c.loaded);
    // The budgets keep a prefix: the loaded frames must be the first c.loaded frames the tool
    // wrote.
    EXPECT_EQ(loaded.Frames(), std::vector<TRgbFrame>(all.begin(), all.begin() + c.loaded));
    if (c.loaded == 10) {
      EXPECT_EQ(loaded.io.LastNotice(), "");
    } else {
      // The notice counts the frames left out, for example "6 frames past the frame budget" when 4
      // of 10 load.
      EXPECT_NE(loaded.io.LastNotice().find(std::to_string(10 - c.loaded) + " frames past the frame budget"),
                std::string::npos)
          << loaded.io.LastNotice();
      // The notice must also name the file.
      EXPECT_NE(loaded.io.LastNotice().find(path), std::string::npos);
    }
  }
}

TEST_F(VideoTest, TheSingleImageRouteLoadsTheFrameTheRecordNames) {
  // The default rate of 10 fps is why AviDelay is expected to be 1000 / 10 = 100 ms.
  const std::string path = MakeVideo("five.avi", "-c:v ffv1", 5);
  const std::string renamed = (dir_ / "five.mpg").string();  // content decides
  std::filesystem::copy_file(path, renamed);
  const std::vector<TRgbFrame> all = ToolFrames(path);
  // The copy ends in .mpg yet must still report ftAVI and ffv1.
  for (const std::string& name : {path, renamed}) {
    // Indices 0, 3 and 4 cover the first, a middle and the last frame.
    for (int index : {0, 3, 4}) {
      SCOPED_TRACE(name + " frame " + std::to_string(index));
      TPxBitmap bitmap;
      TImageIO io(&bitmap);
      io.Params().SetImageIndex(index);
      io.LoadFromFile(name);
      ASSERT_FALSE(io.Aborting()) << io.LastError();
      EXPECT_EQ(FrameOf(bitmap), all[static_cast<std::size_t>(index)]);
      EXPECT_EQ(io.Params().FileType, ftAVI);
      EXPECT_EQ(io.Params().AviDelay, 100);
      EXPECT_EQ(io.Params().AviCodec, "ffv1");
    }
  }
  TPxBitmap bitmap;
  TImageIO io(&bitmap);
  io.Params().SetImageIndex(5);
  io.LoadFromFile(path);
  EXPECT_TRUE(io.Aborting());
  // Index 5 is one past the end; the message counts frames from 1, so it names frame 6 of the 5
  // read.
  EXPECT_NE(io.LastError().find("frame 6 is not among the 5 frames read"), std::string::npos)
      << io.LastError();
}

// Damaged files end with a reason, never a crash; frames read before the
// damage stay.
TEST_F(VideoTest, DamagedFilesFailWithAReason) {
  const std::string path = MakeVideo("good.avi", "-c:v ffv1", 6);
  const std::vector<std::uint8_t> good = ReadFile(path);
  auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + n); };
  std::vector<std::uint8_t> scrambled = good;
  // Flips bits in every 7th byte from offset 400 onward, leaving the first 400 bytes as ffmpeg
  // wrote them.
  for (std::size_t i = 400; i < scrambled.size(); i += 7) scrambled[i] ^= 0x5A;
  // A RIFF header whose little-endian size field reads 256, followed by "AVI " and zeros up to 300
  // bytes.
  std::vector<std::uint8_t> noFrames{'R', 'I', 'F', 'F', 0, 1, 0, 0, 'A', 'V', 'I', ' '};
  noFrames.resize(300, 0);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool mayKeepFrames;
  } cases[] = {
      {"signature only", cut(12), false},
      {"headers only", cut(200), false},
      {"cut in the frames", cut(good.size() * 2 / 3), true},
      {"scrambled data", scrambled, true},
      {"zeros after the signature", noFrames, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = dir_ / "bad.avi";
    WriteFile(file, c.bytes);
    TLoadedVideo loaded;
    loaded.io.LoadFile(file.string());
    // The source has 6 frames, so no damage may produce more.
    EXPECT_LE(loaded.list.EntryCount(), 6);
    // These cases hold no frame data, so they must abort and load nothing. The other cases may
    // either keep early frames or abort.
    if (!c.mayKeepFrames) {
      EXPECT_TRUE(loaded.io.Aborting);
      EXPECT_EQ(loaded.list.EntryCount(), 0);
    }
    // Any abort must say it came from the video reader and name the file.
    if (loaded.io.Aborting) {
      EXPECT_NE(loaded.io.LastError().find("Video: "), std::string::npos) << loaded.io.LastError();
      EXPECT_NE(loaded.io.LastError().find(file.string()), std::string::npos) << loaded.io.LastError();
    }
  }
}

// A sink that keeps the count and stops when told.
class TCountingSink : public TPxFrameSink {
 public:
  // Pre-increments before comparing, so stopAfter = 1 refuses more after the first frame. The
  // default of 1000 never stops a 4-frame video.
  bool TakeFrame(TPxCodecCall&, int) override { return ++taken < stopAfter; }
  // leftOut keeps -1 unless the reader reports frames past the budget.
  void FramesLeftOut(int count) override { leftOut = count; }
  int stopAfter = 1000;
  int taken = 0;
  int leftOut = -1;
};

// The video sits between 100 and 50 filler bytes. The read starts at the stream's position and is
// bounded by the length passed in the call, so the filler must never be read as video.
TEST_F(VideoTest, TheReaderStaysInsideItsPartOfTheStream) {
  const std::vector<std::uint8_t> video = ReadFile(MakeVideo("part.avi", "-c:v ffv1", 4));
  std::vector<std::uint8_t> data(100, 0xEE);  // something before the video
  data.insert(data.end(), video.begin(), video.end());
  data.resize(data.size() + 50, 0xEE);  // and after it
  TPxMemoryStream stream(data);
  stream.Seek(100);
  TPxBitmap bitmap;
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TColor background = 0;
  TPxCodecCall call{stream, bitmap, params, progress, background,
                    static_cast<std::int64_t>(video.size()), nullptr};
  TCountingSink sink;
  ReadVideoStream(call, sink);
  ASSERT_FALSE(aborting) << progress.Reason();
  EXPECT_EQ(sink.taken, 4);
  EXPECT_EQ(sink.leftOut, -1);  // the budget was not reached

  // A sink that wants no more stops the reading without a failure.
  stream.Seek(100);
  TCountingSink once;
  once.stopAfter = 1;
  ReadVideoStream(call, once);
  EXPECT_FALSE(aborting) << progress.Reason();
  EXPECT_EQ(once.taken, 1);
}

}  // namespace
