/*
 * Compresses a page's rows into one zlib stream and inflates zlib strips. The constructor opens
 * the stream, WriteRow feeds each row, Finish closes it, and Deflate drains zlib's output through
 * a 64 KiB buffer to the stream; once ok_ turns false, every later call returns false at once.
 * TiffInflateStrip decodes into a buffer the caller has sized.
 */
#include "codecs/tiff/TiffDeflate.h"

#include <algorithm>
#include <limits>

#include "io/Stream.h"

namespace {

constexpr std::size_t kOutputChunk = 64 * 1024;
// zlib counts bytes in uInt, so longer spans are handed to it in pieces of this size.
constexpr std::size_t kMaxZlibChunk = std::numeric_limits<uInt>::max();

// zlib levels for TiffZipLevel 0, 1 and 2.
constexpr int kZipLevels[] = {1, Z_DEFAULT_COMPRESSION, 9};

}  // namespace

int ZlibLevelOf(int tiffZipLevel) {
  if (tiffZipLevel < 0 || tiffZipLevel > 2) return Z_DEFAULT_COMPRESSION;
  return kZipLevels[tiffZipLevel];
}

TPxTiffDeflateWriter::TPxTiffDeflateWriter(TPxStream& stream, int tiffZipLevel)
    : stream_(stream), buffer_(kOutputChunk) {
  // A failed init leaves ok_ false, so WriteRow and Finish do nothing afterwards.
  ok_ = deflateInit(&zs_, ZlibLevelOf(tiffZipLevel)) == Z_OK;
}

TPxTiffDeflateWriter::~TPxTiffDeflateWriter() { deflateEnd(&zs_); }

bool TPxTiffDeflateWriter::WriteRow(std::span<const std::uint8_t> row) {
  while (ok_ && !row.empty()) {
    const std::size_t n = std::min(row.size(), kMaxZlibChunk);
    // zlib's next_in is not const-qualified, and deflate only reads from it.
    zs_.next_in = const_cast<Bytef*>(row.data());
    zs_.avail_in = static_cast<uInt>(n);
    ok_ = Deflate(Z_NO_FLUSH);
    row = row.subspan(n);
  }
  return ok_;
}

bool TPxTiffDeflateWriter::Finish() {
  if (ok_) ok_ = Deflate(Z_FINISH);
  return ok_;
}

// Runs deflate until it has taken all input (and, when finishing, written
// the stream's end), writing each full chunk of output.
bool TPxTiffDeflateWriter::Deflate(int flush) {
  for (;;) {
    zs_.next_out = buffer_.data();
    zs_.avail_out = static_cast<uInt>(buffer_.size());
    const int result = deflate(&zs_, flush);
    if (result == Z_STREAM_ERROR) return false;
    const std::size_t produced = buffer_.size() - zs_.avail_out;
    if (produced > 0 && !stream_.Write(buffer_.data(), produced)) return false;
    // Without finishing, output space left over means deflate took all the input; when finishing,
    // the loop goes on until zlib reports the stream's end.
    if (flush == Z_FINISH ? result == Z_STREAM_END : zs_.avail_out != 0) return true;
  }
}

std::size_t TiffInflateStrip(std::span<const std::uint8_t> compressed,
                             std::span<std::uint8_t> strip) {
  // Zeroing first makes any part the data does not reach read as zero.
  std::fill(strip.begin(), strip.end(), 0);
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return 0;
  std::size_t produced = 0;
  int result = Z_OK;
  while (result == Z_OK && produced < strip.size()) {
    const std::size_t inChunk = std::min(compressed.size(), kMaxZlibChunk);
    const std::size_t outChunk = std::min(strip.size() - produced, kMaxZlibChunk);
    zs.next_in = const_cast<Bytef*>(compressed.data());
    zs.avail_in = static_cast<uInt>(inChunk);
    zs.next_out = strip.data() + produced;
    zs.avail_out = static_cast<uInt>(outChunk);
    result = inflate(&zs, Z_NO_FLUSH);
    // Advance past the input inflate took; a Z_STREAM_END or error result ends the loop at the
    // next check.
    compressed = compressed.subspan(inChunk - zs.avail_in);
    produced += outChunk - zs.avail_out;
    // No input left and none taken: the strip is short.
    if (result == Z_BUF_ERROR || (result == Z_OK && compressed.empty() && zs.avail_out != 0)) {
      break;
    }
  }
  inflateEnd(&zs);
  return produced;
}
