/*
 * Helpers for comparing loaded video frames with what ffmpeg decodes. VideoFiles gives each test
 * its own temporary folder and skips the test when ffmpeg cannot be run. MakeVideo encodes an
 * ffmpeg testsrc pattern into that folder, and ToolFrames has ffmpeg write every frame as a PPM,
 * which FrameOfPpm parses. FrameOf converts a loaded bitmap into the same TRgbFrame form, and
 * TLoadedVideo collects every entry the multi-image loader produced. Every comparison rests on
 * TRgbFrame equality, which covers the width, the height and every byte.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Oracle.h"
#include "bitmap/Bitmap.h"
#include "formats/ImageList.h"
#include "formats/ImageMIO.h"

constexpr const char* kFfmpeg = "/usr/bin/ffmpeg";

// A frame as red, green, blue bytes, top row first.
struct TRgbFrame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  bool operator==(const TRgbFrame&) const = default;
};

// Lets gtest print a frame in failure messages: its size and only the first 48 hex characters, so
// a large frame does not flood the log.
inline std::ostream& operator<<(std::ostream& out, const TRgbFrame& frame) {
  return out << frame.width << " x " << frame.height << " " << ToHex(frame.rgb).substr(0, 48);
}

// Works on a copy so the caller's bitmap keeps its format. Because byte 2 of each pixel is taken
// as red, the px24RGB scanline holds blue, green, red, and the loop reverses each triple.
inline TRgbFrame FrameOf(const TPxBitmap& bitmap) {
  TPxBitmap copy;
  copy.Assign(bitmap);
  copy.SetPixelFormat(px24RGB);
  TRgbFrame frame{copy.Width(), copy.Height(), {}};
  for (int y = 0; y < copy.Height(); ++y) {
    const std::uint8_t* row = copy.Scanline(y);
    for (int x = 0; x < copy.Width(); ++x)
      frame.rgb.insert(frame.rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
  }
  return frame;
}

// A binary PPM (P6, maxval 255) as ffmpeg's image2 muxer writes it.
inline TRgbFrame FrameOfPpm(const std::vector<std::uint8_t>& file) {
  TRgbFrame frame;
  std::size_t at = 0;
  auto token = [&] {
    while (at < file.size() && std::isspace(file[at])) ++at;
    std::string text;
    while (at < file.size() && !std::isspace(file[at])) text += static_cast<char>(file[at++]);
    return text;
  };
  // Anything but P6 gives a 0 x 0 frame with no bytes, which can never equal a real frame.
  if (token() != "P6") return frame;
  frame.width = std::stoi(token());
  frame.height = std::stoi(token());
  token();  // maxval
  // The maxval token stops at whitespace without consuming it, so exactly one byte is skipped
  // here. Pixel data may begin with a byte that isspace accepts, so calling token() again could
  // eat pixels.
  ++at;
  // Everything to the end of the file is taken as pixels, so each file must hold exactly one
  // image.
  frame.rgb.assign(file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
  return frame;
}

// A folder of its own for files made by ffmpeg; tests skip without ffmpeg.
class VideoFiles : public testing::Test {
 protected:
  void SetUp() override {
    // When the test is skipped here, dir_ stays empty and TearDown removes nothing.
    if (access(kFfmpeg, X_OK) != 0) GTEST_SKIP() << "ffmpeg is missing";
    std::string pattern = "/tmp/veilpix-video-XXXXXX";
    // mkdtemp fills in the XXXXXX inside the string's own buffer, so pattern holds the created
    // path afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // A test pattern of `frames` frames at `fps`, encoded with `codec` into
  // file `name`.
  std::string MakeVideo(const std::string& name, const std::string& codec, int frames, int fps = 10,
                        const std::string& size = "64x48") {
    const std::string path = (dir_ / name).string();
    const std::string command = std::string(kFfmpeg) +
                                " -hide_banner -loglevel error -y -f lavfi -i testsrc=size=" + size +
                                ":rate=" + std::to_string(fps) + " -frames:v " +
                                std::to_string(frames) + " " + codec + " " + path;
    // EXPECT rather than ASSERT, so the path is still returned and the caller's own checks report
    // what went wrong.
    EXPECT_EQ(RunCommand(command + " 2>&1").status, 0) << command;
    return path;
  }

  // The frames `ffmpeg -f image2` writes for the file, as rgb24.
  std::vector<TRgbFrame> ToolFrames(const std::string& path) {
    const std::filesystem::path out = dir_ / "tool";
    // Clears frames from an earlier call; otherwise a shorter video would pick up leftover
    // numbered files.
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    const std::string command = std::string(kFfmpeg) + " -hide_banner -loglevel error -y -i " + path +
                                " -f image2 -pix_fmt rgb24 " + (out / "%04d.ppm").string();
    EXPECT_EQ(RunCommand(command + " 2>&1").status, 0) << command;
    std::vector<TRgbFrame> frames;
    // ffmpeg numbers the files from 0001 upward; the first missing number ends the list.
    for (int i = 1;; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "%04d.ppm", i);
      if (!std::filesystem::exists(out / name)) break;
      frames.push_back(FrameOfPpm(ReadFile(out / name)));
    }
    return frames;
  }

  // Empty until SetUp has created the folder.
  std::filesystem::path dir_;
};

// What the multi-image loader made of a file.
struct TLoadedVideo {
  TImageList list;
  // Declared after list, so list is already constructed when its address is handed to the loader.
  TImageMIO io{&list};

  std::vector<TRgbFrame> Frames() const {
    std::vector<TRgbFrame> frames;
    for (int i = 0; i < list.EntryCount(); ++i) frames.push_back(FrameOf(list.EntryImage(i)));
    return frames;
  }
};
