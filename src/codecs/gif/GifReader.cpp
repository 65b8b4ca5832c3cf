/*
 * Parses a GIF stream and decodes one chosen frame into a bitmap, filling the I/O record with
 * screen, frame and palette facts. TGifReader reads the header and global table, then walks the
 * blocks up to the trailer. It keeps a control extension only when it precedes the wanted frame,
 * collects comments, and counts every image descriptor while decoding only the frame whose ordinal
 * equals GifImageIndex. TGifIndexer makes one separate pass that records, for each frame, the
 * descriptor's stream position and the control extension before it, plus all comments. ReadIndexed
 * then seeks straight to one recorded descriptor. Decoded indices become a 1-bit, 8-bit palette or
 * 24-bit bitmap, with an optional alpha mask for the transparent index.
 */
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/ByteCursor.h"
#include "codecs/gif/Gif.h"
#include "codecs/gif/GifLzw.h"
#include "io/LzwFunctions.h"

namespace {

// Shared by Read and ReadIndexed whenever ReadHeader returns false, including a short global
// colour table.
constexpr char kNoHeaderReason[] = "GIF: no \"GIF\" signature, or the screen descriptor is cut short";

constexpr int kDescriptorSize = 9;
// Bytes after the control label: the sub-block size byte, the packed flags, the two-byte delay,
// the transparent index and the block terminator, six in all.
constexpr int kControlBytes = 6;  // block size, packed, delay, index, terminator
// Used together with kHugeFrameMinBytes: a frame that is not black and white, wider or taller than
// this, fails when fewer than 2000 bytes remain after its data.
constexpr int kHugeSide = 65000;
constexpr std::int64_t kHugeFrameMinBytes = 2000;
// Fallback colour for any palette index past the end of the table.
constexpr TPxRGB kBlack{0, 0, 0};
constexpr TPxRGB kWhite{255, 255, 255};
// Value written into the mask for pixels that match the transparent index; other mask bytes keep
// what NewMask gave them.
constexpr std::uint8_t kTransparent = 0;

// Reads 2^(sizeField + 1) red, green, blue entries.
bool ReadColourTable(TPxStream& stream, int sizeField, std::vector<TPxRGB>& table) {
  // The local buffer holds 256 triples, so a size field of 7 (256 entries, 768 bytes) is the
  // largest it takes; a field of 0 gives 2 entries.
  const std::size_t count = std::size_t{1} << (sizeField + 1);
  std::uint8_t bytes[3 * 256];
  // A short table fails before `table` is touched, so the caller's vector keeps its old contents.
  if (!stream.ReadExact(bytes, 3 * count)) return false;
  table.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Each triple is taken third, second, first byte, so the first member of TPxRGB receives the
    // last byte of the triple.
    table[i] = TPxRGB{bytes[3 * i + 2], bytes[3 * i + 1], bytes[3 * i]};
  }
  return true;
}

// Skips data sub-blocks up to the terminator or the end of the stream.
void SkipSubBlocks(TPxStream& stream) {
  std::uint8_t length = 0;
  // A zero length is the terminator; a failed one-byte read means the stream ended without one.
  while (stream.ReadExact(&length, 1) && length != 0) {
    // The target is clamped to the stream size, so a sub-block that claims more bytes than remain
    // lands at the end, and the next read then fails.
    if (!stream.Seek(std::min(stream.Position() + length, stream.Size()))) return;
  }
}

// Each non-empty sub-block, up to its first zero byte, is one comment.
void ReadComments(TPxStream& stream, std::vector<std::string>& comments) {
  std::uint8_t length = 0;
  char text[256];
  while (stream.ReadExact(&length, 1) && length != 0) {
    // Read may return fewer bytes than the length byte announced when the stream is cut short.
    const std::size_t got = stream.Read(text, length);
    // Text stops at the first NUL byte, so a sub-block starting with NUL still adds an empty
    // string. A comment the writer split over several 255-byte sub-blocks comes back as several
    // strings.
    comments.emplace_back(text, std::find(text, text + got, '\0'));
    // After a short read nothing follows, so the loop stops instead of taking stray bytes as a
    // length.
    if (got < length) return;
  }
}

