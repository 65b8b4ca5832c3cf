#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// JPEG marker codes kept with an image.
constexpr std::uint8_t kJpegApp0 = 0xE0;
constexpr std::uint8_t kJpegApp1 = 0xE1;
constexpr std::uint8_t kJpegApp2 = 0xE2;
constexpr std::uint8_t kJpegApp13 = 0xED;
constexpr std::uint8_t kJpegApp14 = 0xEE;
constexpr std::uint8_t kJpegApp15 = 0xEF;
constexpr std::uint8_t kJpegComment = 0xFE;

// One marker segment: its code (the byte after 0xFF) and its payload, without
// the length field.
struct TPxMarker {
  std::uint8_t Marker = 0;
  std::vector<std::uint8_t> Data;
  friend bool operator==(const TPxMarker&, const TPxMarker&) = default;
};

using TPxMarkerList = std::vector<TPxMarker>;

// The XMP namespace identifier with its zero byte, which starts the payload
// of an XMP segment.
constexpr char kXmpNamespace[] = "http://ns.adobe.com/xap/1.0/";

// An APP1 segment whose payload starts "Exif" and a zero byte.
bool IsExifSegment(const TPxMarker& marker);
// Removes the first EXIF segment; false when there is none.
bool RemoveFirstExifSegment(TPxMarkerList& markers);
// An APP1 segment of at least 30 bytes whose payload starts with the first
// 24 characters of the XMP namespace identifier.
bool IsXmpSegment(const TPxMarker& marker);
