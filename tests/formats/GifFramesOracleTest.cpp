// Animated GIFs written by giflib's gifbuild, ImageMagick and Pillow load as
// the frames that ImageMagick composites from them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Oracle.h"
#include "bitmap/PixelRows.h"
#include "codecs/bmp/BmpTestSupport.h"
#include "formats/ImageMIO.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kGifBuild = "/usr/bin/gifbuild";

// Red, green, blue, alpha of every pixel; colours under alpha 0 do not show
// and read as 0.
Bytes Visible(const Bytes& rgba) {
  Bytes visible = rgba;
  for (std::size_t i = 0; i + 3 < visible.size(); i += 4) {
    if (visible[i + 3] == 0) visible[i] = visible[i + 1] = visible[i + 2] = 0;
  }
  return visible;
}

Bytes Rgba(TPxBitmap& image) {
  const Bytes rgb = RgbDump(image);
  TPxBitmap* alpha = image.HasAlphaChannel() ? image.AlphaChannel() : nullptr;
  Bytes rgba;
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      const std::size_t i = 3 * (static_cast<std::size_t>(y) * image.Width() + x);
      rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2],
                               alpha != nullptr ? alpha->Scanline(y)[x] : std::uint8_t{255}});
    }
  }
  return Visible(rgba);
}

class GifFramesOracle : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/veilpix-gif-frames-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    mio_.SetAttachedMView(&list_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static bool Run(const std::string& command) {
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command;
    return status == 0;
  }

  // A GIF that gifbuild makes of its text form.
  fs::path GifBuild(const std::string& text) {
    const fs::path source = dir_ / "giflib.txt";
    std::ofstream(source) << text;
    const fs::path gif = dir_ / "giflib.gif";
    Run(std::string(kGifBuild) + " " + source.string() + " > " + gif.string());
    return gif;
  }

  // Loads the file into a fresh list, checks every frame against the ones
  // ImageMagick composites, and leaves the list for further checks.
  void ExpectFramesAsMagick(const fs::path& gif, int frames) {
    list_.Clear();
    mio_.LoadFile(gif.string());
    ASSERT_FALSE(mio_.Aborting) << mio_.LastError();
    ASSERT_EQ(list_.EntryCount(), frames) << gif;
    const fs::path raw = dir_ / "coalesced.rgba";
    ASSERT_TRUE(Run(std::string(kImageMagick) + " " + gif.string() +
                    " -coalesce -depth 8 rgba:" + raw.string()));
    const Bytes all = ReadFile(raw);
    const std::size_t frameBytes = 4 * static_cast<std::size_t>(list_.EntryWidth(0)) *
                                   static_cast<std::size_t>(list_.EntryHeight(0));
    ASSERT_EQ(all.size(), frames * frameBytes) << "canvas size differs";
    for (int i = 0; i < frames; ++i) {
      const auto first = all.begin() + static_cast<std::ptrdiff_t>(i * frameBytes);
      const Bytes theirs = Visible(Bytes(first, first + static_cast<std::ptrdiff_t>(frameBytes)));
      EXPECT_EQ(Rgba(list_.EntryImage(i)), theirs) << gif << " frame " << i;
    }
  }

  std::vector<int> Durations() const {
    std::vector<int> durations;
    for (int i = 0; i < list_.EntryCount(); ++i) durations.push_back(list_.Duration(i));
    return durations;
  }

  fs::path dir_;
  TImageList list_;
  TImageMIO mio_;
};

// A 6 x 5 screen of four colours under a background index 3.
constexpr const char* kGiflibScreen = R"(screen width 6
screen height 5
screen colors 4
screen background 3
screen map
	rgb 255 0 0 is r
	rgb 0 255 0 is g
	rgb 0 0 255 is b
	rgb 9 9 9 is k
end

image
image bits 6 by 5
rrrggg
rrrggg
bbbkkk
bbbkkk
rgbkrg
)";

