#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bitmap/PixelRows.h"
#include "formats/ImageMIO.h"
#include "io/TestImages.h"
#include "proc/ImageProc.h"

// A 24-bit pattern image carrying `hidden` in its low bits (none when empty).
inline std::unique_ptr<TPxBitmap> HiddenTextImage(int width, int height, int seed, const std::string& hidden) {
  auto bitmap = PatternBitmap(width, height, px24RGB, seed);
  if (!hidden.empty()) TImageProc(*bitmap).WriteHiddenText(hidden);
  return bitmap;
}

// Writes the images as the pages of one TIFF file.
inline void WriteTiffPages(const std::vector<const TPxBitmap*>& pages, const std::string& path) {
  TImageList list;
  TImageMIO io(&list);
  for (const TPxBitmap* page : pages) list.AppendBitmapEntry(*page);
  io.SaveTiffFile(path, false);
  ASSERT_FALSE(io.Aborting) << io.LastError();
}
