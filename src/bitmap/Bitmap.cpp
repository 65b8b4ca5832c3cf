/*
 * Implements TPxBitmap, whose rows live in memory, temp-file or display (pxTBitmap) row storage,
 * chosen by location and by a byte threshold. Width, height, format and row length are cached
 * fields, which the geometry getters read after calling SyncWithPlatformBitmap. Allocate sets
 * geometry and storage together. Relocation, realignment and resizing allocate a temporary bitmap
 * in the new layout, copy rows into it, then adopt its storage. An optional alpha bitmap follows
 * the owner's size and location but never uses display storage.
 */
#include "bitmap/Bitmap.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "bitmap/DisplayStorage.h"
#include "bitmap/MemoryStorage.h"
#include "bitmap/TempFileStorage.h"
#include "platform/PhysicalMemory.h"

namespace {

constexpr std::int64_t kUnknownMemoryThreshold = 33554432;  // 32 MiB
constexpr int kPaletteSize = 256;


std::int64_t DefaultFileStorageThreshold() {
  const std::int64_t setting = StorageSettings().fileStorageThreshold;
  // A negative setting asks for the automatic threshold.
  return setting < 0 ? AutomaticFileStorageThreshold() : setting;
}

}  // namespace

TPxStorageSettings& StorageSettings() {
  // One instance, shared by every bitmap and created on first use.
  static TPxStorageSettings settings;
  return settings;
}

std::int64_t AutomaticFileStorageThreshold() {
  const std::int64_t total = TotalPhysicalMemory();
  // The threshold is total memory divided by 1.3: 13,000,000,000 bytes gives about 10,000,000,000.
  // An unknown total (zero or less) gives 32 MiB.
  return total > 0 ? static_cast<std::int64_t>(static_cast<double>(total) / 1.3)
                   : kUnknownMemoryThreshold;
}

TPxPinnedRow::TPxPinnedRow(TPxPinnedRow&& other) noexcept
    : storage_(other.storage_), row_(other.row_) {
  // The source is emptied so that only one destructor unpins the row.
  other.storage_ = nullptr;
  other.row_ = nullptr;
}

TPxPinnedRow::~TPxPinnedRow() {
  if (storage_ != nullptr && row_ != nullptr) storage_->UnpinRow(row_);
}

// The threshold is read once here; later changes to the setting do not reach existing bitmaps.
TPxBitmap::TPxBitmap() : fileStorageThreshold_(DefaultFileStorageThreshold()) {}

TPxBitmap::TPxBitmap(int width, int height, TPxPixelFormat format) : TPxBitmap() {
  // A failed allocation leaves the bitmap empty; the result is not kept.
  Allocate(width, height, format);
}

TPxBitmap::~TPxBitmap() = default;

// ---- Geometry -------------------------------------------------------------

std::uint8_t* TPxBitmap::Scanline(int row) const {
  SyncWithPlatformBitmap();
  // Rows outside 0 to height-1, or a bitmap without storage, give nullptr.
  if (storage_ == nullptr || row < 0 || row >= height_) return nullptr;
  return storage_->Row(row);
}

TPxPinnedRow TPxBitmap::PinScanline(int row) const {
  SyncWithPlatformBitmap();
  if (storage_ == nullptr || row < 0 || row >= height_) return TPxPinnedRow(nullptr, nullptr);
  return TPxPinnedRow(storage_.get(), storage_->PinRow(row));
}

std::uint8_t* TPxBitmap::BottomUpRows() const {
  const auto* memory = dynamic_cast<const TPxMemoryStorage*>(storage_.get());
  // Only memory storage offers this; any other storage, or a height of zero, gives nullptr.
  return memory != nullptr && height_ > 0 ? memory->SingleBlock() : nullptr;
}

int TPxBitmap::BitsPerPixel() const {
  SyncWithPlatformBitmap();
  return PixelFormatBits(format_);
}

int TPxBitmap::Height() const {
  SyncWithPlatformBitmap();
  return height_;
}

int TPxBitmap::Width() const {
  SyncWithPlatformBitmap();
  return width_;
}

TPxPixelFormat TPxBitmap::PixelFormat() const {
  SyncWithPlatformBitmap();
  return format_;
}

int TPxBitmap::RowLength() const {
  SyncWithPlatformBitmap();
  return rowLength_;
}

