/*
 * Decodes JPEG-compressed TIFF pages, new-style per strip or tile and old-style, by feeding each
 * block to the JPEG reader through a memory stream and copying its decoded RGB rows into the page
 * bitmap; it also encodes a bitmap as JPEG for writing. Each block is first read header-only and
 * refused when it declares an image larger than the block plus slack. The params record is saved
 * and restored around each full decode, so the fields the JPEG reader sets never replace the TIFF
 * page's. New-style blocks share the JPEGTables stream; old-style strips get the interchange
 * header in front and, after the first, a segment copied from the first strip.
 */
#include "codecs/tiff/TiffJpeg.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/Endian.h"
#include "bitmap/Bitmap.h"
#include "codecs/jpeg/Jpeg.h"
#include "codecs/jpeg/JpegSegments.h"
#include "codecs/tiff/TiffIfd.h"
#include "codecs/tiff/TiffTags.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kRgbBytes = 3;
// Writers may round a block's JPEG image up to whole MCUs.
constexpr std::uint64_t kMcuSlack = 16;

// The record fields a JPEG read overwrites that describe the TIFF page.
class TRecordKeeper {
 public:
  // The constructor snapshots the fields and forces full-size, non-thumbnail decoding; the
  // destructor restores them all, JpegScale and JpegLoadThumbnail too, on every return after the
  // keeper is made. Copying is deleted so the restore happens once.
  explicit TRecordKeeper(TPxIOParams& p)
      : p_(p),
        imageCount_(p.ImageCount),
        dpiX_(p.DpiX),
        dpiY_(p.DpiY),
        width_(p.Width),
        height_(p.Height),
        storedWidth_(p.StoredWidth),
        storedHeight_(p.StoredHeight),
        bits_(p.BitsPerSample),
        samples_(p.SamplesPerPixel),
        scale_(p.JpegScale),
        thumbnail_(p.JpegLoadThumbnail) {
    p.JpegScale = 1;  // strips are decoded at full size
    p.JpegLoadThumbnail = false;
  }
  ~TRecordKeeper() {
    p_.ImageCount = imageCount_;
    p_.DpiX = dpiX_;
    p_.DpiY = dpiY_;
    p_.Width = width_;
    p_.Height = height_;
    p_.StoredWidth = storedWidth_;
    p_.StoredHeight = storedHeight_;
    p_.BitsPerSample = bits_;
    p_.SamplesPerPixel = samples_;
    p_.JpegScale = scale_;
    p_.JpegLoadThumbnail = thumbnail_;
  }
  TRecordKeeper(const TRecordKeeper&) = delete;
  TRecordKeeper& operator=(const TRecordKeeper&) = delete;

 private:
  TPxIOParams& p_;
  int imageCount_, dpiX_, dpiY_, width_, height_, storedWidth_, storedHeight_, bits_, samples_;
  std::uint8_t scale_;
  bool thumbnail_;
};

struct JpegBlock {
  Bytes bytes;
  const Bytes* tables = nullptr;  // null or the JPEGTables
  bool rawRgb = false;            // RGB components as stored, red and blue exchanged
  // -1 for new-style blocks; old-style strips set it to RowsPerStrip.
  int lineLimit = -1;
  bool reportProgress = false;
  std::uint64_t maxWidth = 0;  // a stream declaring a larger image is refused
  std::uint64_t maxHeight = 0;
};

// Whether the stream's header declares an image that fits the block, so
// that a small file cannot make every block decode a large picture.
bool FitsTheBlock(const JpegBlock& block, TPxMemoryStream& stream, TPxMemoryStream* tables) {
  // Its own flag, progress and params keep a failed header read from failing the page. Example:
  // for a 256 x 16 block a stream declaring 272 x 32 passes, while 273 x 32 is refused.
  bool failed = false;
  TPxIOProgress progress(failed);
  TPxIOParams header;
  TPxBitmap none;
  ReadJpegStream(stream, tables, none,
                 {.readIccProfile = false, .readMetadata = false, .headerOnly = true}, progress,
                 header);
  // Both streams are rewound because the full decode reads them from the start.
  stream.Seek(0);
  if (tables != nullptr) tables->Seek(0);
  return !failed && static_cast<std::uint64_t>(header.StoredWidth) <= block.maxWidth + kMcuSlack &&
         static_cast<std::uint64_t>(header.StoredHeight) <= block.maxHeight + kMcuSlack;
}

