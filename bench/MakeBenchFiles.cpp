// Writes the input files of bench/compare_tools.sh into a directory, through
// our own writers: photo.tif (6000 x 4000 RGB, synthetic), soft1.tif and
// soft2.tif (photograph-like RGB, 6000 x 4000 and 4000 x 3000) and page.tif
// (2480 x 3508 bilevel), all uncompressed; palette.bmp (2000 x 2000, 256
// colours), big.bmp (4000 x 4000 RGB), soft2.bmp (soft2.tif's picture, for
// the tools that read no TIFF), anim.gif (1500 frames of 64 x 48) and
// camera.dng (a 4000 x 3000 12-bit sensor image with a small preview); the
// named ones, or all.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BenchImages.h"
#include "codecs/gif/Gif.h"
#include "codecs/raw/DngFile.h"
#include "formats/ImageIO.h"
#include "io/FileStream.h"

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

constexpr int kAnimationFrames = 1500;
constexpr int kFrameWidth = 64;
constexpr int kFrameHeight = 48;

// One frame of the animation: a moving diagonal ramp over a fixed palette.
std::unique_ptr<TPxBitmap> AnimationFrame(int frame) {
  auto bitmap = std::make_unique<TPxBitmap>();
  if (!bitmap->Allocate(kFrameWidth, kFrameHeight, px8p)) return nullptr;
  for (int i = 0; i < 256; ++i) {
    bitmap->SetPaletteEntry(i,
                            TPxRGB{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                   static_cast<std::uint8_t>(i * 7)});
  }
  for (int y = 0; y < kFrameHeight; ++y) {
    std::uint8_t* row = bitmap->Scanline(y);
    for (int x = 0; x < kFrameWidth; ++x) row[x] = static_cast<std::uint8_t>(x + 2 * y + 3 * frame);
  }
  return bitmap;
}

// A one-frame GIF of the frame in memory; empty on failure.
std::vector<std::uint8_t> OneFrameGif(int frame) {
  auto bitmap = AnimationFrame(frame);
  if (!bitmap) return {};
  TPxIOParams params;
  params.BitsPerSample = 8;
  params.GifDelay = 4;
  bool failed = false;
  TPxIOProgress progress(failed);
  TPxMemoryStream stream;
  WriteGifStream(stream, *bitmap, params, progress);
  return failed ? std::vector<std::uint8_t>{} : stream.Data();
}

// The frames of one-frame files joined after the first file's header and
// global table; they share the palette. Every file ends with an empty
// comment extension and the trailer.
bool SaveAnimation(const std::string& path) {
  constexpr std::size_t kTail = 4;
  std::vector<std::uint8_t> all;
  for (int frame = 0; frame < kAnimationFrames; ++frame) {
    const std::vector<std::uint8_t> one = OneFrameGif(frame);
    if (one.size() <= kGifHeaderSize + kTail) return false;
    const std::size_t head = kGifHeaderSize + 3 * (std::size_t{2} << (one[10] & kGifTableSizeMask));
    all.insert(all.end(), one.begin() + static_cast<std::ptrdiff_t>(frame == 0 ? 0 : head),
               one.end() - kTail);
  }
  all.insert(all.end(), {kGifExtension, kGifCommentLabel, kGifBlockTerminator, kGifTrailer});
  std::string error;
  auto file = TPxFileStream::CreateReplacing(path, &error);
  if (file == nullptr || !file->Write(all.data(), all.size()) || !file->Commit(&error)) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

bool SaveBytes(const std::vector<std::uint8_t>& bytes, const std::string& path) {
  std::string error;
  auto file = TPxFileStream::CreateReplacing(path, &error);
  if (file == nullptr || !file->Write(bytes.data(), bytes.size()) || !file->Commit(&error)) {
    std::fprintf(stderr, "cannot write %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

// The files it writes, each by its name.
struct BenchFile {
  const char* name;
  bool (*write)(const std::string& path);
};

constexpr BenchFile kBenchFiles[] = {
    {"photo.tif", [](const std::string& path) { return Save(PhotoImage(6000, 4000), path, 8, 3); }},
    {"soft1.tif",
     [](const std::string& path) { return Save(SoftPhotoImage(6000, 4000, 11), path, 8, 3); }},
    {"soft2.tif",
     [](const std::string& path) { return Save(SoftPhotoImage(4000, 3000, 23), path, 8, 3); }},
    {"soft2.bmp",
     [](const std::string& path) { return Save(SoftPhotoImage(4000, 3000, 23), path, 8, 3); }},
    {"page.tif", [](const std::string& path) { return Save(PageImage(2480, 3508), path, 1, 1); }},
    {"palette.bmp", [](const std::string& path) { return Save(PaletteImage(2000), path, 8, 1); }},
    {"big.bmp", [](const std::string& path) { return Save(PhotoImage(4000, 4000), path, 8, 3); }},
    {"anim.gif", SaveAnimation},
    {"camera.dng",
     [](const std::string& path) {
       return SaveBytes(raw_test::MakeDng({.width = 4000, .height = 3000}), path);
     }},
};

}  // namespace

// Writes the named files into DIR, or all of them when none is named.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: veilpix_bench_files DIR [FILE...]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::vector<std::string> names(argv + 2, argv + argc);
  for (const std::string& name : names) {
    const auto known = [&name](const BenchFile& file) { return name == file.name; };
    if (std::none_of(std::begin(kBenchFiles), std::end(kBenchFiles), known)) {
      std::fprintf(stderr, "veilpix_bench_files: no file named %s\n", name.c_str());
      return 2;
    }
  }
  for (const BenchFile& file : kBenchFiles) {
    const bool wanted =
        names.empty() || std::find(names.begin(), names.end(), file.name) != names.end();
    if (wanted && !file.write(dir + "/" + file.name)) return 1;
  }
  return 0;
}
