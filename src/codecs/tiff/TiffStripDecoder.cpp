/*
 * Decodes the stored pixel data of one TIFF page, held as strips or tiles, into the page's bitmap
 * and optional alpha mask. Each block is read by ReadBlock, which caps its length and undoes fill
 * order 2. Decompress then turns it into zero-padded stored rows. TBlockWriter undoes the
 * horizontal predictor, converts each row to the bitmap's format and places it at the block's
 * position. Planar configuration 2 first interleaves the per-plane strips. CCITT strips for a
 * 1-bit bitmap of the page's width decode straight into scanlines. Both loops call StartRows
 * first, report RowDone per row, stop after any block once progress is aborting, and Fail on LZW
 * data that does not decode.
 */
#include "codecs/tiff/TiffStripDecoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "base/ByteCursor.h"
#include "base/Endian.h"
#include "bitmap/Bitmap.h"
#include "codecs/tiff/BitReverse.h"
#include "codecs/tiff/Ccitt.h"
#include "codecs/tiff/PackBits.h"
#include "codecs/tiff/TiffDeflate.h"
#include "codecs/tiff/TiffIfd.h"
#include "codecs/tiff/TiffLzw.h"
#include "codecs/tiff/TiffPhotometric.h"
#include "codecs/tiff/TiffTags.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/LzwFunctions.h"