// Decodes one JPEG block into `pixels`; returns the rows decoded and sets
// `failure` to why when the reader gave up (empty otherwise).
int DecodeBlock(const TPxTiffPageTarget& page, const JpegBlock& block, TPxIOParams& record,
                TPxBitmap& pixels, std::string& failure) {
  failure.clear();
  // A local flag: a decode failure only fills `failure`, and the caller decides whether the page
  // fails.
  bool failed = false;
  TPxIOProgress progress(failed);
  if (block.reportProgress) {
    progress.Handler = page.progress.Handler;
    progress.Sender = page.progress.Sender;
  }
  TPxMemoryStream stream(block.bytes);
  // The empty stream is built even without tables but only passed when tables exist.
  TPxMemoryStream tables(block.tables != nullptr ? *block.tables : Bytes{});
  if (!FitsTheBlock(block, stream, block.tables != nullptr ? &tables : nullptr)) {
    failure = "TIFF: a JPEG block is damaged or larger than its page";
    return 0;
  }
  // Made after the size check, so a refused block leaves the record untouched.
  const TRecordKeeper keep(record);
  const TPxJpegReadOptions options{.lineLimit = block.lineLimit,
                                   .applyIcc = false,
                                   .invertCmyk = true,
                                   .readMetadata = false,
                                   .rawYCbCr = block.rawRgb};
  const int rows = ReadJpegStream(stream, block.tables != nullptr ? &tables : nullptr, pixels,
                                  options, progress, record);
  if (failed) failure = "TIFF: " + (progress.Reason().empty() ? "a JPEG block cannot be decoded"
                                                              : progress.Reason());
  // With rawRgb the reader returns the components as stored, and bytes 0 and 2 of each 3-byte
  // pixel are exchanged; this also runs after a failed decode.
  if (block.rawRgb) {
    const int width = pixels.Width();
    for (int y = 0; y < pixels.Height(); ++y) {
      std::uint8_t* row = pixels.Scanline(y);
      for (int x = 0; x < width; ++x)
        std::swap(row[kRgbBytes * x], row[kRgbBytes * x + 2]);
    }
  }
  return rows;
}

// Copies `rows` rows of a decoded block into the page at (x, y).
void PutBlock(const TPxTiffPageTarget& page, const TPxBitmap& pixels, std::uint32_t x,
              std::uint32_t y, int rows) {
  TPxBitmap& bitmap = page.bitmap;
  // Nothing is copied from an empty or non-24-bit decode, to a non-24-bit page, or at x past the
  // right edge.
  if (pixels.IsEmpty() || pixels.PixelFormat() != px24RGB || bitmap.PixelFormat() != px24RGB ||
      x >= static_cast<std::uint32_t>(bitmap.Width())) {
    return;
  }
  // Clipped to the page's right edge, and rows to both the decode and the page height. Example:
  // page 100 wide, a tile at x 64 decoded 64 wide copies 36 pixels.
  const std::size_t width =
      std::min<std::size_t>(pixels.Width(), static_cast<std::uint32_t>(bitmap.Width()) - x);
  const int count = std::min(rows, pixels.Height());
  for (int k = 0; k < count && y + k < static_cast<std::uint32_t>(bitmap.Height()); ++k) {
    std::memcpy(bitmap.Scanline(static_cast<int>(y + k)) + kRgbBytes * x, pixels.Scanline(k),
                kRgbBytes * width);
  }
}

// The stored bytes of block i, cut where no JPEG block of `pixels` pixels
// could need more.
Bytes BlockBytes(const TPxTiffPageTarget& page, const std::vector<std::uint32_t>& offsets,
                 const std::vector<std::uint32_t>& counts, std::size_t i, std::uint64_t pixels) {
  const std::uint64_t most = MostStoredBytes(pixels * kRgbBytes);
  // A missing or zero byte count uses the cap itself; BytesUpTo also cuts at the end of the
  // stream.
  const std::uint64_t count = i < counts.size() && counts[i] != 0 ? counts[i] : most;
  return page.file.BytesUpTo(offsets[i], std::min(count, most));
}

