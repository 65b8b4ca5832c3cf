#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Oracle.h"
#include "base/Endian.h"
#include "bitmap/PixelRows.h"
#include "bitmap/Bitmap.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"
#include "io/TestImages.h"

// A picture as red, green, blue, alpha samples (bytes, or 16-bit
// big-endian words), top row first.
struct TRgbaImage {
  int width = 0;
  int height = 0;
  Bytes samples;
  bool operator==(const TRgbaImage&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TRgbaImage& image) {
  return out << image.width << " x " << image.height << " " << ToHex(image.samples).substr(0, 96);
}

// The RGBA bytes of a bitmap; alpha 255 without an alpha channel.
inline TRgbaImage RgbaOf(TPxBitmap& bitmap) {
  TPxBitmap copy;
  copy.Assign(bitmap);
  copy.SetPixelFormat(px24RGB);
  TRgbaImage image{bitmap.Width(), bitmap.Height(), {}};
  for (int y = 0; y < copy.Height(); ++y) {
    const std::uint8_t* row = copy.Scanline(y);
    const std::uint8_t* alpha = bitmap.HasAlphaChannel() ? bitmap.AlphaChannel()->Scanline(y) : nullptr;
    for (int x = 0; x < copy.Width(); ++x) {
      image.samples.insert(image.samples.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x],
                                                 alpha != nullptr ? alpha[x] : std::uint8_t{255}});
    }
  }
  return image;
}

// The RGBA words of a px16g or pxRGB48 bitmap; alpha bytes times 257.
inline TRgbaImage Rgba16Of(TPxBitmap& bitmap) {
  TRgbaImage image{bitmap.Width(), bitmap.Height(), {}};
  const bool gray = bitmap.PixelFormat() == px16g;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.Scanline(y);
    const std::uint8_t* alpha = bitmap.HasAlphaChannel() ? bitmap.AlphaChannel()->Scanline(y) : nullptr;
    for (int x = 0; x < bitmap.Width(); ++x) {
      for (int c = 0; c < 4; ++c) {
        std::uint16_t v = 0;
        if (c == 3) {
          v = static_cast<std::uint16_t>((alpha != nullptr ? alpha[x] : 255) * 257);
        } else {
          v = LoadLE16(row + (gray ? 2 * x : 6 * x + 2 * c));
        }
        image.samples.push_back(static_cast<std::uint8_t>(v >> 8));
        image.samples.push_back(static_cast<std::uint8_t>(v & 0xFF));
      }
    }
  }
  return image;
}

// Gives the bitmap an alpha channel with clear, opaque and partial values.
inline void FillAlpha(TPxBitmap& bitmap) {
  TPxBitmap* alpha = bitmap.AlphaChannel();
  for (int y = 0; y < bitmap.Height(); ++y) {
    std::uint8_t* row = alpha->Scanline(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      const int v = (x * 53 + y * 29) % 300;
      row[x] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
    }
  }
}

// A reader's result.
struct TLoaded {
  TPxBitmap bitmap;
  TPxIOParams params;
  bool aborting = false;
  std::string reason;
};

// Runs `read(stream, bitmap, params, progress, size)` on the bytes.
template <typename Reader>
std::unique_ptr<TLoaded> LoadWith(Reader read, const std::vector<std::uint8_t>& file,
                                  bool native = false) {
  auto loaded = std::make_unique<TLoaded>();
  loaded->params.NativePixelFormat = native;
  TPxMemoryStream stream(file);
  TPxIOProgress progress(loaded->aborting);
  read(stream, loaded->bitmap, loaded->params, progress, stream.Size());
  loaded->reason = progress.Reason();
  return loaded;
}

// Runs `write(stream, bitmap, params, progress)`; fails the test on failure.
template <typename Writer>
std::vector<std::uint8_t> SaveWith(Writer write, TPxBitmap& bitmap, TPxIOParams& params) {
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TPxMemoryStream stream;
  write(stream, bitmap, params, progress);
  EXPECT_FALSE(aborting) << progress.Reason();
  return stream.Data();
}

// A directory in which ImageMagick, Pillow and netpbm write and decode
// files, through rgba_pixels.py.
class TToolOracle : public testing::Test {
 protected:
  static bool HaveTools() {
    return HaveImageMagick() && HavePillow() && std::system("command -v pamtopng > /dev/null") == 0;
  }

  void SetUp() override {
    if (!HaveTools()) GTEST_SKIP() << "ImageMagick, Pillow or netpbm is missing";
  }

  std::string File(const std::string& name) const { return dir_.File(name); }

  // The test picture of `kind` (rgb, rgba, gray, graya, mono, palette) as PNG.
  std::string Source(const std::string& kind) {
    const std::string path = File(kind + ".png");
    RunOracle("rgba_pixels.py", "source " + kind + " " + path);
    return path;
  }

  // Runs a shell command in the directory; a failure fails the test.
  void Shell(const std::string& command) {
    const std::string full = "cd " + File("") + " && { " + command + "; } 2>&1";
    const CommandOutput output = RunCommand(full);
    EXPECT_EQ(output.status, 0) << full << "\n" << output.text;
  }

  // The picture of `file` as `tool` (pillow, magick, netpbm) decodes it.
  TRgbaImage Decode(const std::string& tool, const std::string& file, bool words = false) {
    std::istringstream result(
        RunOracle("rgba_pixels.py", std::string(words ? "decode16 " : "decode ") + tool + " " + file));
    TRgbaImage image;
    std::string hex;
    result >> image.width >> image.height >> hex;
    image.samples = FromHex(hex);
    return image;
  }

  void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) { WriteFile(File(name), bytes); }

  TempDirectory dir_;
};
