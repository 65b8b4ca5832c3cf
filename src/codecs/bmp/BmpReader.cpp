/*
 * Decodes one BMP image from a stream. ReadBmpStream reads the optional file header, then
 * ReadHeaders fills a TBmpLayout and the record from a core or info header and its colour table.
 * It then checks the bit count and the data length, allocates the bitmap, and hands the pixels to
 * the row reader or the run-length decoders. Each failure goes through progress.Fail or
 * FailAllocation and ends the call. The record's ColorMap read here serves both index lookups and
 * the bitmap's palette.
 */
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "base/Endian.h"
#include "codecs/bmp/Bmp.h"
#include "codecs/bmp/BmpHeaders.h"
#include "codecs/bmp/BmpRle.h"
#include "codecs/common/Resolution.h"

namespace {

// A header claiming more colours than this has its count ignored.
constexpr std::uint32_t kMaxTableColours = 256;
// Only the first 64 bytes of an info header are examined; any longer header is skipped by seeking
// past it.
constexpr std::uint32_t kMaxHeaderBytesRead = 64;
constexpr int kInfoEntrySize = 4;
constexpr int kCoreEntrySize = 3;
constexpr int kMaskCount = 3;
constexpr int kMaskBytes = 4 * kMaskCount;
// 52 bytes: a Windows header at least this long holds the three masks right after its first 40
// bytes.
constexpr std::uint32_t kHeaderWithMasks = TPxBmpInfoHeader::kSize + kMaskBytes;
// Run-length coded data, or data the reader does not decode, may describe
// at most this many pixels per byte; more is taken for a hostile file.
constexpr std::int64_t kMaxPixelsPerDataByte = 4096;
// Masks for 16-bit data stored with plain RGB compression: five bits each for red, green and blue.
constexpr std::array<std::uint32_t, kMaskCount> kMasks555{0x7C00, 0x3E0, 0x1F};
constexpr TPxRGB kWhite{255, 255, 255};
constexpr TPxRGB kBlack{0, 0, 0};
constexpr std::uint8_t kAlphaClear = 0;

// What the headers say about the pixels.
struct TBmpLayout {
  int width = 0;
  int height = 0;  // absolute
  // Set when the stored height was negative; file rows then run top to bottom.
  bool topDown = false;
  int bits = 0;
  std::uint32_t compression = kBmpRgb;
  std::uint32_t imageSize = 0;
  std::array<std::uint32_t, kMaskCount> masks{};  // red, green, blue
};

// How the pixel data is stored.
enum class TBmpData { Rows, RunLength, Unread };

// 16-bit data counts as rows only under RGB or BitFields. 4- and 8-bit data is run-length only
// with the matching RLE code, so 8 bits with RLE4 is Unread. Other bit counts are rows only under
// RGB.
TBmpData DataKind(const TBmpLayout& layout) {
  const auto c = layout.compression;
  switch (layout.bits) {
    case 24:
    case 32: return TBmpData::Rows;
    case 16: return c == kBmpRgb || c == kBmpBitFields ? TBmpData::Rows : TBmpData::Unread;
    case 8:
      return c == kBmpRgb ? TBmpData::Rows : c == kBmpRle8 ? TBmpData::RunLength : TBmpData::Unread;
    case 4:
      return c == kBmpRgb ? TBmpData::Rows : c == kBmpRle4 ? TBmpData::RunLength : TBmpData::Unread;
    default: return c == kBmpRgb ? TBmpData::Rows : TBmpData::Unread;
  }
}

bool SupportedBitCount(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// 16-bit pixels are recorded as three 5-bit samples whatever their masks. Other unlisted counts
// leave the record as it was.
void SetSampleLayout(int bits, TPxIOParams& p) {
  switch (bits) {
    case 1:
    case 4:
    case 8:
      p.BitsPerSample = bits;
      p.SamplesPerPixel = 1;
      break;
    case 16:
      p.BitsPerSample = 5;
      p.SamplesPerPixel = 3;
      break;
    case 24:
    case 32:
      p.BitsPerSample = 8;
      p.SamplesPerPixel = bits / 8;
      break;
    default: break;
  }
}

int DpiFromPelsPerMeter(std::int32_t pelsPerMeter) {
  const int dpi = DpiFromPixelsPerMetre(pelsPerMeter);
  // A resolution that converts to 0 falls back to the default.
  return dpi == 0 ? kDefaultDpi : dpi;
}

bool ReadColourTable(TPxStream& stream, std::uint32_t count, int entrySize, TPxIOParams& p) {
  // Callers pass at most 256 entries of 3 or 4 bytes; only the first three bytes of each entry are
  // kept.
  std::vector<std::uint8_t> bytes(count * entrySize);
  if (!stream.ReadExact(bytes.data(), bytes.size())) return false;
  p.ColorMap.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* e = &bytes[i * entrySize];
    p.ColorMap[i] = TPxRGB{e[0], e[1], e[2]};
  }
  return true;
}

bool ReadCoreHeader(TPxStream& stream, TBmpLayout& layout, TPxIOParams& p) {
  std::uint8_t bytes[TPxBmpCoreHeader::kSize];
  if (!stream.ReadExact(bytes, sizeof bytes)) return false;
  TPxByteCursor in(bytes, sizeof bytes);
  TPxBmpCoreHeader header;
  header.Read(in);
  // The core header carries no resolution, so both axes get the default. Only bit counts up to 8
  // read a table, of exactly 2^bits three-byte entries.
  p.BmpVersion = 2;
  layout.width = header.width;
  layout.height = header.height;
  layout.bits = header.bitCount;
  p.SetDpiX(kDefaultDpi);
  p.SetDpiY(kDefaultDpi);
  if (layout.bits > 8) return true;
  return ReadColourTable(stream, 1u << layout.bits, kCoreEntrySize, p);
}

std::uint8_t VersionOfHeader(std::uint32_t size) {
  switch (size) {
    case TPxBmpInfoHeader::kOs2Size: return 3;
    case TPxBmpInfoHeader::kSize: return 1;
    default: return 0;
  }
}

bool ReadInfoHeader(TPxStream& stream, std::uint32_t size, TBmpLayout& layout, TPxIOParams& p) {
  const std::int64_t headerStart = stream.Position();
  // Sizes below the 12-byte core header, or reaching past the stream's end, are rejected before
  // any read.
  if (size < TPxBmpCoreHeader::kSize || size > stream.Remaining()) return false;
  std::uint8_t bytes[kMaxHeaderBytesRead] = {};
  if (!stream.ReadExact(bytes, std::min(size, kMaxHeaderBytesRead))) return false;
  // Seeking to the declared end skips header bytes beyond the 64 read, so the colour table is read
  // from its place in the file.
  if (!stream.Seek(headerStart + size)) return false;
  TPxByteCursor in(bytes, sizeof bytes);
  TPxBmpInfoHeader header;
  header.Read(in);
  p.BmpVersion = VersionOfHeader(size);
  // Neither a negative width nor a height without absolute value is an image.
  if (header.width < 0 || header.height == INT_MIN) return false;
  layout.width = header.width;
  layout.height = std::abs(header.height);
  layout.topDown = header.height < 0;
  layout.bits = header.bitCount;
  layout.compression = header.compression;
  layout.imageSize = header.imageSize;
  p.SetDpiX(DpiFromPelsPerMeter(header.xPelsPerMeter));
  p.SetDpiY(DpiFromPelsPerMeter(header.yPelsPerMeter));
  // A count of 0, or one above 256, means a full table for 8 bits or fewer: 256 entries for 8-bit,
  // 16 for 4-bit. Deeper images then read none.
  std::uint32_t colours = header.colorsUsed > kMaxTableColours ? 0 : header.colorsUsed;
  if (colours == 0 && layout.bits <= 8) colours = 1u << layout.bits;
  if (colours > 0 && !ReadColourTable(stream, colours, kInfoEntrySize, p)) return false;
  if (layout.compression != kBmpBitFields) return true;
  // Windows headers from 52 bytes on hold the masks; others are followed by them.
  std::uint8_t maskBytes[kMaskBytes];
  // The 64-byte OS/2 header is excluded because its bytes past 40 are not masks. With a 40-byte
  // header, the masks are the 12 bytes after the colour table.
  if (size >= kHeaderWithMasks && size != TPxBmpInfoHeader::kOs2Size) {
    std::memcpy(maskBytes, bytes + TPxBmpInfoHeader::kSize, kMaskBytes);
  } else if (!stream.ReadExact(maskBytes, sizeof maskBytes)) {
    return false;
  }
  for (int i = 0; i < kMaskCount; ++i) layout.masks[i] = LoadLE32(maskBytes + 4 * i);
  return true;
}

// The rows must all be there, though the last one may lack its padding;
// other data may not describe more than kMaxPixelsPerDataByte per byte.
bool DataSuffices(const TBmpLayout& layout, TBmpData kind, std::int64_t available) {
  if (kind != TBmpData::Rows) {
    // Rounded up, so a 4096 x 4096 image needs 4096 bytes and any non-empty image needs at least
    // one.
    const std::int64_t pixels = std::int64_t{layout.width} * layout.height;
    return (pixels + kMaxPixelsPerDataByte - 1) / kMaxPixelsPerDataByte <= available;
  }
  const std::int64_t pixelBytes = (std::int64_t{layout.width} * layout.bits + 7) / 8;
  if (pixelBytes > available) return false;
  // Width 3 at 24 bits gives 9 pixel bytes and 12-byte rows, so height 4 needs available - 9 of at
  // least 3 * 12, that is 45 bytes. Dividing rather than multiplying keeps huge sizes from
  // overflowing.
  return layout.height - 1 <= (available - pixelBytes) / BmpRowLength(layout.width, layout.bits);
}

TPxPixelFormat FormatFor(const TBmpLayout& layout, bool native) {
  // 1-bit data always stays packed as px1g. 4- and 8-bit data keeps indices in px8p only when the
  // record asks for the native format; everything else becomes px24RGB.
  if (layout.bits == 1) return px1g;
  if ((layout.bits == 4 || layout.bits == 8) && native) return px8p;
  return px24RGB;
}

void SetPalette(TPxBitmap& bitmap, std::span<const TPxRGB> colours, int count) {
  // All 256 entries are set, with black past the table's end, while the count given is 2^bits.
  for (int i = 0; i < static_cast<int>(kMaxTableColours); ++i) {
    bitmap.SetPaletteEntry(i, BmpTableColour(colours, i));
  }
  bitmap.SetPaletteCount(count);
}

// Bytes go blue, green, red, the same order in which 24-bit file rows are copied straight into
// scanlines.
void PutColour(std::uint8_t* out, TPxRGB c) {
  out[0] = c.b;
  out[1] = c.g;
  out[2] = c.r;
}

int OnesFromLowestBit(std::uint32_t mask) {
  // Counts the run of ones starting at the lowest set bit: 0x3E0 gives 5, and 0 gives 0.
  if (mask == 0) return 0;
  while ((mask & 1) == 0) mask >>= 1;
  int n = 0;
  for (; (mask & 1) != 0; mask >>= 1) ++n;
  return n;
}

// v shifted right by `right` bits (left when negative), as a byte.
std::uint8_t ShiftedByte(std::uint32_t v, int right) {
  // Shifts of 32 bits or more are undefined in C++, so they yield 0 instead.
  if (right >= 32 || right <= -32) return 0;
  return static_cast<std::uint8_t>(right >= 0 ? v >> right : v << -right);
}

// 16-bit pixels through masks taken as contiguous and ordered red, green,
// blue from the top.
class TBitFields {
 public:
  explicit TBitFields(const std::array<std::uint32_t, kMaskCount>& masks)
      : masks_(masks),
        red_(OnesFromLowestBit(masks[0])),
        green_(OnesFromLowestBit(masks[1])),
        blue_(OnesFromLowestBit(masks[2])) {}

