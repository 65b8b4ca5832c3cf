// Writes the input files of bench/compare_tools.sh into a directory, through
// our own writers: photo.tif (6000 x 4000 RGB) and page.tif (2480 x 3508
// bilevel), both uncompressed, and palette.bmp (2000 x 2000, 256 colours).
#include <cstdio>
#include <memory>
#include <string>

#include "BenchImages.h"
#include "formats/ImageIO.h"

namespace {

// Saves with `bits` bits per sample and `samples` samples per pixel;
// false, with the reason printed, on failure.
bool Save(std::unique_ptr<TPxBitmap> bitmap, const std::string& path, int bits, int samples) {
  if (!bitmap) {
    std::fprintf(stderr, "cannot allocate the image for %s\n", path.c_str());
    return false;
  }
  TImageIO io(bitmap.get());
  io.Params().BitsPerSample = bits;
  io.Params().SamplesPerPixel = samples;
  io.Params().TiffCompression = tcNone;
  io.SaveToFile(path);
  if (io.Aborting()) {
    std::fprintf(stderr, "%s\n", io.LastError().c_str());
    return false;
  }
  return true;
}

std::unique_ptr<TPxBitmap> PaletteImage(int side) {
  auto bitmap = PhotoImage(side, side);
  if (bitmap) bitmap->SetPixelFormat(px8p);
  return bitmap;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: veilpix_bench_files DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const bool ok = Save(PhotoImage(6000, 4000), dir + "/photo.tif", 8, 3) &&
                  Save(PageImage(2480, 3508), dir + "/page.tif", 1, 1) &&
                  Save(PaletteImage(2000), dir + "/palette.bmp", 8, 1);
  return ok ? 0 : 1;
}
