// TPxBitmap members for display storage (Location pxTBitmap) and the
// exchange with platform bitmaps.
#include "bitmap/DisplayStorage.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "base/Endian.h"
#include "bitmap/Bitmap.h"
#include "platform/PhysicalMemory.h"

namespace {

// Bit count of the platform bitmap that holds a format; 0 when none can.
int DisplayBitCount(TPxPixelFormat format) {
  // px16g also maps to 8 bits, so after AllocateDisplay a px16g bitmap reads back as px8g.
  switch (format) {
    case px1g: return 1;
    case px8p: case px8g: case px16g: return 8;
    case px24RGB: return 24;
    case px32RGB: return 32;
    default: return 0;
  }
}

// AllocateDisplay stores this text in lastError_.
std::string NotAllowedText(TPxPixelFormat format) {
  return std::string(PixelFormatName(format)) +
         " pixel format not allowed when Location=pxTBitmap Please set "
         "TImageView.LegacyBitmap=false.";
}

// A new platform bitmap of a format keeps its colours in its palette.
void SetDisplayPalette(TPxDib& dib, TPxPixelFormat format) {
  // Other formats keep the zeroed palette from Create; px8p entries are copied by the caller.
  if (format == px1g) dib.SetBlackWhitePalette();
  if (format == px8g) dib.SetGrayRampPalette();
}

// Fills a platform bitmap from a bitmap in a displayable format.
bool CopyIntoDib(const TPxBitmap& from, TPxDib& dib) {
  // When the format has no display bit count, nothing is created or copied.
  const int bits = DisplayBitCount(from.PixelFormat());
  if (bits == 0 || !dib.Create(from.Width(), from.Height(), bits)) return false;
  SetDisplayPalette(dib, from.PixelFormat());
  if (from.PixelFormat() == px8p) {
    for (int i = 0; i < std::min<int>(from.PaletteCount(), 256); ++i) {
      from.GetPaletteEntry(i, dib.Palette()[static_cast<std::size_t>(i)]);
    }
  }
  // Only the shorter of the two row lengths is copied, so neither row overruns when the alignments
  // differ.
  const auto bytes = static_cast<std::size_t>(std::min(dib.Stride(), from.RowLength()));
  for (int r = 0; r < from.Height(); ++r) std::memcpy(dib.Row(r), from.Scanline(r), bytes);
  return true;
}

// The shift fills the high bits; e.g. 5-bit 31 becomes 248, not 255.
std::uint8_t Expand5(unsigned v) { return static_cast<std::uint8_t>((v & 0x1F) << 3); }
std::uint8_t Expand6(unsigned v) { return static_cast<std::uint8_t>((v & 0x3F) << 2); }

void CopyRgb16Row(const std::uint8_t* src, std::uint8_t* dst, int width, bool is565) {
  for (int x = 0; x < width; ++x, dst += 3) {
    // Blue is bits 0-4. Green is bits 5-9 (5-5-5) or 5-10 (5-6-5), and red is bits 10-14 or 11-15.
    // Output is blue, green, red.
    const unsigned v = LoadLE16(src + 2 * x);
    dst[0] = Expand5(v);
    dst[1] = is565 ? Expand6(v >> 5) : Expand5(v >> 5);
    dst[2] = is565 ? Expand5(v >> 11) : Expand5(v >> 10);
  }
}

void CopyIndexRow(const std::uint8_t* src, std::uint8_t* dst, int width, int bits) {
  // Pixels are packed high bits first: at 4 bits, pixel 0 uses shift 4 and pixel 1 uses shift 0.
  const int perByte = 8 / bits;
  const unsigned mask = (1u << bits) - 1;
  for (int x = 0; x < width; ++x) {
    const int shift = 8 - bits * (x % perByte + 1);
    dst[x] = static_cast<std::uint8_t>((src[x / perByte] >> shift) & mask);
  }
}

}  // namespace

