/*
 * Helpers for image tests: a temporary directory that lasts as long as its object, a pattern
 * bitmap that depends only on its arguments, and save and load wrappers around TImageIO. The
 * wrappers turn I/O errors into test failures. File() gives paths inside the directory for the
 * wrappers to use.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bitmap/PixelRows.h"
#include "formats/ImageIO.h"

// A fresh directory under the test temp dir, removed with the object.
class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = ::testing::TempDir() + "veilpix_XXXXXX";
    // mkdtemp replaces the XXXXXX in place and returns null on failure, which leaves the path
    // empty.
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~TempDirectory() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // directory_iterator gives names in an unspecified order.
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

 private:
  std::string path_;
};

// A bitmap whose bytes vary with position and seed.
inline std::unique_ptr<TPxBitmap> PatternBitmap(int width, int height, TPxPixelFormat format,
                                                int seed = 1) {
  auto bitmap = std::make_unique<TPxBitmap>(width, height, format);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->Scanline(y);
    for (int x = 0; x < bitmap->PixelBytesPerRow(); ++x) {
      // Only the PixelBytesPerRow bytes of each row are written. For example, x = 1, y = 2, seed 1
      // gives (31 + 34 + 101) ^ 2 = 166 ^ 2 = 164.
      row[x] = static_cast<std::uint8_t>((x * 31 + y * 17 + seed * 101) ^ (x * y));
    }
  }
  return bitmap;
}

inline void SaveImage(TPxBitmap& bitmap, const std::string& path) {
  TImageIO io(&bitmap);
  // A 1-bit gray bitmap is saved with one bit and one sample per pixel set in the parameters.
  if (bitmap.PixelFormat() == px1g) {
    io.Params().BitsPerSample = 1;
    io.Params().SamplesPerPixel = 1;
  }
  io.SaveToFile(path);
  // An ASSERT in a void helper ends only the helper; callers go on unless they check for a fatal
  // failure.
  ASSERT_FALSE(io.Aborting()) << io.LastError();
}

inline std::unique_ptr<TPxBitmap> LoadImage(const std::string& path) {
  auto bitmap = std::make_unique<TPxBitmap>();
  TImageIO io(bitmap.get());
  io.LoadFromFile(path);
  // EXPECT lets the bitmap be returned even after a failed load.
  EXPECT_FALSE(io.Aborting()) << io.LastError();
  return bitmap;
}