int TPxBitmap::ChannelCount() const {
  SyncWithPlatformBitmap();
  return PixelFormatChannels(format_);
}

bool TPxBitmap::IsEmpty() const {
  return Width() == 0 || Height() == 0 || RowLength() == 0 || BitsPerPixel() == 0;
}

int TPxBitmap::PixelBytesPerRow() const {
  // Pixel bytes without row padding, rounded up: width 10 at 1 bit gives 2. The 64-bit product
  // keeps wide rows from overflowing.
  return static_cast<int>((std::int64_t{Width()} * BitsPerPixel() + 7) / 8);
}

void TPxBitmap::SetGeometry(int width, int height, TPxPixelFormat format) {
  width_ = width;
  height_ = height;
  format_ = format;
  rowLength_ = static_cast<int>(RowLengthFor(width, PixelFormatBits(format), rowAlignment_));
}

void TPxBitmap::ResetGeometry() {
  width_ = height_ = rowLength_ = 0;
  format_ = pxNone;
}

// ---- Palette --------------------------------------------------------------

std::vector<TPxRGB>& TPxBitmap::Palette() { return IsDisplay() ? dib_->Palette() : palette_; }

// A display bitmap keeps its palette in the display object, so both overloads read that palette
// instead of palette_.
const std::vector<TPxRGB>& TPxBitmap::Palette() const {
  return IsDisplay() ? dib_->Palette() : palette_;
}

TPxRGB* TPxBitmap::PaletteEntries() { return Palette().empty() ? nullptr : Palette().data(); }

void TPxBitmap::GetPaletteEntry(int index, TPxRGB& entry) const {
  if (index >= 0 && index < PaletteCount()) entry = Palette()[index];
}

void TPxBitmap::SetPaletteEntry(int index, TPxRGB entry) {
  if (index >= 0 && index < PaletteCount()) Palette()[index] = entry;
}

int TPxBitmap::PaletteCount() const { return static_cast<int>(Palette().size()); }

void TPxBitmap::SetPaletteCount(int count) {
  if (IsDisplay()) return;  // the platform bitmap's palette has its own size
  // The count is clamped to 0..256: 300 becomes 256 and -1 becomes 0.
  palette_.resize(static_cast<std::size_t>(std::clamp(count, 0, kPaletteSize)));
}

void TPxBitmap::CopyPaletteTo(TPxBaseBitmap& target) const {
  auto* bitmap = dynamic_cast<TPxBitmap*>(&target);
  // A non-display TPxBitmap takes the whole palette and paletteUsed_. Other targets get the
  // entries one by one, and they ignore any past their own size.
  if (bitmap != nullptr && !bitmap->IsDisplay()) {
    bitmap->palette_ = Palette();
    bitmap->paletteUsed_ = paletteUsed_;
    return;
  }
  for (int i = 0; i < PaletteCount(); ++i) target.SetPaletteEntry(i, Palette()[i]);
}

void TPxBitmap::SetValueRange(int minimum, int maximum) {
  rangeMin_ = minimum;
  rangeMax_ = maximum;
}

// ---- Storage --------------------------------------------------------------

bool TPxBitmap::Allocate(int width, int height, TPxPixelFormat format) {
  // Storage marked valid with matching geometry keeps its rows; other code clears storageValid_ to
  // force a new allocation here.
  if (storageValid_ && width == Width() && height == Height() && format == PixelFormat()) {
    return true;
  }
  // Rows and alpha are released first, so any failure below leaves an empty bitmap without alpha.
  ReleaseStorage(true);
  lastError_.clear();
  if (width < 1 || height < 1 || !IsValidPixelFormat(format) || format == pxNone) return false;
  const std::int64_t rowLength = RowLengthFor(width, PixelFormatBits(format), rowAlignment_);
  // A negative row length from RowLengthFor counts as failure.
  if (rowLength < 0) return false;
  SetGeometry(width, height, format);
  if (!AllocateStorage(rowLength * height)) {
    ResetStorage();
    return false;
  }
  // 8-bit paletted bitmaps get at least 256 entries.
  if (PixelFormat() == px8p && Palette().size() < kPaletteSize) Palette().resize(kPaletteSize);
  storageValid_ = true;
  allMax_ = false;
  return true;
}