  TPxRGB Colour(std::uint16_t pixel) const {
    TPxRGB c;
    // With the 5-5-5 masks every width is 5. Red shifts right by 5 + 5 - 3 = 7, green right by 2
    // and blue left by 3, each putting five bits at the top of a byte, 0xF8.
    c.r = ShiftedByte(pixel & masks_[0], green_ + blue_ - (8 - red_));
    c.g = ShiftedByte(pixel & masks_[1], blue_ - (8 - green_));
    c.b = ShiftedByte((pixel & 0xFF) & (masks_[2] & 0xFF), -(8 - blue_));
    return c;
  }

 private:
  std::array<std::uint32_t, kMaskCount> masks_;
  int red_;
  int green_;
  int blue_;
};

// Fills the bitmap from stored rows.
class TRowReader {
 public:
  TRowReader(const TBmpLayout& layout, TPxBitmap& bitmap, const TPxIOParams& p, TPxMask* alpha)
      : layout_(layout),
        bitmap_(bitmap),
        colours_(p.ColorMap),
        native_(bitmap.PixelFormat() == px8p),
        invertBits_(layout.bits == 1 && p.ColorMapCount() == 2 && p.ColorMap[0] == kWhite &&
                    p.ColorMap[1] == kBlack),
        bitFields_(layout.compression == kBmpRgb ? kMasks555 : layout.masks),
        alpha_(alpha),
        fileRow_(static_cast<std::size_t>(BmpRowLength(layout.width, layout.bits))),
        pixelBytes_(static_cast<std::size_t>((std::int64_t{layout.width} * layout.bits + 7) / 8)) {}

