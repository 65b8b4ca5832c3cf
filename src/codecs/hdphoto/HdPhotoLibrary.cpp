/*
 * Adapts a TPxStream to jxrlib's WMPStream callback table for encoder output, and turns the
 * library's error codes into readable failure reasons. OpenHdPhotoOutput stores the stream and its
 * current position in an HdPhotoStream and points the table's callbacks at the functions here.
 * Those callbacks find the HdPhotoStream again through state.pvObj. Writes go straight to the
 * stream. The library sets and reads positions as offsets from the recorded start, so the encoded
 * file may begin partway into the stream. The HdPhotoStream must outlive every library call that
 * uses its table.
 */
#include <algorithm>
#include <limits>
// Last: see the header.
#include "codecs/hdphoto/HdPhotoLibrary.h"

namespace {

// Recovers the HdPhotoStream that OpenHdPhotoOutput stored in pvObj, so it is only valid for
// tables set up there.
HdPhotoStream& PlaceOf(WMPStream* library) {
  return *static_cast<HdPhotoStream*>(library->state.pvObj);
}

// The stream belongs to the codec call, not to the library.
ERR Close(WMPStream** library) {
  *library = nullptr;
  return WMP_errSuccess;
}

// The writer reads nothing back.
Bool AtEnd(WMPStream*) { return TRUE; }

// Any read through this table fails as a file I/O error, since the output stream is never read
// back.
ERR ReadNothing(WMPStream*, void*, size_t) { return WMP_errFileIO; }

ERR WriteBytes(WMPStream* library, const void* data, size_t n) {
  HdPhotoStream& place = PlaceOf(library);
  // Once one write has failed, every later write fails too without touching the stream, so the
  // flag the writer checks after encoding records any lost bytes.
  if (place.writeFailed || !place.stream->Write(data, n)) {
    place.writeFailed = true;
    return WMP_errFileIO;
  }
  return WMP_errSuccess;
}

// Turns the library's offset into an absolute stream position by adding start.
ERR SetPosition(WMPStream* library, size_t at) {
  HdPhotoStream& place = PlaceOf(library);
  // Rejects offsets whose sum with start would pass the largest int64; with start 100, the highest
  // offset accepted is INT64_MAX − 100.
  if (at > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - place.start))
    return WMP_errFileIO;
  return place.stream->Seek(place.start + static_cast<std::int64_t>(at)) ? WMP_errSuccess
                                                                         : WMP_errFileIO;
}

// Reports the offset from start, clamped to 0 if the stream is positioned before start.
ERR GetPosition(WMPStream* library, size_t* at) {
  HdPhotoStream& place = PlaceOf(library);
  *at = static_cast<size_t>(std::max<std::int64_t>(place.stream->Position() - place.start, 0));
  return WMP_errSuccess;
}

}  // namespace

void OpenHdPhotoOutput(HdPhotoStream& place, TPxStream& stream) {
  place.stream = &stream;
  place.start = stream.Position();
  place.library.state.pvObj = &place;
  place.library.fMem = FALSE;
  place.library.Close = Close;
  place.library.EOS = AtEnd;
  place.library.Read = ReadNothing;
  place.library.Write = WriteBytes;
  place.library.SetPos = SetPosition;
  place.library.GetPos = GetPosition;
}

// Codes not listed fall through to a message that gives the code in decimal.
std::string HdPhotoReason(ERR error) {
  switch (error) {
    case WMP_errOutOfMemory:
      return "HD Photo: not enough memory";
    case WMP_errFileIO:
      return "HD Photo: the file ends early or cannot be read";
    case WMP_errBufferOverflow:
      return "HD Photo: the image data overrun their buffer";
    case WMP_errUnsupportedFormat:
      return "HD Photo: the pixel format is not supported";
    case WMP_errIncorrectCodecVersion:
    case WMP_errIncorrectCodecSubVersion:
      return "HD Photo: the codec version is not supported";
    case WMP_errInvalidParameter:
    case WMP_errInvalidArgument:
      return "HD Photo: the file holds an invalid value";
    default:
      return "HD Photo: the library failed with error " + std::to_string(error);
  }
}
