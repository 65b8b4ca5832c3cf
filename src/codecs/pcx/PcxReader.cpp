/*
 * Decodes one PCX image from a stream into a 1-bit grey or 24-bit bitmap and fills its image
 * record. ReadPcxStream reads the 128-byte header and, for single-plane images deeper than 4 bits,
 * the 256-colour palette from the tail of the image, then loads all bytes after the header into
 * memory. After checking the window and whether the data could plausibly fill the rows,
 * TPcxRowDecoder expands rows one at a time. All plane lines share one run state, so rows must be
 * decoded in order from the top.
 */
#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "codecs/pcx/Pcx.h"
#include "codecs/pcx/PcxRle.h"

namespace {

// ReadHeader rejects deeper pixels; at exactly this depth FillRecord copies no header colours.
constexpr int kMaxBitsPerPixel = 8;
// Two bytes of run-length data make at most 63 bytes of lines.
constexpr std::int64_t kMaxLineBytesPerDataByte = 32;

// The stored layouts the reader decodes.
enum class TPcxLayout { Indexed8, Indexed4, Mono, Rgb, Planes4, Unknown };

// Any other combination is Unknown: its lines are still decoded, but nothing is written, so those
// rows stay zero.
TPcxLayout LayoutOf(const TPxPcxHeader& h) {
  if (h.planes == 1 && h.bitsPerPixel == 8) return TPcxLayout::Indexed8;
  if (h.planes == 1 && h.bitsPerPixel == 4) return TPcxLayout::Indexed4;
  if (h.planes == 1 && h.bitsPerPixel == 1) return TPcxLayout::Mono;
  if (h.planes == 3 && h.bitsPerPixel == 8) return TPcxLayout::Rgb;
  if (h.planes == 4 && h.bitsPerPixel == 1) return TPcxLayout::Planes4;
  return TPcxLayout::Unknown;
}

// Bytes of one plane line the pixels of a row need.
std::size_t PixelBytesPerLine(TPcxLayout layout, int width) {
  // Example for width 13: Indexed4 needs 7 bytes, Mono and Planes4 need 2, the byte-per-pixel
  // layouts need 13.
  const auto w = static_cast<std::size_t>(width);
  switch (layout) {
    case TPcxLayout::Indexed4: return (w + 1) / 2;
    case TPcxLayout::Mono:
    case TPcxLayout::Planes4: return (w + 7) / 8;
    default: return w;
  }
}

bool ReadHeader(TPxStream& stream, TPxPcxHeader& header) {
  std::uint8_t bytes[TPxPcxHeader::kSize];
  if (!stream.ReadExact(bytes, sizeof bytes)) return false;
  TPxByteCursor in(bytes, sizeof bytes);
  header.Read(in);
  // Encoding 0 means raw lines; 1 means run-length lines, as the decoder tests.
  return header.manufacturer == kPcxManufacturer && header.bitsPerPixel <= kMaxBitsPerPixel &&
         header.encoding <= 1;
}

bool ReadTrailingPalette(TPxStream& stream, std::int64_t start, std::int64_t streamSize,
                         std::vector<TPxRGB>& palette) {
  std::uint8_t bytes[kPcxPaletteBytes];
  // The image must hold the header plus all 768 palette bytes, or the palette counts as missing.
  if (streamSize < static_cast<std::int64_t>(TPxPcxHeader::kSize) + kPcxPaletteBytes ||
      !stream.Seek(start + streamSize - kPcxPaletteBytes) || !stream.ReadExact(bytes, sizeof bytes))
    return false;
  palette.resize(kPcxPaletteColours);
  for (int i = 0; i < kPcxPaletteColours; ++i) {
    // Entry i takes bytes 3i to 3i+2, handed to TPxRGB in reverse byte order.
    palette[i] = TPxRGB{bytes[3 * i + 2], bytes[3 * i + 1], bytes[3 * i]};
  }
  // Returns to just after the header so the data read that follows starts at the first line; the
  // palette bytes stay at the end of that data.
  return stream.Seek(start + static_cast<std::int64_t>(TPxPcxHeader::kSize));
}

void FillRecord(const TPxPcxHeader& h, TPxIOParams& p) {
  p.ImageCount = 1;
  // A zero in either field makes both axes use the default.
  const bool defaultDpi = h.dpiX == 0 || h.dpiY == 0;
  p.SetDpiX(defaultDpi ? kDefaultDpi : h.dpiX);
  p.SetDpiY(defaultDpi ? kDefaultDpi : h.dpiY);
  // Four 1-bit planes are reported as one 4-bit sample per pixel.
  const bool planes4 = LayoutOf(h) == TPcxLayout::Planes4;
  p.BitsPerSample = planes4 ? 4 : h.bitsPerPixel;
  p.SamplesPerPixel = planes4 ? 1 : h.planes;
  p.Width = p.StoredWidth = h.Width();
  p.Height = p.StoredHeight = h.Height();
  p.PcxVersion = h.version;
  if (planes4) {
    p.ColorMap.assign(h.colours.begin(), h.colours.end());
  } else if (h.bitsPerPixel < kMaxBitsPerPixel) {
    // 1-bit gives 2 colours and 4-bit gives 16; 8-bit images get their ColorMap from the trailing
    // palette instead.
    const int count = std::min(1 << h.bitsPerPixel, kPcxHeaderColours);
    p.ColorMap.assign(h.colours.begin(), h.colours.begin() + count);
  }
}

// Decodes the plane lines of each row into the bitmap.
class TPcxRowDecoder {
 public:
  TPcxRowDecoder(const TPxPcxHeader& h, TPcxLayout layout, std::span<const std::uint8_t> data,
                 const std::vector<TPxRGB>& palette, TPxBitmap& bitmap)
      : h_(h),
        layout_(layout),
        palette_(palette),
        bitmap_(bitmap),
        width_(h.Width()),
        lineLength_(std::max<std::size_t>(h.bytesPerLine, PixelBytesPerLine(layout, width_))),
        lines_(lineLength_ * h.planes) {
    state_.data = data;
  }

