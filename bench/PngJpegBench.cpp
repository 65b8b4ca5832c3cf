// Loading and saving a 6000 x 4000 24-bit photograph-like image as PNG and
// JPEG in memory, each beside a bare library loop doing the same work with
// the same settings, so that the two figures of one run compare directly.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

// After <cstdio>, which the library's header needs.
#include <jpeglib.h>

#include "BenchImages.h"
#include "CodecLoops.h"
#include "codecs/jpeg/Jpeg.h"
#include "codecs/png/Png.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
// Bare buffers pack rows at 6000 * 3 = 18,000 bytes, with no gap between rows.
constexpr int kRowBytes = kWidth * 3;
// The same level goes to our writer and to bare libpng, so both do comparable deflate work.
constexpr int kPngLevel = 5;
constexpr int kJpegQuality = 80;
// Size of VectorDestination's buffer: 65,536 bytes, appended to the output each time libjpeg fills
// it.
constexpr std::size_t kJpegBlock = 64 * 1024;

// ---- Our codecs --------------------------------------------------------------

void SavePng(TPxBitmap& bitmap, TPxMemoryStream& stream) {
  TPxIOParams params;
  params.PngCompressionLevel = kPngLevel;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  stream.Seek(0);
  WritePngStream(stream, bitmap, params, nullptr, progress);
}

void SaveJpeg(TPxBitmap& bitmap, TPxMemoryStream& stream) {
  TPxIOParams params;
  params.JpegQuality = kJpegQuality;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  stream.Seek(0);
  WriteJpegStream(stream, bitmap, params, progress);
}

void LoadPng(TPxMemoryStream& stream, TPxBitmap& bitmap) {
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  stream.Seek(0);
  ReadPngStream(stream, bitmap, params, false, progress);
}

void LoadJpeg(TPxMemoryStream& stream, TPxBitmap& bitmap) {
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  stream.Seek(0);
  ReadJpegStream(stream, nullptr, bitmap, {}, progress, params);
}

// ---- Bare library loops -----------------------------------------------------
// Their pixels lie bottom-up, as the rows of a bitmap in memory do, so that
// both sides walk memory the same way.

std::uint8_t* RowAt(std::vector<std::uint8_t>& pixels, int y) {
  // Stores row y counted from the bottom: y = 0 lands at offset 18,000 * 3999 = 71,982,000, y =
  // 3999 at offset 0.
  return pixels.data() + std::size_t{kRowBytes} * (kHeight - 1 - y);
}

const std::uint8_t* RowAt(const std::vector<std::uint8_t>& pixels, int y) {
  return pixels.data() + std::size_t{kRowBytes} * (kHeight - 1 - y);
}

// ---- Bare libpng -------------------------------------------------------------

struct Memory {
  const std::uint8_t* data;
  std::size_t size;
  // Read position; it never passes size, because PngFromMemory checks before copying.
  std::size_t at;
};

void PngFromMemory(png_structp png, png_bytep out, png_size_t n) {
  auto* memory = static_cast<Memory*>(png_get_io_ptr(png));
  // Since at never exceeds size, the subtraction cannot wrap; png_error jumps back to the setjmp
  // in BarePngRead, which skips the remaining reads.
  if (n > memory->size - memory->at) png_error(png, "short");
  std::memcpy(out, memory->data + memory->at, n);
  memory->at += n;
}

void PngToVector(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  // BarePngWrite clears the vector first, so it ends up holding just this one file.
  out->insert(out->end(), data, data + n);
}

void PngNoFlush(png_structp) {}

void BarePngWrite(const std::vector<std::uint8_t>& pixels, std::vector<std::uint8_t>& out) {
  out.clear();
  // With no error callbacks, libpng's default handler longjmps to png_jmpbuf on error.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // setjmp returns 0 on the direct call; after a libpng error it returns nonzero, the writing is
  // skipped and the structs are still destroyed below.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(png, &out, PngToVector, PngNoFlush);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    // 11,811 pixels per metre, about 300 pixels per inch.
    png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);
    // Rows go unfiltered, leaving deflate at kPngLevel as the compression work.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, kPngLevel);
    // PhotoImage stores blue first and red third, so rows are B, G, R; this swaps them into PNG's
    // R, G, B order while writing.
    png_set_bgr(png);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y) png_write_row(png, RowAt(pixels, y));
    png_write_end(png, info);
  }
  png_destroy_write_struct(&png, &info);
}

