#include "codecs/tiff/TiffProbe.h"

#include <cstdint>
#include <optional>

#include "codecs/tiff/TiffIfd.h"
#include "io/Stream.h"
#include "io/StreamPosition.h"

namespace {

constexpr std::uint8_t kBigEndianRejectByte = 0xBA;  // byte 8 of "MM" files that are not TIFF

// Tags that every HD Photo file has in its first IFD.
constexpr std::uint16_t kHdPhotoTags[] = {48256, 48257, 48129, 48320, 48321};

constexpr std::uint32_t kPhotometricCfa = 32803;
constexpr std::uint32_t kPhotometricLinearRaw = 34892;
constexpr std::uint32_t kDngVersionCount = 4;
constexpr std::uint32_t kRawThumbnailLimit = 200;

// The file header and the byte after it.
struct Header : TPxTiffHeader {
  std::uint8_t byte8 = 0;
};

std::optional<Header> ReadHeader(TPxStream& stream) {
  const std::optional<TPxTiffHeader> tiff = ReadTiffHeader(stream);
  if (!tiff) return std::nullopt;
  Header header{*tiff};
  stream.Read(&header.byte8, 1);  // an 8-byte file has none: 0
  return header;
}

// Runs `check` on the header and the first IFD of the file at the stream's
// position; false when either cannot be read. The position is restored.
template <typename Check>
bool CheckFirstIfd(TPxStream& stream, Check check) {
  TPxStreamPositionGuard guard(stream);
  const std::optional<Header> header = ReadHeader(stream);
  if (!header) return false;
  const TPxTiffFile file(stream, guard.Start(), header->bigEndian);
  const std::optional<TPxTiffIfd> ifd = ReadIfd(file, header->firstIfd);
  return ifd && check(*header, *ifd);
}

}  // namespace

bool IsTiffStream(TPxStream& stream) {
  const std::int64_t size = stream.Size();
  if (size <= static_cast<std::int64_t>(kTiffHeaderBytes)) return false;
  return CheckFirstIfd(stream, [size](const Header& header, const TPxTiffIfd& ifd) {
    if (header.firstIfd >= size) return false;
    if (header.bigEndian && header.byte8 == kBigEndianRejectByte) return false;
    return ifd.Has(kTagImageWidth) && ifd.Has(kTagImageLength);
  });
}

bool IsCameraRawTiff(TPxStream& stream) {
  return CheckFirstIfd(stream, [](const Header&, const TPxTiffIfd& ifd) {
    const TPxTiffIfdEntry* dng = ifd.Find(kTagDngVersion);
    if (dng != nullptr && dng->type == kTiffByte && dng->count == kDngVersionCount) return true;
    const TPxTiffIfdEntry* photometric = ifd.Find(kTagPhotometric);
    if (photometric != nullptr && photometric->type == kTiffShort && photometric->count == 1) {
      const std::uint32_t kind = ifd.Integer(kTagPhotometric, 0);
      if (kind == kPhotometricCfa || kind == kPhotometricLinearRaw) return true;
    }
    return ifd.Has(kTagSubIfds) && ifd.Has(kTagTiffEpStandardId) &&
           ifd.Integer(kTagImageWidth, 0) < kRawThumbnailLimit &&
           ifd.Integer(kTagImageLength, 0) < kRawThumbnailLimit;
  });
}

bool IsHdPhotoStream(TPxStream& stream) {
  if (stream.Size() <= static_cast<std::int64_t>(kTiffHeaderBytes)) return false;
  return CheckFirstIfd(stream, [](const Header& header, const TPxTiffIfd& ifd) {
    if (header.bigEndian) return false;
    for (std::uint16_t tag : kHdPhotoTags) {
      if (!ifd.Has(tag)) return false;
    }
    return true;
  });
}