// The first byte, the sub-block size, is read and dropped without a check; the indexer, by
// contrast, rejects a size other than kGifControlSize.
bool ReadControl(TPxStream& stream, TGifControl& control) {
  std::uint8_t bytes[kControlBytes];
  if (!stream.ReadExact(bytes, sizeof bytes)) return false;
  TPxByteCursor in(bytes, sizeof bytes);
  in.U8();
  control.packed = in.U8();
  control.delay = in.U16LE();
  control.transparentIndex = in.U8();
  return true;
}

// Fields of the nine-byte image descriptor, in the order they appear there.
struct TGifDescriptor {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::uint8_t packed = 0;
};

// Only a two-entry table of black then white counts; such a frame is stored as 1-bit pixels, with
// index 1 as a set bit.
bool IsBlackWhite(const std::vector<TPxRGB>& table) {
  return table.size() == 2 && table[0] == kBlack && table[1] == kWhite;
}

// For example, a transparent index of 200 with a 16-entry table yields black instead of reading
// past the table.
TPxRGB TableEntry(const std::vector<TPxRGB>& table, int index) {
  return index < static_cast<int>(table.size()) ? table[index] : kBlack;
}

class TGifReader {
 public:
  // The stream, bitmap, mask pointer, progress and record are held by reference, so the caller's
  // objects must outlive the reader.
  TGifReader(TPxStream& stream, TPxBitmap& bitmap, bool ignoreTransparency,
             std::unique_ptr<TPxMask>& alphaMask, bool headerOnly, TPxIOProgress& progress,
             TPxIOParams& p)
      : stream_(stream),
        bitmap_(bitmap),
        ignoreTransparency_(ignoreTransparency),
        alphaMask_(alphaMask),
        headerOnly_(headerOnly),
        progress_(progress),
        p_(p) {}

  // Returns the number of image descriptors seen, decoded or not. The loop ends on abort, at the
  // end of the stream, or at the trailer. Introducer bytes that are neither extension nor
  // descriptor are passed over one at a time.
  int Read() {
    progress_.Report(0);
    if (!ReadHeader()) {
      progress_.Fail(kNoHeaderReason);
      return 0;
    }
    // A header with nothing after it is treated as a failure, not as a file with zero frames.
    if (stream_.Remaining() <= 0) {
      progress_.Fail("GIF: the file ends after its header");
      return 0;
    }
    int frames = 0;
    std::uint8_t introducer = 0;
    while (!progress_.IsAborting() && stream_.ReadExact(&introducer, 1) &&
           introducer != kGifTrailer) {
      if (introducer == kGifExtension) {
        ReadExtension(frames);
      } else if (introducer == kGifImageDescriptor) {
        // A negative or too-large GifImageIndex decodes nothing, yet the header fields and frame
        // count are still reported.
        ReadImage(frames == p_.GifImageIndex);
        ++frames;
      }
    }
    EndRead(frames);
    return frames;
  }

  // Read of frame GifImageIndex from its indexed place.
  void ReadIndexed(const TGifFrameIndex& index) {
    progress_.Report(0);
    if (!ReadHeader()) {
      progress_.Fail(kNoHeaderReason);
      return;
    }
    const int frames = static_cast<int>(index.frames.size());
    if (p_.GifImageIndex >= 0 && p_.GifImageIndex < frames) {
      const TGifFrameIndex::Frame& frame = index.frames[static_cast<std::size_t>(p_.GifImageIndex)];
      control_ = frame.control;
      if (stream_.Seek(frame.descriptor)) ReadImage(true);
    }
    if (progress_.IsAborting()) return;
    // Comments come from the index, not the stream, because only the chosen frame's bytes are
    // read.
    p_.GifComments.insert(p_.GifComments.end(), index.comments.begin(), index.comments.end());
    EndRead(frames);
  }