TPxPixelFormat DisplayFormatOf(const TPxDib& dib, bool isAlphaChannel) {
  switch (dib.BitCount()) {
    case 1: return px1g;
    // An alpha channel is always px8g. Otherwise only an exact 0..255 gray ramp counts as gray,
    // and any other 8-bit palette is px8p.
    case 8: return isAlphaChannel || dib.PaletteIsGrayRamp() ? px8g : px8p;
    case 32: return px32RGB;
    default: return px24RGB;
  }
}

// The size fields are mutable caches of the platform bitmap, which others may change. They are
// re-read only when the width, height or bit count differs from what was last seen.
void TPxBitmap::SyncWithPlatformBitmap() const {
  if (!IsDisplay()) return;
  if (dib_->Width() == width_ && dib_->Height() == height_ && dib_->BitCount() == dibBitCount_) {
    return;
  }
  width_ = dib_->Width();
  height_ = dib_->Height();
  dibBitCount_ = dib_->BitCount();
  format_ = dib_->IsEmpty() ? pxNone : DisplayFormatOf(*dib_, isAlphaChannel_);
  rowLength_ = dib_->Stride();
}

void TPxBitmap::AttachPlatformBitmap(TPxDib* dib, std::unique_ptr<TPxDib> owned) {
  storage_ = std::make_unique<TPxDisplayStorage>(dib);
  ownedDib_ = std::move(owned);
  dib_ = dib;
  // -1 matches no bit count, so the sync below cannot return early.
  dibBitCount_ = -1;  // read the geometry afresh
  location_ = pxTBitmap;
  // Display storage reads its palette from the platform bitmap, so the bitmap's own palette is
  // dropped.
  palette_.clear();
  storageValid_ = true;
  SyncWithPlatformBitmap();
}

// A null dib leaves the bitmap released and empty. A wrapped bitmap is not owned, so ownedDib_
// stays null.
void TPxBitmap::WrapPlatformBitmap(TPxDib* dib) {
  ReleaseStorage(true);
  if (dib != nullptr) AttachPlatformBitmap(dib, nullptr);
}

bool TPxBitmap::AllocateDisplay(std::int64_t size) {
  // The size is refused when it is above physical memory; a reading of zero or less skips the
  // check.
  const std::int64_t memory = TotalPhysicalMemory();
  if (memory > 0 && size > memory) return false;
  if (DisplayBitCount(format_) == 0) {
    lastError_ = NotAllowedText(format_);
    return false;
  }
  auto dib = std::make_unique<TPxDib>();
  if (!dib->Create(width_, height_, DisplayBitCount(format_))) return false;
  // px16g gets a gray ramp like px8g, so it reads back as px8g.
  SetDisplayPalette(*dib, format_ == px16g ? px8g : format_);
  TPxDib* raw = dib.get();
  AttachPlatformBitmap(raw, std::move(dib));
  return true;
}

TPxDib* TPxBitmap::PlatformBitmap() {
  if (IsDisplay()) return dib_;
  // An empty bitmap gets an empty owned platform bitmap, whose format reads as pxNone.
  if (IsEmpty()) {
    ReleaseStorage(true);
    auto dib = std::make_unique<TPxDib>();
    TPxDib* raw = dib.get();
    AttachPlatformBitmap(raw, std::move(dib));
    return dib_;
  }
  // Formats the platform cannot hold are converted to px24RGB first; null results when the move to
  // display storage fails.
  if (DisplayBitCount(PixelFormat()) == 0) SetPixelFormat(px24RGB);
  SetLocation(pxTBitmap);
  return IsDisplay() ? dib_ : nullptr;
}

void TPxBitmap::AssignFromPlatformBitmap(const TPxDib& source) {
  // Device-dependent or empty sources leave this bitmap unchanged.
  if (source.GetKind() == TPxDib::Kind::DeviceDependent || source.IsEmpty()) return;
  if (location_ == pxTBitmap) {
    AssignIntoDisplay(source);
  } else {
    AssignPlatformRows(source);
  }
}

