/*
 * Connects OpenJPEG's stream and message callbacks to the program's streams. Each stream handle
 * carries a Jpeg2000StreamPlace as user data, with no free function, so the place must outlive the
 * handle. Reads stay inside [start, start + length), and seeks count from start. After one failed
 * write every later write fails too. The error handler keeps only the first error for Reason,
 * while warnings and info are dropped.
 */
#include "codecs/jpeg2000/Jpeg2000Library.h"

#include <algorithm>
#include <thread>

namespace {

// The library's own read-ahead and write-behind block.
constexpr OPJ_SIZE_T kStreamBlock = 1 << 20;

// Only the first error is kept. Trailing newlines and spaces are trimmed, so "bad marker\n"
// becomes "bad marker".
void KeepError(const char* message, void* data) {
  auto& messages = *static_cast<Jpeg2000Messages*>(data);
  if (!messages.error.empty() || message == nullptr) return;
  messages.error = message;
  while (!messages.error.empty() && (messages.error.back() == '\n' || messages.error.back() == ' '))
    messages.error.pop_back();
}

void Ignore(const char*, void*) {}

Jpeg2000StreamPlace& PlaceOf(void* data) { return *static_cast<Jpeg2000StreamPlace*>(data); }

// With start 100, length 50 and position 140, a request for 64 bytes reads at most 10. At the
// limit, or when nothing is read, (OPJ_SIZE_T)-1 signals the end to the library.
OPJ_SIZE_T ReadBytes(void* buffer, OPJ_SIZE_T n, void* data) {
  Jpeg2000StreamPlace& place = PlaceOf(data);
  const std::int64_t left = place.start + place.length - place.stream->Position();
  if (left <= 0) return static_cast<OPJ_SIZE_T>(-1);
  const std::size_t got =
      place.stream->Read(buffer, std::min<std::size_t>(n, static_cast<std::size_t>(left)));
  return got == 0 ? static_cast<OPJ_SIZE_T>(-1) : got;
}

OPJ_SIZE_T WriteBytes(void* buffer, OPJ_SIZE_T n, void* data) {
  Jpeg2000StreamPlace& place = PlaceOf(data);
  if (place.writeFailed || !place.stream->Write(buffer, n)) {
    place.writeFailed = true;
    return static_cast<OPJ_SIZE_T>(-1);
  }
  return n;
}

// Offsets count from start; negative offsets are refused.
OPJ_BOOL SeekTo(OPJ_OFF_T offset, void* data) {
  Jpeg2000StreamPlace& place = PlaceOf(data);
  if (offset < 0) return OPJ_FALSE;
  return place.stream->Seek(place.start + offset) ? OPJ_TRUE : OPJ_FALSE;
}

OPJ_OFF_T SkipInput(OPJ_OFF_T n, void* data) {
  Jpeg2000StreamPlace& place = PlaceOf(data);
  const std::int64_t end = place.start + place.length;
  const std::int64_t from = place.stream->Position();
  // The target is clamped into the place, and the distance actually moved is returned, which may
  // be shorter than n or zero.
  const std::int64_t to = std::clamp<std::int64_t>(from + n, place.start, end);
  if (!place.stream->Seek(to)) return -1;
  return to - from;
}

// The writer only skips forward over bytes it fills in later.
OPJ_OFF_T SkipOutput(OPJ_OFF_T n, void* data) {
  Jpeg2000StreamPlace& place = PlaceOf(data);
  const std::int64_t to = place.stream->Position() + n;
  // Negative skips and targets before start fail.
  if (n < 0 || to < place.start || !place.stream->Seek(to)) return -1;
  return n;
}

}  // namespace

std::string Jpeg2000Messages::Reason(const std::string& fallback) const {
  return "JPEG 2000: " + (error.empty() ? fallback : error);
}

void RouteJpeg2000Messages(opj_codec_t* codec, Jpeg2000Messages& messages) {
  opj_set_error_handler(codec, KeepError, &messages);
  opj_set_warning_handler(codec, Ignore, nullptr);
  opj_set_info_handler(codec, Ignore, nullptr);
}

Jpeg2000StreamHandle OpenJpeg2000Input(Jpeg2000StreamPlace& place) {
  Jpeg2000StreamHandle handle(opj_stream_create(kStreamBlock, OPJ_TRUE));
  if (!handle) return handle;
  opj_stream_set_user_data(handle.get(), &place, nullptr);
  // The length tells the library how many bytes the input holds.
  opj_stream_set_user_data_length(handle.get(), static_cast<OPJ_UINT64>(place.length));
  opj_stream_set_read_function(handle.get(), ReadBytes);
  opj_stream_set_skip_function(handle.get(), SkipInput);
  opj_stream_set_seek_function(handle.get(), SeekTo);
  return handle;
}

Jpeg2000StreamHandle OpenJpeg2000Output(Jpeg2000StreamPlace& place) {
  Jpeg2000StreamHandle handle(opj_stream_create(kStreamBlock, OPJ_FALSE));
  if (!handle) return handle;
  opj_stream_set_user_data(handle.get(), &place, nullptr);
  opj_stream_set_write_function(handle.get(), WriteBytes);
  opj_stream_set_skip_function(handle.get(), SkipOutput);
  opj_stream_set_seek_function(handle.get(), SeekTo);
  return handle;
}

OPJ_CODEC_FORMAT Jpeg2000CodecFormat(TPxJpeg2000Kind kind) {
  return kind == TPxJpeg2000Kind::file ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K;
}

int Jpeg2000Threads(bool large) {
  if (!large) return 1;
  // hardware_concurrency may report 0, so at least one thread is used.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}
