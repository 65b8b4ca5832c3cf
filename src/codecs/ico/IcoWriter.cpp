/*
 * Writes one image as an icon file: the header and a single directory entry, then the image bytes.
 * The image's larger side decides the encoding. At 256 or more the bitmap goes through the PNG
 * codec with its alpha channel as the mask. Below that it goes through the BMP codec as a 32-bit
 * DIB: the file header is cut off, the height is doubled, and a 1-bit AND mask built from the zero
 * alpha values is appended. The image bytes are built first, so their size is known when the entry
 * is filled. Nothing reaches the stream if encoding aborts, and the record is updated only after
 * both writes succeed.
 */
#include <algorithm>
#include <vector>

#include "base/Endian.h"
#include "codecs/bmp/Bmp.h"
#include "codecs/bmp/BmpHeaders.h"
#include "codecs/ico/Ico.h"
#include "codecs/ico/IcoDirectory.h"
#include "codecs/png/Png.h"

namespace {

constexpr int kPngFromSide = 256;
constexpr int kDirectoryMaxSide = 256;  // stored as 0
constexpr std::size_t kHeightOffset = 8;      // of the info header
constexpr std::size_t kImageSizeOffset = 20;  // of the info header
constexpr std::uint16_t kBitCount = 32;

// The directory has one byte per side, so every side of 256 or more is stored as 0. For example,
// 48 gives 48 and 300 gives 0.
std::uint8_t DirectorySide(int side) {
  return side >= kDirectoryMaxSide ? 0 : static_cast<std::uint8_t>(side);
}

// The AND mask of the alpha channel, bottom row first: bits set where the
// pixel is fully transparent.
std::vector<std::uint8_t> AndMask(TPxBitmap& image) {
  const int width = image.Width();
  const int height = image.Height();
  // Mask rows are padded to whole 32-bit words. A width of 20 gives 4 bytes, and a width of 33
  // gives 8.
  const std::size_t rowBytes = (static_cast<std::size_t>(width) + 31) / 32 * 4;
  // All bits clear means every pixel is opaque. That is what a bitmap without an alpha channel
  // gets.
  std::vector<std::uint8_t> mask(rowBytes * static_cast<std::size_t>(height), 0);
  TPxBitmap* alpha = image.HasAlphaChannel() ? image.AlphaChannel() : nullptr;
  if (alpha == nullptr) return mask;
  for (int k = 0; k < height; ++k) {
    // DIB rows run bottom up, so mask row k comes from image row height - 1 - k.
    const std::uint8_t* a = alpha->Scanline(height - 1 - k);
    std::uint8_t* out = &mask[static_cast<std::size_t>(k) * rowBytes];
    for (int x = 0; x < width; ++x) {
      // The leftmost pixel is a byte's top bit. For example, x = 9 sets 0x40 in byte 1.
      if (a[x] == 0) out[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return mask;
}

// The image as a 32-bit DIB through the BMP codec: its file header dropped,
// the height doubled for the AND mask that follows.
std::vector<std::uint8_t> DibImage(TPxBitmap& bitmap, TPxIOProgress& progress) {
  // The work is done on a copy, so the caller's bitmap is left unchanged. If the copy has no alpha
  // channel after Assign, this is reported as an allocation failure.
  TPxBitmap image;
  image.Assign(bitmap);
  if (image.AlphaChannel() == nullptr) {
    progress.FailAllocation("Icon", bitmap.Width(), bitmap.Height());
    return {};
  }
  // A fresh record, so none of the caller's settings reach the BMP writer. Only 8 bits × 4 samples
  // are asked for.
  TPxIOParams settings;  // 32 bits with the alpha bytes, no resolution
  settings.BitsPerSample = 8;
  settings.SamplesPerPixel = 4;
  TPxMemoryStream bmp;
  WriteBmpStream(bmp, image, settings, true, progress);
  if (progress.IsAborting()) return {};
  // Dropping the BMP file header leaves the info header followed by the pixel data. That is the
  // form an icon entry holds.
  std::vector<std::uint8_t> dib(bmp.Data().begin() + TPxBmpFileHeader::kSize, bmp.Data().end());
  const std::vector<std::uint8_t> mask = AndMask(image);
  // The stored height counts the colour rows and the mask rows. A 32×32 image is stored as 64, and
  // the reader halves it again.
  StoreLE32(&dib[kHeightOffset], static_cast<std::uint32_t>(2 * image.Height()));
  // The image size field covers everything after the info header plus the mask. For example, 4096
  // pixel bytes and a 128-byte mask give 4224.
  StoreLE32(&dib[kImageSizeOffset],
            static_cast<std::uint32_t>(dib.size() - TPxBmpInfoHeader::kSize + mask.size()));
  dib.insert(dib.end(), mask.begin(), mask.end());
  return dib;
}

std::vector<std::uint8_t> PngImage(TPxBitmap& bitmap, const TPxIOParams& parameters,
                                   TPxIOProgress& progress) {
  // Only the resolution is taken from the caller's record. Every other PNG setting keeps the
  // record's default.
  TPxIOParams settings;  // 8 bits per sample, colour: every pixel kept
  settings.DpiX = parameters.DpiX;
  settings.DpiY = parameters.DpiY;
  TPxMemoryStream png;
  // The alpha channel, if there is one, is passed to the PNG writer as its mask, so transparency
  // is kept.
  const TPxMask* mask = bitmap.HasAlphaChannel() ? bitmap.AlphaChannel() : nullptr;
  WritePngStream(png, bitmap, settings, mask, progress);
  return png.Data();
}

}  // namespace

void WriteIcoStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                    TPxIOProgress& progress) {
  // An empty bitmap fails before anything is encoded or written.
  if (bitmap.IsEmpty()) {
    progress.Fail("Icon: there is no image to write");
    return;
  }
  // Either side decides. For example, 256×16 goes to PNG and 255×255 goes to the DIB form.
  const bool png = std::max(bitmap.Width(), bitmap.Height()) >= kPngFromSide;
  const std::vector<std::uint8_t> image =
      png ? PngImage(bitmap, parameters, progress) : DibImage(bitmap, progress);
  // A failed encoder leaves the stream untouched.
  if (progress.IsAborting()) return;
  TPxIcoDirectory directory;
  directory.type = kIcoTypeIcon;
  // The directory holds exactly one entry. Its image starts right after it.
  TPxIcoEntry& entry = directory.entries.emplace_back();
  entry.width = DirectorySide(bitmap.Width());
  entry.height = DirectorySide(bitmap.Height());
  // Planes 1 and 32 bits are stored for both encodings, including the PNG one.
  entry.planes = 1;
  entry.bitCount = kBitCount;
  entry.bytes = static_cast<std::uint32_t>(image.size());
  // The offset is 6 + 16 = 22: the header and the single entry come before the image.
  entry.offset = TPxIcoDirectory::kHeaderSize + TPxIcoEntry::kSize;
  std::uint8_t head[TPxIcoDirectory::kHeaderSize + TPxIcoEntry::kSize];
  directory.WriteHeader(head);
  entry.Write(head + TPxIcoDirectory::kHeaderSize);
  // The header and the image are written in two calls. If either is short, the write failure is
  // reported and the record is left unchanged.
  if (!stream.Write(head, sizeof head) || !stream.Write(image.data(), image.size())) {
    progress.FailWrite(stream);
    return;
  }
  // The record now describes what was stored: PNG or DIB, and 8-bit samples, four per pixel.
  parameters.IcoPngCompressed = png;
  parameters.BitsPerSample = 8;
  parameters.SamplesPerPixel = 4;
}
