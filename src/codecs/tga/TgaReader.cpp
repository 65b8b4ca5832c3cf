/*
 * Decodes one Targa image into a bitmap. Read runs its steps in order: the header is checked, the
 * ID field skipped, the colour map read, the data size checked against the bound, the record
 * filled, the bitmap allocated, then rows read raw or through the run decoder. Each stored row is
 * mirrored when right to left and converted by PutRow into a bitmap row, bottom-up unless the
 * descriptor says top-down. The header, alpha flag and 256-entry map are shared by these steps.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/tga/Tga.h"
#include "codecs/tga/TgaRle.h"

namespace {

// Indexes are single bytes, so map and palette hold 256 entries; file entries past that are read
// but dropped.
constexpr int kMaxMapEntries = 256;
// A run packet of one head byte and one pixel gives at most 128 pixels.
constexpr std::int64_t kMaxPixelsPerPacket = 128;

// One pixel in blue, green, red, alpha.
using Bgra = std::array<std::uint8_t, 4>;

// Scales a 5-bit channel to 8 bits, rounding down: 31 gives 255, 16 gives 4080 / 31 = 131.
std::uint8_t Expand5(unsigned v) { return static_cast<std::uint8_t>(v * 255 / 31); }

// A 15- or 16-bit little-endian word: 5 bits each of blue, green, red, then
// the attribute bit.
Bgra FromWord(const std::uint8_t* p) {
  const unsigned w = LoadLE16(p);
  return {Expand5(w & 31), Expand5((w >> 5) & 31), Expand5((w >> 10) & 31),
          static_cast<std::uint8_t>((w & 0x8000) != 0 ? 255 : 0)};
}

// Converts one stored true-colour pixel or map entry to blue, green, red, alpha; 24-bit ones get
// full alpha, 32-bit ones keep their fourth byte. Callers pass only 15, 16, 24 or 32 bits, as
// ValidDepth allows.
Bgra FromStored(const std::uint8_t* p, int bits) {
  switch (bits) {
    case 15:
    case 16: return FromWord(p);
    case 24: return {p[0], p[1], p[2], 255};
    default: return {p[0], p[1], p[2], p[3]};
  }
}

// Allows only 8-bit indexes into a map of 15-, 16-, 24- or 32-bit entries, true colour of 15, 16,
// 24 or 32 bits, and gray of 8 or 16 bits; every other kind, run-length or not, is refused.
bool ValidDepth(const TPxTgaHeader& h) {
  switch (h.Kind()) {
    case kTgaColourMapped:
      return h.colourMapType == 1 && h.pixelBits == 8 &&
             (h.mapEntryBits == 15 || h.mapEntryBits == 16 || h.mapEntryBits == 24 ||
              h.mapEntryBits == 32);
    case kTgaTrueColour:
      return h.pixelBits == 15 || h.pixelBits == 16 || h.pixelBits == 24 || h.pixelBits == 32;
    case kTgaGray: return h.pixelBits == 8 || h.pixelBits == 16;
    default: return false;
  }
}

// 32-bit pixels and map entries carry alpha whatever the descriptor says
// (writers leave its alpha bits 0); 16-bit colour only when it gives one.
bool HasAlpha(const TPxTgaHeader& h) {
  switch (h.Kind()) {
    case kTgaColourMapped: return h.mapEntryBits == 32;
    case kTgaTrueColour: return h.pixelBits == 32 || (h.pixelBits == 16 && h.AlphaBits() > 0);
    // Gray of 16 bits is read as a gray byte followed by an alpha byte.
    default: return h.pixelBits == 16;
  }
}

std::string SizeText(const TPxTgaHeader& h) {
  return std::to_string(h.width) + " x " + std::to_string(h.height);
}

class TTgaReader {
 public:
  TTgaReader(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params, TPxIOProgress& progress)
      : stream_(stream), bitmap_(bitmap), params_(params), progress_(progress) {}

  void Read(std::int64_t streamSize) {
    // Offsets are taken from this start, so the image may begin anywhere in the stream.
    const std::int64_t start = stream_.Position();
    if (!ReadHeader(streamSize)) return;
    // Skips the image ID field after the header; a failed seek is reported with the colour map
    // message.
    if (!stream_.Seek(start + static_cast<std::int64_t>(TPxTgaHeader::kSize) + h_.idLength) ||
        !ReadMap()) {
      progress_.Fail("TGA: the file ends inside its colour map");
      return;
    }
    // Bytes left for pixels within the bound once header, ID and map are taken off: bound 1000
    // with no ID or map leaves 982.
    const std::int64_t data = streamSize - (stream_.Position() - start);
    if (!DataSuffices(data)) {
      progress_.Fail("TGA: the file is too short for a " + SizeText(h_) + " image");
      return;
    }
    FillRecord();
    if (!Allocate()) return;
    ReadRows();
  }

 private:
  bool ReadHeader(std::int64_t streamSize) {
    std::uint8_t bytes[TPxTgaHeader::kSize];
    // A bound under 18 bytes fails before anything is read.
    if (streamSize < static_cast<std::int64_t>(sizeof bytes) || !stream_.ReadExact(bytes, sizeof bytes)) {
      progress_.Fail("TGA: the file ends inside the 18-byte header");
      return false;
    }
    TPxByteCursor in(bytes, sizeof bytes);
    h_.Read(in);
    if (!ValidDepth(h_)) {
      progress_.Fail("TGA: image type " + std::to_string(h_.imageType) + " with " +
                     std::to_string(h_.pixelBits) + " bits per pixel is not supported");
      return false;
    }
    if (h_.width == 0 || h_.height == 0) {
      progress_.Fail("TGA: the header gives no image (" + SizeText(h_) + ")");
      return false;
    }
    alpha_ = HasAlpha(h_);
    return true;
  }

  // The colour map, which images of other types may carry too (skipped).
  bool ReadMap() {
    // Type 0 means no map, but any image type may carry one, and its bytes must be passed over.
    if (h_.colourMapType == 0) return true;
    const std::size_t entryBytes = static_cast<std::size_t>(h_.MapEntryBytes());
    // Entries are whole bytes, so 15-bit ones take 2. The size is checked against what remains
    // before reading, so a large mapLength fails instead of running off the stream.
    std::vector<std::uint8_t> bytes(entryBytes * h_.mapLength);
    if (static_cast<std::int64_t>(bytes.size()) > stream_.Remaining() ||
        !stream_.ReadExact(bytes.data(), bytes.size()))
      return false;
    if (h_.Kind() != kTgaColourMapped) return true;
    // Entry i of the table is index mapFirst + i; others stay black.
    const int first = h_.mapFirst;
    // Indexes from 256 up are dropped: mapFirst 250 with mapLength 10 fills only 250 to 255.
    const int last = std::min<int>(first + h_.mapLength, kMaxMapEntries);
    map_.fill(Bgra{0, 0, 0, 255});
    for (int index = first; index < last; ++index) {
      map_[static_cast<std::size_t>(index)] =
          FromStored(&bytes[(index - first) * entryBytes], h_.mapEntryBits);
    }
    return true;
  }

  // Uncompressed data needs every pixel's bytes. Run-length data gets only a loose floor: each
  // packet takes a head byte and at least one pixel and gives at most 128 pixels. Example: 100 x
  // 100 at 3 bytes passes with 312 bytes, as (78 + 1) * 128 = 10112, but fails with 311.
  bool DataSuffices(std::int64_t data) const {
    const std::int64_t pixels = std::int64_t{h_.width} * h_.height;
    const int bytes = h_.PixelBytes();
    if (!h_.RunLength()) return pixels * bytes <= data;
    return pixels <= (data / (1 + bytes) + 1) * kMaxPixelsPerPacket;
  }

  // Images with alpha always become px24RGB with an alpha channel, whatever NativePixelFormat
  // says.
  bool Native() const { return params_.NativePixelFormat && !alpha_; }

  TPxPixelFormat Format() const {
    if (Native() && h_.Kind() == kTgaColourMapped) return px8p;
    // 16-bit gray always has alpha, so only 8-bit gray can become px8g.
    if (Native() && h_.Kind() == kTgaGray && h_.pixelBits == 8) return px8g;
    return px24RGB;
  }

  void FillRecord() {
    params_.ImageCount = 1;
    params_.SetDpiX(kDefaultDpi);
    params_.SetDpiY(kDefaultDpi);
    params_.Width = params_.StoredWidth = h_.width;
    params_.Height = params_.StoredHeight = h_.height;
    // Five bits only for 15- or 16-bit true colour; 16-bit gray is a gray byte and an alpha byte,
    // so 8.
    params_.BitsPerSample = h_.pixelBits == 15 || (h_.pixelBits == 16 && h_.Kind() == kTgaTrueColour) ? 5 : 8;
    // Three or four samples for true colour; one or two (index or gray, plus alpha) for the other
    // kinds.
    params_.SamplesPerPixel = h_.Kind() == kTgaTrueColour ? (alpha_ ? 4 : 3) : (alpha_ ? 2 : 1);
    params_.TgaRle = h_.RunLength();
    params_.ColorMap.clear();
    if (h_.Kind() != kTgaColourMapped) return;
    // The record's map runs from index 0 to the last filled entry, so indexes below mapFirst show
    // as black.
    for (int i = 0; i < std::min<int>(h_.mapFirst + h_.mapLength, kMaxMapEntries); ++i) {
      const Bgra& c = map_[static_cast<std::size_t>(i)];
      params_.ColorMap.push_back(TPxRGB{c[0], c[1], c[2]});
    }
  }

  bool Allocate() {
    if (!bitmap_.Allocate(h_.width, h_.height, Format())) {
      progress_.FailAllocation("TGA", h_.width, h_.height);
      return false;
    }
    // The palette gets all 256 map entries, black where the file gave none.
    if (Format() == px8p) {
      for (int i = 0; i < kMaxMapEntries; ++i) {
        const Bgra& c = map_[static_cast<std::size_t>(i)];
        bitmap_.SetPaletteEntry(i, TPxRGB{c[0], c[1], c[2]});
      }
    }
    // An image with alpha needs the bitmap's alpha channel; when there is none, it fails as an
    // allocation failure.
    if (alpha_ && bitmap_.AlphaChannel() == nullptr) {
      progress_.FailAllocation("TGA", h_.width, h_.height);
      return false;
    }
    // A bitmap that still had an alpha channel loses it, so the result matches the file.
    if (!alpha_ && bitmap_.HasAlphaChannel()) bitmap_.RemoveAlphaChannel();
    return true;
  }

  void ReadRows() {
    const int width = h_.width;
    const int pixelBytes = h_.PixelBytes();
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(width) * pixelBytes);
    // The decoder is made once for all rows, so any packet state it keeps carries from one row to
    // the next.
    TPxTgaRunDecoder decoder(stream_, pixelBytes);
    progress_.StartRows(h_.height);
    for (int row = 0; row < h_.height; ++row) {
      // Reports the rows finished before this one, then stops if the caller aborted.
      progress_.RowDone(row);
      if (progress_.IsAborting()) return;
      const bool ok = h_.RunLength() ? decoder.Decode(stored.data(), width)
                                     : stream_.ReadExact(stored.data(), stored.size());
      if (!ok) {
        progress_.Fail("TGA: the file ends inside the image data");
        return;
      }
      // Mirroring the stored bytes a whole pixel at a time lets PutRow work left to right for
      // every format.
      if (h_.RightToLeft()) Mirror(stored.data(), width, pixelBytes);
      // Bottom-up files store the last bitmap row first: row 0 of a 100-row image goes to y 99.
      PutRow(stored.data(), h_.TopDown() ? row : h_.height - 1 - row);
    }
  }

  static void Mirror(std::uint8_t* row, int width, int pixelBytes) {
    for (int a = 0, b = width - 1; a < b; ++a, --b) {
      std::swap_ranges(row + a * pixelBytes, row + (a + 1) * pixelBytes, row + b * pixelBytes);
    }
  }

  void PutRow(const std::uint8_t* in, int y) {
    std::uint8_t* out = bitmap_.Scanline(y);
    std::uint8_t* alpha = alpha_ ? bitmap_.AlphaChannel()->Scanline(y) : nullptr;
    const int width = h_.width;
    // px8p and px8g rows take the stored bytes as they are, one index or gray byte per pixel.
    if (Format() != px24RGB) {
      std::memcpy(out, in, static_cast<std::size_t>(width));
      return;
    }
    // Stored 24-bit pixels are already blue, green, red, the order px24RGB keeps, so whole rows
    // are copied.
    if (h_.pixelBits == 24 && h_.Kind() == kTgaTrueColour) {
      std::memcpy(out, in, static_cast<std::size_t>(width) * 3);
      return;
    }
    for (int x = 0; x < width; ++x, out += 3) {
      const Bgra c = PixelAt(in, x);
      out[0] = c[0];
      out[1] = c[1];
      out[2] = c[2];
      if (alpha != nullptr) alpha[x] = c[3];
    }
  }

  Bgra PixelAt(const std::uint8_t* in, int x) const {
    switch (h_.Kind()) {
      // An index byte looks up the 256-entry map, where unfilled entries are black.
      case kTgaColourMapped: return map_[in[x]];
      case kTgaGray: {
        const std::uint8_t* p = in + x * h_.PixelBytes();
        // Gray is spread to all three colours; 8-bit gray gets full alpha.
        return {p[0], p[0], p[0], h_.pixelBits == 16 ? p[1] : std::uint8_t{255}};
      }
      default: return FromStored(in + x * h_.PixelBytes(), h_.pixelBits);
    }
  }

  TPxStream& stream_;
  TPxBitmap& bitmap_;
  TPxIOParams& params_;
  TPxIOProgress& progress_;
  TPxTgaHeader h_;
  bool alpha_ = false;
  std::array<Bgra, kMaxMapEntries> map_{};
};

}  // namespace

void ReadTgaStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                   TPxIOProgress& progress, std::int64_t streamSize) {
  // 0 or less: the rest of the stream.
  streamSize = streamSize > 0 ? std::min(streamSize, stream.Remaining()) : stream.Remaining();
  // A new reader serves each call, so its header, alpha flag and map belong to this image only.
  TTgaReader(stream, bitmap, parameters, progress).Read(streamSize);
}