// An interlaced frame at (1, 2) with its own table.
constexpr const char* kGiflibLocalFrame = R"(
image
image left 1
image top 2
image interlaced
image map
	rgb 200 100 50 is a
	rgb 50 100 200 is c
end
image bits 4 by 3
acac
caca
aacc
)";

// gifbuild writes the control extension of a frame after the frame before.
std::string GiflibControl(int disposal, int delay, int transparent) {
  return "graphics control\n\tdisposal mode " + std::to_string(disposal) + "\n\tdelay " +
         std::to_string(delay) + "\n\ttransparent index " + std::to_string(transparent) +
         "\nend\n";
}

TEST_F(GifFramesOracle, GiflibFilesLoadAsMagickCompositesThem) {
  if (!HaveImageMagick() || access(kGifBuild, X_OK) != 0) GTEST_SKIP() << "no giflib tools";
  // 87a: no extensions at all.
  ExpectFramesAsMagick(GifBuild(std::string(kGiflibScreen) + kGiflibLocalFrame), 2);
  EXPECT_EQ(mio_.ParamsAt(0)->GifVersion, "GIF87a");
  EXPECT_EQ(Durations(), (std::vector<int>{100, 100}));

  // 89a: the local frame is cleared to the background after it shows; the
  // next one is transparent where it uses index 1 and is then taken away.
  const std::string animated = std::string(kGiflibScreen) + GiflibControl(2, 0, -1) +
                               kGiflibLocalFrame + GiflibControl(3, 4, 1) +
                               "comment\nmade by giflib\nend\n" + R"(
image
image left 4
image top 0
image bits 2 by 2
rg
bk
)" + GiflibControl(0, 0, -1) + R"(
image
image bits 1 by 1
k
)";
  ExpectFramesAsMagick(GifBuild(animated), 4);
  EXPECT_EQ(mio_.ParamsAt(0)->GifVersion, "GIF89a");
  EXPECT_EQ(mio_.ParamsAt(2)->GifComments, std::vector<std::string>{"made by giflib"});
  EXPECT_EQ(Durations(), (std::vector<int>{100, 100, 40, 40}));
}

TEST_F(GifFramesOracle, MagickAnimationsLoadAsMagickCompositesThem) {
  if (!HaveImageMagick()) GTEST_SKIP() << "no ImageMagick";
  for (const char* interlace : {"", "-interlace GIF"}) {
    const fs::path gif = dir_ / "magick.gif";
    Run(std::string(kImageMagick) +
        " -dispose none -delay 10 -size 20x14 xc:khaki"
        " -dispose background -delay 20 -page +3+2 -size 8x6 gradient:navy-white"
        " -dispose previous -delay 0 -page +10+5"
        " \\( -size 7x7 xc:none -fill red -draw 'circle 3,3 3,0' \\)"
        " -dispose none -delay 5 -page +1+8 -size 5x4 xc:orange -loop 0 " +
        interlace + " " + gif.string());
    ExpectFramesAsMagick(gif, 4);
    EXPECT_EQ(Durations(), (std::vector<int>{100, 200, 200, 50})) << interlace;
  }
}

TEST_F(GifFramesOracle, PillowAnimationsLoadAsMagickCompositesThem) {
  if (!HaveImageMagick() || !HavePillow()) GTEST_SKIP() << "no ImageMagick or Pillow";
  for (const char* flags : {"0", "1", "2", "3", "2 I"}) {
    const fs::path gif = dir_ / "pillow.gif";
    RunOracle("gif_frames.py", "animate " + gif.string() + " " + flags);
    ExpectFramesAsMagick(gif, 4);
    EXPECT_EQ(Durations(), (std::vector<int>{30, 30, 50, 70})) << flags;
    EXPECT_EQ(mio_.ParamsAt(3)->GifComments, std::vector<std::string>{"made by pillow"});
  }
}

}  // namespace
