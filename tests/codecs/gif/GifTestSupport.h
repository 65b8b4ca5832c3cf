/*
 * Helpers shared by the GIF tests. LoadGif and SaveGif run ReadGifStream and WriteGifStream over
 * memory streams and hand back what they produced, and GifLzwData runs the LZW encoder alone.
 * GifFile with GifFrame assembles a GIF byte by byte, so tests can set fields the writer would
 * never produce. LoadGif stores the frame index and pixel-format choice in the params before
 * reading, and both wrappers tie an abort flag to a TPxIOProgress.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bitmap/Mask.h"
#include "bitmap/PixelRows.h"
#include "codecs/gif/Gif.h"
#include "codecs/gif/GifLzw.h"

// The result of one ReadGifStream call.
struct LoadedGif {
  TPxBitmap bitmap;
  TPxIOParams params;
  std::unique_ptr<TPxMask> alpha;
  // Starts at -1, so a count the reader never sets stands out.
  int frames = -1;
  // Tied to the read's TPxIOProgress; true when the reader gave up.
  bool aborting = false;
};

inline std::unique_ptr<LoadedGif> LoadGif(const Bytes& file, int index = 0, bool native = false,
                                          bool headerOnly = false) {
  auto loaded = std::make_unique<LoadedGif>();
  TPxMemoryStream stream(file);
  // The progress is built on loaded->aborting, so the flag ends up in the returned record.
  TPxIOProgress progress(loaded->aborting);
  loaded->params.GifImageIndex = index;
  loaded->params.NativePixelFormat = native;
  ReadGifStream(stream, loaded->bitmap, loaded->frames, false, loaded->alpha, headerOnly,
                progress, loaded->params);
  return loaded;
}

inline Bytes SaveGif(TPxBitmap& bitmap, TPxIOParams& params, bool* aborting = nullptr) {
  bool failed = false;
  // A local flag is used so that aborting may be null; it is copied out after the write.
  TPxIOProgress progress(failed);
  TPxMemoryStream stream;
  WriteGifStream(stream, bitmap, params, progress);
  if (aborting != nullptr) *aborting = failed;
  return stream.Data();
}

// LZW data (code size byte, sub-blocks, terminator) of width x height indices.
inline Bytes GifLzwData(const Bytes& indices, int width, int height, int bits,
                        bool interlaced = false) {
  TPxMemoryStream stream;
  EncodeGifLzw(stream, height, width, bits, indices.data(), interlaced);
  return stream.Data();
}

// One frame of a hand-made file.
struct GifFrame {
  int left = 0;
  int top = 0;
  int width = 1;
  int height = 1;
  bool control = true;
  // Packed byte of the control extension as the tests use it: bit 0 is transparency and bits 2 to
  // 4 are disposal.
  std::uint8_t controlPacked = 0;
  int delay = 0;
  int transparentIndex = 0;
  Bytes localTable{};  // red, green, blue bytes; empty: none
  bool interlaced = false;
  Bytes indices{};
  // Minimum code size for the frame's LZW data.
  int bits = 2;
};

// A GIF file in pieces: screen descriptor, global table, frames, raw extras.
struct GifFile {
  std::string version = "GIF89a";
  int screenWidth = 1;
  int screenHeight = 1;
  int background = 0;
  int aspect = 0;
  Bytes globalTable{};  // red, green, blue bytes; a power of two entries, or empty
  std::vector<GifFrame> frames{};
  Bytes extras{};  // blocks placed before the trailer

  // Smallest f for which 2^(f+1) entries cover the table: 12 bytes (4 entries) gives 1, and 768
  // bytes gives 7.
  static std::uint8_t SizeField(const Bytes& table) {
    std::uint8_t field = 0;
    while ((std::size_t{2} << field) * 3 < table.size()) ++field;
    return field;
  }
  // Little-endian 16 bits, the order GIF stores them in.
  static void Put16(Bytes& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }

  Bytes Build() const {
    Bytes out(version.begin(), version.end());
    Put16(out, screenWidth);
    Put16(out, screenHeight);
    // Global table flag 0x80 plus the size field; the colour resolution bits stay 0.
    out.push_back(globalTable.empty() ? 0 : 0x80 | SizeField(globalTable));
    out.push_back(static_cast<std::uint8_t>(background));
    out.push_back(static_cast<std::uint8_t>(aspect));
    out.insert(out.end(), globalTable.begin(), globalTable.end());
    for (const GifFrame& f : frames) {
      if (f.control) {
        // Graphic control extension: introducer, label, block size 4 and packed byte, followed by
        // delay, transparent index and a zero terminator.
        out.insert(out.end(), {0x21, 0xF9, 4, f.controlPacked});
        Put16(out, f.delay);
        out.insert(out.end(), {static_cast<std::uint8_t>(f.transparentIndex), 0});
      }
      out.push_back(0x2C);
      Put16(out, f.left);
      Put16(out, f.top);
      Put16(out, f.width);
      Put16(out, f.height);
      // 0x40 marks interlacing and 0x80 a local table.
      std::uint8_t packed = f.interlaced ? 0x40 : 0;
      if (!f.localTable.empty()) packed |= 0x80 | SizeField(f.localTable);
      out.push_back(packed);
      out.insert(out.end(), f.localTable.begin(), f.localTable.end());
      // The encoder does the interlacing itself, so f.indices stay in row order.
      const Bytes data = GifLzwData(f.indices, f.width, f.height, f.bits, f.interlaced);
      out.insert(out.end(), data.begin(), data.end());
    }
    // extras go after all frames, right before the 0x3B trailer.
    out.insert(out.end(), extras.begin(), extras.end());
    out.push_back(0x3B);
    return out;
  }
};