  // False when the stream ran dry before the row's pixels.
  bool Read(TPxStream& stream, int fileRow) {
    // Bottom-up files store the last image row first: with height 10, file row 0 fills bitmap row
    // 9.
    const int y = layout_.topDown ? fileRow : layout_.height - 1 - fileRow;
    if (layout_.bits == 24) return ReadInPlace(stream, bitmap_.Scanline(y));
    const std::size_t got = stream.Read(fileRow_.data(), fileRow_.size());
    // Zeroing past what was read makes a cut-short row convert from zeros instead of the previous
    // row's bytes.
    std::fill(fileRow_.begin() + static_cast<std::ptrdiff_t>(got), fileRow_.end(), 0);
    Convert(bitmap_.Scanline(y), alpha_ != nullptr ? alpha_->Scanline(y) : nullptr);
    // The last row may lack its padding, so only the pixel bytes must have arrived.
    return got >= pixelBytes_;
  }

  // 24-bit rows are laid out as the bitmap's own: read in place, padding apart.
  bool ReadInPlace(TPxStream& stream, std::uint8_t* out) {
    const std::size_t got = stream.Read(out, pixelBytes_);
    std::fill(out + got, out + pixelBytes_, 0);
    // This read only skips the padding into the scratch buffer; its count is not checked.
    stream.Read(fileRow_.data(), fileRow_.size() - pixelBytes_);
    return got >= pixelBytes_;
  }

