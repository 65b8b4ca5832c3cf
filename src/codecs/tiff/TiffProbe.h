#pragma once

class TPxStream;

// Content probes for format detection. Both read from the stream's current
// position, take file offsets relative to it, and restore it.
bool IsTiffStream(TPxStream& stream);
bool IsCameraRawTiff(TPxStream& stream);
// A little-endian TIFF-structured HD Photo file.
bool IsHdPhotoStream(TPxStream& stream);
