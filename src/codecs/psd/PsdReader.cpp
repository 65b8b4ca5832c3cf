/*
 * Decodes the merged image of a Photoshop file into a bitmap and an optional alpha mask.
 * ReadLayout reads the header, palette and resolution and leaves the stream at the image data.
 * ReadPsdStream then loads the rest of the stream into memory, and TPsdRows indexes it as
 * channel-major rows after checking that the data can hold them. Only then are the bitmap and mask
 * allocated; each row is unpacked per channel and handed to TPsdComposer, which converts it to the
 * bitmap's pixel format.
 */
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "base/ByteCursor.h"
#include "base/Endian.h"
#include "codecs/psd/Psd.h"
#include "codecs/psd/PsdHeader.h"
#include "codecs/tiff/PackBits.h"
#include "io/ColorConversion.h"

namespace {

constexpr std::size_t kPaletteBytes = 768;
constexpr int kPaletteColours = 256;
constexpr std::uint16_t kResolutionInfo = 0x03ED;
constexpr std::size_t kResolutionInfoBytes = 16;
constexpr std::size_t kCountBytes = 2;
// PackBits makes at most 128 bytes of 2: more pixel bytes than this many per
// byte of data is a lie about the size.
constexpr std::int64_t kMaxBytesPerDataByte = 64;
constexpr int kWordBits = 16;

// What the file says apart from the pixels.
struct TPsdLayout {
  TPxPsdHeader header;
  std::vector<TPxRGB> palette;
  int dpiX = 0;
  int dpiY = 0;
};

// A section: its 32-bit length, then as many bytes, checked against the
// stream before they are read.
bool ReadSection(TPxStream& stream, std::vector<std::uint8_t>& bytes) {
  std::uint8_t length[4];
  if (!stream.ReadExact(length, sizeof length)) return false;
  const std::uint32_t size = LoadBE32(length);
  // The declared length is checked against the remaining bytes before resizing, so a corrupt
  // length fails instead of allocating a large buffer.
  if (size > stream.Remaining()) return false;
  bytes.resize(size);
  return stream.ReadExact(bytes.data(), bytes.size());
}

bool SkipSection(TPxStream& stream) {
  std::uint8_t length[4];
  if (!stream.ReadExact(length, sizeof length)) return false;
  const std::uint32_t size = LoadBE32(length);
  return size <= stream.Remaining() && stream.Seek(stream.Position() + size);
}

// Fixed 16.16 dots per inch of the resolution resource, when there is one.
void ReadResolution(const std::vector<std::uint8_t>& resources, TPsdLayout& layout) {
  TPxByteCursor in(resources.data(), resources.size());
  // A block is a 4-byte signature, a 2-byte id, a name padded so that its length byte plus name is
  // even, a 4-byte size and data padded to even length; 12 bytes is the smallest block, one with
  // an empty name.
  while (in.Ok() && in.Remaining() >= 12) {
    in.Skip(4);  // "8BIM"
    const std::uint16_t id = in.U16BE();
    const std::uint8_t nameLength = in.U8();
    // Example: nameLength 0 skips 1 pad byte; nameLength 3 skips 3 bytes and no pad.
    in.Skip(nameLength + ((nameLength + 1) % 2));
    const std::uint32_t size = in.U32BE();
    // A truncated block ends the scan, keeping any resolution found before it.
    if (!in.Ok() || size > in.Remaining()) return;
    const auto data = in.Bytes(size);
    in.Skip(std::min<std::size_t>(size % 2, in.Remaining()));
    if (id == kResolutionInfo && size >= kResolutionInfoBytes) {
      // Horizontal resolution is at data offset 0 and vertical at offset 8; the shift keeps the
      // integer part, so 0x00480000 gives 72.
      layout.dpiX = static_cast<int>(LoadBE32(data.data()) >> 16);
      layout.dpiY = static_cast<int>(LoadBE32(data.data() + 8) >> 16);
    }
  }
}

// Header, colour table and resources; the stream is left at the image data.
std::string ReadLayout(TPxStream& stream, TPsdLayout& layout) {
  std::uint8_t bytes[TPxPsdHeader::kSize];
  if (!stream.ReadExact(bytes, sizeof bytes)) return "the file ends inside the 26-byte header";
  TPxByteCursor in(bytes, sizeof bytes);
  layout.header.Read(in);
  if (std::string why = layout.header.Unsupported(); !why.empty()) return why;
  std::vector<std::uint8_t> section;
  // The colour mode data is read for every mode but used only by indexed files.
  if (!ReadSection(stream, section)) return "the colour mode data runs past the end of the file";
  if (layout.header.mode == psdIndexed) {
    if (section.size() < kPaletteBytes) return "the colour table is shorter than 256 colours";
    for (int i = 0; i < kPaletteColours; ++i)
      layout.palette.push_back(TPxRGB{section[i + 512], section[i + 256], section[i]});
  }
  if (!ReadSection(stream, section)) return "the image resources run past the end of the file";
  ReadResolution(section, layout);
  // Layers are skipped: only the merged image after them is decoded.
  if (!SkipSection(stream)) return "the layer section runs past the end of the file";
  return {};
}

// Where each stored row of each channel lies in the image data.
class TPsdRows {
 public:
  // An empty reason means the data can hold the rows of `channels` channels.
  std::string Index(const TPxPsdHeader& h, std::vector<std::uint8_t> data, int channels) {
    // data_ owns the bytes for the life of the object, so start_ and offsets_ stay valid for later
    // Read calls.
    data_ = std::move(data);
    TPxByteCursor in(data_.data(), data_.size());
    compression_ = in.U16BE();
    if (!in.Ok()) return "the file ends before the image data";
    rowBytes_ = static_cast<std::size_t>(h.RowBytes());
    rows_ = static_cast<int>(h.height);
    // Bytes the decoded channels need once unpacked, computed in 64 bits. Example: 100 x 50 RGB
    // plus alpha at 8 bits needs 4 * 50 * 100 = 20000.
    const std::int64_t needed = std::int64_t{channels} * rows_ * static_cast<std::int64_t>(rowBytes_);
    if (compression_ == psdRaw) {
      start_ = in.Position();
      if (needed > static_cast<std::int64_t>(in.Remaining()))
        return "the file is too short for a " + std::to_string(h.width) + " x " +
               std::to_string(h.height) + " image";
      return {};
    }
    if (compression_ != psdPackBits)
      return "image data compression " + std::to_string(compression_) + " is not supported";
    // The count table covers every channel the header declares, not only the decoded ones, so the
    // packed rows begin after all of it.
    const std::size_t counts = std::size_t{h.channels} * h.height;
    if (counts * kCountBytes > in.Remaining()) return "the row byte counts run past the end of the file";
    const std::size_t packed = in.Remaining() - counts * kCountBytes;
    // A coarse check: packed bytes this few could not expand to the rows needed even at the best
    // PackBits ratio.
    if (needed > static_cast<std::int64_t>(packed) * kMaxBytesPerDataByte)
      return "the file is too short for a " + std::to_string(h.width) + " x " +
             std::to_string(h.height) + " image";
    // Rows read only up to the data's end, whatever their counts claim.
    std::size_t at = in.Position() + counts * kCountBytes;
    const std::size_t used = std::size_t(channels) * h.height;
    // Only the first channels' counts are kept; they come first in the table, as their rows do in
    // the packed data, because rows are stored channel by channel.
    for (std::size_t i = 0; i < used; ++i) {
      const std::size_t count = in.U16BE();
      const std::size_t begin = std::min(at, data_.size());
      offsets_.push_back({begin, std::min(count, data_.size() - begin)});
      at += count;
    }
    return {};
  }

