#pragma once

// Test pictures as interleaved samples (red, green, blue or gray, then
// alpha), built into bitmaps and read back from them, and their portable
// anymap form for the tools of the libraries we wrap.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"

struct TSampleImage {
  int width = 0;
  int height = 0;
  int colours = 3;  // 1 gray or 3 red, green, blue
  bool alpha = false;
  int depth = 8;  // bits per sample, 8 or 16
  std::vector<std::uint16_t> samples;

  int Channels() const { return colours + (alpha ? 1 : 0); }
  std::size_t Count() const { return std::size_t(width) * height * Channels(); }
};

// A kind of test picture: its channels and their depth.
struct TSampleShape {
  const char* name;
  int colours;
  bool alpha;
  int depth;
};

// Noise-like samples that still compress: a gradient with a hashed ripple.
inline TSampleImage MakeSampleImage(int width, int height, int colours, bool alpha, int depth) {
  TSampleImage image{width, height, colours, alpha, depth, {}};
  const std::uint32_t max = (1u << depth) - 1;
  for (std::size_t i = 0; i < image.Count(); ++i) {
    const std::uint32_t pixel = static_cast<std::uint32_t>(i / image.Channels());
    const std::uint32_t x = pixel % width;
    const std::uint32_t y = pixel / width;
    std::uint32_t hash = static_cast<std::uint32_t>(i) * 2654435761u;
    hash ^= hash >> 13;
    // Alpha is 8-bit in a bitmap, whatever the depth of its colours.
    const bool alphaSample = alpha && i % image.Channels() == std::size_t(colours);
    const std::uint32_t top = alphaSample ? 255 : max;
    const std::uint32_t value = (x * 5 + y * 3) * (top / 255) + (hash % 32) * (top / 255);
    image.samples.push_back(static_cast<std::uint16_t>(value % (top + 1)));
  }
  return image;
}

inline TSampleImage MakeSampleImage(int width, int height, const TSampleShape& shape) {
  return MakeSampleImage(width, height, shape.colours, shape.alpha, shape.depth);
}

// px8g, px16g, pxRGB48 or px24RGB as the image's depth and colours ask.
inline std::unique_ptr<TPxBitmap> BitmapOfSamples(const TSampleImage& image) {
  const bool words = image.depth > 8;
  const TPxPixelFormat format = image.colours == 1 ? (words ? px16g : px8g)
                                                   : (words ? pxRGB48 : px24RGB);
  auto bitmap = std::make_unique<TPxBitmap>(image.width, image.height, format);
  TPxBitmap* alpha = image.alpha ? bitmap->AlphaChannel() : nullptr;
  const std::uint16_t* in = image.samples.data();
  for (int y = 0; y < image.height; ++y) {
    std::uint8_t* row = bitmap->Scanline(y);
    for (int x = 0; x < image.width; ++x) {
      if (format == px24RGB) {
        row[3 * x + 2] = static_cast<std::uint8_t>(in[0]);
        row[3 * x + 1] = static_cast<std::uint8_t>(in[1]);
        row[3 * x] = static_cast<std::uint8_t>(in[2]);
      } else if (format == px8g) {
        row[x] = static_cast<std::uint8_t>(in[0]);
      } else {
        std::memcpy(row + 2 * image.colours * x, in, 2 * image.colours);
      }
      if (alpha != nullptr) alpha->Scanline(y)[x] = static_cast<std::uint8_t>(in[image.colours]);
      in += image.Channels();
    }
  }
  return bitmap;
}

// The samples of a bitmap that a reader filled, in the image's layout.
inline std::vector<std::uint16_t> SamplesOfBitmap(TPxBitmap& bitmap, int colours) {
  std::vector<std::uint16_t> samples;
  TPxBitmap* alpha = bitmap.HasAlphaChannel() ? bitmap.AlphaChannel() : nullptr;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* row = bitmap.Scanline(y);
    for (int x = 0; x < bitmap.Width(); ++x) {
      switch (bitmap.PixelFormat()) {
        case px24RGB:
          if (colours == 1) samples.push_back(row[3 * x]);
          else samples.insert(samples.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
          break;
        case px8g:
          samples.push_back(row[x]);
          break;
        default: {
          const int n = bitmap.PixelFormat() == px16g ? 1 : 3;
          for (int c = 0; c < n; ++c) {
            std::uint16_t word;
            std::memcpy(&word, row + 2 * (n * x + c), 2);
            samples.push_back(word);
          }
        }
      }
      if (alpha != nullptr) samples.push_back(alpha->Scanline(y)[x]);
    }
  }
  return samples;
}

// P5, P6 or, with alpha, P7; 16-bit samples big-endian as the format has
// them, or little-endian as jxrlib's tools read and write them.
inline std::vector<std::uint8_t> AnymapOf(const TSampleImage& image, bool bigEndian = true) {
  const std::string max = image.depth > 8 ? "65535" : "255";
  const std::string size = std::to_string(image.width) + " " + std::to_string(image.height);
  std::string header;
  if (image.alpha) {
    header = "P7\nWIDTH " + std::to_string(image.width) + "\nHEIGHT " +
             std::to_string(image.height) + "\nDEPTH " + std::to_string(image.Channels()) +
             "\nMAXVAL " + max + "\nTUPLTYPE " +
             (image.colours == 1 ? "GRAYSCALE_ALPHA" : "RGB_ALPHA") + "\nENDHDR\n";
  } else {
    header = (image.colours == 1 ? "P5\n" : "P6\n") + size + "\n" + max + "\n";
  }
  std::vector<std::uint8_t> bytes(header.begin(), header.end());
  for (std::uint16_t sample : image.samples) {
    const auto high = static_cast<std::uint8_t>(sample >> 8);
    const auto low = static_cast<std::uint8_t>(sample);
    if (image.depth <= 8) bytes.push_back(low);
    else if (bigEndian) bytes.insert(bytes.end(), {high, low});
    else bytes.insert(bytes.end(), {low, high});
  }
  return bytes;
}

// The samples of an anymap a tool wrote in the image's layout: the pixel
// data are the file's last bytes, whatever comments its header holds.
inline std::vector<std::uint16_t> SamplesOfAnymap(const std::vector<std::uint8_t>& file,
                                                  const TSampleImage& layout,
                                                  bool bigEndian = true) {
  const std::size_t bytesPerSample = layout.depth > 8 ? 2 : 1;
  const std::size_t size = layout.Count() * bytesPerSample;
  std::vector<std::uint16_t> samples;
  if (file.size() < size) return samples;
  const std::uint8_t* p = file.data() + file.size() - size;
  for (std::size_t i = 0; i < layout.Count(); ++i, p += bytesPerSample)
    samples.push_back(bytesPerSample == 1 ? p[0]
                      : bigEndian     ? static_cast<std::uint16_t>(p[0] << 8 | p[1])
                                      : static_cast<std::uint16_t>(p[1] << 8 | p[0]));
  return samples;
}
