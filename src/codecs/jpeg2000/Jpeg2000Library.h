#pragma once

// OpenJPEG objects owned for one call, its streams over TPxStream and its
// messages turned into the call's failure reason.
#include <openjpeg.h>

#include <cstdint>
#include <memory>
#include <string>

#include "codecs/jpeg2000/Jpeg2000.h"

struct Jpeg2000CodecDeleter {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct Jpeg2000StreamDeleter {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct Jpeg2000ImageDeleter {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using Jpeg2000Codec = std::unique_ptr<opj_codec_t, Jpeg2000CodecDeleter>;
using Jpeg2000StreamHandle = std::unique_ptr<opj_stream_t, Jpeg2000StreamDeleter>;
using Jpeg2000Image = std::unique_ptr<opj_image_t, Jpeg2000ImageDeleter>;

// The library's first error message, kept for the failure reason.
struct Jpeg2000Messages {
  std::string error;
  // "JPEG 2000: " and the library's error, or `fallback` when it gave none.
  std::string Reason(const std::string& fallback) const;
};

// Sends the codec's errors to `messages` and drops its warnings and notes.
void RouteJpeg2000Messages(opj_codec_t* codec, Jpeg2000Messages& messages);

// Where a library stream reads or writes: `stream` from `start` on, at most
// `length` bytes when reading.
struct Jpeg2000StreamPlace {
  TPxStream* stream = nullptr;
  std::int64_t start = 0;
  std::int64_t length = 0;
  bool writeFailed = false;
};

Jpeg2000StreamHandle OpenJpeg2000Input(Jpeg2000StreamPlace& place);
Jpeg2000StreamHandle OpenJpeg2000Output(Jpeg2000StreamPlace& place);

OPJ_CODEC_FORMAT Jpeg2000CodecFormat(TPxJpeg2000Kind kind);

// Threads for the library's work: more than one only for large work.
int Jpeg2000Threads(bool large);
