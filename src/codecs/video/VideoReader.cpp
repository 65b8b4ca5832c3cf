// Video frames over FFmpeg: the container is read from our stream, the
// frames are decoded in display order and converted to blue, green, red rows
// the way the library's own tool converts them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"
#include "codecs/video/Video.h"
#include "codecs/video/VideoLibrary.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

namespace {

// A frame the bitmap may hold: no side longer, no more pixels.
constexpr int kMaxSide = 16384;
constexpr std::int64_t kMaxPixels = std::int64_t{8192} * 8192;
constexpr std::int64_t kBytesPerMegabyte = 1 << 20;
constexpr int kRgbBytes = 3;
// Shown for a frame whose duration the file does not give.
constexpr int kDefaultDurationMs = 100;
// Frames this large are decoded with every core.
constexpr std::int64_t kThreadedPixels = 320 * 240;

// A 16384 x 4096 frame passes, being exactly kMaxPixels, while 16384 x 4097 is refused though both
// sides are within kMaxSide. Zero or negative sides are refused, and the product is taken in 64
// bits.
bool SizeAcceptable(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         std::int64_t{width} * height <= kMaxPixels;
}

// A field of a library enumeration as the integer stored: a damaged file can
// leave a value no enumerator names.
template <typename Enum>
int EnumValue(const Enum& field) {
  // Copying the bytes into an int lets the stored value be compared as a plain integer. The
  // static_assert stops the build if the enumeration is not the size of an int.
  int value = 0;
  static_assert(sizeof field == sizeof value);
  std::memcpy(&value, &field, sizeof value);
  return value;
}

std::string SizeText(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// One reader serves one call. Read runs Open, OpenDecoder and ReadPackets in that order. Each
// frame then goes through Decode, Deliver, Convert and FillParams to the sink, and every failure
// reaches the progress object through Fail.
class VideoReader {
 public:
  VideoReader(TPxCodecCall& call, TPxFrameSink& sink)
      : call_(call), sink_(sink), progress_(call.progress), params_(call.params) {
    place_.stream = &call.stream;
    place_.start = call.stream.Position();
    place_.length = call.stream.Readable(call.sizeLimit);
  }

  // On abort this returns with the reason already given. When the budget ran out, even on the
  // first frame, nothing fails: the sink hears how many counted packets went undelivered. For
  // example, 120 packets with 50 frames taken give 70, and the count never goes below zero.
  void Read() {
    if (!Open() || !OpenDecoder()) return;
    ReadPackets();
    if (progress_.IsAborting()) return;
    if (taken_ == 0 && !budgetFull_) {
      Fail("no frame of the video can be decoded", lastCode_);
      return;
    }
    if (budgetFull_) sink_.FramesLeftOut(std::max(0, packets_ - taken_));
  }

 private:
  bool Open();
  bool OpenDecoder();
  void ReadPackets();
  bool Decode(const AVPacket* packet);
  bool Deliver(const AVFrame& frame);
  bool WithinBudget(int width, int height);
  bool Convert(const AVFrame& frame);
  void FillParams(const AVFrame& frame);
  int DurationMs(const AVFrame& frame) const;
  void ReportProgress() const;
  bool Fail(const std::string& fallback, int code = 0) {
    progress_.Fail(messages_.Reason(fallback, code));
    return false;
  }

  TPxCodecCall& call_;
  TPxFrameSink& sink_;
  TPxIOProgress& progress_;
  TPxIOParams& params_;
  // Declared before the library objects, so it is built before them and destroyed after them, and
  // the library's messages are caught for their whole life.
  VideoMessages messages_;
  VideoStreamPlace place_;
  std::unique_ptr<VideoInput> input_;
  // Declared after input_, so the container is closed before the I/O context it reads through is
  // freed.
  VideoFormatContext container_;
  VideoCodecContext decoder_;
  VideoScaler scaler_;
  VideoFrame frame_;
  const AVStream* stream_ = nullptr;
  std::vector<std::uint8_t> band_;  // the frame's rows when the bitmap's are not contiguous
  int taken_ = 0;
  int packets_ = 0;  // of the video stream: about one per frame
  std::int64_t bytesTaken_ = 0;
  bool budgetFull_ = false;
  bool stopped_ = false;  // the sink wants no more
  int lastCode_ = 0;
};

bool VideoReader::Open() {
  input_ = std::make_unique<VideoInput>(place_);
  std::string error;
  container_ = OpenVideoContainer(*input_, error);
  if (!container_) return Fail(error);
  const AVCodec* codec = nullptr;
  const int index = av_find_best_stream(container_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (index < 0 || codec == nullptr) return Fail("the file holds no video stream it can decode");
  stream_ = container_->streams[index];
  const AVCodecParameters& parameters = *stream_->codecpar;
  if (!SizeAcceptable(parameters.width, parameters.height))
    return Fail("frames of " + SizeText(parameters.width, parameters.height) +
                " are not supported");
  params_.AviCodec = codec->name;
  return true;
}

bool VideoReader::OpenDecoder() {
  const AVCodec* codec = avcodec_find_decoder(stream_->codecpar->codec_id);
  decoder_.reset(avcodec_alloc_context3(codec));
  frame_.reset(av_frame_alloc());
  if (!decoder_ || !frame_) return Fail("not enough memory for the decoder");
  if (const int code = avcodec_parameters_to_context(decoder_.get(), stream_->codecpar); code < 0)
    return Fail("the stream's parameters cannot be used", code);
  // The decoder then refuses frames over the same pixel cap as the bitmap.
  decoder_->max_pixels = kMaxPixels;
  // Puts frame durations in the stream's time base, which DurationMs multiplies them by.
  decoder_->pkt_timebase = stream_->time_base;
  const std::int64_t pixels = std::int64_t{stream_->codecpar->width} * stream_->codecpar->height;
  // A count of 0 lets the library pick the threads. 640 x 480 = 307,200 pixels reaches 76,800 and
  // gets 0, while 160 x 120 decodes on one thread.
  decoder_->thread_count = pixels >= kThreadedPixels ? 0 : 1;
  if (const int code = avcodec_open2(decoder_.get(), codec, nullptr); code < 0)
    return Fail("the decoder cannot start", code);
  return true;
}

// Every packet of the video stream: decoded while the budget lasts, then
// only counted.
void VideoReader::ReadPackets() {
  VideoPacket packet(av_packet_alloc());
  if (!packet) {
    Fail("not enough memory for the decoder");
    return;
  }
  while (!stopped_ && !progress_.IsAborting()) {
    const int code = av_read_frame(container_.get(), packet.get());
    if (code < 0) {
      // End of file ends the loop without being recorded; any other read error is kept for the
      // final failure message.
      if (code != AVERROR_EOF) lastCode_ = code;
      break;
    }
    if (packet->stream_index == stream_->index) {
      ++packets_;
      // Once the budget is full, packets are still read and counted so Read can report how many
      // frames were left out.
      if (!budgetFull_) Decode(packet.get());
    }
    av_packet_unref(packet.get());
  }
  // A null packet makes the decoder give back the frames it still holds; the drain is skipped once
  // no more frames are wanted.
  if (!budgetFull_ && !stopped_ && !progress_.IsAborting()) Decode(nullptr);  // drain
}

// Sends a packet (null: the end) and takes every frame it gives. A packet
// the decoder refuses is skipped, as the library's tool does.
bool VideoReader::Decode(const AVPacket* packet) {
  // A refused packet is skipped with its code kept, while a refused drain still falls through to
  // collect what the decoder holds.
  if (const int code = avcodec_send_packet(decoder_.get(), packet); code < 0) {
    lastCode_ = code;
    if (packet != nullptr) return true;
  }
  while (!stopped_ && !progress_.IsAborting()) {
    const int code = avcodec_receive_frame(decoder_.get(), frame_.get());
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) break;
    if (code < 0) {
      lastCode_ = code;
      break;
    }
    const bool kept = Deliver(*frame_);
    av_frame_unref(frame_.get());
    if (!kept) break;
  }
  return !progress_.IsAborting();
}

bool VideoReader::Deliver(const AVFrame& frame) {
  if (!SizeAcceptable(frame.width, frame.height))
    return Fail("a frame of " + SizeText(frame.width, frame.height) + " is not supported");
  // Checked before Convert, so no bitmap is allocated for a frame that will be left out.
  if (!WithinBudget(frame.width, frame.height)) {
    // This frame and every one after it are left out, only counted.
    budgetFull_ = true;
    return false;
  }
  if (!Convert(frame)) return false;
  FillParams(frame);
  ++taken_;
  bytesTaken_ += std::int64_t{frame.width} * frame.height * kRgbBytes;
  ReportProgress();
  if (!sink_.TakeFrame(call_, params_.AviDelay)) stopped_ = true;  // FillParams set it
  return !stopped_;
}

// A negative AviMaxMegabytes counts as 0, so no frame fits. With 100 megabytes (104,857,600 bytes)
// and 1920 x 1080 frames of 6,220,800 bytes, 16 frames fit; the 17th would bring the total to
// 105,753,600 and is refused.
bool VideoReader::WithinBudget(int width, int height) {
  const std::int64_t bytes = std::int64_t{width} * height * kRgbBytes;
  const std::int64_t maxBytes =
      std::int64_t{std::max(params_.AviMaxMegabytes, 0)} * kBytesPerMegabyte;
  return taken_ < params_.AviMaxFrames && bytesTaken_ + bytes <= maxBytes;
}

bool VideoReader::Convert(const AVFrame& frame) {
  const auto format = static_cast<AVPixelFormat>(frame.format);
  // Ownership goes to sws_getCachedContext and comes back from its result. The call keeps the old
  // context for an unchanged size and format, and otherwise frees it and returns a new one.
  scaler_.reset(sws_getCachedContext(scaler_.release(), frame.width, frame.height, format,
                                     frame.width, frame.height, AV_PIX_FMT_BGR24, SWS_BICUBIC,
                                     nullptr, nullptr, nullptr));
  if (!scaler_)
    return Fail("frames of pixel format " + std::to_string(frame.format) + " cannot be converted");
  // The frame's own matrix and range, as the tool's converter takes them.
  const int space = EnumValue(frame.colorspace);
  // Matrices strictly between RGB and the end of the enumeration, other than unspecified, are
  // used. Any other stored value falls back to the scaler's default.
  const bool known =
      space > AVCOL_SPC_RGB && space < AVCOL_SPC_NB && space != AVCOL_SPC_UNSPECIFIED;
  const int matrix = known ? space : SWS_CS_DEFAULT;
  // Only the JPEG range forces a full input range; otherwise the scaler's own input range stays.
  const bool fullRange = EnumValue(frame.color_range) == AVCOL_RANGE_JPEG;
  int* table = nullptr;
  int* outTable = nullptr;
  int inRange = 0;
  int outRange = 0;
  int brightness = 0;
  int contrast = 0;
  int saturation = 0;
  // Only the input coefficients and range change: the output table, range, brightness, contrast
  // and saturation are written back as read. Nothing changes when they cannot be read.
  if (sws_getColorspaceDetails(scaler_.get(), &table, &inRange, &outTable, &outRange, &brightness,
                               &contrast, &saturation) >= 0) {
    sws_setColorspaceDetails(scaler_.get(), sws_getCoefficients(matrix), fullRange ? 1 : inRange,
                             outTable, outRange, brightness, contrast, saturation);
  }
  TPxBitmap& bitmap = call_.bitmap;
  if (!bitmap.Allocate(frame.width, frame.height, px24RGB)) {
    progress_.FailAllocation("Video", frame.width, frame.height);
    return false;
  }
  bitmap.RemoveAlphaChannel();
  const int rowBytes = frame.width * kRgbBytes;
  // The converter writes straight into the bitmap only when its rows lie in memory at one fixed
  // distance. That distance is taken from rows 0 and 1, or is the frame's row length when there is
  // a single row.
  bool contiguous = bitmap.Location() == pxMemory;
  const std::ptrdiff_t stride =
      frame.height > 1 ? bitmap.Scanline(1) - bitmap.Scanline(0) : rowBytes;
  for (int y = 1; y < frame.height && contiguous; ++y)
    contiguous = bitmap.Scanline(y) == bitmap.Scanline(0) + y * stride;
  // Rows kept bottom-up give a negative stride, which the converter takes.
  if (contiguous) {
    std::uint8_t* rows[4] = {bitmap.Scanline(0), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(stride), 0, 0, 0};
    sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, rows, strides);
    return true;
  }
  // Otherwise the frame is converted into the packed band_, which is kept across frames, and is
  // copied into the bitmap row by row.
  band_.resize(static_cast<std::size_t>(rowBytes) * frame.height);
  std::uint8_t* rows[4] = {band_.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {rowBytes, 0, 0, 0};
  sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, rows, strides);
  for (int y = 0; y < frame.height; ++y)
    std::memcpy(bitmap.Scanline(y), band_.data() + static_cast<std::size_t>(y) * rowBytes,
                rowBytes);
  return true;
}

void VideoReader::FillParams(const AVFrame& frame) {
  params_.Width = params_.StoredWidth = frame.width;
  params_.Height = params_.StoredHeight = frame.height;
  params_.BitsPerSample = 8;
  params_.SamplesPerPixel = kRgbBytes;
  params_.SetImageCount(
      static_cast<int>(std::clamp<std::int64_t>(stream_->nb_frames, 0, INT32_MAX)));
  params_.AviDelay = DurationMs(frame);
}

// A duration of 3003 in a 1/90000 time base is 0.0334 seconds, so 33 ms; without a duration, a
// guessed rate of 25/1 gives 40 ms. Otherwise, or past INT32_MAX / 1000 seconds, 100 ms is used.
// Any positive time under half a millisecond becomes 1 ms.
int VideoReader::DurationMs(const AVFrame& frame) const {
  double seconds = 0;
  if (frame.pkt_duration > 0)
    seconds = static_cast<double>(frame.pkt_duration) * av_q2d(stream_->time_base);
  if (!(seconds > 0)) {
    const AVRational rate =
        av_guess_frame_rate(container_.get(), const_cast<AVStream*>(stream_), nullptr);
    if (rate.num > 0 && rate.den > 0) seconds = av_q2d(av_inv_q(rate));
  }
  if (!(seconds > 0) || seconds > INT32_MAX / 1000.0) return kDefaultDurationMs;
  return std::max(1, static_cast<int>(std::lround(seconds * 1000)));
}

// By the frames the file announces, when it does.
void VideoReader::ReportProgress() const {
  // With 300 announced frames, AviMaxFrames 50 and 10 frames taken, 20 is reported. The value
  // never passes 99, and nothing is reported when the file announces no count.
  const std::int64_t expected = std::min<std::int64_t>(stream_->nb_frames, params_.AviMaxFrames);
  if (expected > 0)
    progress_.Report(static_cast<int>(std::min<std::int64_t>(99, taken_ * 100 / expected)));
}

}  // namespace

void ReadVideoStream(TPxCodecCall& call, TPxFrameSink& sink) { VideoReader(call, sink).Read(); }
