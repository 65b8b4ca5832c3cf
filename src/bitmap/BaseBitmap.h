#pragma once

#include <cstdint>

#include "bitmap/Color.h"
#include "bitmap/PixelFormat.h"
#include "bitmap/RowStorage.h"

// What every bitmap offers: rows by index, size, format and palette.
class TPxBaseBitmap {
 public:
  virtual ~TPxBaseBitmap() = default;

  virtual std::uint8_t* Scanline(int row) const = 0;
  virtual int BitsPerPixel() const = 0;
  virtual int Height() const = 0;
  virtual int Width() const = 0;
  virtual TPxPixelFormat PixelFormat() const = 0;
  virtual int RowLength() const = 0;
  virtual TPxRGB* PaletteEntries() = 0;
  // Indexes outside the palette leave the entry untouched.
  virtual void GetPaletteEntry(int index, TPxRGB& entry) const = 0;
  // Indexes outside the palette are ignored.
  virtual void SetPaletteEntry(int index, TPxRGB entry) = 0;
  virtual int PaletteCount() const = 0;
  virtual bool Allocate(int width, int height, TPxPixelFormat format) = 0;
  virtual void Assign(const TPxBaseBitmap& source) = 0;
  virtual void CopyPaletteTo(TPxBaseBitmap& target) const = 0;

  TPxAccessMode Access() const { return access_; }
  void SetAccess(TPxAccessMode mode) { access_ = mode; }

 private:
  TPxAccessMode access_ = TPxAccessMode::ReadWrite;
};
