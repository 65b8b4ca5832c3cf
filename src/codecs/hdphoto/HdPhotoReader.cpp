// HD Photo reading over jxrlib: the container is parsed first, and the
// image size is checked against the data before the library decodes (and
// allocates) anything for the pixels.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/hdphoto/HdPhoto.h"
// Last: see the header.
#include "codecs/hdphoto/HdPhotoLibrary.h"

namespace {

// Pixels always allowed, and per byte of data beyond that.
constexpr std::uint64_t kAlwaysAllowedPixels = std::uint64_t{16} << 20;
constexpr std::uint64_t kPixelsPerByte = 16384;
constexpr I32 kMaxSide = 1 << 20;
constexpr U8 kPlanarAlpha = 2;

// A pixel layout the reader takes: byte offsets of red, green, blue and
// alpha (-1 none) within a pixel of `bytes`; `words` for 16-bit samples.
struct SourceLayout {
  const PKPixelFormatGUID* format;
  int bytes;
  bool words;
  bool gray;
  int red, green, blue, alpha;
};

const SourceLayout kLayouts[] = {
    {&GUID_PKPixelFormat24bppBGR, 3, false, false, 2, 1, 0, -1},
    {&GUID_PKPixelFormat24bppRGB, 3, false, false, 0, 1, 2, -1},
    {&GUID_PKPixelFormat32bppBGR, 4, false, false, 2, 1, 0, -1},
    {&GUID_PKPixelFormat32bppRGB, 4, false, false, 0, 1, 2, -1},
    {&GUID_PKPixelFormat32bppBGRA, 4, false, false, 2, 1, 0, 3},
    {&GUID_PKPixelFormat32bppRGBA, 4, false, false, 0, 1, 2, 3},
    {&GUID_PKPixelFormat8bppGray, 1, false, true, 0, 0, 0, -1},
    {&GUID_PKPixelFormat16bppGray, 2, true, true, 0, 0, 0, -1},
    {&GUID_PKPixelFormat48bppRGB, 6, true, false, 0, 2, 4, -1},
    {&GUID_PKPixelFormat64bppRGBA, 8, true, false, 0, 2, 4, 6},
};

const SourceLayout* LayoutOf(const PKPixelFormatGUID& format) {
  for (const SourceLayout& layout : kLayouts) {
    if (IsEqualGUID(*layout.format, format)) return &layout;
  }
  return nullptr;
}

constexpr int kChildFailed = 1;

// Anonymous memory that a child process shares with this one.
class SharedPixels {
 public:
  SharedPixels() = default;
  SharedPixels(const SharedPixels&) = delete;
  SharedPixels& operator=(const SharedPixels&) = delete;
  ~SharedPixels() {
    if (data_ != nullptr) munmap(data_, size_);
  }
  bool Map(std::size_t size) {
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) return false;
    data_ = static_cast<std::uint8_t*>(data);
    size_ = size;
    return true;
  }
  std::uint8_t* Data() const { return data_; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

struct DecoderRelease {
  void operator()(PKImageDecode* decoder) const { decoder->Release(&decoder); }
};
struct MemoryStreamClose {
  void operator()(WMPStream* stream) const { CloseWS_Memory(&stream); }
};

class HdPhotoReader {
 public:
  HdPhotoReader(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params, std::int64_t sizeLimit,
                TPxIOProgress& progress)
      : stream_(stream), bitmap_(bitmap), params_(params), progress_(progress) {
    length_ = std::max<std::int64_t>(stream.Remaining(), 0);
    if (sizeLimit > 0) length_ = std::min(length_, sizeLimit);
  }

  void Read() {
    if (!Open() || !Acceptable() || !Decode()) return;
    FillParams();
    if (AllocateBitmap()) CopyPixels();
  }

 private:
  bool Open();
  bool Acceptable();
  bool Decode();
  bool DecodeApart();
  void FillParams();
  bool AllocateBitmap();
  void CopyPixels();
  void CopyRow(const std::uint8_t* in, std::uint8_t* out, std::uint8_t* alpha) const;
  bool Fail(ERR error) {
    progress_.Fail(HdPhotoReason(error));
    return false;
  }
  std::size_t Stride() const { return static_cast<std::size_t>(width_) * layout_->bytes; }
  // One sample scaled to 8 or 16 bits.
  std::uint8_t Byte(const std::uint8_t* pixel, int at) const {
    return layout_->words ? pixel[at + 1] : pixel[at];
  }
  std::uint16_t Word(const std::uint8_t* pixel, int at) const {
    if (!layout_->words) return static_cast<std::uint16_t>(pixel[at] * 257);
    std::uint16_t word;
    std::memcpy(&word, pixel + at, sizeof word);
    return word;
  }

  TPxStream& stream_;
  TPxBitmap& bitmap_;
  TPxIOParams& params_;
  TPxIOProgress& progress_;
  std::int64_t length_ = 0;
  // The library reads the file from memory, its best-trodden path.
  std::vector<std::uint8_t> file_;
  std::unique_ptr<WMPStream, MemoryStreamClose> input_;
  std::unique_ptr<PKImageDecode, DecoderRelease> decoder_;
  const SourceLayout* layout_ = nullptr;
  I32 width_ = 0;
  I32 height_ = 0;
  SharedPixels pixels_;
};

bool HdPhotoReader::Open() {
  file_.resize(static_cast<std::size_t>(length_));
  if (!stream_.ReadExact(file_.data(), file_.size())) return Fail(WMP_errFileIO);
  WMPStream* input = nullptr;
  ERR error = CreateWS_Memory(&input, file_.data(), file_.size());
  if (error < 0 || input == nullptr) return Fail(error);
  input_.reset(input);
  PKImageDecode* decoder = nullptr;
  error = PKImageDecode_Create_WMP(&decoder);
  if (error < 0 || decoder == nullptr) return Fail(error);
  decoder_.reset(decoder);
  error = decoder->Initialize(decoder, input);
  if (error < 0) return Fail(error);
  PKPixelFormatGUID format;
  error = decoder->GetPixelFormat(decoder, &format);
  if (error >= 0) error = decoder->GetSize(decoder, &width_, &height_);
  if (error < 0) return Fail(error);
  layout_ = LayoutOf(format);
  return true;
}

bool HdPhotoReader::Acceptable() {
  if (layout_ == nullptr) return Fail(WMP_errUnsupportedFormat);
  if (width_ < 1 || height_ < 1 || width_ > kMaxSide || height_ > kMaxSide) {
    progress_.Fail("HD Photo: the image size " + std::to_string(width_) + " x " +
                   std::to_string(height_) + " is not valid");
    return false;
  }
  const std::uint64_t pixels = std::uint64_t(width_) * std::uint64_t(height_);
  const std::uint64_t allowed = std::max(
      kAlwaysAllowedPixels, static_cast<std::uint64_t>(length_) * kPixelsPerByte);
  if (pixels > allowed) {
    progress_.Fail("HD Photo: a " + std::to_string(width_) + " x " + std::to_string(height_) +
                   " image needs more data than the file holds");
    return false;
  }
  return true;
}

// The decoder's output is the file's own pixel format at full size, as
// jxrlib's own decoder tool asks for it.
bool HdPhotoReader::Decode() {
  PKImageDecode* decoder = decoder_.get();
  PKPixelInfo info{};
  info.pGUIDPixFmt = layout_->format;
  const ERR lookup = PixelFormatLookup(&info, LOOKUP_FORWARD);
  if (lookup < 0) return Fail(lookup);
  CWMImageInfo& image = decoder->WMP.wmiI;
  image.cfColorFormat = info.cfColorFormat;
  image.bdBitDepth = info.bdBitDepth;
  image.cBitsPerUnit = info.cbitUnit;
  image.cThumbnailWidth = image.cWidth;
  image.cThumbnailHeight = image.cHeight;
  image.bSkipFlexbits = FALSE;
  decoder->WMP.wmiSCP.uAlphaMode = layout_->alpha >= 0 ? kPlanarAlpha : 0;
  decoder->WMP.wmiI_Alpha = image;
  decoder->WMP.wmiSCP_Alpha = decoder->WMP.wmiSCP;
  if (!pixels_.Map(Stride() * static_cast<std::size_t>(height_))) {
    progress_.FailAllocation("HD Photo", width_, height_);
    return false;
  }
  return DecodeApart();
}

// The library's entropy decoder crashes on some damaged data that no check
// before it can find, so it runs in a child process that writes the pixels
// into memory shared with this one; a child that dies is a damaged file.
bool HdPhotoReader::DecodeApart() {
  PKImageDecode* decoder = decoder_.get();
  const pid_t child = fork();
  if (child < 0) return Fail(WMP_errFail);
  if (child == 0) {
    // A crash ends the child alone, whatever handlers the process set.
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) std::signal(signal, SIG_DFL);
    const PKRect rect = {0, 0, width_, height_};
    const ERR error = decoder->Copy(decoder, &rect, pixels_.Data(), static_cast<U32>(Stride()));
    _exit(error < 0 ? kChildFailed : 0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return Fail(WMP_errFail);
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  progress_.Fail(WIFSIGNALED(status) ? "HD Photo: the image data are damaged"
                                     : "HD Photo: the image data cannot be decoded");
  return false;
}

void HdPhotoReader::FillParams() {
  params_.ImageCount = 1;
  params_.Width = params_.StoredWidth = width_;
  params_.Height = params_.StoredHeight = height_;
  params_.BitsPerSample = layout_->words ? 16 : 8;
  params_.SamplesPerPixel = (layout_->gray ? 1 : 3) + (layout_->alpha >= 0 ? 1 : 0);
  Float dpiX = 0;
  Float dpiY = 0;
  if (decoder_->GetResolution(decoder_.get(), &dpiX, &dpiY) >= 0) {
    params_.SetDpiXFloat(dpiX);
    params_.SetDpiYFloat(dpiY);
  }
}

bool HdPhotoReader::AllocateBitmap() {
  TPxPixelFormat format = px24RGB;
  if (params_.NativePixelFormat && layout_->gray) format = layout_->words ? px16g : px8g;
  if (params_.NativePixelFormat && !layout_->gray && layout_->words) format = pxRGB48;
  const bool alpha = layout_->alpha >= 0;
  if (!bitmap_.Allocate(width_, height_, format) || (alpha && !bitmap_.AlphaChannel())) {
    progress_.FailAllocation("HD Photo", width_, height_);
    return false;
  }
  if (alpha) bitmap_.AlphaChannel()->SetAllMax(false);
  else bitmap_.RemoveAlphaChannel();
  return true;
}

void HdPhotoReader::CopyPixels() {
  TPxBitmap* alpha = layout_->alpha >= 0 ? bitmap_.AlphaChannel() : nullptr;
  progress_.StartRows(height_);
  for (int y = 0; y < height_ && !progress_.IsAborting(); ++y) {
    CopyRow(pixels_.Data() + Stride() * y, bitmap_.Scanline(y),
            alpha != nullptr ? alpha->Scanline(y) : nullptr);
    progress_.RowDone(y + 1);
  }
}

void HdPhotoReader::CopyRow(const std::uint8_t* in, std::uint8_t* out,
                            std::uint8_t* alpha) const {
  const SourceLayout& l = *layout_;
  const TPxPixelFormat format = bitmap_.PixelFormat();
  for (int x = 0; x < width_; ++x, in += l.bytes) {
    if (format == px24RGB) {
      *out++ = Byte(in, l.blue);
      *out++ = Byte(in, l.green);
      *out++ = Byte(in, l.red);
    } else if (format == px8g) {
      *out++ = Byte(in, l.red);
    } else {
      const int samples = format == px16g ? 1 : 3;
      const int at[3] = {l.red, l.green, l.blue};
      for (int c = 0; c < samples; ++c, out += 2) {
        const std::uint16_t word = Word(in, at[c]);
        std::memcpy(out, &word, sizeof word);
      }
    }
    if (alpha != nullptr) alpha[x] = Byte(in, l.alpha);
  }
}

}  // namespace

void ReadHdPhotoStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                       std::int64_t sizeLimit, TPxIOProgress& progress) {
  HdPhotoReader(stream, bitmap, params, sizeLimit, progress).Read();
}
