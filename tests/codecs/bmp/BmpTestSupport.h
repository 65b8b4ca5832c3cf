/*
 * Helpers for the BMP codec tests. LoadBmp and SaveBmp run ReadBmpStream and WriteBmpStream over
 * an in-memory stream, with a progress object built on an abort flag that the caller reads back
 * afterwards. RgbImage, RgbBitmap, RgbPattern and PatternColour build pixels to write, and RgbDump
 * flattens any decoded bitmap into red, green, blue bytes so results can be compared. BmpFile and
 * Table assemble raw files field by field, so tests can hand the reader headers the writer would
 * never make.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/Endian.h"
#include "bitmap/Bitmap.h"
#include "bitmap/Mask.h"
#include "bitmap/PixelRows.h"
#include "codecs/bmp/Bmp.h"

// The result of one ReadBmpStream call.
struct LoadedBmp {
  TPxBitmap bitmap;
  // Read with NativePixelFormat set from the options before the call.
  TPxIOParams params;
  std::unique_ptr<TPxMask> alpha;
  // The flag the progress object is built on during the read; tests check it afterwards for
  // failure.
  bool aborting = false;
};

struct LoadOptions {
  bool native = false;
  bool ignoreAlpha = false;
  bool noFileHeader = false;
  bool headerOnly = false;
};

// Options are copied into params and the read's option struct before reading; the result is boxed
// so the bitmap, mask and flag stay together at one address.
inline std::unique_ptr<LoadedBmp> LoadBmp(const Bytes& file, LoadOptions options = {}) {
  auto loaded = std::make_unique<LoadedBmp>();
  TPxMemoryStream stream(file);
  TPxIOProgress progress(loaded->aborting);
  loaded->params.NativePixelFormat = options.native;
  ReadBmpStream(stream, loaded->bitmap, 0, loaded->params, progress, loaded->alpha,
                {.noFileHeader = options.noFileHeader,
                 .headerOnly = options.headerOnly,
                 .ignoreAlpha = options.ignoreAlpha});
  return loaded;
}

inline Bytes SaveBmp(TPxBitmap& bitmap, TPxIOParams& params, bool writeAlpha = false,
                     bool* aborting = nullptr) {
  // Failure is tracked in a local flag and copied out only when a pointer is given; the stream's
  // bytes are returned even when the write failed.
  bool failed = false;
  TPxIOProgress progress(failed);
  TPxMemoryStream stream;
  WriteBmpStream(stream, bitmap, params, writeAlpha, progress);
  if (aborting != nullptr) *aborting = failed;
  return stream.Data();
}

// A px24RGB bitmap whose pixel (x, y) is colour(x, y).
inline std::unique_ptr<TPxBitmap> RgbImage(int width, int height,
                                           const std::function<TPxRGB(int, int)>& colour) {
  // Each row holds 3 bytes per pixel in blue, green, red order, so pixel x = 2 fills row[6],
  // row[7], row[8].
  auto bitmap = std::make_unique<TPxBitmap>(width, height, px24RGB);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = bitmap->Scanline(y);
    for (int x = 0; x < width; ++x) {
      const TPxRGB c = colour(x, y);
      row[3 * x] = c.b;
      row[3 * x + 1] = c.g;
      row[3 * x + 2] = c.r;
    }
  }
  return bitmap;
}

// At most `colours` different colours (up to 16), in a pattern.
inline TPxRGB PatternColour(int x, int y, int colours) {
  // colours must be positive. With at most 16 indices, i * 16 stays within a byte. For example, x
  // = 1, y = 1, colours = 5 gives i = 8 % 5 = 3 and the bytes 48, 228, 231.
  const int i = (x * 3 + y * 5) % colours;
  return TPxRGB{static_cast<std::uint8_t>(i * 16), static_cast<std::uint8_t>(255 - i * 9),
                static_cast<std::uint8_t>((i * 77) % 256)};
}

// Red, green, blue bytes of every pixel of a bitmap, top row first, after
// conversion to px24RGB.
inline Bytes RgbDump(const TPxBitmap& bitmap) {
  TPxBitmap copy;
  // Works on a copy so the caller's bitmap keeps its format; converting gives every pixel the same
  // 3-byte layout.
  copy.Assign(bitmap);
  copy.SetPixelFormat(px24RGB);
  Bytes rgb;
  for (int y = 0; y < copy.Height(); ++y) {
    const std::uint8_t* row = copy.Scanline(y);
    for (int x = 0; x < copy.Width(); ++x) {
      // Scanline bytes are blue, green, red, so they are reversed to red, green, blue.
      rgb.insert(rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
  }
  return rgb;
}

// A BMP file in pieces: the file header is computed from them.
struct BmpFile {
  // 12 selects the short header with 16-bit width and height; any other size uses the 40-byte
  // field layout, and bytes past it stay zero.
  std::int32_t headerSize = 40;
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::int32_t pelsPerMeter = 0;
  std::uint32_t colorsUsed = 0;
  Bytes table{};   // colour table bytes as stored
  Bytes masks{};   // bit-field masks as stored
  Bytes pixels{};  // pixel data as stored

  Bytes Build() const {
    Bytes header(static_cast<std::size_t>(headerSize), 0);
    StoreLE32(header.data(), static_cast<std::uint32_t>(headerSize));
    if (headerSize == 12) {
      StoreLE16(&header[4], static_cast<std::uint16_t>(width));
      StoreLE16(&header[6], static_cast<std::uint16_t>(height));
      StoreLE16(&header[8], 1);
      StoreLE16(&header[10], bits);
    } else {
      StoreLE32(&header[4], static_cast<std::uint32_t>(width));
      StoreLE32(&header[8], static_cast<std::uint32_t>(height));
      StoreLE16(&header[12], 1);
      StoreLE16(&header[14], bits);
      StoreLE32(&header[16], compression);
      // The image-size field is taken from the pixel bytes actually stored.
      StoreLE32(&header[20], static_cast<std::uint32_t>(pixels.size()));
      StoreLE32(&header[24], static_cast<std::uint32_t>(pelsPerMeter));
      StoreLE32(&header[28], static_cast<std::uint32_t>(pelsPerMeter));
      StoreLE32(&header[32], colorsUsed);
    }
    // The pixel offset counts the 14-byte file header; with the defaults it is 14 + 40 = 54.
    const std::size_t offset = 14 + header.size() + table.size() + masks.size();
    Bytes file(14, 0);
    file[0] = 'B';
    file[1] = 'M';
    // Total file size; bytes 6 to 9 stay zero.
    StoreLE32(&file[2], static_cast<std::uint32_t>(offset + pixels.size()));
    StoreLE32(&file[10], static_cast<std::uint32_t>(offset));
    // Parts follow each other with no padding, in the order the offset above assumes.
    for (const Bytes* part :
         std::initializer_list<const Bytes*>{&header, &table, &masks, &pixels}) {
      file.insert(file.end(), part->begin(), part->end());
    }
    return file;
  }
};

// Colour table bytes of 4-byte entries.
inline Bytes Table(std::initializer_list<TPxRGB> colours) {
  Bytes bytes;
  // Each entry is blue, green, red, then a zero byte.
  for (const TPxRGB& c : colours) bytes.insert(bytes.end(), {c.b, c.g, c.r, 0});
  return bytes;
}

// Red, green, blue bytes of a test image with at most `colours` colours
// (0: many; 2: black and white).
inline Bytes RgbPattern(int width, int height, int colours) {
  Bytes rgb;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      TPxRGB c;
      if (colours == 0) {
        // Values wrap modulo 256 through the casts, giving many distinct colours.
        c = TPxRGB{static_cast<std::uint8_t>(x * 12), static_cast<std::uint8_t>(y * 28 + x),
                   static_cast<std::uint8_t>(255 - x * y)};
      } else if (colours == 2) {
        // White where (x + y) is divisible by 3, so (1, 2) is white and (1, 1) black.
        const std::uint8_t v = (x + y) % 3 == 0 ? 255 : 0;
        c = TPxRGB{v, v, v};
      } else {
        c = PatternColour(x, y, colours);
      }
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  }
  return rgb;
}

// A px24RGB bitmap of red, green, blue bytes.
inline std::unique_ptr<TPxBitmap> RgbBitmap(int width, int height, const Bytes& rgb) {
  return RgbImage(width, height, [&](int x, int y) {
    // rgb needs at least 3 * width * height bytes; pixel (x, y) starts at 3 * (y * width + x).
    const std::uint8_t* p = &rgb[3 * (y * width + x)];
    return TPxRGB{p[2], p[1], p[0]};
  });
}
