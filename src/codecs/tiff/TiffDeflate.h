#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <zlib.h>

class TPxStream;

// zlib level of a TiffZipLevel: 0 fastest, 1 zlib's default, 2 best; other
// values take zlib's default.
int ZlibLevelOf(int tiffZipLevel);

// One zlib stream (header and Adler-32 checksum) over all rows of a page.
class TPxTiffDeflateWriter {
 public:
  TPxTiffDeflateWriter(TPxStream& stream, int tiffZipLevel);
  ~TPxTiffDeflateWriter();
  TPxTiffDeflateWriter(const TPxTiffDeflateWriter&) = delete;
  TPxTiffDeflateWriter& operator=(const TPxTiffDeflateWriter&) = delete;

  // Each returns false once zlib or a stream write has failed.
  bool WriteRow(std::span<const std::uint8_t> row);
  // Ends the zlib stream after the last row.
  bool Finish();

 private:
  bool Deflate(int flush);

  TPxStream& stream_;
  z_stream zs_{};
  std::vector<std::uint8_t> buffer_;
  bool ok_ = false;
};

// Inflates a zlib strip into `strip`, whose size is the strip's expected
// size (rows × row bytes); row k is at k × row bytes. Returns the bytes
// produced; damaged or short data leaves the rest of `strip` zero, and data
// beyond it is ignored.
std::size_t TiffInflateStrip(std::span<const std::uint8_t> compressed,
                             std::span<std::uint8_t> strip);