bool TPxBitmap::AllocateStorage(std::int64_t size) {
  // Display storage is never moved; otherwise the threshold picks the place. With a 32 MiB
  // threshold, a 40 MiB request asked for in memory goes to a temp file, and a 10 MiB request
  // asked for in a temp file goes to memory. A size equal to the threshold stays where it was
  // asked.
  if (location_ == pxTBitmap) return AllocateDisplay(size);
  if (location_ == pxTempFile && size < fileStorageThreshold_) location_ = pxMemory;
  if (location_ == pxMemory && size > fileStorageThreshold_) location_ = pxTempFile;
  if (location_ == pxTempFile) {
    if (AllocateInTempFile()) return true;
    // A temp file that fails always falls back to memory.
    location_ = pxMemory;
    return AllocateInMemory();
  }
  if (AllocateInMemory()) return true;
  // Memory that fails falls back to a temp file only when the settings allow it.
  if (!StorageSettings().tempFileFallbackAllowed) return false;
  location_ = pxTempFile;
  return AllocateInTempFile();
}

bool TPxBitmap::AllocateInMemory() {
  storage_ = TPxMemoryStorage::Create(rowLength_, height_, StorageSettings().segmentsAllowed);
  return storage_ != nullptr;
}

bool TPxBitmap::AllocateInTempFile() {
  storage_ = TPxTempFileStorage::Create(rowLength_, height_, Access());
  return storage_ != nullptr;
}

void TPxBitmap::ResetStorage() {
  // Location, alignment, threshold and alpha are kept; rows, palette and geometry are not.
  storage_.reset();
  ownedDib_.reset();
  dib_ = nullptr;
  dibBitCount_ = 0;
  palette_.clear();
  ResetGeometry();
  storageValid_ = false;
}

void TPxBitmap::ReleaseStorage(bool releaseAlpha) {
  ResetStorage();
  if (releaseAlpha) alpha_.reset();
}

void TPxBitmap::TakeContentOf(TPxBitmap& other) {
  if (&other == this) return;
  CopySettingsFrom(other);
  rangeMin_ = other.rangeMin_;
  rangeMax_ = other.rangeMax_;
  // The ranges move over, and the source's ranges are zeroed.
  other.rangeMin_ = other.rangeMax_ = 0;
  // AdoptStorageOf clears allMax_, so it is saved first and restored afterwards.
  const bool allMax = other.allMax_;
  AdoptStorageOf(other);
  allMax_ = allMax;
  // The alpha bitmap moves too, leaving the source without one.
  alpha_ = std::move(other.alpha_);
}

void TPxBitmap::CopySettingsFrom(const TPxBitmap& other) {
  // Only storage settings are copied; no pixels, palette or geometry.
  fileStorageThreshold_ = other.fileStorageThreshold_;
  location_ = other.location_;
  rowAlignment_ = other.rowAlignment_;
  blackWhiteMode_ = other.blackWhiteMode_;
}

namespace {

// A bitmap whose rows stay where they are (memory or display storage) into
// file storage of the same geometry.
bool WriteRowsToFile(TPxTempFileStorage& file, const TPxBitmap& source) {
  // Works only when row length and height match; false sends the caller to its other paths.
  if (file.RowLength() != source.RowLength() || file.Height() != source.Height()) return false;
  std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(source.Height()));
  for (int r = 0; r < source.Height(); ++r) {
    rows[static_cast<std::size_t>(r)] = source.Scanline(r);
    // A missing source row stops the copy before anything is written.
    if (rows[static_cast<std::size_t>(r)] == nullptr) return false;
  }
  return file.WriteRows(rows);
}

}  // namespace

void TPxBitmap::CopyRowsFrom(const TPxBitmap& source) {
  auto* file = dynamic_cast<TPxTempFileStorage*>(storage_.get());
  auto* sourceFile = dynamic_cast<const TPxTempFileStorage*>(source.storage_.get());
  // Paths are tried in order: file to file as a whole, then memory or display rows into a file,
  // else row by row, clipped to the smaller height and row length.
  if (file != nullptr && sourceFile != nullptr && file->CopyFileFrom(*sourceFile)) return;
  if (file != nullptr && sourceFile == nullptr && WriteRowsToFile(*file, source)) return;
  const int rows = std::min(Height(), source.Height());
  const auto bytes = static_cast<std::size_t>(std::min(RowLength(), source.RowLength()));
  for (int r = 0; r < rows; ++r) std::memcpy(Scanline(r), source.Scanline(r), bytes);
}