void BarePngRead(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& pixels) {
  Memory memory{file.data(), file.size(), 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_set_read_fn(png, &memory, PngFromMemory);
    png_read_info(png, info);
    // Must come before png_read_update_info, which applies the swap back to B, G, R.
    png_set_bgr(png);
    png_read_update_info(png, info);
    for (int y = 0; y < kHeight; ++y) png_read_row(png, RowAt(pixels, y), nullptr);
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
}

// ---- Bare libjpeg ------------------------------------------------------------

struct VectorDestination {
  // pub comes first, so the jpeg_destination_mgr pointer libjpeg holds in info->dest can be cast
  // back to the whole VectorDestination.
  jpeg_destination_mgr pub;
  std::vector<std::uint8_t>* out;
  std::vector<JOCTET> buffer;
};

void InitVector(j_compress_ptr info) {
  auto* d = reinterpret_cast<VectorDestination*>(info->dest);
  // Hands libjpeg the whole buffer again; it runs at the start and after each flush.
  d->pub.next_output_byte = d->buffer.data();
  d->pub.free_in_buffer = d->buffer.size();
}

boolean FlushVector(j_compress_ptr info) {
  auto* d = reinterpret_cast<VectorDestination*>(info->dest);
  // libjpeg calls this only when the buffer is full, so all 65,536 bytes are appended.
  d->out->insert(d->out->end(), d->buffer.begin(), d->buffer.end());
  InitVector(info);
  return TRUE;
}

void TermVector(j_compress_ptr info) {
  auto* d = reinterpret_cast<VectorDestination*>(info->dest);
  // Appends only the used part: with 1,000 bytes still free, 64,536 are appended.
  d->out->insert(d->out->end(), d->buffer.begin(),
                 d->buffer.end() - static_cast<std::ptrdiff_t>(d->pub.free_in_buffer));
}

void BareJpegWrite(const std::vector<std::uint8_t>& pixels, std::vector<std::uint8_t>& out) {
  out.clear();
  jpeg_compress_struct info{};
  // Errors go to libjpeg's standard handler; there is no setjmp recovery here.
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  // Lives on the stack until jpeg_destroy_compress, since info.dest points into it.
  VectorDestination destination{{}, &out, std::vector<JOCTET>(kJpegBlock)};
  destination.pub.init_destination = InitVector;
  destination.pub.empty_output_buffer = FlushVector;
  destination.pub.term_destination = TermVector;
  info.dest = &destination.pub;
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = 3;
  // libjpeg-turbo's BGR input, so rows are read as stored, with no swap.
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  // TRUE keeps quantization values in the baseline range.
  jpeg_set_quality(&info, kJpegQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  for (int y = 0; y < kHeight; ++y) {
    // libjpeg takes a non-const row pointer but only reads input rows.
    JSAMPROW row = const_cast<JSAMPROW>(RowAt(pixels, y));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
}

void BareJpegRead(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& pixels) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  // Set after the header is read and before decompression starts, so output rows come out B, G, R.
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  // output_scanline rises by one with each row read, ending at 4000.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = RowAt(pixels, static_cast<int>(info.output_scanline));
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
}

// ---- Benchmarks --------------------------------------------------------------

std::vector<std::uint8_t> PixelsOf(const TPxBitmap& bitmap) {
  std::vector<std::uint8_t> pixels(std::size_t{kRowBytes} * kHeight);
  // Scanline(y) goes to RowAt(y), so the bare buffer keeps the bitmap's row order in memory.
  for (int y = 0; y < kHeight; ++y) std::memcpy(RowAt(pixels, y), bitmap.Scanline(y), kRowBytes);
  return pixels;
}

using BareWrite = void (*)(const std::vector<std::uint8_t>&, std::vector<std::uint8_t>&);
using BareRead = void (*)(const std::vector<std::uint8_t>&, std::vector<std::uint8_t>&);

// The bare loops reuse their destinations too, as CodecLoops.h does.
void BareSave(benchmark::State& state, BareWrite write) {
  auto bitmap = PhotoImage(kWidth, kHeight);
  if (!bitmap) return state.SkipWithError("cannot allocate the image");
  const std::vector<std::uint8_t> pixels = PixelsOf(*bitmap);
  // Only the packed 72,000,000-byte copy is kept while timing.
  bitmap.reset();
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    // The writers clear out before writing, so its capacity carries over between iterations.
    write(pixels, out);
    benchmark::DoNotOptimize(out.data());
  }
}

void BareLoad(benchmark::State& state, BareWrite write, BareRead read) {
  auto bitmap = PhotoImage(kWidth, kHeight);
  if (!bitmap) return state.SkipWithError("cannot allocate the image");
  std::vector<std::uint8_t> pixels = PixelsOf(*bitmap);
  bitmap.reset();
  std::vector<std::uint8_t> file;
  // Encoded once, outside the loop; each read then overwrites pixels in place.
  write(pixels, file);
  for (auto _ : state) {
    read(file, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
}

// Each of ours and its bare counterpart start from the same PhotoImage picture.
void SavePng24(benchmark::State& state) { SaveLoop(state, PhotoImage(kWidth, kHeight), SavePng); }
void BareSavePng24(benchmark::State& state) { BareSave(state, BarePngWrite); }
void LoadPng24(benchmark::State& state) {
  LoadLoop(state, PhotoImage(kWidth, kHeight), SavePng, LoadPng);
}
void BareLoadPng24(benchmark::State& state) { BareLoad(state, BarePngWrite, BarePngRead); }
void SaveJpeg24(benchmark::State& state) {
  SaveLoop(state, PhotoImage(kWidth, kHeight), SaveJpeg);
}
void BareSaveJpeg24(benchmark::State& state) { BareSave(state, BareJpegWrite); }
void LoadJpeg24(benchmark::State& state) {
  LoadLoop(state, PhotoImage(kWidth, kHeight), SaveJpeg, LoadJpeg);
}
void BareLoadJpeg24(benchmark::State& state) { BareLoad(state, BareJpegWrite, BareJpegRead); }

}  // namespace

// Registered in pairs, so each codec's figure sits next to the bare library's.
BENCHMARK(SavePng24)->Unit(benchmark::kMillisecond);
BENCHMARK(BareSavePng24)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPng24)->Unit(benchmark::kMillisecond);
BENCHMARK(BareLoadPng24)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveJpeg24)->Unit(benchmark::kMillisecond);
BENCHMARK(BareSaveJpeg24)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadJpeg24)->Unit(benchmark::kMillisecond);
BENCHMARK(BareLoadJpeg24)->Unit(benchmark::kMillisecond);