 private:
  // ImageCount and GifImageCount both get the count; the final 100 % report is skipped after an
  // abort so a failure is not followed by a completed state.
  void EndRead(int frames) {
    p_.ImageCount = frames;
    p_.GifImageCount = frames;
    if (!progress_.IsAborting()) progress_.Report(100);
  }

  // The first three bytes must read GIF. GifVersion takes the first kGifSignatureSize bytes.
  // Without a global table global_ stays empty and GifBackground is left untouched.
  bool ReadHeader() {
    std::uint8_t bytes[kGifHeaderSize];
    if (!stream_.ReadExact(bytes, sizeof bytes) || std::memcmp(bytes, "GIF", 3) != 0) return false;
    TPxByteCursor in(bytes, sizeof bytes);
    p_.GifVersion.assign(reinterpret_cast<const char*>(in.Bytes(kGifSignatureSize).data()),
                         kGifSignatureSize);
    p_.GifScreenWidth = in.U16LE();
    p_.GifScreenHeight = in.U16LE();
    const std::uint8_t packed = in.U8();
    const int background = in.U8();
    p_.GifAspectRatio = in.U8();
    p_.SetDpiX(kDefaultDpi);
    p_.SetDpiY(kDefaultDpi);
    p_.SamplesPerPixel = 1;
    if ((packed & kGifTableFlag) == 0) return true;
    globalSizeField_ = packed & kGifTableSizeMask;
    if (!ReadColourTable(stream_, globalSizeField_, global_)) return false;
    // A background index past the table end reports black.
    p_.GifBackground = TableEntry(global_, background);
    return true;
  }

  void ReadExtension(int frames) {
    std::uint8_t label = 0;
    if (!stream_.ReadExact(&label, 1)) return;
    // A control extension counts only when the next image descriptor will be the wanted one. A
    // failed read resets control_ to defaults, so no partly read values remain.
    if (label == kGifControlLabel && frames == p_.GifImageIndex) {
      if (ReadControl(stream_, control_)) return;
      control_ = {};
      return;
    }
    if (label == kGifCommentLabel) {
      ReadComments(stream_, p_.GifComments);
      return;
    }
    // Application, plain-text and unknown extensions are all skipped by their sub-blocks.
    SkipSubBlocks(stream_);
  }

  // Reads the descriptor and any local table, then either skips the compressed data (code size
  // byte plus sub-blocks) or decodes it. A local table applies only to this frame.
  void ReadImage(bool wanted) {
    std::uint8_t bytes[kDescriptorSize];
    if (!stream_.ReadExact(bytes, sizeof bytes)) return;
    TPxByteCursor in(bytes, sizeof bytes);
    TGifDescriptor d;
    d.left = in.U16LE();
    d.top = in.U16LE();
    d.width = in.U16LE();
    d.height = in.U16LE();
    d.packed = in.U8();
    std::vector<TPxRGB> local;
    const bool hasLocal = (d.packed & kGifTableFlag) != 0;
    // A short local table ends the frame here, though Read still counts it.
    if (hasLocal && !ReadColourTable(stream_, d.packed & kGifTableSizeMask, local)) return;
    if (!wanted) {
      std::uint8_t codeSize = 0;
      if (stream_.ReadExact(&codeSize, 1)) SkipSubBlocks(stream_);
      return;
    }
    const std::vector<TPxRGB>& table = hasLocal ? local : global_;
    // With no table at all, the empty global_ and a size field of 0 are used.
    const int sizeField = hasLocal ? d.packed & kGifTableSizeMask : globalSizeField_;
    ReadWantedFrame(d, table, sizeField);
  }