// The marker segment that starts 2 bytes into the first strip (behind its
// start-of-image marker).
Bytes SegmentAfterStart(const Bytes& strip) {
  constexpr std::size_t kAt = 2;
  // The length after the marker counts itself, so the segment is the 2 marker bytes plus length.
  // Example: FF D8 FF C4 00 10 ... gives 18 bytes from offset 2; a truncated segment gives
  // nothing.
  if (strip.size() < kAt + 4 || strip[kAt] != 0xFF) return {};
  const std::size_t length = LoadBE16(&strip[kAt + 2]);
  if (kAt + 2 + length > strip.size()) return {};
  return Bytes(strip.begin() + kAt, strip.begin() + static_cast<std::ptrdiff_t>(kAt + 2 + length));
}

}  // namespace

void DecodeTiffJpegPage(const TPxTiffPageTarget& page, const TPxTiffJpegTags& tags) {
  const TPxTiffLayout& layout = page.layout;
  TPxIOParams scratch;
  TPxIOParams& record = page.params != nullptr ? *page.params : scratch;
  const bool tiled = layout.Tiled();
  // Tile arrays are used only for a tiled layout that has tile offsets; otherwise strip arrays are
  // used, even when tiled.
  const std::vector<std::uint32_t>& offsets =
      tiled && !layout.tileOffsets.empty() ? layout.tileOffsets : layout.stripOffsets;
  const std::vector<std::uint32_t>& counts =
      tiled && !layout.tileOffsets.empty() ? layout.tileByteCounts : layout.stripByteCounts;
  // Strips span the page width and rowsPerStrip rows.
  const auto blockWidth = tiled ? static_cast<std::uint32_t>(layout.tileWidth) : layout.width;
  const auto blockHeight =
      tiled ? static_cast<std::uint32_t>(layout.tileLength) : layout.rowsPerStrip;
  // Ceiling divisions. Example: 1000 x 600 with 256 x 256 tiles gives across 4 and down 3, 12
  // blocks.
  const std::uint64_t across = (std::uint64_t{layout.width} + blockWidth - 1) / blockWidth;
  const std::uint64_t down = (std::uint64_t{layout.height} + blockHeight - 1) / blockHeight;
  // A tileIndex of 0 or more decodes that one tile only, and since at = t - first it lands at (0,
  // 0).
  const std::uint64_t first =
      tiled && page.tileIndex >= 0 ? static_cast<std::uint64_t>(page.tileIndex) : 0;
  const std::uint64_t last = tiled && page.tileIndex >= 0 ? first + 1 : across * down;
  const bool withTables = !tags.tables.empty();
  JpegBlock block;
  block.tables = withTables ? &tags.tables : nullptr;
  // The component exchange applies only with tables and RGB photometric.
  block.rawRgb = withTables && layout.photometric == kTiffRgb;
  // Progress goes to the page's handler only when there is a single block.
  block.reportProgress = offsets.size() == 1;
  block.maxWidth = blockWidth;
  block.maxHeight = blockHeight;
  TPxBitmap pixels;
  for (std::uint64_t t = first; t < last && t < offsets.size(); ++t) {
    block.bytes = BlockBytes(page, offsets, counts, static_cast<std::size_t>(t),
                             std::uint64_t{blockWidth} * blockHeight);
    std::string failure;
    const int rows = DecodeBlock(page, block, record, pixels, failure);
    // Without tables a failed block fails the page; with tables it is skipped.
    if (!failure.empty() && !withTables) return page.progress.Fail(failure);
    if (!failure.empty()) continue;  // the block stays as it was
    const std::uint64_t at = t - first;
    // Column is at % across, row is at / across. Example: across 4, at 6 gives x = 2 * blockWidth,
    // y = blockHeight.
    PutBlock(page, pixels, static_cast<std::uint32_t>(at % across * blockWidth),
             static_cast<std::uint32_t>(at / across * blockHeight), rows);
    // An abort stops the loop between blocks.
    if (page.progress.IsAborting()) return;
  }
}

