#pragma once

// Loading a DICOM file's frame the way the registry does, and its gray
// levels read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codecs/dicom/Dicom.h"

struct TDicomLoaded {
  TPxBitmap bitmap;
  TPxIOParams params;
  bool aborting = false;
  std::string reason;
  int frames = 0;
};

inline std::unique_ptr<TDicomLoaded> LoadDicom(const std::vector<std::uint8_t>& file,
                                               bool native = false, int frame = 0) {
  auto loaded = std::make_unique<TDicomLoaded>();
  loaded->params.NativePixelFormat = native;
  loaded->params.SetImageIndex(frame);
  TPxMemoryStream stream(file);
  TPxIOProgress progress(loaded->aborting);
  loaded->frames = ReadDicomStream(stream, loaded->bitmap, loaded->params, 0, progress);
  loaded->reason = progress.Reason();
  return loaded;
}

// The gray levels of the first `rows` rows (every row by default), row by
// row: the words of px16g, the bytes of px8g, or of px24RGB, whose three
// bytes must be equal.
inline std::vector<int> GrayLevels(TPxBitmap& bitmap, int rows = -1) {
  std::vector<int> levels;
  if (rows < 0) rows = bitmap.Height();
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* line = bitmap.Scanline(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (bitmap.PixelFormat() == px16g) {
        std::uint16_t word;
        std::memcpy(&word, line + 2 * x, 2);
        levels.push_back(word);
      } else if (bitmap.PixelFormat() == px8g) {
        levels.push_back(line[x]);
      } else {
        EXPECT_TRUE(line[3 * x] == line[3 * x + 1] && line[3 * x] == line[3 * x + 2]);
        levels.push_back(line[3 * x]);
      }
    }
  }
  return levels;
}