namespace {

// A strip or tile whose data do not decompress.
void BlockFailed(const TPxTiffPageTarget& page, const char* kind, std::size_t index) {
  // Blocks are numbered from 1 in the message, so index 0 reads as "strip 1".
  page.progress.Fail("TIFF: " + std::string(kind) + " " + std::to_string(index + 1) +
                     " cannot be decompressed (compression " +
                     std::to_string(page.layout.compression) + ")");
}

// Doubles as the bits in a byte, so it also rounds bit counts up to bytes.
constexpr std::uint32_t kByteBits = 8;
constexpr std::uint32_t kWordBits = 16;

using Bytes = std::vector<std::uint8_t>;

// Where a block's decoded rows go: `rows` rows of `width` pixels at (x, y).
struct BlockPlace {
  // 0 for every strip. For a tile it is a multiple of the tile width and can lie past the bitmap's
  // width, which Put and PutAlpha check.
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t rows = 0;
};

// The stored bytes of block i, cut at the end of the stream: `expected`
// (the block's decoded size) for uncompressed data, else the block's byte
// count (when 0, all the block could need), at most MostStoredBytes of
// `expected`. Fill order 2 is undone here, so that every codec reads
// the most significant bit first.
Bytes ReadBlock(const TPxTiffPageTarget& page, const std::vector<std::uint32_t>& offsets,
                const std::vector<std::uint32_t>& byteCounts, std::size_t i,
                std::uint64_t expected) {
  // Example: expected 1000 gives most 33024. A byte count of 0 or a missing one then asks for up
  // to 33024 bytes.
  const std::uint64_t most = MostStoredBytes(expected);
  std::uint64_t count = i < byteCounts.size() && byteCounts[i] != 0 ? byteCounts[i] : most;
  // Uncompressed blocks ignore the byte count and ask for exactly the decoded size, whatever the
  // tag says.
  count = page.layout.compression == kTiffCompressNone ? expected : std::min(count, most);
  Bytes raw = page.file.BytesUpTo(offsets[i], count);
  // Every codec below is passed kFillOrderMsbFirst, so LSB-first data must be bit-reversed byte by
  // byte here, before decoding.
  if (page.layout.fillOrder == kFillOrderLsbFirst) {
    for (std::uint8_t& b : raw) b = ReverseBits(b);
  }
  return raw;
}

bool DecodeLzw(const Bytes& raw, std::size_t rowBytes, std::uint32_t rows, TPxIOParams* params,
               Bytes& out) {
  // ChooseLzwCodec picks among the record's decompressor (only when params is non-null), the
  // registered one and TiffLzwDecode.
  const TPxTiffLzwDecompress decompress = ChooseLzwCodec(
      params != nullptr ? params->TiffLzwDecompress : nullptr, LzwCodecs().tiffDecompress,
      TiffLzwDecode);
  // Empty data leaves every row as the zeros Decompress put there and counts as success.
  if (raw.empty()) return true;
  TPxLzwState state;
  bool ok = true;
  // Each call yields the next row of rowBytes from the shared state. The first null stops the
  // loop, keeping rows already copied and zeros after them.
  for (std::uint32_t r = 0; r < rows && ok; ++r) {
    const std::uint8_t* row = decompress(raw, rowBytes, state, kFillOrderMsbFirst);
    ok = row != nullptr;
    if (ok) std::memcpy(&out[r * rowBytes], row, rowBytes);
  }
  // Made after every run, failed or not, with no data and the same state; its result is unused.
  decompress({}, rowBytes, state, kFillOrderMsbFirst);
  return ok;
}

// Decompresses `rows` rows of `rowBytes` bytes (`width` pixels); data that
// runs short leaves zeros. False when LZW data does not decode.
bool Decompress(Bytes raw, const TPxTiffLayout& layout, std::uint32_t width,
                std::size_t rowBytes, std::uint32_t rows, TPxIOParams* params, Bytes& out) {
  if (layout.compression == kTiffCompressNone) {  // the stored rows themselves
    // Short data are padded with zeros by resize and extra bytes cut. Example: 4 rows of 300 bytes
    // from 1000 stored bytes leave 200 zero bytes at the end.
    out = std::move(raw);
    out.resize(rowBytes * rows);
    return true;
  }
  // Zero-filled first, so that a codec stopping early leaves zeros rather than stale bytes from an
  // earlier block.
  out.assign(rowBytes * rows, 0);
  switch (layout.compression) {
    case kTiffCompressLzw:
      return DecodeLzw(raw, rowBytes, rows, params, out);
    case kTiffCompressPackBits: {
      // One cursor serves all rows, so each row's runs continue where the previous row's ended.
      TPxByteCursor cursor(raw.data(), raw.size());
      for (std::uint32_t r = 0; r < rows; ++r) {
        PackBitsDecodeRow(cursor, std::span(out).subspan(r * rowBytes, rowBytes),
                          kFillOrderMsbFirst);
      }
      return true;
    }
    case kTiffCompressAdobeDeflate:
    case kTiffCompressDeflate:
      // Its result is not checked, so Deflate blocks never take the failure path.
      TiffInflateStrip(raw, out);
      return true;
    case kTiffCompressCcittRle:
    case kTiffCompressCcittT4:
    case kTiffCompressCcittT6: {
      // One decoder for the whole block keeps its coding state from row to row; the width is in
      // pixels, not bytes.
      TPxCcittDecoder decoder(raw, static_cast<int>(width), static_cast<int>(layout.compression),
                              layout.t4Options, kFillOrderMsbFirst);
      for (std::uint32_t r = 0; r < rows; ++r) {
        decoder.DecodeRow(std::span(out).subspan(r * rowBytes, rowBytes));
      }
      return true;
    }
    default:
      // Any other compression, JPEG included, has its stored bytes copied unchanged, cut to the
      // rows' size.
      std::copy_n(raw.begin(), std::min(raw.size(), out.size()), out.begin());
      return true;
  }
}

// Horizontal differencing of `count` bytes of `Samples` samples per pixel,
// undone with one running sum per sample.
template <std::size_t Samples>
void UndoBytePredictor(std::uint8_t* row, std::size_t count) {
  // A row shorter than one pixel is left unchanged.
  if (count < Samples) return;
  std::array<std::uint8_t, Samples> sums;
  // The first pixel is stored as is and seeds one running sum per sample.
  std::copy_n(row, Samples, sums.begin());
  // A partial pixel at the end is not touched. Example with 3 samples: 10,20,30,1,2,3 becomes
  // 10,20,30,11,22,33, and sums wrap modulo 256.
  for (std::size_t i = Samples; i + Samples <= count; i += Samples) {
#pragma GCC unroll 4
    for (std::size_t k = 0; k < Samples; ++k) {
      sums[k] = static_cast<std::uint8_t>(sums[k] + row[i + k]);
      row[i + k] = sums[k];
    }
  }
}

// Horizontal differencing of 8- and 16-bit samples, undone in place.
void UndoPredictor(const TPxTiffLayout& layout, bool bigEndian, std::uint8_t* row,
                   std::uint32_t width, std::uint32_t samples) {
  const std::uint32_t compression = layout.compression;
  // Only predictor 2 under LZW or Deflate is undone. Rows under any other compression stay as
  // stored, even when they are differenced.
  if (layout.predictor != kTiffPredictorHorizontal ||
      (compression != kTiffCompressLzw && compression != kTiffCompressAdobeDeflate &&
       compression != kTiffCompressDeflate)) {
    return;
  }
  // A count of samples, not bytes; 16-bit rows span twice as many bytes.
  const std::size_t count = std::size_t{width} * samples;
  if (layout.bits == kByteBits) {
    switch (samples) {
      case 1: return UndoBytePredictor<1>(row, count);
      case 3: return UndoBytePredictor<3>(row, count);
      case 4: return UndoBytePredictor<4>(row, count);
      // Other sample counts take the generic loop. Each byte adds the already restored byte one
      // pixel to its left, which gives the same result.
      default:
        for (std::size_t i = samples; i < count; ++i)
          row[i] = static_cast<std::uint8_t>(row[i] + row[i - samples]);
    }
  } else if (layout.bits == kWordBits) {
    // Each 16-bit sample is read in the file's byte order, added modulo 65536 to the restored
    // sample one pixel left, and written back in that order. Other bit depths pass through
    // unchanged.
    for (std::size_t i = samples; i < count; ++i) {
      std::uint8_t* p = row + 2 * i;
      const std::uint8_t* q = row + 2 * (i - samples);
      Store16(p, static_cast<std::uint16_t>(Load16(p, bigEndian) + Load16(q, bigEndian)), bigEndian);
    }
  }
}

// Converts blocks of stored rows and puts them into the bitmap.
class TBlockWriter {
 public:
  // pixels_ holds one converted row in the bitmap's format, rounded up to whole bytes (100 pixels
  // at 1 bit make 13 bytes). alpha_ holds one byte per pixel, and only when a mask is wanted.
  explicit TBlockWriter(const TPxTiffPageTarget& page, std::uint32_t blockWidth)
      : page_(page),
        converter_(page.layout, page.bitmap.PixelFormat(), page.file.BigEndian(), page.params),
        bitsPerPixel_(static_cast<std::uint32_t>(page.bitmap.BitsPerPixel())),
        pixels_((std::size_t{blockWidth} * bitsPerPixel_ + kByteBits - 1) / kByteBits),
        alpha_(page.alpha != nullptr ? blockWidth : 0) {}

