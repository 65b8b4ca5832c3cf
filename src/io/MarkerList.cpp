/*
 * Recognises EXIF and XMP APP1 segments in a list of JPEG markers by comparing the start of each
 * payload with a signature. It can also remove the first EXIF segment.
 */
#include "io/MarkerList.h"

#include <algorithm>
#include <array>

namespace {
// The signature includes the zero byte, so a payload that starts "Exif" without it does not match.
constexpr std::array<std::uint8_t, 5> kExifSignature = {'E', 'x', 'i', 'f', 0};
constexpr std::size_t kXmpMinimumBytes = 30;
constexpr std::size_t kXmpComparedBytes = 24;
}  // namespace

bool IsExifSegment(const TPxMarker& marker) {
  return marker.Marker == kJpegApp1 && marker.Data.size() >= kExifSignature.size() &&
         std::equal(kExifSignature.begin(), kExifSignature.end(), marker.Data.begin());
}

// Only the first match is erased; any later EXIF segments stay.
bool RemoveFirstExifSegment(TPxMarkerList& markers) {
  const auto it = std::find_if(markers.begin(), markers.end(), IsExifSegment);
  if (it == markers.end()) return false;
  markers.erase(it);
  return true;
}

// Only a prefix of the identifier is compared, even though at least 30 payload bytes are required.
bool IsXmpSegment(const TPxMarker& marker) {
  return marker.Marker == kJpegApp1 && marker.Data.size() >= kXmpMinimumBytes &&
         std::equal(kXmpNamespace, kXmpNamespace + kXmpComparedBytes, marker.Data.begin());
}