  void Decode(int y) {
    for (int plane = 0; plane < h_.planes; ++plane) {
      std::span<std::uint8_t> line(lines_.data() + lineLength_ * plane, lineLength_);
      // Only bytesPerLine bytes come from the data; the run state carries on across planes and
      // rows.
      DecodePcxLine(state_, line.first(h_.bytesPerLine), h_.encoding == 1);
      std::fill(line.begin() + h_.bytesPerLine, line.end(), 0);
    }
    std::uint8_t* out = bitmap_.Scanline(y);
    const std::uint8_t* in = lines_.data();
    switch (layout_) {
      case TPcxLayout::Indexed8:
        for (int x = 0; x < width_; ++x) Put(out, x, Colour(palette_, in[x]));
        break;
      case TPcxLayout::Indexed4:
        for (int x = 0; x < width_; ++x)
          Put(out, x, Colour(h_.colours, (in[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F));
        break;
      // Packed bits go straight into the 1-bit bitmap row.
      case TPcxLayout::Mono: std::memcpy(out, in, PixelBytesPerLine(layout_, width_)); break;
      case TPcxLayout::Rgb:
        for (int x = 0; x < width_; ++x) {
          // The three plane lines lie lineLength_ apart; plane 2's byte is passed to TPxRGB first.
          Put(out, x, TPxRGB{in[2 * lineLength_ + x], in[lineLength_ + x], in[x]});
        }
        break;
      case TPcxLayout::Planes4:
        for (int x = 0; x < width_; ++x) Put(out, x, Colour(h_.colours, PlaneIndex(in, x)));
        break;
      case TPcxLayout::Unknown: break;
    }
  }

 private:
  int PlaneIndex(const std::uint8_t* in, int x) const {
    int index = 0;
    for (int plane = 0; plane < 4; ++plane) {
      // Plane p supplies bit p of the index; e.g. x = 9 reads bit 6 of byte 1 in each plane.
      const int bit = (in[lineLength_ * plane + x / 8] >> (7 - x % 8)) & 1;
      index |= bit << plane;
    }
    return index;
  }

  static TPxRGB Colour(std::span<const TPxRGB> table, int index) {
    // Indexes past the table give a default-constructed colour.
    return index < static_cast<int>(table.size()) ? table[index] : TPxRGB{};
  }

  static void Put(std::uint8_t* out, int x, TPxRGB c) {
    // Bitmap rows hold each pixel as blue, green, red.
    out[3 * x] = c.b;
    out[3 * x + 1] = c.g;
    out[3 * x + 2] = c.r;
  }

  const TPxPcxHeader& h_;
  const TPcxLayout layout_;
  const std::vector<TPxRGB>& palette_;
  TPxBitmap& bitmap_;
  const int width_;
  const std::size_t lineLength_;
  std::vector<std::uint8_t> lines_;
  TPxPcxRunState state_;
};

// The lines of every row, at their full length, may need at most
// kMaxLineBytesPerDataByte bytes per byte of data; more is a hostile size.
bool DataSuffices(const TPxPcxHeader& h, TPcxLayout layout, std::size_t dataSize) {
  const std::int64_t line =
      std::max<std::int64_t>(h.bytesPerLine, PixelBytesPerLine(layout, h.Width()));
  // Planes of 0 count as 1. Example: Rgb, width 100, bytesPerLine 100, height 100 needs 30000
  // bytes, so at least 938 data bytes (938 × 32 = 30016).
  const std::int64_t needed = line * std::max<int>(h.planes, 1) * h.Height();
  return needed <= static_cast<std::int64_t>(dataSize) * kMaxLineBytesPerDataByte;
}

}  // namespace

void TPxPcxHeader::Read(TPxByteCursor& in) {
  manufacturer = in.U8();
  version = in.U8();
  encoding = in.U8();
  bitsPerPixel = in.U8();
  xMin = in.U16LE();
  yMin = in.U16LE();
  xMax = in.U16LE();
  yMax = in.U16LE();
  dpiX = in.U16LE();
  dpiY = in.U16LE();
  for (TPxRGB& c : colours) {
    c.r = in.U8();
    c.g = in.U8();
    c.b = in.U8();
  }
  // One byte between the colour table and the plane count is skipped.
  in.Skip(1);
  planes = in.U8();
  bytesPerLine = in.U16LE();
  paletteInfo = in.U16LE();
}

void ReadPcxStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters, bool headerOnly,
                   TPxIOProgress& progress, std::int64_t streamSize) {
  const std::int64_t start = stream.Position();
  // 0 or less: the rest of the stream.
  streamSize = streamSize > 0 ? std::min(streamSize, stream.Remaining()) : stream.Remaining();
  TPxPcxHeader header;
  if (streamSize < static_cast<std::int64_t>(TPxPcxHeader::kSize) || !ReadHeader(stream, header)) {
    progress.Fail("PCX: the file ends inside the 128-byte header");
    return;
  }
  std::vector<TPxRGB> palette;
  // Depths 5 to 8 with one plane all need the trailing palette.
  if (header.planes == 1 && header.bitsPerPixel > 4 &&
      !ReadTrailingPalette(stream, start, streamSize, palette)) {
    progress.Fail("PCX: the 256-colour palette at the end of the file is missing");
    return;
  }
  // Everything after the header, trailing palette included, is read into memory at once.
  std::vector<std::uint8_t> data(
      static_cast<std::size_t>(streamSize - static_cast<std::int64_t>(TPxPcxHeader::kSize)));
  if (!stream.ReadExact(data.data(), data.size())) {
    progress.Fail("PCX: the file ends before its data");
    return;
  }
  // Cleared first so a record reused from another image keeps no colours when FillRecord assigns
  // none, as for 24-bit images.
  parameters.ColorMap.clear();
  FillRecord(header, parameters);
  if (!palette.empty()) parameters.ColorMap = palette;
  // A header-only read returns before the window and data-size checks.
  if (headerOnly) return;

  const TPcxLayout layout = LayoutOf(header);
  // xMax below xMin gives a width of 0 or less, as the fields are widened to int before
  // subtracting.
  if (header.Width() < 1 || header.Height() < 1) {
    progress.Fail("PCX: the header gives no image (window " + std::to_string(header.Width()) +
                  " x " + std::to_string(header.Height()) + ")");
    return;
  }
  if (!DataSuffices(header, layout, data.size())) {
    progress.Fail("PCX: the file is too short for a " + std::to_string(header.Width()) + " x " +
                  std::to_string(header.Height()) + " image");
    return;
  }
  if (!bitmap.Allocate(header.Width(), header.Height(), layout == TPcxLayout::Mono ? px1g : px24RGB)) {
    progress.FailAllocation("PCX", header.Width(), header.Height());
    return;
  }
  // Zeroed so rows never written, as with Unknown layouts or an abort, stay black.
  bitmap.Fill(0);
  TPcxRowDecoder decoder(header, layout, data, palette, bitmap);
  progress.StartRows(header.Height());
  for (int y = 0; y < header.Height(); ++y) {
    // Row y is reported before it is decoded; an abort stops the loop and leaves later rows zero.
    progress.RowDone(y);
    if (progress.IsAborting()) return;
    decoder.Decode(y);
  }
}