void TPxBitmap::AdoptStorageOf(TPxBitmap& other) {
  storage_ = std::move(other.storage_);
  ownedDib_ = std::move(other.ownedDib_);
  // The display pointer is taken before the source resets it.
  dib_ = other.dib_;
  dibBitCount_ = other.dibBitCount_;
  width_ = other.width_;
  height_ = other.height_;
  format_ = other.format_;
  rowLength_ = other.rowLength_;
  rowAlignment_ = other.rowAlignment_;
  location_ = other.location_;
  palette_ = std::move(other.palette_);
  paletteUsed_ = other.paletteUsed_;
  storageValid_ = other.storageValid_;
  allMax_ = false;
  // The source keeps its settings but loses storage, palette and geometry.
  other.ResetStorage();
}

void TPxBitmap::MoveTo(TPxLocation location, int rowAlignment) {
  TPxBitmap target;
  target.CopySettingsFrom(*this);
  target.location_ = location;
  target.rowAlignment_ = rowAlignment;
  // If the new layout cannot be allocated, the bitmap stays as it was.
  if (!target.Allocate(Width(), Height(), PixelFormat())) return;
  target.CopyRowsFrom(*this);
  // Only 8-bit paletted bitmaps carry the palette over; paletteUsed_ is always copied.
  if (PixelFormat() == px8p) CopyPaletteTo(target);
  target.paletteUsed_ = paletteUsed_;
  const bool allMax = allMax_;
  AdoptStorageOf(target);
  allMax_ = allMax;
  // Cleared so that the next Allocate of the same geometry allocates afresh.
  storageValid_ = false;
}

void TPxBitmap::SetLocation(TPxLocation location) {
  if (location == location_) return;
  // With nothing to move, only the location is recorded.
  if (IsEmpty()) {
    ResetStorage();
    location_ = location;
  } else {
    // 16-bit grey becomes 8-bit grey before a move to display storage.
    if (location == pxTBitmap && PixelFormat() == px16g) SetPixelFormat(px8g);
    MoveTo(location, rowAlignment_);
  }
  if (alpha_ != nullptr) {
    alpha_->fileStorageThreshold_ = fileStorageThreshold_;
    // The alpha follows the move, but uses memory in place of display storage.
    alpha_->SetLocation(location == pxTBitmap ? pxMemory : location);
  }
}

void TPxBitmap::SetRowAlignment(int bits) {
  // Only multiples of 8 from 8 up are taken: 32 is taken, while 12 and 0 are ignored.
  if (bits < 8 || bits % 8 != 0 || bits == rowAlignment_) return;
  // Empty or display bitmaps only record the new alignment; other bitmaps are laid out again
  // through MoveTo.
  if (IsEmpty() || IsDisplay()) {
    rowAlignment_ = bits;
    storageValid_ = false;
    return;
  }
  MoveTo(location_, bits);
}

void TPxBitmap::SetWidth(int width) { Resize(width, Height()); }

void TPxBitmap::SetHeight(int height) { Resize(Width(), height); }

// Row contents are not kept, which lets Resize try a relayout in place.
void TPxBitmap::SetHeightDiscardingRows(int height) { Resize(Width(), height, false); }

// A bitmap without storage remembers size and format until the three allow an
// allocation, so that they can be set one after the other.
void TPxBitmap::AllocateOrRemember(int width, int height, TPxPixelFormat format) {
  if (width >= 1 && height >= 1 && format != pxNone) {
    Allocate(width, height, format);  // a failure leaves the bitmap empty
    return;
  }
  // Negative sizes are remembered as 0.
  SetGeometry(std::max(width, 0), std::max(height, 0), format);
}

// Keeps the top-left content when asked.
void TPxBitmap::Resize(int width, int height, bool keepRows) {
  // The same size does nothing, even when rows are to be dropped.
  if (width == Width() && height == Height()) return;
  const TPxPixelFormat format = PixelFormat();
  if (storage_ == nullptr) {
    AllocateOrRemember(width, height, format);
    return;
  }
  // The same width without kept rows may lay the rows again over the existing memory block instead
  // of allocating.
  if (!keepRows && width == Width() && RelayoutInMemory(height)) {
    if (alpha_ != nullptr) alpha_->Resize(width, height, false);
    return;
  }
  TPxBitmap target;
  target.CopySettingsFrom(*this);
  if (!target.Allocate(width, height, format)) {
    // A failed allocation empties the bitmap, alpha included.
    ReleaseStorage(true);
    return;
  }
  if (keepRows) target.CopyRowsFrom(*this);
  if (format == px8p) CopyPaletteTo(target);
  // The alpha is resized the same way, keeping or dropping its rows.
  if (alpha_ != nullptr) alpha_->Resize(width, height, keepRows);
  AdoptStorageOf(target);
}

