/*
 * Pulls metadata out of JPEG marker segments and puts it back before saving. ScanJpegIccProfile
 * walks the raw stream up to the first scan and hands each APP2 payload to IccPieces, which keeps
 * one piece per sequence number and joins them once every announced piece is in. ReadJpegMetadata
 * fills the record's IPTC, EXIF (with resolution and orientation) and XMP from the already
 * collected JpegMarkers. PrepareJpegMarkers rewrites that list, appending rebuilt EXIF and XMP
 * segments at its end, and JpegMarkersToWrite copies the list into code order for writing.
 */
#include "codecs/jpeg/JpegSegments.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "base/Endian.h"
#include "bitmap/Bitmap.h"
#include "bitmap/Orientation.h"
#include "codecs/tiff/TiffReader.h"
#include "codecs/tiff/TiffWriter.h"
#include "io/IOParams.h"
#include "io/Stream.h"
#include "io/StreamPosition.h"

namespace {

// Every marker begins with this byte; NextMarker treats repeats of it as fill and skips them.
constexpr std::uint8_t kMarkerPrefix = 0xFF;
// The stored length counts its own two bytes, so the payload is the length minus 2; a stored
// length below 2 ends the scan.
constexpr std::size_t kSegmentLengthBytes = 2;

constexpr char kIccSignature[] = "ICC_PROFILE";                    // with its zero byte
constexpr std::size_t kIccHeaderBytes = sizeof kIccSignature + 2;  // sequence, count
// pieces_ is indexed directly by the one-based sequence byte, so 256 slots cover every byte value
// and slot 0 stays empty.
constexpr std::size_t kMaxIccPieces = 256;

constexpr std::uint8_t kResolutionResource[] = {'8', 'B', 'I', 'M', 0x03, 0xED};
// Two 8-byte groups, one per axis, each a 32-bit value followed by two 16-bit words.
constexpr std::size_t kResolutionInfoBytes = 16;
constexpr std::uint16_t kPixelsPerInch = 1;
constexpr std::uint16_t kUnitInches = 1;
// Resolutions are stored as 16.16 fixed point, so 300 dpi is written as 300 << 16 = 19660800.
constexpr int kFixedPointShift = 16;

// These markers carry no length field, so the scan moves on without reading one.
bool IsStandalone(std::uint8_t code) {
  return code == kJpegTemporary || (code >= kJpegFirstRestart && code <= kJpegLastRestart) ||
         code == kJpegStartOfImage;
}

// The next marker code of the stream; 0 at its end.
std::uint8_t NextMarker(TPxStream& stream) {
  // The first loop skips any bytes up to a prefix and the second skips repeated prefixes, so FF FF
  // E2 yields E2. A zero code after the prefix also comes back as 0, which callers treat like the
  // end.
  std::uint8_t byte = 0;
  do {
    if (stream.Read(&byte, 1) != 1) return 0;
  } while (byte != kMarkerPrefix);
  do {
    if (stream.Read(&byte, 1) != 1) return 0;
  } while (byte == kMarkerPrefix);
  return byte;
}

// Collects the pieces of an ICC profile segment.
class IccPieces {
 public:
  // Payloads that are shorter than the header or lack the signature are ignored.
  void Offer(const std::vector<std::uint8_t>& payload) {
    if (payload.size() < kIccHeaderBytes ||
        std::memcmp(payload.data(), kIccSignature, sizeof kIccSignature) != 0) {
      return;
    }
    const std::uint8_t sequence = payload[sizeof kIccSignature];
    const std::uint8_t count = payload[sizeof kIccSignature + 1];
    // Sequence numbers must run from 1 up to count.
    if (count == 0 || sequence == 0 || sequence > count) return;
    // The first accepted piece fixes the count. Later pieces that announce a different count, or
    // repeat a sequence already held, are dropped, so the first copy wins and seen_ counts
    // distinct pieces only.
    if (count_ == 0) count_ = count;
    if (count != count_ || !pieces_[sequence].empty()) return;
    pieces_[sequence].assign(payload.begin() + kIccHeaderBytes, payload.end());
    ++seen_;
  }
  bool Complete() const { return count_ != 0 && seen_ == count_; }
  // Pieces are joined in sequence order 1..count_ whatever order they arrived in; the result is
  // empty until Complete.
  std::vector<std::uint8_t> Joined() const {
    std::vector<std::uint8_t> profile;
    if (!Complete()) return profile;
    for (int i = 1; i <= count_; ++i)
      profile.insert(profile.end(), pieces_[i].begin(), pieces_[i].end());
    return profile;
  }