  // Row y of channel c, unpacked into `row` (rowBytes long).
  void Read(int c, int y, std::span<std::uint8_t> row) const {
    // Channel c, row y is entry c * height + y. Example: height 50, c 2, y 3 gives entry 103.
    const std::size_t i = static_cast<std::size_t>(c) * rows_ + y;
    if (compression_ == psdRaw) {
      std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(start_ + i * rowBytes_), rowBytes_,
                  row.begin());
      return;
    }
    TPxByteCursor packed(data_.data() + offsets_[i].first, offsets_[i].second);
    PackBitsDecodeRow(packed, row, 1);
  }

  std::uint16_t Compression() const { return compression_; }

 private:
  std::vector<std::uint8_t> data_;
  std::uint16_t compression_ = psdRaw;
  std::size_t start_ = 0;
  std::size_t rowBytes_ = 0;
  int rows_ = 0;
  std::vector<std::pair<std::size_t, std::size_t>> offsets_;
};

// Native requests keep the file's layout (gray at 8 or 16 bits, palette); otherwise gray, duotone
// and indexed become 24-bit colour. Bitmap is always 1-bit, and RGB and CMYK are always 24-bit.
TPxPixelFormat FormatFor(const TPxPsdHeader& h, bool native) {
  switch (h.mode) {
    case psdBitmap: return px1g;
    case psdGray:
    case psdDuotone:
      if (!native) return px24RGB;
      return h.depth == kWordBits ? px16g : px8g;
    case psdIndexed: return native ? px8p : px24RGB;
    default: return px24RGB;
  }
}

