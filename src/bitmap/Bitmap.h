#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/BaseBitmap.h"
#include "bitmap/Color.h"
#include "bitmap/Dib.h"
#include "bitmap/PixelFormat.h"
#include "bitmap/RowStorage.h"
#include "platform/LargeBlocks.h"

enum TPxLocation : std::uint8_t { pxMemory = 0, pxTempFile = 1, pxTBitmap = 2 };

class TPxBitmap;

// A row kept mapped until this object goes out of scope.
class TPxPinnedRow {
 public:
  TPxPinnedRow(TPxRowStorage* storage, std::uint8_t* row) : storage_(storage), row_(row) {}
  TPxPinnedRow(TPxPinnedRow&& other) noexcept;
  TPxPinnedRow& operator=(TPxPinnedRow&&) = delete;
  TPxPinnedRow(const TPxPinnedRow&) = delete;
  ~TPxPinnedRow();
  std::uint8_t* Data() const { return row_; }

 private:
  TPxRowStorage* storage_;
  std::uint8_t* row_;
};

// Process-wide storage settings.
struct TPxStorageSettings {
  // Bytes above which storage goes to a temporary file; -1 means automatic
  // (total physical memory / 1.3, or 32 MiB when unknown).
  std::int64_t fileStorageThreshold = -1;
  bool segmentsAllowed = true;       // split memory over segments when one block fails
  bool tempFileFallbackAllowed = true;
  // Gets one memory block; replaceable so that tests can make it fail.
  void* (*allocateBlock)(std::size_t bytes) = AllocateLargeBlock;
};
TPxStorageSettings& StorageSettings();
std::int64_t AutomaticFileStorageThreshold();

class TPxBitmap : public TPxBaseBitmap {
 public:
  TPxBitmap();
  TPxBitmap(int width, int height, TPxPixelFormat format);
  ~TPxBitmap() override;
  TPxBitmap(const TPxBitmap&) = delete;
  TPxBitmap& operator=(const TPxBitmap&) = delete;

  // TPxBaseBitmap
  std::uint8_t* Scanline(int row) const override;
  int BitsPerPixel() const override;
  int Height() const override;
  int Width() const override;
  TPxPixelFormat PixelFormat() const override;
  int RowLength() const override;
  TPxRGB* PaletteEntries() override;
  void GetPaletteEntry(int index, TPxRGB& entry) const override;
  void SetPaletteEntry(int index, TPxRGB entry) override;
  int PaletteCount() const override;
  bool Allocate(int width, int height, TPxPixelFormat format) override;
  void Assign(const TPxBaseBitmap& source) override;
  void CopyPaletteTo(TPxBaseBitmap& target) const override;

  // Keeps the pinned row mapped alongside Scanline results.
  TPxPinnedRow PinScanline(int row) const;
  // The rows as one block in memory, bottom row first: Scanline(y) is
  // BottomUpRows() + RowLength() * (Height() - 1 - y). Null when the rows
  // live in segments, a temporary file or a platform bitmap.
  std::uint8_t* BottomUpRows() const;

  int ChannelCount() const;
  bool IsEmpty() const;
  // Bytes of a row that hold pixels: ceil(Width * BitsPerPixel / 8).
  int PixelBytesPerRow() const;

  // Resizing keeps the top-left content; the rest is undefined.
  void SetWidth(int width);
  void SetHeight(int height);
  // A new height whose rows, and the alpha plane's, are all undefined; the
  // palette stays. Memory storage with room for the rows keeps its block.
  void SetHeightDiscardingRows(int height);

  TPxLocation Location() const { return location_; }
  void SetLocation(TPxLocation location);
  int RowAlignment() const { return rowAlignment_; }
  void SetRowAlignment(int bits);
  std::int64_t FileStorageThreshold() const { return fileStorageThreshold_; }
  void SetFileStorageThreshold(std::int64_t bytes) { fileStorageThreshold_ = bytes; }

  void ReleaseStorage(bool releaseAlpha = true);
  // Takes over the other's rows, palette, alpha channel and settings
  // without copying a row; the other ends empty.
  void TakeContentOf(TPxBitmap& other);

  // Converts the pixels in place.
  void SetPixelFormat(TPxPixelFormat format);