  // Callers return before reading any block when this is false.
  bool Supported() const { return converter_.Supported(); }

  void WriteRows(std::uint8_t* stored, std::size_t rowBytes, std::uint32_t samples,
                 const BlockPlace& place) {
    const auto height = static_cast<std::uint32_t>(page_.bitmap.Height());
    // Rows past the bitmap's height are dropped, such as the lower rows of bottom-edge tiles.
    for (std::uint32_t k = 0; k < place.rows && place.y + k < height; ++k) {
      std::uint8_t* row = stored + k * rowBytes;
      const std::uint32_t y = place.y + k;
      // The predictor is undone in the stored buffer, in place, before conversion, because the
      // converter reads absolute sample values.
      UndoPredictor(page_.layout, page_.file.BigEndian(), row, place.width, samples);
      std::uint8_t* direct = DirectTarget(place, y);
      converter_.Convert(row, place.width, direct != nullptr ? direct : pixels_.data(),
                         page_.alpha != nullptr ? alpha_.data() : nullptr);
      if (direct == nullptr) Put(place, y);
      PutAlpha(place, y);
      // Progress is reported only for blocks starting at x 0, so each row is counted once per
      // strip or per tile row.
      if (place.x == 0) page_.progress.RowDone(static_cast<int>(y + 1));
    }
  }

 private:
  // The bitmap row itself when the block's row fills it from its start in
  // whole bytes, so that the pixels need no copy; else null.
  std::uint8_t* DirectTarget(const BlockPlace& place, std::uint32_t y) const {
    const auto width = static_cast<std::uint32_t>(page_.bitmap.Width());
    // The block must start at column 0, be no wider than the bitmap and use whole-byte pixels.
    // 1-bit rows always go through Put, so bits past the block's width keep their values.
    const bool fits = place.x == 0 && place.width <= width && bitsPerPixel_ % kByteBits == 0;
    return fits ? page_.bitmap.Scanline(static_cast<int>(y)) : nullptr;
  }

