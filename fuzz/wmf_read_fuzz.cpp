// Input: a Windows Metafile, drawn to a raster.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TouchRows.h"
#include "codecs/metafile/Metafile.h"

// Draws the metafile into a new bitmap with default params, then passes every row of the raster to
// TouchEveryRow.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TPxMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TPxBitmap bitmap;
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  ReadWmfStream(stream, bitmap, params, 0, progress);
  TouchEveryRow(bitmap);
  return 0;
}