// The high byte of a sample.
std::uint8_t Sample(const std::vector<std::uint8_t>& row, int x, int bytesPerSample) {
  // Samples are big-endian, so with two bytes per sample x = 3 reads row[6].
  return row[static_cast<std::size_t>(x) * bytesPerSample];
}

// Puts one row of channel rows into the bitmap and the mask.
class TPsdComposer {
 public:
  TPsdComposer(const TPsdLayout& layout, TPxBitmap& bitmap, TPxIOParams& p)
      : h_(layout.header), palette_(layout.palette), bitmap_(bitmap), p_(p),
        bytes_(h_.depth == kWordBits ? 2 : 1) {}

  void Put(const std::vector<std::vector<std::uint8_t>>& rows, int y, TPxMask* mask) {
    std::uint8_t* out = bitmap_.Scanline(y);
    const int width = static_cast<int>(h_.width);
    const auto& first = rows[0];
    switch (bitmap_.PixelFormat()) {
      case px1g:
        // Set bits are black in the file, white in the bitmap.
        for (std::size_t i = 0; i < first.size(); ++i) out[i] = static_cast<std::uint8_t>(~first[i]);
        break;
      case px8g:
      case px8p:
        for (int x = 0; x < width; ++x) out[x] = first[x];
        break;
      case px16g:
        // The file's 16-bit samples are big-endian; swapping each word's bytes gives the bitmap's
        // word order.
        SwapWordBytes(first.data(), out, static_cast<std::size_t>(width));
        break;
      default: PutColour(rows, out); break;
    }
    if (mask == nullptr) return;
    std::uint8_t* alpha = mask->Scanline(y);
    // The alpha channel is the last row in rows, because channels is the colour count plus one
    // when there is alpha; 16-bit alpha keeps only its high byte.
    for (int x = 0; x < width; ++x) alpha[x] = Sample(rows.back(), x, bytes_);
  }

 private:
  void PutColour(const std::vector<std::vector<std::uint8_t>>& rows, std::uint8_t* out) {
    const int width = static_cast<int>(h_.width);
    // CMYK samples are interleaved four per pixel and converted a whole row at a time with the
    // record's settings into blue, green, red bytes.
    if (h_.mode == psdCmyk) {
      cmyk_.resize(static_cast<std::size_t>(width) * 4);
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 4; ++c) cmyk_[4 * x + c] = Sample(rows[c], x, bytes_);
      ConvertColorRow(cmyk_.data(), ckCmyk, out, &p_, width, ckBgr);
      return;
    }
    // rows[0] is red for RGB, the palette index for indexed, and the value for gray and duotone.
    for (int x = 0; x < width; ++x) {
      TPxRGB c;
      if (h_.mode == psdRgb) {
        c = TPxRGB{Sample(rows[2], x, bytes_), Sample(rows[1], x, bytes_), Sample(rows[0], x, bytes_)};
      } else if (h_.mode == psdIndexed) {
        c = palette_[rows[0][x]];
      } else {
        const std::uint8_t v = Sample(rows[0], x, bytes_);
        c = TPxRGB{v, v, v};
      }
      out[3 * x] = c.b;
      out[3 * x + 1] = c.g;
      out[3 * x + 2] = c.r;
    }
  }

  const TPxPsdHeader& h_;
  const std::vector<TPxRGB>& palette_;
  TPxBitmap& bitmap_;
  TPxIOParams& p_;
  const int bytes_;
  std::vector<std::uint8_t> cmyk_;
};

