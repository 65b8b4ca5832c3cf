// Input: a GIF file, loaded frame by frame into a list as the application's
// input list loads it, every frame composited over the ones before.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/ImageMIO.h"
#include "io/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TImageList list;
  TImageMIO mio(&list);
  TPxMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  mio.LoadGifStream(stream);
  // Touch the last row of every entry, so that a short allocation shows up.
  for (int i = 0; i < list.EntryCount(); ++i) {
    const TPxBitmap& image = list.EntryImage(i);
    if (image.IsEmpty()) continue;
    volatile std::uint8_t last = image.Scanline(image.Height() - 1)[image.PixelBytesPerRow() - 1];
    (void)last;
  }
  return 0;
}