 private:
  std::array<std::vector<std::uint8_t>, kMaxIccPieces> pieces_;
  int count_ = 0;
  int seen_ = 0;
};

// Only the first match of the pattern is used. Any bound that does not fit leaves data unchanged.
void OverwriteResolution(std::vector<std::uint8_t>& data, int dpiX, int dpiY) {
  const auto found = std::search(data.begin(), data.end(), std::begin(kResolutionResource),
                                 std::end(kResolutionResource));
  if (found == data.end()) return;
  std::size_t p = static_cast<std::size_t>(found - data.begin()) + sizeof kResolutionResource;
  if (p >= data.size()) return;
  // The name is a length byte followed by its characters, padded to an even total: length 0 skips
  // 2 bytes, length 3 skips (3+2)&~1 = 4.
  p += (std::size_t{data[p]} + 2) & ~std::size_t{1};  // name, padded to an even count
  if (p + 4 > data.size()) return;
  const std::uint32_t size = LoadBE32(&data[p]);
  p += 4;
  if (size < kResolutionInfoBytes || p + kResolutionInfoBytes > data.size()) return;
  std::uint8_t* info = &data[p];
  for (const int dpi : {dpiX, dpiY}) {
    StoreBE32(info, static_cast<std::uint32_t>(dpi) << kFixedPointShift);
    StoreBE16(info + 4, kPixelsPerInch);
    StoreBE16(info + 6, kUnitInches);
    info += 8;
  }
}

TPxMarkerList::iterator FirstOf(TPxMarkerList& markers, std::uint8_t code) {
  return std::find_if(markers.begin(), markers.end(),
                      [code](const TPxMarker& m) { return m.Marker == code; });
}

// Runs when IPTC changed, or when records exist but the marker list is empty. An empty block
// removes the first APP13; otherwise the first APP13 is refilled in place, or a new APP13 is
// appended.
void PutIptc(TPxIOParams& params) {
  TPxMarkerList& markers = params.JpegMarkers;
  const bool wanted = params.IPTC.Changed() || (params.IPTC.Count() > 0 && markers.empty());
  if (!wanted) return;
  std::vector<std::uint8_t> block = params.IPTC.BuildIptcBlock(true);
  const auto first = FirstOf(markers, kJpegApp13);
  if (block.empty()) {
    if (first != markers.end()) markers.erase(first);
  } else if (first != markers.end()) {
    first->Data = std::move(block);
  } else {
    markers.push_back(TPxMarker{kJpegApp13, std::move(block)});
  }
}

// Only the first XMP segment is removed. A non-empty XmpData is appended behind kXmpNamespace as a
// new APP1 at the end of the list.
void PutXmp(TPxIOParams& params) {
  TPxMarkerList& markers = params.JpegMarkers;
  const auto old = std::find_if(markers.begin(), markers.end(), IsXmpSegment);
  if (old != markers.end()) markers.erase(old);
  if (params.XmpData.empty()) return;
  TPxMarker xmp{kJpegApp1,
                std::vector<std::uint8_t>(std::begin(kXmpNamespace), std::end(kXmpNamespace))};
  xmp.Data.insert(xmp.Data.end(), params.XmpData.begin(), params.XmpData.end());
  markers.push_back(std::move(xmp));
}

// The EXIF resolution when the JFIF header gave only an aspect ratio.
void TakeExifResolution(TPxIOParams& params) {
  // Both values at 1 mean the JFIF header gave no real density, so the EXIF values are used;
  // otherwise the current values are set again through the setters.
  if (params.DpiX == 1 && params.DpiY == 1) {
    params.SetDpiXFloat(params.ExifXResolution);
    params.SetDpiYFloat(params.ExifYResolution);
  } else {
    params.SetDpiX(params.DpiX);
    params.SetDpiY(params.DpiY);
  }
}

}  // namespace

