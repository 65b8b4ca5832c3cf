/*
 * The video library reads from a window of a TPxStream through custom I/O callbacks instead of
 * opening files itself. VideoInput owns the library's I/O context, whose read and seek callbacks
 * stay within place.start to place.start + length. OpenVideoContainer attaches that context to a
 * format context limited to the listed containers and to the probing budgets, so the VideoInput
 * must outlive the returned context. Error-level log lines are routed through one process-wide
 * callback into the innermost VideoMessages on the calling thread; the first one kept becomes the
 * failure reason.
 */
#include "codecs/video/VideoLibrary.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>  // SEEK_SET, SEEK_CUR, SEEK_END
#include <mutex>

#include "codecs/video/Video.h"
#include "io/Stream.h"

namespace {

constexpr int kBufferBytes = 64 * 1024;
// The containers read: AVI, MPEG program and transport streams, bare MPEG
// video, and ASF (.wmv).
constexpr const char* kContainers = "avi,mpeg,mpegts,mpegvideo,asf";
// What probing may read and analyse before the first frame.
constexpr std::int64_t kProbeBytes = 1 << 20;
constexpr std::int64_t kAnalyseMicroseconds = 5 * AV_TIME_BASE;
constexpr int kMaxStreams = 32;
constexpr int kLineBytes = 1024;

// The innermost VideoMessages on this thread, or null when none is collecting.
thread_local VideoMessages* tMessages = nullptr;

VideoStreamPlace& PlaceOf(void* data) { return *static_cast<VideoStreamPlace*>(data); }

// Clamps each read to the bytes left in the window. Example: start 100, length 50 and position 140
// with n 64 reads 10 bytes. Nothing left, or a zero-byte read, reports end of file.
int ReadBytes(void* data, std::uint8_t* buffer, int n) {
  VideoStreamPlace& place = PlaceOf(data);
  const std::int64_t left = place.start + place.length - place.stream->Position();
  if (left <= 0 || n <= 0) return AVERROR_EOF;
  const std::size_t got =
      place.stream->Read(buffer, static_cast<std::size_t>(std::min<std::int64_t>(n, left)));
  return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

// Positions are relative to the window start. Example: start 100, length 50, position 120 and
// SEEK_CUR with offset 10 gives 30, so the stream seeks to 130. A size query returns the window
// length. Targets outside 0 to length fail.
std::int64_t SeekTo(void* data, std::int64_t offset, int whence) {
  VideoStreamPlace& place = PlaceOf(data);
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return place.length;
  std::int64_t to = offset;
  if (whence == SEEK_CUR)
    to += place.stream->Position() - place.start;
  else if (whence == SEEK_END)
    to += place.length;
  else if (whence != SEEK_SET)
    return AVERROR(EINVAL);
  if (to < 0 || to > place.length || !place.stream->Seek(place.start + to)) return AVERROR(EIO);
  return to;
}

// The data is one stream: no container may open another file.
int RefuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

void LogLine(void* object, int level, const char* format, va_list arguments) {
  // Anything less severe than an error is dropped.
  if (level > AV_LOG_ERROR) return;
  char line[kLineBytes];
  int prefix = 1;
  av_log_format_line2(object, level, format, arguments, line, sizeof line, &prefix);
  KeepVideoMessage(line);
}

// Installs the logging once per process; the callback applies to every thread.
void InstallLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Errors still reach the callback, which keeps them for the reason.
    av_log_set_level(AV_LOG_ERROR);
    av_log_set_callback(LogLine);
  });
}

}  // namespace

void KeepVideoMessage(const std::string& message) {
  // Only the first message is kept, without trailing newlines or spaces. Nothing is kept when no
  // collector is active on the thread.
  if (tMessages == nullptr || !tMessages->error_.empty()) return;
  std::string text = message;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  tMessages->error_ = text;
}

// Collectors nest: each saves the previous one and the destructor restores it, so they must be
// destroyed in reverse order on the same thread.
VideoMessages::VideoMessages() : outer_(tMessages) {
  InstallLog();
  tMessages = this;
}

VideoMessages::~VideoMessages() { tMessages = outer_; }

// A kept log message wins. Otherwise a negative code adds the library's error text to the
// fallback.
std::string VideoMessages::Reason(const std::string& fallback, int code) const {
  if (!error_.empty()) return "Video: " + error_;
  if (code < 0) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(code, text, sizeof text) == 0) return "Video: " + fallback + " (" + text + ")";
  }
  return "Video: " + fallback;
}

// The 64 KiB buffer is read-only I/O. If the context cannot be made, the buffer is freed and
// context_ stays null, which OpenVideoContainer reports as lack of memory.
VideoInput::VideoInput(VideoStreamPlace& place) {
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferBytes));
  if (buffer == nullptr) return;
  context_ = avio_alloc_context(buffer, kBufferBytes, 0, &place, ReadBytes, nullptr, SeekTo);
  if (context_ == nullptr) av_free(buffer);
}

VideoInput::~VideoInput() {
  if (context_ == nullptr) return;
  // The buffer is freed through context_->buffer, the context's current buffer pointer.
  av_freep(&context_->buffer);
  avio_context_free(&context_);
}

VideoFormatContext OpenVideoContainer(VideoInput& input, std::string& error) {
  AVFormatContext* context = avformat_alloc_context();
  if (context == nullptr || input.Context() == nullptr) {
    avformat_free_context(context);
    error = "not enough memory to open the file";
    return nullptr;
  }
  context->pb = input.Context();
  // With custom I/O, the format context does not close pb; VideoInput frees it.
  context->flags |= AVFMT_FLAG_CUSTOM_IO;
  context->format_whitelist = av_strdup(kContainers);
  context->io_open = RefuseOpen;
  context->probesize = kProbeBytes;
  context->format_probesize = static_cast<int>(kProbeBytes);
  context->max_analyze_duration = kAnalyseMicroseconds;
  context->max_streams = kMaxStreams;
  // On failure the library frees the context it was given.
  if (const int code = avformat_open_input(&context, nullptr, nullptr, nullptr); code < 0) {
    error = "not a video file the library reads";
    return nullptr;
  }
  VideoFormatContext owned(context);
  if (avformat_find_stream_info(context, nullptr) < 0) {
    error = "the streams of the file cannot be read";
    return nullptr;
  }
  return owned;
}
