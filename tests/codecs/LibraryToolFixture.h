#pragma once

// Codecs over a library checked against the library's own command-line
// tools: pictures go to and from the tools as PNG or PAM files, and
// ImageMagick turns what a tool wrote into plain samples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Oracle.h"
#include "base/Endian.h"
#include "bitmap/Bitmap.h"
#include "io/FileStream.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/TestImages.h"

using Bytes = std::vector<std::uint8_t>;

// A read or write entry of a library-backed codec.
using TReadEntry = void (*)(TPxStream&, TPxBitmap&, TPxIOParams&, std::int64_t, TPxIOProgress&);
using TWriteEntry = void (*)(TPxStream&, TPxBitmap&, TPxIOParams&, TPxIOProgress&);

struct TLoaded {
  TPxBitmap bitmap;
  TPxIOParams params;
  bool aborting = false;
  std::string reason;
};

class TLibraryToolTest : public testing::Test {
 protected:
  static constexpr int kWidth = 37;
  static constexpr int kHeight = 23;

  // Whether every program is installed; the test skips otherwise.
  static bool Have(std::initializer_list<const char*> programs) {
    for (const char* program : programs) {
      if (RunCommand(std::string("command -v ") + program + " > /dev/null").status != 0) return false;
    }
    return HaveImageMagick();
  }

  std::string File(const std::string& name) const { return dir_.File(name); }

  // Runs a shell command that must succeed.
  static void Run(const std::string& command) {
    const CommandOutput output = RunCommand(command + " 2>&1");
    ASSERT_EQ(output.status, 0) << command << "\n" << output.text;
  }

  // An 8-bit picture with varied colours and, with `alpha`, varied alpha
  // (fully transparent pixels included), written by ImageMagick as PNG.
  std::string PatternPng(const std::string& name, bool alpha, bool gray = false) {
    Bytes samples;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const auto r = static_cast<std::uint8_t>(x * 7 + y * 3);
        const auto g = static_cast<std::uint8_t>((x * y * 5) ^ 0x5A);
        const auto b = static_cast<std::uint8_t>(255 - x * 6 + y);
        const auto a = static_cast<std::uint8_t>(x % 5 == 0 ? 0 : 255 - x * y % 200);
        if (gray) samples.push_back(r); else samples.insert(samples.end(), {r, g, b});
        if (alpha) samples.push_back(a);
      }
    }
    return FromRaw(name, samples, gray ? (alpha ? "graya" : "gray") : (alpha ? "rgba" : "rgb"), 8);
  }

  // A 16-bit colour picture whose low bytes matter, as a 16-bit PNG.
  std::string Pattern16Png(const std::string& name) {
    Bytes samples;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        for (int c = 0; c < 3; ++c) {
          const auto v = static_cast<std::uint16_t>(x * 1700 + y * 911 + c * 20011);
          samples.push_back(static_cast<std::uint8_t>(v >> 8));
          samples.push_back(static_cast<std::uint8_t>(v));
        }
      }
    }
    return FromRaw(name, samples, "rgb", 16);
  }

  // ImageMagick's samples of a file (big-endian words at depth 16),
  // red, green, blue and alpha (255 or 65535 without alpha).
  Bytes ToolSamples(const std::string& path, int depth) {
    const std::string out = File("tool.rgba");
    Run(std::string(kImageMagick) + " " + path + " -depth " + std::to_string(depth) +
        " -endian MSB rgba:" + out);
    return ReadFile(out);
  }

  // The same samples of one of our bitmaps: px24RGB and px8g at depth 8,
  // pxRGB48 and px16g at 16.
  static Bytes OurSamples(TPxBitmap& bitmap) {
    const TPxPixelFormat format = bitmap.PixelFormat();
    const bool words = format == pxRGB48 || format == px16g;
    const bool gray = format == px8g || format == px16g;
    const int size = words ? 2 : 1;
    Bytes samples;
    for (int y = 0; y < bitmap.Height(); ++y) {
      const std::uint8_t* row = bitmap.Scanline(y);
      const std::uint8_t* alpha =
          bitmap.HasAlphaChannel() ? bitmap.AlphaChannel()->Scanline(y) : nullptr;
      for (int x = 0; x < bitmap.Width(); ++x) {
        for (int c = 0; c < 3; ++c) {
          // px24RGB is blue, green, red; words are little-endian red first.
          const int index = gray ? 0 : (words ? c : 2 - c);
          const std::uint8_t* at = row + (static_cast<std::size_t>(x) * (gray ? 1 : 3) + index) * size;
          if (words) {
            const std::uint16_t v = LoadLE16(at);
            samples.insert(samples.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
          } else {
            samples.push_back(*at);
          }
        }
        const std::uint8_t a = alpha != nullptr ? alpha[x] : 255;
        samples.push_back(a);
        if (words) samples.push_back(a);
      }
    }
    return samples;
  }

  // A bitmap of varied bytes, with an alpha channel of varied bytes.
  static std::unique_ptr<TPxBitmap> PatternPicture(TPxPixelFormat format, bool alpha) {
    std::unique_ptr<TPxBitmap> bitmap = PatternBitmap(kWidth, kHeight, format);
    if (alpha) {
      const std::unique_ptr<TPxBitmap> mask = PatternBitmap(kWidth, kHeight, px8g, 7);
      TPxBitmap* channel = bitmap->AlphaChannel();
      for (int y = 0; y < kHeight; ++y)
        std::copy_n(mask->Scanline(y), kWidth, channel->Scanline(y));
    }
    return bitmap;
  }

  static std::unique_ptr<TLoaded> Load(TReadEntry read, const std::string& path, bool native = false) {
    auto loaded = std::make_unique<TLoaded>();
    const Bytes data = ReadFile(path);
    TPxMemoryStream stream(data);
    TPxIOProgress progress(loaded->aborting);
    loaded->params.NativePixelFormat = native;
    read(stream, loaded->bitmap, loaded->params, 0, progress);
    loaded->reason = progress.Reason();
    return loaded;
  }

  // Writes the bitmap with the record into `path`; false when it failed.
  static bool Save(TWriteEntry write, TPxBitmap& bitmap, TPxIOParams& params,
                   const std::string& path, std::string* reason = nullptr) {
    bool aborting = false;
    TPxIOProgress progress(aborting);
    TPxMemoryStream stream;
    write(stream, bitmap, params, progress);
    if (reason != nullptr) *reason = progress.Reason();
    WriteFile(path, stream.Data());
    return !aborting;
  }

 private:
  std::string FromRaw(const std::string& name, const Bytes& samples, const std::string& kind,
                      int depth) {
    const std::string raw = File(name + ".raw");
    const std::string png = File(name);
    WriteFile(raw, samples);
    Run(std::string(kImageMagick) + " -size " + std::to_string(kWidth) + "x" +
        std::to_string(kHeight) + " -depth " + std::to_string(depth) + " " + kind + ":" + raw +
        " " + png);
    return png;
  }

  TempDirectory dir_;
};