  bool AlphaAllClear() const { return !sawAlphaNotClear_; }
  bool AlphaAllOpaque() const { return !sawAlphaNotOpaque_; }

 private:
  void Convert(std::uint8_t* out, std::uint8_t* alpha) {
    const std::uint8_t* in = fileRow_.data();
    const int width = layout_.width;
    switch (layout_.bits) {
      case 1: {
        // 1-bit rows are copied packed, up to the shorter of the file row and the bitmap row. When
        // the table is exactly white then black, every bit is flipped.
        const std::size_t n =
            std::min(fileRow_.size(), static_cast<std::size_t>(bitmap_.RowLength()));
        for (std::size_t i = 0; i < n; ++i)
          out[i] = invertBits_ ? static_cast<std::uint8_t>(~in[i]) : in[i];
        break;
      }
      case 4:
        for (int x = 0; x < width; ++x)
          PutIndex(out, x, (in[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F);
        break;
      case 8:
        for (int x = 0; x < width; ++x) PutIndex(out, x, in[x]);
        break;
      case 16:
        for (int x = 0; x < width; ++x)
          PutColour(out + 3 * x, bitFields_.Colour(LoadLE16(in + 2 * x)));
        break;
      case 32:
        for (int x = 0; x < width; ++x, in += 4) {
          // The first three stored bytes are the colour in bitmap order; the fourth is the alpha.
          std::memcpy(out + 3 * x, in, 3);
          if (alpha != nullptr) PutAlpha(alpha, x, in[3]);
        }
        break;
      default: break;
    }
  }

  void PutIndex(std::uint8_t* out, int x, int index) {
    if (native_) {
      out[x] = static_cast<std::uint8_t>(index);
    } else {
      PutColour(out + 3 * x, BmpTableColour(colours_, index));
    }
  }

  void PutAlpha(std::uint8_t* alpha, int x, std::uint8_t value) {
    alpha[x] = value;
    sawAlphaNotClear_ |= value != kAlphaClear;
    // These flags let ReadRows drop a mask whose values are all 0 or all opaque.
    sawAlphaNotOpaque_ |= value != kMaskOpaque;
  }

  const TBmpLayout& layout_;
  TPxBitmap& bitmap_;
  std::span<const TPxRGB> colours_;
  const bool native_;
  const bool invertBits_;
  const TBitFields bitFields_;
  TPxMask* alpha_;
  std::vector<std::uint8_t> fileRow_;
  const std::size_t pixelBytes_;
  bool sawAlphaNotClear_ = false;
  bool sawAlphaNotOpaque_ = false;
};

void ReadRows(TPxStream& stream, const TBmpLayout& layout, TPxBitmap& bitmap, const TPxIOParams& p,
              TPxIOProgress& progress, std::unique_ptr<TPxMask>& alphaMask) {
  TRowReader reader(layout, bitmap, p, alphaMask.get());
  // 8-bit rows report progress after each row and all others before it; an abort is checked before
  // every row.
  const bool reportAfter = layout.bits == 8;
  for (int k = 0; k < layout.height; ++k) {
    if (!reportAfter) progress.RowDone(k);
    if (progress.IsAborting()) return;
    if (!reader.Read(stream, k)) {
      progress.Fail("BMP: the file ends inside row " + std::to_string(k + 1));
      return;
    }
    if (reportAfter) progress.RowDone(k);
  }
  // The mask is kept only when some value is not 0 and some value is not opaque.
  if (alphaMask && (reader.AlphaAllClear() || reader.AlphaAllOpaque())) alphaMask.reset();
}

void ReadRunLength(TPxStream& stream, std::int64_t length, const TBmpLayout& layout,
                   TPxBitmap& bitmap, const TPxIOParams& p, TPxIOProgress& progress) {
  std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
  // The buffer shrinks to what the stream actually gave, so a short file decodes only the bytes
  // present.
  data.resize(stream.Read(data.data(), data.size()));
  if (layout.bits == 8) {
    DecodeRle8(data, bitmap, layout.topDown, &progress, p.ColorMap);
  } else {
    DecodeRle4(data, bitmap, layout.topDown, &progress, p.ColorMap);
  }
}

bool ReadFileHeader(TPxStream& stream, TPxBmpFileHeader& header) {
  std::uint8_t bytes[TPxBmpFileHeader::kSize];
  if (!stream.ReadExact(bytes, sizeof bytes)) return false;
  TPxByteCursor in(bytes, sizeof bytes);
  header.Read(in);
  return true;
}

// Reads the info header and colour table into the layout and the record.
bool ReadHeaders(TPxStream& stream, TBmpLayout& layout, TPxIOParams& p) {
  std::uint8_t sizeBytes[4];
  const std::int64_t headerStart = stream.Position();
  // The size field is peeked and the stream put back, because both header readers start at the
  // header's first byte.
  if (!stream.ReadExact(sizeBytes, sizeof sizeBytes) || !stream.Seek(headerStart)) return false;
  const std::uint32_t headerSize = LoadLE32(sizeBytes);
  p.ColorMap.clear();
  const bool ok = headerSize == TPxBmpCoreHeader::kSize
                      ? ReadCoreHeader(stream, layout, p)
                      : ReadInfoHeader(stream, headerSize, layout, p);
  p.Width = p.StoredWidth = layout.width;
  p.Height = p.StoredHeight = layout.height;
  SetSampleLayout(layout.bits, p);
  p.ImageCount = 1;
  // Other compression codes leave BmpCompression as it was.
  if (layout.compression == kBmpRle8 || layout.compression == kBmpRle4) p.BmpCompression = 1;
  if (layout.compression == kBmpRgb || layout.compression == kBmpBitFields) p.BmpCompression = 0;
  return ok;
}

// Bytes of pixel data at the stream's position.
std::int64_t DataLength(const TPxStream& stream, std::int64_t start, std::int64_t sizeLimit,
                        const TBmpLayout& layout) {
  // sizeLimit counts from `start`, so the bytes already read are subtracted. Without it, imageSize
  // is used, and a result of 0 or less means the rest of the stream.
  const std::int64_t stated =
      sizeLimit > 0 ? sizeLimit - (stream.Position() - start) : std::int64_t{layout.imageSize};
  const std::int64_t remaining = stream.Remaining();
  return stated > 0 ? std::min(stated, remaining) : remaining;
}

}  // namespace

void ReadBmpStream(TPxStream& stream, TPxBitmap& bitmap, std::int64_t sizeLimit,
                   TPxIOParams& parameters, TPxIOProgress& progress,
                   std::unique_ptr<TPxMask>& alphaMask, const TPxBmpReadOptions& options) {
  const std::int64_t start = stream.Position();
  TPxBmpFileHeader fileHeader;
  // Without a file header the signature keeps its default, so the check below passes. The file
  // size becomes the stream's size, capped at 32 bits.
  if (options.noFileHeader || parameters.DibWithoutHeader) {
    fileHeader.fileSize =
        static_cast<std::uint32_t>(std::min<std::int64_t>(stream.Size(), UINT32_MAX));
  } else if (!ReadFileHeader(stream, fileHeader)) {
    progress.Fail("BMP: the file ends inside the file header");
    return;
  }
  if (sizeLimit < 1 && fileHeader.fileSize != 0) sizeLimit = fileHeader.fileSize;
  if (fileHeader.signature != kBmpSignature) {
    progress.Fail("BMP: the file does not start with \"BM\"");
    return;
  }
  TBmpLayout layout;
  if (!ReadHeaders(stream, layout, parameters)) {
    progress.Fail("BMP: the info header or colour table is damaged or cut short");
    return;
  }
  // A header-only read or an empty image ends here without failure and without touching the
  // bitmap.
  if (options.headerOnly || layout.width == 0 || layout.height == 0) return;

  // The offset counts from the image's start; an offset of 0 leaves the stream just after the
  // headers and table.
  if (fileHeader.pixelOffset != 0 && (start + fileHeader.pixelOffset > stream.Size() ||
                                      !stream.Seek(start + fileHeader.pixelOffset))) {
    progress.Fail("BMP: the pixel data offset lies past the end of the file");
    return;
  }
  const TBmpData kind = DataKind(layout);
  const std::int64_t length = DataLength(stream, start, sizeLimit, layout);
  // Row data is checked against the whole rest of the stream, while other data is checked against
  // the computed length.
  const std::int64_t available = kind == TBmpData::Rows ? stream.Remaining() : length;
  if (!SupportedBitCount(layout.bits)) {
    progress.Fail("BMP: " + std::to_string(layout.bits) + " bits per pixel is not supported");
    return;
  }
  if (!DataSuffices(layout, kind, available)) {
    progress.Fail("BMP: the file is too short for a " + std::to_string(layout.width) + " x " +
                  std::to_string(layout.height) + " image");
    return;
  }
  if (!bitmap.Allocate(layout.width, layout.height, FormatFor(layout, parameters.NativePixelFormat))) {
    progress.FailAllocation("BMP", layout.width, layout.height);
    return;
  }
  // Only 4- and 8-bit data reaches px8p, so the count is 16 or 256.
  if (bitmap.PixelFormat() == px8p) SetPalette(bitmap, parameters.ColorMap, 1 << layout.bits);
  progress.StartRows(layout.height);

  switch (kind) {
    case TBmpData::Rows:
      if (layout.bits == 32 && !options.ignoreAlpha) {
        // A mask passed in is reused only when it is px8g and matches the image's size; otherwise
        // a new one replaces it.
        if (!alphaMask || alphaMask->Width() != layout.width ||
            alphaMask->Height() != layout.height || alphaMask->PixelFormat() != px8g) {
          alphaMask = NewMask(layout.width, layout.height);
        }
        if (!alphaMask) {
          progress.FailAllocation("BMP", layout.width, layout.height);
          return;
        }
      }
      ReadRows(stream, layout, bitmap, parameters, progress, alphaMask);
      break;
    case TBmpData::RunLength:
      // Clearing first leaves every pixel the runs never reach at zero.
      bitmap.Fill(0);
      ReadRunLength(stream, length, layout, bitmap, parameters, progress);
      break;
    // Data in an unread form yields a zeroed image and no failure.
    case TBmpData::Unread: bitmap.Fill(0); break;
  }
}
