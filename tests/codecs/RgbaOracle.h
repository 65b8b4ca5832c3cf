#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Oracle.h"
#include "bitmap/Bitmap.h"
#include "bitmap/Mask.h"

// ImageMagick and Pillow as independent codecs of formats with alpha and
// several images, on red, green, blue, alpha bytes passed through files.
class TRgbaOracle : public testing::Test {
 public:
  using Bytes = std::vector<std::uint8_t>;

  struct Decoded {
    int width = 0;
    int height = 0;
    Bytes rgba;
  };

 protected:
  void SetUp() override {
    std::string pattern = "/tmp/veilpix-rgba-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // ImageMagick writes the images (each RGBA of width x height) into one file;
  // `options` come before the output, which `format` ("ICO", "DCX") names.
  Bytes MagickWrite(const std::vector<Bytes>& images, int width, int height,
                    const std::string& options, const std::string& format) {
    std::string inputs;
    for (std::size_t i = 0; i < images.size(); ++i) {
      const std::string in = Path("in" + std::to_string(i) + ".rgba");
      WriteFile(in, images[i]);
      inputs += " -size " + std::to_string(width) + "x" + std::to_string(height) +
                " -depth 8 rgba:" + in;
    }
    const std::string out = Path("magick.out");
    const std::string command =
        std::string(kImageMagick) + inputs + " " + options + " " + format + ":" + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFile(out);
  }

  // ImageMagick's reading of image `index` of a file of `format`.
  Decoded MagickDecode(const Bytes& file, const std::string& format, int index) {
    const std::string in = Path("decode.in");
    const std::string out = Path("decode.rgba");
    WriteFile(in, file);
    std::filesystem::remove(out);
    const std::string command = std::string(kImageMagick) + " " + format + ":" + in + "[" +
                                std::to_string(index) + "] -depth 8 rgba:" + out +
                                " && " + kImageMagick + " " + format + ":" + in + "[" +
                                std::to_string(index) + "] -format '%w %h' info:";
    const CommandOutput output = RunCommand(command);
    EXPECT_EQ(output.status, 0) << command;
    Decoded decoded;
    std::istringstream(output.text) >> decoded.width >> decoded.height;
    decoded.rgba = ReadFile(out);
    return decoded;
  }

  // Pillow's reading of image `index` (in the file's own order).
  Decoded PillowDecode(const Bytes& file, int index) {
    const std::string in = Path("pillow.in");
    const std::string out = Path("pillow.rgba");
    WriteFile(in, file);
    Decoded decoded;
    std::istringstream(RunOracle("container_pixels.py", "decode " + in + " " + std::to_string(index) +
                                                       " " + out)) >>
        decoded.width >> decoded.height;
    decoded.rgba = ReadFile(out);
    return decoded;
  }

  // A file Pillow writes: `command` is "encode_ico bmp", "encode_mode P", ...
  Bytes PillowWrite(const std::string& command, const Bytes& rgba, int width, int height,
                    const std::string& extension) {
    const std::string in = Path("pillow-in.rgba");
    const std::string out = Path("pillow-out." + extension);
    WriteFile(in, rgba);
    RunOracle("container_pixels.py", command + " " + std::to_string(width) + " " +
                                    std::to_string(height) + " " + in + " " + out);
    return ReadFile(out);
  }

  std::filesystem::path dir_;
};

// Red, green, blue, alpha bytes of a pattern: `alphaKind` 0 opaque, 1 only
// 0 and 255, 2 many levels; `colours` as RgbPattern's (0: many).
inline std::vector<std::uint8_t> RgbaPattern(int width, int height, int colours, int alphaKind) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t r = static_cast<std::uint8_t>(x * 12 + y);
      std::uint8_t g = static_cast<std::uint8_t>(y * 28 + x);
      std::uint8_t b = static_cast<std::uint8_t>(255 - x * y);
      if (colours == 2) {
        r = g = b = (x + y) % 3 == 0 ? 255 : 0;
      } else if (colours > 0) {
        const int i = (x * 3 + y * 5) % colours;
        r = static_cast<std::uint8_t>(i * 16);
        g = static_cast<std::uint8_t>(255 - i * 9);
        b = static_cast<std::uint8_t>((i * 77) % 256);
      }
      std::uint8_t a = 255;
      if (alphaKind == 1) a = (x + 2 * y) % 5 == 0 ? 0 : 255;
      if (alphaKind == 2) a = static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
      rgba.insert(rgba.end(), {r, g, b, a});
    }
  }
  return rgba;
}

// Red, green, blue, alpha bytes of a bitmap (after conversion to px24RGB)
// with its alpha channel or `mask`; opaque without either.
inline std::vector<std::uint8_t> RgbaDump(const TPxBitmap& bitmap, const TPxMask* mask = nullptr) {
  TPxBitmap copy;
  copy.Assign(bitmap);
  copy.SetPixelFormat(px24RGB);
  if (mask == nullptr && copy.HasAlphaChannel()) mask = copy.AlphaChannel();
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < copy.Height(); ++y) {
    const std::uint8_t* row = copy.Scanline(y);
    const std::uint8_t* a = mask != nullptr ? mask->Scanline(y) : nullptr;
    for (int x = 0; x < copy.Width(); ++x) {
      rgba.insert(rgba.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x],
                               a != nullptr ? a[x] : std::uint8_t{255}});
    }
  }
  return rgba;
}

// A px24RGB bitmap of RGBA bytes, with an alpha channel unless all opaque.
inline std::unique_ptr<TPxBitmap> RgbaBitmap(int width, int height,
                                             const std::vector<std::uint8_t>& rgba) {
  auto bitmap = std::make_unique<TPxBitmap>(width, height, px24RGB);
  bool opaque = true;
  for (std::size_t i = 3; i < rgba.size(); i += 4) opaque &= rgba[i] == 255;
  TPxBitmap* alpha = opaque ? nullptr : bitmap->AlphaChannel();
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->Scanline(y);
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgba[4 * (static_cast<std::size_t>(y) * width + x)];
      row[3 * x] = p[2];
      row[3 * x + 1] = p[1];
      row[3 * x + 2] = p[0];
      if (alpha != nullptr) alpha->Scanline(y)[x] = p[3];
    }
  }
  if (alpha != nullptr) alpha->SetAllMax(false);
  return bitmap;
}
