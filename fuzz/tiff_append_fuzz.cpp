// Input: one byte, the page index to insert at (signed), then an existing
// file that a 2 x 2 page is appended to. The append must either refuse the
// file or leave a chain that holds one more page than before.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bitmap/Bitmap.h"
#include "codecs/tiff/TiffIfdWriter.h"
#include "codecs/tiff/TiffWriter.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  TPxMemoryStream stream(std::vector<std::uint8_t>(data + 1, data + size));
  TPxBitmap bitmap(2, 2, px24RGB);
  bitmap.Fill(0x123456);
  TPxIOParams params;
  params.TiffImageIndex = static_cast<std::int8_t>(data[0]);
  bool aborting = false;
  TPxIOProgress progress(aborting);
  const int pages = WriteTiffStream(stream, true, &bitmap, progress, params);
  if (aborting) return 0;
  TPxTiffInsertion end;
  if (!FindTiffInsertion(stream, 0, -1, end) || end.pages != pages) std::abort();
  return 0;
}
