#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class TPxStream;

// LZW codecs that the TIFF and GIF codecs reach through the parameter record.

// Per-strip state of a TIFF LZW codec; each codec derives its own.
struct TPxLzwStripState {
  virtual ~TPxLzwStripState() = default;
};
using TPxLzwState = std::unique_ptr<TPxLzwStripState>;

// Returns the next rowBytes decoded bytes of a strip, or null when the codes
// are broken; an empty `compressed` frees the state (TiffLzwDecode).
using TPxTiffLzwDecompress = const std::uint8_t* (*)(std::span<const std::uint8_t> compressed,
                                                     std::size_t rowBytes, TPxLzwState& state,
                                                     int fillOrder);
// Encodes one row of a strip into the stream; an empty row ends the strip.
// False on a failed write (TiffLzwEncode).
using TPxTiffLzwCompress = bool (*)(std::span<const std::uint8_t> row, TPxStream& stream,
                                    TPxLzwState& state);

// Reads one GIF frame's code size byte and data sub-blocks into width x
// height indices; broken data puts the stream back (DecodeGifLzw).
using TPxGifLzwDecompress = void (*)(TPxStream& stream, int height, int width,
                                     std::uint8_t* pixels, bool interlaced);
// Writes one frame's code size byte, data sub-blocks and terminator; false
// on a short write (EncodeGifLzw).
using TPxGifLzwCompress = bool (*)(TPxStream& stream, int height, int width, int bits,
                                   const std::uint8_t* pixels, bool interlaced);

// Process-wide codecs, installed when the format registry is built; new
// parameter records take them over.
struct TPxLzwCodecs {
  TPxTiffLzwDecompress tiffDecompress = nullptr;
  TPxTiffLzwCompress tiffCompress = nullptr;
  TPxGifLzwDecompress gifDecompress = nullptr;
  TPxGifLzwCompress gifCompress = nullptr;
};
TPxLzwCodecs& LzwCodecs();

// The record's codec, else the process-wide one, else the codec's own.
template <class Codec>
Codec ChooseLzwCodec(Codec fromRecord, Codec processWide, Codec own) {
  if (fromRecord != nullptr) return fromRecord;
  return processWide != nullptr ? processWide : own;
}
