// ffmpeg as the other side: every frame of a file it makes loads as one
// image with the pixels `ffmpeg -f image2` writes and the frame's duration.
#include <gtest/gtest.h>

#include "codecs/video/VideoTestSupport.h"
#include "io/FileTypes.h"

namespace {

struct Case {
  const char* name;
  const char* codec;  // ffmpeg's output options
  const char* file;
  int frames;
  int fps;
};

// Lossless codecs and the lossy ones of .mpg and .wmv files: the same
// decoder and the same conversion to rgb24 give the same bytes.
constexpr Case kCases[] = {
    {"ffv1 in AVI", "-c:v ffv1", "clip.avi", 7, 10},
    {"PNG frames in AVI", "-c:v png", "png.avi", 4, 5},
    {"raw video in AVI", "-c:v rawvideo -pix_fmt bgr24", "raw.avi", 3, 20},
    {"MPEG-1 program stream", "-c:v mpeg1video -f mpeg", "clip.mpg", 12, 25},
    {"MPEG-1 with B-frames", "-c:v mpeg1video -bf 2 -g 6 -f mpeg", "bframes.mpg", 13, 25},
    {"Windows Media video", "-c:v wmv2", "clip.wmv", 6, 25},
};

using VideoOracle = VideoFiles;

TEST_F(VideoOracle, EveryFrameLoadsAsTheToolDecodesIt) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = MakeVideo(c.file, c.codec, c.frames, c.fps);
    const std::vector<TRgbFrame> expected = ToolFrames(path);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(c.frames));
    TLoadedVideo loaded;
    loaded.io.LoadFile(path);
    ASSERT_FALSE(loaded.io.Aborting) << loaded.io.LastError();
    EXPECT_EQ(loaded.io.LastNotice(), "");
    EXPECT_EQ(loaded.Frames(), expected);
    for (int i = 0; i < loaded.list.EntryCount(); ++i) {
      EXPECT_EQ(loaded.list.Duration(i), 1000 / c.fps) << "frame " << i;
      EXPECT_EQ(loaded.io.ParamsAt(i)->AviDelay, 1000 / c.fps);
      EXPECT_EQ(loaded.io.ParamsAt(i)->FileType, ftAVI);
      EXPECT_EQ(loaded.io.ParamsAt(i)->FileName, path);
      EXPECT_EQ(loaded.io.ParamsAt(i)->ImageIndex, i);
    }
  }
}

}  // namespace
