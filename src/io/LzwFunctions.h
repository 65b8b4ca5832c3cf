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

// Decodes the joined data sub-blocks of one GIF frame into `output`; returns
// the pixel indexes written. Same stopping rules as the TIFF decoder.
using TPxGifLzwDecompress = std::size_t (*)(std::span<const std::uint8_t> input,
                                            int minimumCodeSize,
                                            std::span<std::uint8_t> output);
// Appends the code stream of one frame (not yet split into sub-blocks).
using TPxGifLzwCompress = void (*)(std::span<const std::uint8_t> indexes, int minimumCodeSize,
                                   std::vector<std::uint8_t>& output);

// Process-wide codecs; null until the codecs install themselves. New
// parameter records take them over.
struct TPxLzwCodecs {
  TPxTiffLzwDecompress tiffDecompress = nullptr;
  TPxTiffLzwCompress tiffCompress = nullptr;
  TPxGifLzwDecompress gifDecompress = nullptr;
  TPxGifLzwCompress gifCompress = nullptr;
};
TPxLzwCodecs& LzwCodecs();
