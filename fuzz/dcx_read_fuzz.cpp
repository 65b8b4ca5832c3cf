// Input: a multi-page PCX file; its first pages are read, then one more
// page is added to it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TouchRows.h"
#include "codecs/dcx/Dcx.h"

namespace {

constexpr int kMaxPagesRead = 8;

// Rewinds first, because all reads and the append share one stream. Returns the page count the
// reader reports.
int Read(TPxMemoryStream& stream, int page) {
  stream.Seek(0);
  TPxBitmap bitmap;
  TPxIOParams params;
  params.SetImageIndex(page);
  bool aborting = false;
  TPxIOProgress progress(aborting);
  const int count = ReadDcxStream(stream, bitmap, params, progress);
  TouchEveryRow(bitmap);
  return count;
}

void Append(TPxMemoryStream& stream) {
  stream.Seek(0);
  // A zero-filled 3 x 2 px24RGB page, so the write does not depend on the fuzzed input.
  TPxBitmap page(3, 2, px24RGB);
  page.Fill(0);
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  WriteDcxStream(stream, true, page, params, progress);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TPxMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  const int count = Read(stream, 0);
  // Reads pages 1 up to the smaller of the page count and 8, minus one.
  for (int i = 1; i < count && i < kMaxPagesRead; ++i) Read(stream, i);
  Append(stream);
  return 0;
}
