#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "bitmap/Bitmap.h"
#include "codecs/bmp/BmpTestSupport.h"
#include "codecs/jpeg/Jpeg.h"

// The result of one ReadJpegStream call as the load frame makes it.
struct LoadedJpeg {
  TPxBitmap bitmap;
  TPxIOParams params;
  bool aborting = false;
  int rows = 0;
};

inline std::unique_ptr<LoadedJpeg> LoadJpeg(const Bytes& file,
                                            const std::function<void(TPxIOParams&)>& setup = {},
                                            bool headerOnly = false) {
  auto loaded = std::make_unique<LoadedJpeg>();
  if (setup) setup(loaded->params);
  TPxMemoryStream stream(file);
  TPxIOProgress progress(loaded->aborting);
  loaded->rows = ReadJpegStream(
      stream, nullptr, loaded->bitmap,
      {.nativeFormat = loaded->params.NativePixelFormat, .headerOnly = headerOnly}, progress,
      loaded->params);
  return loaded;
}

// Saves as the save entries do: preparation, then the writer.
inline Bytes SaveJpeg(TPxBitmap& bitmap, TPxIOParams& params) {
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TPxMemoryStream stream;
  PrepareJpegSave(bitmap, params);
  WriteJpegStream(stream, bitmap, params, progress);
  EXPECT_FALSE(aborting);
  return stream.Data();
}

// Largest difference of two equally long byte strings.
inline int MaxDifference(const Bytes& a, const Bytes& b) {
  EXPECT_EQ(a.size(), b.size());
  int worst = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    worst = std::max(worst, std::abs(a[i] - b[i]));
  return worst;
}

// A smooth photograph-like test picture.
inline std::unique_ptr<TPxBitmap> PhotoImage(int width, int height) {
  return RgbImage(width, height, [](int x, int y) {
    return TPxRGB{static_cast<std::uint8_t>(x * 5 + y), static_cast<std::uint8_t>(128 + y * 3 - x),
                  static_cast<std::uint8_t>((x * y) / 4)};
  });
}

// Marker segments of a JPEG file up to its first scan: code and payload.
struct Segment {
  std::uint8_t code;
  Bytes payload;
};

inline std::vector<Segment> SegmentsOf(const Bytes& file) {
  std::vector<Segment> segments;
  std::size_t p = 2;
  while (p + 4 <= file.size() && file[p] == 0xFF && file[p + 1] != 0xDA) {
    const std::size_t length = LoadBE16(&file[p + 2]);
    if (length < 2 || p + 2 + length > file.size()) break;
    segments.push_back(
        Segment{file[p + 1], Bytes(file.begin() + p + 4, file.begin() + p + 2 + length)});
    p += 2 + length;
  }
  return segments;
}