  void Put(const BlockPlace& place, std::uint32_t y) {
    const auto width = static_cast<std::uint32_t>(page_.bitmap.Width());
    // Tiles lying wholly right of the bitmap are skipped.
    if (place.x >= width) return;
    // Clipped at the right edge. Example: width 300 and a 256-wide tile at x 256 give n = 44.
    const std::uint32_t n = std::min(place.width, width - place.x);
    std::uint8_t* target = page_.bitmap.Scanline(static_cast<int>(y));
    if (bitsPerPixel_ == 1 && place.x % kByteBits == 0) {
      PutAlignedBits(target + place.x / kByteBits, n);
    } else if (bitsPerPixel_ == 1) {
      // Unaligned 1-bit rows go pixel by pixel. Source bit i is read most significant first and
      // set or cleared at target bit x.
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t x = place.x + i;
        const bool white = (pixels_[i / kByteBits] >> (7 - i % kByteBits)) & 1;
        const auto bit = static_cast<std::uint8_t>(0x80 >> (x % kByteBits));
        target[x / kByteBits] =
            white ? (target[x / kByteBits] | bit) : (target[x / kByteBits] & ~bit);
      }
    } else {
      // Whole-byte formats copy n pixels to byte x times bytesPerPixel.
      const std::size_t bytesPerPixel = bitsPerPixel_ / kByteBits;
      std::memcpy(target + place.x * bytesPerPixel, pixels_.data(), n * bytesPerPixel);
    }
  }

  // The first n pixels of a 1-bit row at a byte boundary; the other bits of
  // the last byte stay as they are.
  void PutAlignedBits(std::uint8_t* target, std::uint32_t n) {
    const std::uint32_t whole = n / kByteBits;
    std::memcpy(target, pixels_.data(), whole);
    if (n % kByteBits == 0) return;
    // Keeps the top n%8 bits of the last byte. Example: n = 13 gives whole 1, and 0xFF00 >> 5 is
    // 0x07F8, which the cast turns into 0xF8. Five bits come from pixels_ and the low three stay.
    const auto mask = static_cast<std::uint8_t>(0xFF00 >> (n % kByteBits));
    target[whole] = static_cast<std::uint8_t>((target[whole] & ~mask) | (pixels_[whole] & mask));
  }

  void PutAlpha(const BlockPlace& place, std::uint32_t y) {
    const auto width = static_cast<std::uint32_t>(page_.bitmap.Width());
    if (page_.alpha == nullptr || place.x >= width) return;
    const std::uint32_t n = std::min(place.width, width - place.x);
    // The mask takes one byte per pixel, clipped to the bitmap's width as in Put.
    std::memcpy(page_.alpha->Scanline(static_cast<int>(y)) + place.x, alpha_.data(), n);
  }

  // Held by reference, so the writer must not outlive the page target it was built from.
  const TPxTiffPageTarget& page_;
  TPxTiffRowConverter converter_;
  std::uint32_t bitsPerPixel_;
  Bytes pixels_;
  Bytes alpha_;
};