std::vector<std::uint8_t> ScanJpegIccProfile(TPxStream& stream) {
  // The guard puts the stream back where it was, whichever way the loop ends.
  const TPxStreamPositionGuard keep(stream);
  IccPieces pieces;
  std::vector<std::uint8_t> payload;
  while (!pieces.Complete()) {
    const std::uint8_t code = NextMarker(stream);
    // The scan ends at the stream's end, the first scan or the image end, and it also ends on a
    // bad length or a short read.
    if (code == 0 || code == kJpegStartOfScan || code == kJpegEndOfImage) break;
    if (IsStandalone(code)) continue;
    std::uint8_t length[kSegmentLengthBytes];
    if (!stream.ReadExact(length, sizeof length) || LoadBE16(length) < kSegmentLengthBytes) break;
    const std::size_t size = LoadBE16(length) - kSegmentLengthBytes;
    if (code != kJpegApp2) {
      // Other segments are skipped, clamped to the stream size, so an overlong length lands at the
      // end and the next NextMarker returns 0.
      stream.Seek(std::min(stream.Size(), stream.Position() + static_cast<std::int64_t>(size)));
      continue;
    }
    payload.resize(size);
    if (!stream.ReadExact(payload.data(), size)) break;
    pieces.Offer(payload);
  }
  return pieces.Joined();
}

void ReadJpegMetadata(TPxBitmap& bitmap, TPxIOParams& params, bool rotate) {
  for (const TPxMarker& m : params.JpegMarkers) {
    // The first APP13 that parses supplies the IPTC; later ones are not read.
    if (m.Marker == kJpegApp13 && params.IPTC.ParseIptcBlock(m.Data.data(), m.Data.size())) break;
  }
  for (const TPxMarker& m : params.JpegMarkers) {
    if (m.Marker != kJpegApp1 || !ReadExifBlock(m.Data.data(), m.Data.size(), params)) continue;
    TakeExifResolution(params);
    if (params.ExifOrientation > 0) params.SetOrientation(params.ExifOrientation);
    // When ApplyOrientation reports that it turned the bitmap, the stored orientation becomes
    // top-left so it is not applied twice.
    if (rotate && ApplyOrientation(bitmap, params.ExifOrientation))
      params.SetOrientation(orTopLeft);
    break;
  }
  const auto xmp = std::find_if(params.JpegMarkers.begin(), params.JpegMarkers.end(), IsXmpSegment);
  if (xmp != params.JpegMarkers.end()) {
    const auto zero = std::find(xmp->Data.begin(), xmp->Data.end(), 0);
    // XMP is whatever follows the first zero byte; a segment with no zero leaves XmpData empty.
    params.XmpData.assign(zero == xmp->Data.end() ? zero : zero + 1, xmp->Data.end());
  }
}

TPxMarkerList JpegMarkersToWrite(const TPxMarkerList& markers) {
  TPxMarkerList sorted;
  std::copy_if(markers.begin(), markers.end(), std::back_inserter(sorted),
               [](const TPxMarker& m) { return m.Marker != kJpegApp14; });
  // The rank doubles the code and adds 1 for a non-EXIF APP1. With APP1 = 0xE1, EXIF ranks 450,
  // other APP1 segments 451 and APP2 (0xE2) 452, so code order holds. The stable sort keeps list
  // order among equal ranks.
  const auto rank = [](const TPxMarker& m) {
    return m.Marker * 2 + (m.Marker == kJpegApp1 && !IsExifSegment(m) ? 1 : 0);
  };
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const TPxMarker& a, const TPxMarker& b) { return rank(a) < rank(b); });
  return sorted;
}

void PrepareJpegMarkers(TPxIOParams& params) {
  const auto app13 = FirstOf(params.JpegMarkers, kJpegApp13);
  if (app13 != params.JpegMarkers.end()) OverwriteResolution(app13->Data, params.DpiX, params.DpiY);
  PutIptc(params);
  if (params.ExifHasData) {
    std::vector<std::uint8_t> exif = BuildExifBlock(params, true);
    // The rebuilt EXIF replaces the first old one and moves to the end of the list.
    RemoveFirstExifSegment(params.JpegMarkers);
    params.JpegMarkers.push_back(TPxMarker{kJpegApp1, std::move(exif)});
  }
  PutXmp(params);
}
