#include <cstring>
#include <string>
#include <vector>

#include "base/Endian.h"
#include "codecs/bmp/Bmp.h"
#include "codecs/bmp/BmpHeaders.h"
#include "codecs/ico/Ico.h"
#include "codecs/ico/IcoDirectory.h"
#include "codecs/png/Png.h"

namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kHeightOffset = 8;  // of the info header
constexpr int kAlphaBits = 32;

bool IsPng(const std::vector<std::uint8_t>& data) {
  return data.size() >= sizeof kPngSignature &&
         std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0;
}

// The bytes of the entry's image, checked against the file first.
bool ReadImageBytes(TPxStream& stream, std::int64_t start, std::int64_t fileSize,
                    const TPxIcoEntry& entry, std::vector<std::uint8_t>& data) {
  if (entry.offset > fileSize || entry.bytes > fileSize - entry.offset) return false;
  data.resize(entry.bytes);
  return stream.Seek(start + entry.offset) && stream.ReadExact(data.data(), data.size());
}

void ReadPngImage(std::vector<std::uint8_t> data, TPxBitmap& bitmap, TPxIOParams& p,
                  TPxIOProgress& progress) {
  TPxMemoryStream png(std::move(data));
  ReadPngStream(png, bitmap, p, false, progress);
  p.IcoPngCompressed = true;
}

// Rows of 1-bit AND mask, bottom first: a set bit is a transparent pixel.
// Null when the mask is missing or leaves every pixel opaque.
std::unique_ptr<TPxMask> ReadAndMask(TPxStream& dib, int width, int height) {
  const std::size_t rowBytes = (static_cast<std::size_t>(width) + 31) / 32 * 4;
  if (static_cast<std::int64_t>(rowBytes) * height > dib.Remaining()) return nullptr;
  auto mask = NewMask(width, height);
  if (!mask) return nullptr;
  std::vector<std::uint8_t> row(rowBytes);
  bool anyClear = false;
  for (int k = 0; k < height; ++k) {
    dib.ReadExact(row.data(), row.size());
    std::uint8_t* out = mask->Scanline(height - 1 - k);
    for (int x = 0; x < width; ++x) {
      if ((row[x / 8] >> (7 - x % 8)) & 1) {
        out[x] = 0;
        anyClear = true;
      }
    }
  }
  return anyClear ? std::move(mask) : nullptr;
}

// A DIB whose height counts the colour rows and the AND mask's rows: read
// through the BMP codec with the height halved, then the mask. 32-bit
// images take their alpha from the fourth byte; when every one is 0 (older
// icons) the AND mask decides.
void ReadDibImage(std::vector<std::uint8_t> data, TPxBitmap& bitmap, TPxIOParams& p,
                  TPxIOProgress& progress, std::unique_ptr<TPxMask>& alphaMask) {
  if (data.size() < TPxBmpInfoHeader::kSize || LoadLE32(data.data()) < TPxBmpInfoHeader::kSize) {
    progress.Fail("Icon: the image has no bitmap header");
    return;
  }
  const std::int32_t stored = static_cast<std::int32_t>(LoadLE32(&data[kHeightOffset]));
  const std::int32_t height = (stored < 0 ? -(stored / 2) : stored / 2);
  StoreLE32(&data[kHeightOffset], static_cast<std::uint32_t>(height));
  const int bits = LoadLE16(&data[14]);
  TPxMemoryStream dib(std::move(data));
  ReadBmpStream(dib, bitmap, 0, p, progress, alphaMask,
                {.noFileHeader = true, .ignoreAlpha = bits != kAlphaBits});
  if (progress.IsAborting() || bitmap.IsEmpty()) return;
  // The BMP reader keeps no mask for alpha bytes that are all 255 or all 0.
  const bool alphaBytesUsed = alphaMask != nullptr;
  auto andMask = ReadAndMask(dib, bitmap.Width(), bitmap.Height());
  if (!alphaBytesUsed && andMask) alphaMask = std::move(andMask);
}

}  // namespace

int ReadIcoStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                  TPxIOProgress& progress, std::unique_ptr<TPxMask>& alphaMask) {
  const std::int64_t start = stream.Position();
  const std::int64_t fileSize = stream.Remaining();
  TPxIcoDirectory directory;
  if (const std::string why = directory.Read(stream, fileSize); !why.empty()) {
    progress.Fail("Icon: " + why);
    return 0;
  }
  const int count = static_cast<int>(directory.entries.size());
  const int index = parameters.IcoImageIndex;
  if (index < 0 || index >= count) {
    progress.Fail("Icon: the file has no image " + std::to_string(index + 1) + " (it holds " +
                  std::to_string(count) + ")");
    return count;
  }
  const TPxIcoEntry& entry = directory.entries[static_cast<std::size_t>(index)];
  std::vector<std::uint8_t> data;
  if (!ReadImageBytes(stream, start, fileSize, entry, data)) {
    progress.Fail("Icon: image " + std::to_string(index + 1) + " lies past the end of the file");
    return count;
  }
  parameters.IcoPngCompressed = false;
  if (IsPng(data)) {
    ReadPngImage(std::move(data), bitmap, parameters, progress);
  } else {
    ReadDibImage(std::move(data), bitmap, parameters, progress, alphaMask);
  }
  if (!progress.IsAborting() && bitmap.IsEmpty())
    progress.Fail("Icon: image " + std::to_string(index + 1) + " has no pixels");
  const bool cursor = directory.type == kIcoTypeCursor;
  parameters.CurHotSpotX = cursor ? entry.planes : 0;
  parameters.CurHotSpotY = cursor ? entry.bitCount : 0;
  parameters.SetImageCount(count);
  return count;
}