  // Palette: the entries and the number of colours in use (256 unless set).
  void SetPaletteCount(int count);
  int PaletteUsed() const { return paletteUsed_; }
  void SetPaletteUsed(int count) { paletteUsed_ = count; }

  // Gray value range of px16g images used when turning them into colour.
  void SetValueRange(int minimum, int maximum);
  bool HasValueRange() const { return rangeMax_ > rangeMin_; }
  int ValueRangeMin() const { return rangeMin_; }
  int ValueRangeMax() const { return rangeMax_; }

  // Alpha channel: px8g, same size, 255 opaque. AlphaChannel creates it.
  TPxBitmap* AlphaChannel();
  bool HasAlphaChannel() const { return alpha_ != nullptr; }
  void RemoveAlphaChannel(bool merge = false, TColor background = 0xFFFFFF);
  bool IsAlphaChannel() const { return isAlphaChannel_; }

  bool AllMax() const { return allMax_; }
  void SetAllMax(bool value) { allMax_ = value; }
  int BlackWhiteMode() const { return blackWhiteMode_; }
  void SetBlackWhiteMode(int mode) { blackWhiteMode_ = mode; }

  // Sets every pixel; for px24RGB and px32RGB the value is a colour.
  void Fill(double value);

  // Platform bitmaps.
  void AssignFromPlatformBitmap(const TPxDib& source);
  TPxDib* PlatformBitmap();
  void WrapPlatformBitmap(TPxDib* dib);
  // The platform bitmap behind pxTBitmap storage, or null.
  TPxDib* CurrentPlatformBitmap() const { return dib_; }

  // Text of the last internal allocation error, empty when none.
  const std::string& LastError() const { return lastError_; }

 private:
  void ResetStorage();
  void ResetGeometry();
  std::vector<TPxRGB>& Palette();
  const std::vector<TPxRGB>& Palette() const;
  bool IsDisplay() const { return location_ == pxTBitmap && dib_ != nullptr; }
  bool AllocateStorage(std::int64_t size);
  bool AllocateInMemory();
  bool AllocateInTempFile();
  bool AllocateDisplay(std::int64_t size);
  void SetGeometry(int width, int height, TPxPixelFormat format);
  void Resize(int width, int height, bool keepRows = true);
  bool RelayoutInMemory(int height);
  void AllocateOrRemember(int width, int height, TPxPixelFormat format);
  void CopySettingsFrom(const TPxBitmap& other);
  void AssignBitmap(const TPxBitmap& source);
  void AssignAlphaFrom(const TPxBitmap& source);
  // Copies min(heights) rows of min(row lengths) bytes from the source.
  void CopyRowsFrom(const TPxBitmap& source);
  // Takes over the other's storage, geometry and palette; the other ends empty.
  void AdoptStorageOf(TPxBitmap& other);
  void MoveTo(TPxLocation location, int rowAlignment);

  // Display storage.
  void SyncWithPlatformBitmap() const;
  void AttachPlatformBitmap(TPxDib* dib, std::unique_ptr<TPxDib> owned);
  void AssignPlatformRows(const TPxDib& source);
  void AssignIntoDisplay(const TPxDib& source);
  void ConvertDisplayFormat(TPxPixelFormat format);

  // Conversion in memory or file storage (PixelConversion.cpp).
  void ConvertPixels(TPxPixelFormat format);

  mutable int width_ = 0;
  mutable int height_ = 0;
  mutable TPxPixelFormat format_ = pxNone;
  mutable int rowLength_ = 0;
  int rowAlignment_ = 32;
  TPxLocation location_ = pxTempFile;
  std::int64_t fileStorageThreshold_;
  bool storageValid_ = false;
  mutable std::unique_ptr<TPxRowStorage> storage_;

  std::vector<TPxRGB> palette_;
  int paletteUsed_ = 256;
  int rangeMin_ = 0;
  int rangeMax_ = 0;

  std::unique_ptr<TPxBitmap> alpha_;
  bool isAlphaChannel_ = false;
  bool allMax_ = false;
  int blackWhiteMode_ = 1;

  // Display storage: the platform bitmap, owned or wrapped.
  mutable TPxDib* dib_ = nullptr;
  std::unique_ptr<TPxDib> ownedDib_;
  mutable int dibBitCount_ = 0;  // bit count the geometry was last read from
  std::string lastError_;
};