// The rows laid anew over the memory block they are in, when it has room
// and the new size stays below the file storage threshold.
bool TPxBitmap::RelayoutInMemory(int height) {
  auto* memory = dynamic_cast<TPxMemoryStorage*>(storage_.get());
  // The 64-bit product avoids overflow. 4000-byte rows at height 10,000 make 40,000,000 bytes,
  // which is over a 32 MiB threshold, so a new allocation follows instead.
  if (memory == nullptr || std::int64_t{rowLength_} * height > fileStorageThreshold_ || !memory->Relayout(height)) {
    return false;
  }
  height_ = height;
  allMax_ = false;
  return true;
}

// ---- Copy -----------------------------------------------------------------

void TPxBitmap::Assign(const TPxBaseBitmap& source) {
  if (&source == this) return;
  if (const auto* bitmap = dynamic_cast<const TPxBitmap*>(&source)) {
    AssignBitmap(*bitmap);
    return;
  }
  // Any other kind of bitmap is copied row by row, clipped to the smaller row length, with its
  // palette; alpha is dropped.
  if (!Allocate(source.Width(), source.Height(), source.PixelFormat())) return;
  const auto bytes = static_cast<std::size_t>(std::min(RowLength(), source.RowLength()));
  for (int r = 0; r < Height(); ++r) std::memcpy(Scanline(r), source.Scanline(r), bytes);
  source.CopyPaletteTo(*this);
  alpha_.reset();
  storageValid_ = false;
}

void TPxBitmap::AssignBitmap(const TPxBitmap& source) {
  // An empty source empties this bitmap, alpha included, but its allMax_ is copied.
  if (source.IsEmpty()) {
    ReleaseStorage(true);
    allMax_ = source.allMax_;
    return;
  }
  // Alignment is taken first so that Allocate lays out the rows the same way; clearing
  // storageValid_ makes it reallocate even when the geometry matches.
  if (rowAlignment_ != source.rowAlignment_) {
    rowAlignment_ = source.rowAlignment_;
    storageValid_ = false;
  }
  if (!Allocate(source.Width(), source.Height(), source.PixelFormat())) return;
  CopyRowsFrom(source);
  if (source.PaletteCount() > 0) source.CopyPaletteTo(*this);
  paletteUsed_ = source.paletteUsed_;
  rangeMin_ = source.rangeMin_;
  rangeMax_ = source.rangeMax_;
  allMax_ = source.allMax_;
  AssignAlphaFrom(source);
  storageValid_ = false;
}

void TPxBitmap::AssignAlphaFrom(const TPxBitmap& source) {
  // An alpha bitmap never gets an alpha of its own, and a source without alpha clears ours.
  if (source.alpha_ == nullptr || isAlphaChannel_) {
    alpha_.reset();
    return;
  }
  if (alpha_ == nullptr) {
    alpha_ = std::make_unique<TPxBitmap>();
    alpha_->isAlphaChannel_ = true;
    alpha_->fileStorageThreshold_ = fileStorageThreshold_;
    // A new alpha takes the owner's threshold and location, with memory in place of display
    // storage.
    alpha_->location_ = location_ == pxTBitmap ? pxMemory : location_;
  }
  alpha_->Assign(*source.alpha_);
}

// ---- Conversion -----------------------------------------------------------

void TPxBitmap::SetPixelFormat(TPxPixelFormat format) {
  // Invalid formats, pxNone and the current format are ignored.
  if (!IsValidPixelFormat(format) || format == pxNone || format == PixelFormat()) return;
  if (location_ == pxTBitmap) {
    ConvertDisplayFormat(format);
  } else if (storage_ == nullptr) {
    // Without storage, the format is remembered, or allocated when the geometry is complete.
    AllocateOrRemember(width_, height_, format);
  } else {
    ConvertPixels(format);
  }
}
