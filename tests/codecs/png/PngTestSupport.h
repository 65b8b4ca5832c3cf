#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/Endian.h"
#include "bitmap/Bitmap.h"
#include "codecs/bmp/BmpTestSupport.h"
#include "codecs/png/Png.h"

// The result of one ReadPngStream call.
struct LoadedPng {
  TPxBitmap bitmap;
  TPxIOParams params;
  bool aborting = false;
};

inline std::unique_ptr<LoadedPng> LoadPng(const Bytes& file, bool native = false,
                                          bool headerOnly = false) {
  auto loaded = std::make_unique<LoadedPng>();
  TPxMemoryStream stream(file);
  TPxIOProgress progress(loaded->aborting);
  loaded->params.NativePixelFormat = native;
  ReadPngStream(stream, loaded->bitmap, loaded->params, headerOnly, progress);
  return loaded;
}

// The bitmap's alpha channel goes out as the mask, as the save frame does.
inline Bytes SavePng(TPxBitmap& bitmap, TPxIOParams& params) {
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TPxMemoryStream stream;
  std::unique_ptr<TPxMask> mask;
  if (bitmap.HasAlphaChannel()) {
    mask = std::make_unique<TPxMask>();
    mask->Assign(*bitmap.AlphaChannel());
  }
  WritePngStream(stream, bitmap, params, mask.get(), progress);
  EXPECT_FALSE(aborting);
  return stream.Data();
}

// Header facts of a PNG file: the IHDR chunk comes first.
struct PngHeader {
  std::uint32_t width;
  std::uint32_t height;
  int depth;
  int colourType;
  int interlace;
};

inline PngHeader HeaderOf(const Bytes& file) {
  return PngHeader{LoadBE32(&file[16]), LoadBE32(&file[20]), file[24], file[25], file[28]};
}

// Red, green, blue, alpha bytes of every pixel, top row first.
inline Bytes RgbaDump(const TPxBitmap& bitmap) {
  const Bytes rgb = RgbDump(bitmap);
  Bytes rgba;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      const std::size_t i = 3 * (static_cast<std::size_t>(y) * bitmap.Width() + x);
      const std::uint8_t alpha = bitmap.HasAlphaChannel()
                                     ? const_cast<TPxBitmap&>(bitmap).AlphaChannel()->Scanline(y)[x]
                                     : 255;
      rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], alpha});
    }
  }
  return rgba;
}