  // Disposal is bits 2 to 4 of the control's packed byte: packed 0x09 gives (0x09 >> 2) & 7 = 2,
  // while bit 0 is the transparency flag.
  void SetFrameFields(const TGifDescriptor& d, const std::vector<TPxRGB>& table) {
    p_.GifTransparentColor = TableEntry(table, control_.transparentIndex);
    p_.GifLeft = d.left;
    p_.GifTop = d.top;
    p_.Width = p_.StoredWidth = d.width;
    p_.Height = p_.StoredHeight = d.height;
    p_.GifDelay = control_.delay;
    p_.GifTransparent = (control_.packed & kGifTransparentFlag) != 0;
    p_.GifInterlaced = (d.packed & kGifInterlaceFlag) != 0;
    p_.GifDisposal = (control_.packed >> 2) & 7;
  }

  // A frame with pixels, no more than its data can describe; sizes beyond
  // that are not allocated.
  bool FrameSizeJustified(const TGifDescriptor& d) const {
    const std::int64_t pixels = std::int64_t{d.width} * d.height;
    return pixels > 0 && pixels <= stream_.Remaining() * kGifMaxPixelsPerDataByte;
  }

  // Frame fields are set first so a header-only read still reports them. Pixels are decoded before
  // the bitmap is allocated, and the colour map is set only once decoding has succeeded.
  void ReadWantedFrame(const TGifDescriptor& d, const std::vector<TPxRGB>& table, int sizeField) {
    progress_.Report(30);
    SetFrameFields(d, table);
    std::vector<std::uint8_t> pixels;
    if (!headerOnly_) {
      if (!FrameSizeJustified(d)) {
        progress_.Fail("GIF: a " + SizeText(d) + " frame needs more data than the file holds");
        return;
      }
      if (!DecodePixels(d, pixels)) {
        progress_.Fail("GIF: the compressed data of a " + SizeText(d) + " frame is missing");
        return;
      }
      progress_.Report(70);
    }
    p_.ColorMap = table;
    // BitsPerSample follows the table's size field, and the map is padded or cut to
    // 2^BitsPerSample entries; size field 2 gives 3 bits and 8 entries.
    p_.BitsPerSample = sizeField + 1;
    p_.ColorMap.resize(std::size_t{1} << p_.BitsPerSample);
    if (headerOnly_) return;
    const bool blackWhite = IsBlackWhite(table);
    // Remaining is measured after decoding here, so this is what is left beyond this frame's data.
    if (!blackWhite && (d.width > kHugeSide || d.height > kHugeSide) &&
        stream_.Remaining() < kHugeFrameMinBytes) {
      progress_.Fail("GIF: a " + SizeText(d) + " frame needs more data than the file holds");
      return;
    }
    if (!Store(d, pixels, blackWhite)) progress_.FailAllocation("GIF", d.width, d.height);
  }

  static std::string SizeText(const TGifDescriptor& d) {
    return std::to_string(d.width) + " x " + std::to_string(d.height);
  }

