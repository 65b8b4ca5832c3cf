#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// LZW codecs that the TIFF and GIF codecs reach through the parameter record.

// Decodes one TIFF strip into `output`; returns the bytes written. Stops at the
// end-of-information code, at the end of `input`, on a broken code or when
// `output` is full.
using TPxTiffLzwDecompress = std::size_t (*)(std::span<const std::uint8_t> input,
                                             std::span<std::uint8_t> output);
// Appends the complete code stream of one strip (clear code first,
// end-of-information code last) to `output`.
using TPxTiffLzwCompress = void (*)(std::span<const std::uint8_t> input,
                                    std::vector<std::uint8_t>& output);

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