void DecodeTiffOldJpegPage(const TPxTiffPageTarget& page, const TPxTiffJpegTags& tags) {
  const TPxTiffLayout& layout = page.layout;
  TPxIOParams scratch;
  TPxIOParams& record = page.params != nullptr ? *page.params : scratch;
  TPxBitmap pixels;
  JpegBlock block;
  block.maxWidth = layout.width;
  block.maxHeight = layout.height;
  std::string failure;
  // Without strip arrays the page is one JPEG, from the interchange offset, else the first strip
  // offset, else 0, capped by the whole page's size.
  if (layout.stripByteCounts.empty() || layout.stripOffsets.empty()) {
    const std::uint32_t start = layout.jpegInterchangeFormat != 0 ? layout.jpegInterchangeFormat
                                : layout.stripOffsets.empty()     ? 0
                                                                  : layout.stripOffsets[0];
    block.bytes = page.file.BytesUpTo(
        start, MostStoredBytes(std::uint64_t{layout.width} * layout.height * kRgbBytes));
    block.reportProgress = true;
    const int rows = DecodeBlock(page, block, record, pixels, failure);
    if (!failure.empty()) return page.progress.Fail(failure);
    return PutBlock(page, pixels, 0, 0, rows);
  }
  // Empty when there is no interchange offset or its bytes do not lie within the stream.
  const Bytes header = layout.jpegInterchangeFormat != 0
                           ? page.file.BytesAt(layout.jpegInterchangeFormat, tags.interchangeLength)
                           : Bytes{};
  const std::uint64_t stripPixels = std::uint64_t{layout.width} * layout.rowsPerStrip;
  Bytes continuation;
  block.lineLimit = static_cast<int>(layout.rowsPerStrip);
  block.reportProgress = layout.stripOffsets.size() == 1;
  for (std::size_t s = 0; s < layout.stripOffsets.size(); ++s) {
    const std::uint64_t y = std::uint64_t{s} * layout.rowsPerStrip;
    if (y >= layout.height) break;
    const Bytes strip =
        BlockBytes(page, layout.stripOffsets, layout.stripByteCounts, s, stripPixels);
    // The segment behind the first strip's start marker is kept and placed after the header in
    // every later strip.
    if (s == 0) continuation = SegmentAfterStart(strip);
    block.bytes = header;
    if (s > 0) block.bytes.insert(block.bytes.end(), continuation.begin(), continuation.end());
    block.bytes.insert(block.bytes.end(), strip.begin(), strip.end());
    const int rows = DecodeBlock(page, block, record, pixels, failure);
    // The failure is tolerated when more than half the strip decoded. Example: with 16 rows per
    // strip, 9 rows are kept and 8 fail the page; rows already decoded are still placed.
    if (!failure.empty() && rows * 2 <= block.lineLimit) return page.progress.Fail(failure);
    PutBlock(page, pixels, 0, static_cast<std::uint32_t>(y), rows);
    if (page.progress.IsAborting()) return;
  }
}

std::vector<std::uint8_t> EncodeTiffJpeg(const TPxBitmap& bitmap, const TPxIOParams& params,
                                         std::uint8_t jpegColorSpace, TPxIOProgress& progress) {
  // Only quality, color space and DPI come from params; every other setting stays at its default.
  TPxIOParams settings;
  settings.JpegQuality = params.TiffJpegQuality;
  settings.JpegColorSpace = jpegColorSpace;
  settings.DpiX = params.DpiX;
  settings.DpiY = params.DpiY;
  TPxMemoryStream stream;
  WriteJpegStream(stream, bitmap, settings, progress, true);
  return stream.Data();
}

std::size_t TiffJpegHeaderBytes(const std::vector<std::uint8_t>& stream) {
  // The first 0xFF followed by the start-of-scan code ends the header part; without one the whole
  // stream counts as header.
  for (std::size_t i = 0; i + 1 < stream.size(); ++i) {
    if (stream[i] == 0xFF && stream[i + 1] == kJpegStartOfScan) return i;
  }
  return stream.size();
}
