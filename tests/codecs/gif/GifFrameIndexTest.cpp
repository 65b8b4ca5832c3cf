// Frames read from the one-pass index against frames read by walking the
// file from its start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "codecs/gif/GifTestSupport.h"

namespace {

// Comment extension with one sub-block.
Bytes Comment(const std::string& text) {
  Bytes out = {0x21, 0xFE, static_cast<std::uint8_t>(text.size())};
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
  return out;
}

// A screen with the four-colour global table and the given frames.
GifFile Screen(std::vector<GifFrame> frames) {
  GifFile file;
  file.screenWidth = 5;
  file.screenHeight = 4;
  file.globalTable = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  file.frames = std::move(frames);
  return file;
}

constexpr std::size_t kHeaderBytes = 13 + 12;  // screen and global table

// Three frames: local table, transparency, interlacing, a frame without a
// control extension, and comments between and after the frames.
Bytes AnimatedFile() {
  const GifFrame first{.width = 5, .height = 4, .controlPacked = 0x09, .delay = 7,
                       .transparentIndex = 2,
                       .indices = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}};
  const GifFrame second{.left = 1, .top = 1, .width = 3, .height = 3, .control = false,
                        .localTable = {9, 8, 7, 6, 5, 4}, .interlaced = true,
                        .indices = {1, 0, 1, 0, 1, 0, 1, 0, 1}, .bits = 1};
  const GifFrame third{.left = 2, .width = 2, .height = 2, .controlPacked = 0x0C, .delay = 3,
                       .indices = {3, 3, 1, 1}};
  Bytes bytes = Screen({first}).Build();
  bytes.pop_back();  // trailer
  const Bytes between = Comment("between");
  bytes.insert(bytes.end(), between.begin(), between.end());
  GifFile rest = Screen({second, third});
  rest.extras = Comment("after");
  const Bytes tail = rest.Build();
  bytes.insert(bytes.end(), tail.begin() + kHeaderBytes, tail.end());
  return bytes;
}

std::unique_ptr<LoadedGif> LoadIndexed(const Bytes& file, const TGifFrameIndex& index, int frame) {
  auto loaded = std::make_unique<LoadedGif>();
  TPxMemoryStream stream(file);
  TPxIOProgress progress(loaded->aborting);
  loaded->params.GifImageIndex = frame;
  ReadIndexedGifFrame(stream, index, loaded->bitmap, loaded->alpha, progress, loaded->params);
  loaded->frames = static_cast<int>(index.frames.size());
  return loaded;
}

void ExpectSameFrame(const LoadedGif& walked, const LoadedGif& indexed) {
  EXPECT_EQ(indexed.aborting, walked.aborting);
  EXPECT_EQ(indexed.frames, walked.frames);
  const TPxIOParams& a = walked.params;
  const TPxIOParams& b = indexed.params;
  EXPECT_EQ(b.ImageCount, a.ImageCount);
  EXPECT_EQ(b.GifImageCount, a.GifImageCount);
  EXPECT_EQ(b.GifComments, a.GifComments);
  EXPECT_EQ(b.GifVersion, a.GifVersion);
  EXPECT_EQ(b.GifScreenWidth, a.GifScreenWidth);
  EXPECT_EQ(b.GifScreenHeight, a.GifScreenHeight);
  EXPECT_EQ(b.GifBackground, a.GifBackground);
  EXPECT_EQ(b.GifLeft, a.GifLeft);
  EXPECT_EQ(b.GifTop, a.GifTop);
  EXPECT_EQ(b.Width, a.Width);
  EXPECT_EQ(b.Height, a.Height);
  EXPECT_EQ(b.GifDelay, a.GifDelay);
  EXPECT_EQ(b.GifTransparent, a.GifTransparent);
  EXPECT_EQ(b.GifTransparentColor, a.GifTransparentColor);
  EXPECT_EQ(b.GifInterlaced, a.GifInterlaced);
  EXPECT_EQ(b.GifDisposal, a.GifDisposal);
  EXPECT_EQ(b.BitsPerSample, a.BitsPerSample);
  EXPECT_EQ(b.ColorMap, a.ColorMap);
  EXPECT_EQ(PixelBytes(indexed.bitmap), PixelBytes(walked.bitmap));
  ASSERT_EQ(indexed.alpha != nullptr, walked.alpha != nullptr);
  if (walked.alpha != nullptr) EXPECT_EQ(PixelBytes(*indexed.alpha), PixelBytes(*walked.alpha));
}

TEST(GifFrameIndex, EveryFrameReadsAsTheWalkFromTheStartReadsIt) {
  const Bytes file = AnimatedFile();
  TPxMemoryStream stream(file);
  TGifFrameIndex index;
  ASSERT_TRUE(IndexGifStream(stream, index));
  ASSERT_EQ(index.frames.size(), 3u);
  EXPECT_EQ(index.comments, (std::vector<std::string>{"between", "after"}));
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    const auto walked = LoadGif(file, frame);
    ASSERT_FALSE(walked->aborting);
    ExpectSameFrame(*walked, *LoadIndexed(file, index, frame));
  }
}

TEST(GifFrameIndex, FrameDataCutShortFailsAsTheWalkFails) {
  Bytes file = AnimatedFile();
  file.resize(file.size() - 12);  // the trailing comment and the end of the last frame
  TPxMemoryStream stream(file);
  TGifFrameIndex index;
  ASSERT_TRUE(IndexGifStream(stream, index));
  for (int frame = 0; frame < static_cast<int>(index.frames.size()); ++frame) {
    SCOPED_TRACE(frame);
    ExpectSameFrame(*LoadGif(file, frame), *LoadIndexed(file, index, frame));
  }
}

// Files whose frames a walk from the start reads differently depending on
// which frame it wants: the index refuses them, so each frame is walked.
TEST(GifFrameIndex, RefusesFilesThatOnlyTheWalkReadsFaithfully) {
  const Bytes good = AnimatedFile();
  const std::size_t at = kHeaderBytes;  // the first frame's control extension
  ASSERT_EQ(good[at + 1], 0xF9);
  Bytes longControl = good;  // a 5-byte control block
  longControl[at + 2] = 5;
  longControl.insert(longControl.begin() + static_cast<std::ptrdiff_t>(at + 7), 0x55);
  Bytes unterminated = good;  // a second sub-block after the control block
  unterminated[at + 7] = 1;
  unterminated.insert(unterminated.begin() + static_cast<std::ptrdiff_t>(at + 8), {0x55, 0});
  Bytes cutDescriptor = good;
  cutDescriptor.resize(kHeaderBytes + 8 + 5);
  Bytes notGif = good;
  notGif[0] = 'X';
  const std::pair<const char*, const Bytes*> cases[] = {{"long control block", &longControl},
                                                        {"unterminated control", &unterminated},
                                                        {"cut descriptor", &cutDescriptor},
                                                        {"not a GIF", &notGif}};
  for (const auto& [name, file] : cases) {
    TPxMemoryStream stream(*file);
    TGifFrameIndex index;
    EXPECT_FALSE(IndexGifStream(stream, index)) << name;
  }
}

}  // namespace
