#pragma once

// jxrlib's stream over TPxStream and its error codes in words. The
// library's headers define macros (min, max, __in, __bound ...) that break
// the standard headers: every other header comes before this one.
#include <cstdint>
#include <string>

#include "io/Stream.h"

// Most of its declarations lack C linkage of their own.
extern "C" {
#include <JXRGlue.h>
}
#undef min
#undef max

// A library stream that writes to `stream` from its position on; the
// library sees positions relative to that start.
struct HdPhotoStream {
  WMPStream library{};
  TPxStream* stream = nullptr;
  std::int64_t start = 0;
  bool writeFailed = false;
};

void OpenHdPhotoOutput(HdPhotoStream& place, TPxStream& stream);

// "HD Photo: " and what a library error code means.
std::string HdPhotoReason(ERR error);
