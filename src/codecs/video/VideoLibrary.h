#pragma once

// FFmpeg objects owned for one call, its input over TPxStream and its
// messages turned into the call's failure reason.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <memory>
#include <string>

class TPxStream;

struct VideoFormatDeleter {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct VideoCodecDeleter {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct VideoFrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct VideoPacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct VideoScalerDeleter {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};
using VideoFormatContext = std::unique_ptr<AVFormatContext, VideoFormatDeleter>;
using VideoCodecContext = std::unique_ptr<AVCodecContext, VideoCodecDeleter>;
using VideoFrame = std::unique_ptr<AVFrame, VideoFrameDeleter>;
using VideoPacket = std::unique_ptr<AVPacket, VideoPacketDeleter>;
using VideoScaler = std::unique_ptr<SwsContext, VideoScalerDeleter>;

// Where the library reads: `stream` from `start` on, at most `length` bytes.
struct VideoStreamPlace {
  TPxStream* stream = nullptr;
  std::int64_t start = 0;
  std::int64_t length = 0;
};

// The library's I/O context over the place; freed with its buffer.
class VideoInput {
 public:
  explicit VideoInput(VideoStreamPlace& place);
  ~VideoInput();
  VideoInput(const VideoInput&) = delete;
  VideoInput& operator=(const VideoInput&) = delete;
  AVIOContext* Context() const { return context_; }

 private:
  AVIOContext* context_ = nullptr;
};

// Opens the container over `input`, reading no other file and probing only
// the first part of the data; null with `error` set when it cannot.
VideoFormatContext OpenVideoContainer(VideoInput& input, std::string& error);

// Keeps the message for the innermost VideoMessages alive on this thread.
void KeepVideoMessage(const std::string& message);

// While alive, the library's first error message on this thread is kept.
class VideoMessages {
 public:
  VideoMessages();
  ~VideoMessages();
  VideoMessages(const VideoMessages&) = delete;
  VideoMessages& operator=(const VideoMessages&) = delete;
  // "Video: " and the library's first error, else the text of `code`,
  // else `fallback`.
  std::string Reason(const std::string& fallback, int code = 0) const;

 private:
  friend void KeepVideoMessage(const std::string& message);
  std::string error_;
  VideoMessages* outer_;
};
