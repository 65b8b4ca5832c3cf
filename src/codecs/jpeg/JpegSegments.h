#pragma once

#include <cstdint>
#include <vector>

#include "io/MarkerList.h"

class TPxBitmap;
class TPxIOParams;
class TPxStream;

// JPEG marker codes the codec walks or writes.
constexpr std::uint8_t kJpegStartOfImage = 0xD8;
constexpr std::uint8_t kJpegEndOfImage = 0xD9;
constexpr std::uint8_t kJpegStartOfScan = 0xDA;
constexpr std::uint8_t kJpegFirstRestart = 0xD0;
constexpr std::uint8_t kJpegLastRestart = 0xD7;
constexpr std::uint8_t kJpegTemporary = 0x01;

// The ICC profile of the APP2 "ICC_PROFILE" segments met before the first
// scan, its pieces joined in the order of their sequence numbers; empty
// unless every announced piece was found. The stream's position is kept.
std::vector<std::uint8_t> ScanJpegIccProfile(TPxStream& stream);

// The record's IPTC, EXIF and XMP from its JpegMarkers; with `rotate`, the
// bitmap is turned upright by the EXIF orientation, which becomes 1.
void ReadJpegMetadata(TPxBitmap& bitmap, TPxIOParams& params, bool rotate);

// The markers in the order they are written: by code, the EXIF segment
// first among the APP1 segments; APP14 is left out.
TPxMarkerList JpegMarkersToWrite(const TPxMarkerList& markers);

// The save entries' marker steps: resolution resource, IPTC, EXIF, XMP.
void PrepareJpegMarkers(TPxIOParams& params);