// SamplesPerPixel counts the decoded channels (colour plus at most one alpha), not the header's
// count; resolution is set only when both axes are positive.
void FillRecord(const TPsdLayout& layout, int channels, std::uint16_t compression, TPxIOParams& p) {
  const TPxPsdHeader& h = layout.header;
  p.Width = p.StoredWidth = static_cast<int>(h.width);
  p.Height = p.StoredHeight = static_cast<int>(h.height);
  p.BitsPerSample = h.depth;
  p.SamplesPerPixel = channels;
  p.PsdColorMode = h.mode;
  p.PsdCompression = static_cast<std::uint8_t>(compression);
  p.ColorMap = layout.palette;
  if (layout.dpiX > 0 && layout.dpiY > 0) {
    p.SetDpiX(layout.dpiX);
    p.SetDpiY(layout.dpiY);
  }
  p.SetImageCount(1);
}

}  // namespace

void ReadPsdStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                   TPxIOProgress& progress, std::unique_ptr<TPxMask>& alphaMask) {
  TPsdLayout layout;
  if (const std::string why = ReadLayout(stream, layout); !why.empty()) {
    progress.Fail("PSD: " + why);
    return;
  }
  const TPxPsdHeader& h = layout.header;
  // Bitmap files have no alpha: their extra channels are bit planes.
  const bool hasAlpha = h.channels > h.ColourChannels() && h.mode != psdBitmap;
  // Extra channels past the first alpha are ignored. Example: RGB with 5 channels decodes 4.
  const int channels = h.ColourChannels() + (hasAlpha ? 1 : 0);
  std::vector<std::uint8_t> data(static_cast<std::size_t>(stream.Remaining()));
  // Shrinking to the byte count actually read means a short read leaves less data for Index to
  // check, not unfilled bytes.
  data.resize(stream.Read(data.data(), data.size()));
  TPsdRows rows;
  // Index runs before any allocation, so a file too short for its dimensions fails without
  // allocating the bitmap.
  if (const std::string why = rows.Index(h, std::move(data), channels); !why.empty()) {
    progress.Fail("PSD: " + why);
    return;
  }
  FillRecord(layout, channels, rows.Compression(), parameters);
  const int width = static_cast<int>(h.width);
  const int height = static_cast<int>(h.height);
  if (!bitmap.Allocate(width, height, FormatFor(h, parameters.NativePixelFormat))) {
    progress.FailAllocation("PSD", width, height);
    return;
  }
  if (bitmap.PixelFormat() == px8p) {
    for (int i = 0; i < kPaletteColours; ++i) bitmap.SetPaletteEntry(i, layout.palette[i]);
    bitmap.SetPaletteCount(kPaletteColours);
  }
  // The mask is made only when there is an alpha channel; otherwise alphaMask is left as passed
  // in.
  if (hasAlpha && !(alphaMask = NewMask(width, height))) {
    progress.FailAllocation("PSD", width, height);
    return;
  }
  std::vector<std::vector<std::uint8_t>> lines(
      static_cast<std::size_t>(channels), std::vector<std::uint8_t>(static_cast<std::size_t>(h.RowBytes())));
  TPsdComposer composer(layout, bitmap, parameters);
  progress.StartRows(height);
  for (int y = 0; y < height; ++y) {
    // Progress is reported before each row; an abort keeps the rows already composed.
    progress.RowDone(y);
    if (progress.IsAborting()) return;
    for (int c = 0; c < channels; ++c) rows.Read(c, y, lines[static_cast<std::size_t>(c)]);
    composer.Put(lines, y, alphaMask.get());
  }
}