  // The buffer starts all zero, so pixels the data never reaches read as index 0. ChooseLzwCodec
  // picks between the record's decoder, the registered one and DecodeGifLzw. Success is judged by
  // the stream moving: DecodeGifLzw puts the stream back where it started on broken data.
  bool DecodePixels(const TGifDescriptor& d, std::vector<std::uint8_t>& pixels) {
    try {
      pixels.assign(static_cast<std::size_t>(d.width) * d.height, 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    const TPxGifLzwDecompress decode =
        ChooseLzwCodec(p_.GifLzwDecompress, LzwCodecs().gifDecompress, DecodeGifLzw);
    const std::int64_t start = stream_.Position();
    decode(stream_, d.height, d.width, pixels.data(), (d.packed & kGifInterlaceFlag) != 0);
    return stream_.Position() != start;
  }

  bool Store(const TGifDescriptor& d, const std::vector<std::uint8_t>& pixels, bool blackWhite) {
    // A black-and-white table gives 1-bit; otherwise NativePixelFormat keeps indices with a
    // palette, and anything else expands to 24-bit colour.
    const TPxPixelFormat format = blackWhite ? px1g : p_.NativePixelFormat ? px8p : px24RGB;
    if (!bitmap_.Allocate(d.width, d.height, format)) return false;
    if (format == px8p) {
      for (int i = 0; i < p_.ColorMapCount(); ++i) bitmap_.SetPaletteEntry(i, p_.ColorMap[i]);
      bitmap_.SetPaletteCount(p_.ColorMapCount());
    }
    for (int y = 0; y < d.height; ++y) {
      const std::uint8_t* in = pixels.data() + static_cast<std::size_t>(y) * d.width;
      StoreRow(in, bitmap_.Scanline(y), d.width, format);
    }
    // The mask is built from the same index buffer, after all rows are stored.
    if (p_.GifTransparent && !ignoreTransparency_) MaskTransparent(d, pixels);
    return true;
  }

  // Packs or expands one row of indices into `out`. In 1-bit rows only index 1 sets a bit, most
  // significant bit first: x = 9 sets 0x40 in byte 1. The 24-bit case writes blue, green, red per
  // pixel, with black for indices past the map.
  void StoreRow(const std::uint8_t* in, std::uint8_t* out, int width, TPxPixelFormat format) {
    switch (format) {
      case px1g:
        // The row is cleared first because bits are only ever ORed in.
        std::memset(out, 0, static_cast<std::size_t>(width + 7) / 8);
        for (int x = 0; x < width; ++x) {
          if (in[x] == 1) out[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        break;
      case px8p: std::memcpy(out, in, static_cast<std::size_t>(width)); break;
      default:
        for (int x = 0; x < width; ++x) {
          const TPxRGB c = TableEntry(p_.ColorMap, in[x]);
          out[3 * x] = c.b;
          out[3 * x + 1] = c.g;
          out[3 * x + 2] = c.r;
        }
    }
  }

  // The mask replaces the caller's pointer only if some pixel matches the transparent index; a
  // failed NewMask leaves the frame without a mask.
  void MaskTransparent(const TGifDescriptor& d, const std::vector<std::uint8_t>& pixels) {
    std::unique_ptr<TPxMask> mask = NewMask(d.width, d.height);
    if (mask == nullptr) return;
    bool used = false;
    for (int y = 0; y < d.height; ++y) {
      const std::uint8_t* in = pixels.data() + static_cast<std::size_t>(y) * d.width;
      std::uint8_t* out = mask->Scanline(y);
      for (int x = 0; x < d.width; ++x) {
        if (in[x] != control_.transparentIndex) continue;
        out[x] = kTransparent;
        used = true;
      }
    }
    if (used) alphaMask_ = std::move(mask);
  }

  TPxStream& stream_;
  TPxBitmap& bitmap_;
  bool ignoreTransparency_;
  // Reference to the caller's pointer, so a new mask is handed out by assignment.
  std::unique_ptr<TPxMask>& alphaMask_;
  bool headerOnly_;
  TPxIOProgress& progress_;
  TPxIOParams& p_;
  // Set by ReadHeader and used by every frame without a local table.
  std::vector<TPxRGB> global_;
  int globalSizeField_ = 0;
  // The control extension that applies to the frame being decoded; defaults when none came before
  // it.
  TGifControl control_;
};

// The one pass of IndexGifStream.
class TGifIndexer {
 public:
  // Holds a reference to the stream, which advances as the pass reads.
  explicit TGifIndexer(TPxStream& stream) : stream_(stream) {}

  // False on a bad header, an empty body, a malformed control extension, or a descriptor or local
  // table cut short. A missing trailer is accepted.
  bool Index(TGifFrameIndex& index) {
    if (!SkipHeader() || stream_.Remaining() <= 0) return false;
    std::uint8_t introducer = 0;
    while (stream_.ReadExact(&introducer, 1) && introducer != kGifTrailer) {
      if (introducer == kGifExtension && !IndexExtension(index)) return false;
      if (introducer == kGifImageDescriptor && !IndexImage(index)) return false;
    }
    return true;
  }

 private:
  bool SkipHeader() {
    std::uint8_t bytes[kGifHeaderSize];
    if (!stream_.ReadExact(bytes, sizeof bytes) || std::memcmp(bytes, "GIF", 3) != 0) return false;
    // Offset 10 is the screen packed byte: six signature bytes, then two each for width and
    // height.
    const std::uint8_t packed = bytes[10];
    std::vector<TPxRGB> table;
    return (packed & kGifTableFlag) == 0 ||
           ReadColourTable(stream_, packed & kGifTableSizeMask, table);
  }

  // A control extension must be one 4-byte sub-block: read as one block of
  // six bytes for its frame, it then ends where skipping it ends.
  bool IndexExtension(TGifFrameIndex& index) {
    std::uint8_t label = 0;
    // A stream ending after the introducer is not an error; the next read in Index ends the loop.
    if (!stream_.ReadExact(&label, 1)) return true;
    if (label == kGifControlLabel) {
      std::uint8_t bytes[kControlBytes];
      if (!stream_.ReadExact(bytes, sizeof bytes) || bytes[0] != kGifControlSize ||
          bytes[kControlBytes - 1] != kGifBlockTerminator) {
        return false;
      }
      TPxByteCursor in(bytes + 1, sizeof bytes - 1);
      control_.packed = in.U8();
      control_.delay = in.U16LE();
      control_.transparentIndex = in.U8();
    } else if (label == kGifCommentLabel) {
      ReadComments(stream_, index.comments);
    } else {
      SkipSubBlocks(stream_);
    }
    return true;
  }

  bool IndexImage(TGifFrameIndex& index) {
    // The recorded position is just past the introducer, where ReadImage expects the descriptor.
    // The control is then reset, so a frame with no extension of its own stores defaults.
    index.frames.push_back({stream_.Position(), control_});
    control_ = {};
    std::uint8_t bytes[kDescriptorSize];
    if (!stream_.ReadExact(bytes, sizeof bytes)) return false;
    // The descriptor's packed byte is its last, ninth byte.
    const std::uint8_t packed = bytes[kDescriptorSize - 1];
    std::vector<TPxRGB> local;
    if ((packed & kGifTableFlag) != 0 &&
        !ReadColourTable(stream_, packed & kGifTableSizeMask, local)) {
      return false;
    }
    std::uint8_t codeSize = 0;
    if (stream_.ReadExact(&codeSize, 1)) SkipSubBlocks(stream_);
    return true;
  }

  TPxStream& stream_;
  TGifControl control_;
};

}  // namespace

bool IndexGifStream(TPxStream& stream, TGifFrameIndex& index) {
  return TGifIndexer(stream).Index(index);
}

void ReadIndexedGifFrame(TPxStream& stream, const TGifFrameIndex& index, TPxBitmap& bitmap,
                         std::unique_ptr<TPxMask>& alphaMask, TPxIOProgress& progress,
                         TPxIOParams& parameters) {
  // On this path transparency is never ignored and pixels are always decoded.
  TGifReader(stream, bitmap, false, alphaMask, false, progress, parameters).ReadIndexed(index);
}

void ReadGifStream(TPxStream& stream, TPxBitmap& bitmap, int& frameCount,
                   bool ignoreTransparency, std::unique_ptr<TPxMask>& alphaMask, bool headerOnly,
                   TPxIOProgress& progress, TPxIOParams& parameters) {
  TGifReader reader(stream, bitmap, ignoreTransparency, alphaMask, headerOnly, progress,
                    parameters);
  frameCount = reader.Read();
}