void TPxBitmap::AssignIntoDisplay(const TPxDib& source) {
  const int bits = source.BitCount();
  // These bit counts map directly onto display formats and are copied whole. The copy is made
  // before storage is released, so a failed copy keeps the current content.
  if (bits == 1 || bits == 24 || bits == 32) {
    auto copy = std::make_unique<TPxDib>();
    if (!copy->CopyFrom(source)) return;
    ReleaseStorage(true);
    TPxDib* raw = copy.get();
    AttachPlatformBitmap(raw, std::move(copy));
    return;
  }
  // Other bit counts go through a temporary in-memory px24RGB bitmap. This bitmap changes only
  // once that temporary holds display storage.
  TPxBitmap rows;
  rows.CopySettingsFrom(*this);
  rows.location_ = pxMemory;
  rows.AssignPlatformRows(source);
  rows.SetPixelFormat(px24RGB);
  rows.SetLocation(pxTBitmap);
  if (!rows.IsDisplay()) return;
  alpha_.reset();
  AdoptStorageOf(rows);
}

void TPxBitmap::AssignPlatformRows(const TPxDib& source) {
  const int bits = source.BitCount();
  // Only a 1-bit source with a black-then-white palette becomes px1g. Other 1-, 4- and 8-bit
  // sources become px8p, with their indices expanded to one byte each.
  const bool blackWhite = bits == 1 && source.PaletteIsBlackWhite();
  TPxPixelFormat format = px8p;
  if (blackWhite) format = px1g;
  if (bits == 16 || bits == 24) format = px24RGB;
  if (bits == 32) format = px32RGB;
  storageValid_ = false;
  if (!Allocate(source.Width(), source.Height(), format)) return;
  const int width = source.Width();
  const auto copyBytes = static_cast<std::size_t>(std::min(RowLength(), source.Stride()));
  for (int r = 0; r < source.Height(); ++r) {
    const std::uint8_t* src = source.Row(r);
    std::uint8_t* dst = Scanline(r);
    if (bits == 16) {
      CopyRgb16Row(src, dst, width, source.GetKind() == TPxDib::Kind::Rgb565);
    } else if (format == px8p && bits < 8) {
      CopyIndexRow(src, dst, width, bits);
    } else {
      std::memcpy(dst, src, copyBytes);
    }
  }
  // The source palette is taken whole, e.g. 16 entries for a 4-bit source.
  if (format == px8p) palette_ = source.Palette();
  storageValid_ = false;
}

void TPxBitmap::ConvertDisplayFormat(TPxPixelFormat format) {
  if (IsEmpty()) {
    if (format == px1g || format == px24RGB) format_ = format;
    return;
  }
  const TPxPixelFormat current = PixelFormat();
  // Only px1g to px24RGB and px24RGB to px1g or px8g are rewritten.
  const bool supported = (current == px1g && format == px24RGB) ||
                         (current == px24RGB && (format == px1g || format == px8g));
  if (!supported) return;  // the next read finds the platform bitmap's own format
  TPxBitmap copy;
  copy.CopySettingsFrom(*this);
  copy.location_ = pxMemory;
  // The largest threshold keeps the working copy out of a temporary file.
  copy.fileStorageThreshold_ = INT64_MAX;
  copy.Assign(*this);
  copy.SetPixelFormat(format);
  // When the conversion did not reach the format, the platform bitmap is left untouched.
  if (copy.PixelFormat() != format) return;
  // Rewrite the platform bitmap itself: a wrapped one belongs to a view.
  CopyIntoDib(copy, *dib_);
  dib_->modified = true;
  // The sync re-reads the size, bit count and format that were just written.
  dibBitCount_ = -1;
  SyncWithPlatformBitmap();
}