// Planar configuration 2: the strips of every plane merged into stored rows.
void DecodePlanarStrips(const TPxTiffPageTarget& page) {
  const TPxTiffLayout& layout = page.layout;
  const std::uint32_t samples = layout.samples;
  // Only 8-bit RGB with at least 3 samples or CMYK with at least 4 is merged. Any other planar
  // page returns with no rows written and no failure.
  const bool rgb = layout.photometric == kTiffRgb && samples >= 3;
  const bool cmyk = layout.photometric == kTiffSeparated && samples >= 4;
  if (layout.bits != kByteBits || !(rgb || cmyk)) return;
  TBlockWriter writer(page, layout.width);
  if (!writer.Supported()) return;
  // One plane's row holds a single sample per pixel, and a merged row holds samples times that.
  const std::size_t planeRowBytes = TiffStoredRowBytes(layout, layout.width, 1);
  const std::size_t rowBytes = planeRowBytes * samples;
  // Strips are taken plane after plane. Example: 6 strips of 3 samples give perPlane 2, and strip
  // s of plane p sits at index p*2+s. Any strips past a whole multiple of samples are ignored.
  const std::size_t perPlane = layout.stripOffsets.size() / samples;
  std::vector<Bytes> planes(samples);
  Bytes merged;
  for (std::size_t s = 0; s < perPlane; ++s) {
    const std::uint64_t first = std::uint64_t{s} * layout.rowsPerStrip;
    if (first >= layout.height) break;
    // The last strip may be short: height 100 and 32 rows per strip leave 4 rows for strip 3.
    const auto rows = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(layout.rowsPerStrip, layout.height - first));
    for (std::uint32_t p = 0; p < samples; ++p) {
      // The expected size counts a full strip of rowsPerStrip rows even for a short last strip.
      Bytes raw = ReadBlock(page, layout.stripOffsets, layout.stripByteCounts, p * perPlane + s,
                            planeRowBytes * layout.rowsPerStrip);
      if (!Decompress(std::move(raw), layout, layout.width, planeRowBytes, rows, page.params,
                      planes[p])) {
        BlockFailed(page, "strip", p * perPlane + s);
        return;
      }
    }
    merged.assign(rowBytes * rows, 0);
    // Interleaves byte x of each plane's row into pixel x, e.g. R, G, B and any extra samples in
    // plane order.
    for (std::size_t r = 0; r < rows; ++r) {
      for (std::size_t x = 0; x < layout.width; ++x) {
        for (std::uint32_t p = 0; p < samples; ++p) {
          merged[r * rowBytes + x * samples + p] = planes[p][r * planeRowBytes + x];
        }
      }
    }
    // Passed the full sample count, so the predictor and converter see ordinary interleaved rows.
    writer.WriteRows(merged.data(), rowBytes, samples,
                     {0, static_cast<std::uint32_t>(first), layout.width, rows});
    if (page.progress.IsAborting()) return;
  }
}

// CCITT strips of a 1-bit bitmap: each row decoded straight into its
// scanline, with no strip buffer between.
void DecodeCcittStrips(const TPxTiffPageTarget& page, const TPxTiffRowConverter& converter) {
  const TPxTiffLayout& layout = page.layout;
  // The caller has checked that the bitmap's width equals the page's, so one stored 1-bit row
  // matches a scanline.
  const std::size_t rowBytes = TiffStoredRowBytes(layout, layout.width, 1);
  const auto height = static_cast<std::uint32_t>(page.bitmap.Height());
  for (std::size_t s = 0; s < layout.stripOffsets.size(); ++s) {
    const std::uint64_t first = std::uint64_t{s} * layout.rowsPerStrip;
    // Bounded by the bitmap's height, not the page's.
    if (first >= height) break;
    const auto last =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(first + layout.rowsPerStrip, height));
    const Bytes raw = ReadBlock(page, layout.stripOffsets, layout.stripByteCounts, s,
                                rowBytes * layout.rowsPerStrip);
    // A new decoder per strip, so each strip's coding starts afresh.
    TPxCcittDecoder decoder(raw, static_cast<int>(layout.width),
                            static_cast<int>(layout.compression), layout.t4Options,
                            kFillOrderMsbFirst);
    for (auto y = static_cast<std::uint32_t>(first); y < last; ++y) {
      std::uint8_t* row = page.bitmap.Scanline(static_cast<int>(y));
      // The inversion flag from the converter sets the polarity of the decoded bits. No predictor
      // or alpha is handled on this path.
      decoder.DecodeRow({row, rowBytes}, converter.InvertsBilevel());
      page.progress.RowDone(static_cast<int>(y + 1));
    }
    if (page.progress.IsAborting()) return;
  }
}

}  // namespace

void DecodeTiffStrips(const TPxTiffPageTarget& page) {
  const TPxTiffLayout& layout = page.layout;
  // Called before the path is chosen, so every path reports rows against the page's height.
  page.progress.StartRows(static_cast<int>(layout.height));
  if (layout.planar == 2) {
    DecodePlanarStrips(page);
    return;
  }
  // Planar values other than 1 and 2 decode nothing and set no failure.
  if (layout.planar != 1) return;
  // The direct CCITT path needs a 1-bit gray bitmap exactly the page's width. Its converter only
  // supplies Supported and the inversion flag.
  if (IsCcittCompression(layout.compression) && page.bitmap.PixelFormat() == px1g &&
      page.bitmap.Width() == static_cast<int>(layout.width)) {
    TPxTiffRowConverter converter(layout, px1g, page.file.BigEndian(), page.params);
    if (converter.Supported()) DecodeCcittStrips(page, converter);
    return;
  }
  TBlockWriter writer(page, layout.width);
  if (!writer.Supported()) return;
  // A stored row interleaves all samples of each pixel.
  const std::size_t rowBytes = TiffStoredRowBytes(layout, layout.width, layout.samples);
  Bytes block;
  for (std::size_t s = 0; s < layout.stripOffsets.size(); ++s) {
    const std::uint64_t first = std::uint64_t{s} * layout.rowsPerStrip;
    if (first >= layout.height) break;
    const auto rows = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(layout.rowsPerStrip, layout.height - first));
    Bytes raw = ReadBlock(page, layout.stripOffsets, layout.stripByteCounts, s,
                          rowBytes * layout.rowsPerStrip);
    // On failure the rows of earlier strips stay in the bitmap.
    if (!Decompress(std::move(raw), layout, layout.width, rowBytes, rows, page.params, block)) {
      BlockFailed(page, "strip", s);
      return;
    }
    writer.WriteRows(block.data(), rowBytes, layout.samples,
                     {0, static_cast<std::uint32_t>(first), layout.width, rows});
    if (page.progress.IsAborting()) return;
  }
}

