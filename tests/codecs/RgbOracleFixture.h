#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "Oracle.h"

// A temporary directory in which ImageMagick and Pillow act as independent
// codecs of one format, on images of a fixed size given as red, green, blue
// bytes.
class TRgbOracle : public testing::Test {
 protected:
  using Bytes = std::vector<std::uint8_t>;

  TRgbOracle(std::string extension, int width, int height)
      : extension_(std::move(extension)), width_(width), height_(height) {}

  void SetUp() override {
    std::string pattern = "/tmp/veilpix-" + extension_ + "-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // ImageMagick turns a PPM of the pixels into a file; `options` end with
  // the output format ("BMP3:", " PCX:").
  Bytes MagickWrite(const Bytes& rgb, const std::string& options) {
    const std::string header =
        "P6\n" + std::to_string(width_) + " " + std::to_string(height_) + "\n255\n";
    Bytes ppm(header.begin(), header.end());
    ppm.insert(ppm.end(), rgb.begin(), rgb.end());
    WriteFile(dir_ / "in.ppm", ppm);
    const std::filesystem::path out = dir_ / ("magick." + extension_);
    const std::string command = std::string(kImageMagick) + " " + (dir_ / "in.ppm").string() +
                                " " + options + out.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFile(out);
  }

  // ImageMagick's red, green, blue bytes of a file.
  Bytes MagickPixels(const Bytes& file) {
    const std::filesystem::path in = dir_ / ("ours." + extension_);
    const std::filesystem::path out = dir_ / "ours.rgb";
    WriteFile(in, file);
    const std::string command = std::string(kImageMagick) + " " + Upper(extension_) + ":" +
                                in.string() + " -depth 8 rgb:" + out.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFile(out);
  }

  // Pillow's red, green, blue bytes of a file.
  Bytes PillowPixels(const Bytes& file) {
    const std::filesystem::path in = dir_ / ("ours." + extension_);
    WriteFile(in, file);
    std::istringstream result(RunOracle("rgb_pixels.py", "decode " + in.string()));
    int width = 0;
    int height = 0;
    std::string hex;
    result >> width >> height >> hex;
    EXPECT_EQ(width, width_);
    EXPECT_EQ(height, height_);
    return FromHex(hex);
  }

  // A file Pillow writes of the pixels in `mode` ("1", "L", "P", "RGB", "RGBA").
  Bytes PillowWrite(const Bytes& rgb, const std::string& mode) {
    const std::filesystem::path out = dir_ / ("pillow." + extension_);
    RunOracle("rgb_pixels.py", "encode " + mode + " " + std::to_string(width_) + " " +
                                   std::to_string(height_) + " " + ToHex(rgb) + " " +
                                   out.string());
    return ReadFile(out);
  }

  std::filesystem::path dir_;

 private:
  static std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }

  std::string extension_;
  int width_;
  int height_;
};
