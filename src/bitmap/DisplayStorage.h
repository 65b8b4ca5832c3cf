#pragma once

#include <cstdint>

#include "bitmap/Dib.h"
#include "bitmap/PixelFormat.h"
#include "bitmap/RowStorage.h"

// Rows of a platform bitmap, owned or wrapped by the bitmap that uses them.
class TPxDisplayStorage : public TPxRowStorage {
 public:
  explicit TPxDisplayStorage(TPxDib* dib) : dib_(dib) {}
  std::uint8_t* Row(int row) override { return dib_->Row(row); }

 private:
  TPxDib* dib_;
};

// The pixel format a platform bitmap shows as.
TPxPixelFormat DisplayFormatOf(const TPxDib& dib, bool isAlphaChannel);