void DecodeTiffTiles(const TPxTiffPageTarget& page, const std::vector<std::uint32_t>& offsets,
                     const std::vector<std::uint32_t>& byteCounts) {
  const TPxTiffLayout& layout = page.layout;
  const auto tileWidth = static_cast<std::uint32_t>(layout.tileWidth);
  const auto tileLength = static_cast<std::uint32_t>(layout.tileLength);
  // Every tile, edge tiles included, decodes as tileLength full rows of tileWidth pixels.
  // WriteRows and Put clip what falls outside the bitmap.
  const std::size_t rowBytes = TiffStoredRowBytes(layout, tileWidth, layout.samples);
  page.progress.StartRows(static_cast<int>(layout.height));
  TBlockWriter writer(page, tileWidth);
  if (!writer.Supported()) return;
  // Rounded up: width 600 with 256-wide tiles gives 3 across.
  const std::uint64_t across = (std::uint64_t{layout.width} + tileWidth - 1) / tileWidth;
  const std::uint64_t down = (std::uint64_t{layout.height} + tileLength - 1) / tileLength;
  const std::uint64_t first = page.tileIndex >= 0 ? static_cast<std::uint64_t>(page.tileIndex) : 0;
  // With tileIndex set only that tile is read; otherwise the whole grid is read.
  const std::uint64_t last = page.tileIndex >= 0 ? first + 1 : across * down;
  Bytes block;
  // Also stops at the end of offsets when the file lists fewer tiles than the grid holds.
  for (std::uint64_t t = first; t < last && t < offsets.size(); ++t) {
    Bytes raw = ReadBlock(page, offsets, byteCounts, static_cast<std::size_t>(t),
                          std::uint64_t{rowBytes} * tileLength);
    if (!Decompress(std::move(raw), layout, tileWidth, rowBytes, tileLength, page.params, block)) {
      BlockFailed(page, "tile", static_cast<std::size_t>(t));
      return;
    }
    // Positions count from the first decoded tile, so a single chosen tile lands at (0, 0).
    // Example: all tiles, 3 across and 256 square, put tile 4 at x 256, y 256.
    const std::uint64_t at = t - first;
    BlockPlace place{static_cast<std::uint32_t>(at % across * tileWidth),
                     static_cast<std::uint32_t>(at / across * tileLength), tileWidth, tileLength};
    writer.WriteRows(block.data(), rowBytes, layout.samples, place);
    if (page.progress.IsAborting()) return;
  }
}

std::uint64_t TiffReachableBytes(const TPxTiffFile& file, const std::vector<std::uint32_t>& offsets,
                                 const std::vector<std::uint32_t>& byteCounts) {
  // Room is the bytes from the base to the end of the stream, or 0 when the base lies past the
  // end.
  const std::uint64_t room =
      static_cast<std::uint64_t>(std::max<std::int64_t>(file.Size() - file.Base(), 0));
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    // Offsets count from the base; blocks starting at or past the end add nothing.
    if (offsets[i] >= room) continue;
    const std::uint64_t count = i < byteCounts.size() && byteCounts[i] != 0 ? byteCounts[i] : room;
    // Example: room 1000 and offsets 100 and 900 with zero counts. The first adds 900 and the
    // second is capped, giving 1000.
    total = std::min(room, total + std::min(count, room - offsets[i]));
  }
  return total;
}
