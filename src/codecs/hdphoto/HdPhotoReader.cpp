// HD Photo reading over jxrlib: a child process reads the header, the image
// size is checked against the data, and another child decodes the pixels
// into memory shared with this process.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "codecs/hdphoto/HdPhoto.h"
#include "platform/ChildProcess.h"
#include "platform/LargeBlocks.h"
// Last: see the header.
#include "codecs/hdphoto/HdPhotoLibrary.h"

namespace {

// Pixels always allowed, and per byte of data beyond that.
constexpr std::uint64_t kAlwaysAllowedPixels = std::uint64_t{16} << 20;
// With the floor of 16,777,216 pixels, a 1,000-byte file allows max(16,777,216, 16,384,000) =
// 16,777,216 pixels, and a 10,000-byte file allows 163,840,000.
constexpr std::uint64_t kPixelsPerByte = 16384;
// Largest width or height accepted, 1,048,576. Checking this before multiplying keeps the pixel
// count far within 64 bits.
constexpr I32 kMaxSide = 1 << 20;
// Alpha mode written into the decoder's settings when the layout has an alpha offset; 0 otherwise.
constexpr U8 kPlanarAlpha = 2;

// A pixel layout the reader takes: byte offsets of red, green, blue and
// alpha (-1 none) within a pixel of `bytes`; `words` for 16-bit samples;
// `sameAs` the bitmap format whose rows hold the same bytes (pxNone: none).
struct SourceLayout {
  const PKPixelFormatGUID* format;
  int bytes;
  bool words;
  bool gray;
  // Gray layouts set all three colour offsets to 0, so CopyRow reads their one sample as red,
  // green and blue alike.
  int red, green, blue, alpha;
  // When the bitmap's format equals this, CopyPixels copies whole rows with memcpy instead of
  // converting each pixel.
  TPxPixelFormat sameAs;
};

// LayoutOf searches these in order; a file pixel format not listed is rejected as unsupported.
// Offsets in 16-bit layouts step by 2, so 48bppRGB has red at 0, green at 2 and blue at 4. Only
// 24bppBGR shares rows with px24RGB, because CopyRow writes px24RGB pixels as blue, green, red
// bytes.
const SourceLayout kLayouts[] = {
    {&GUID_PKPixelFormat24bppBGR, 3, false, false, 2, 1, 0, -1, px24RGB},
    {&GUID_PKPixelFormat24bppRGB, 3, false, false, 0, 1, 2, -1, pxNone},
    {&GUID_PKPixelFormat32bppBGR, 4, false, false, 2, 1, 0, -1, pxNone},
    {&GUID_PKPixelFormat32bppRGB, 4, false, false, 0, 1, 2, -1, pxNone},
    {&GUID_PKPixelFormat32bppBGRA, 4, false, false, 2, 1, 0, 3, pxNone},
    {&GUID_PKPixelFormat32bppRGBA, 4, false, false, 0, 1, 2, 3, pxNone},
    {&GUID_PKPixelFormat8bppGray, 1, false, true, 0, 0, 0, -1, px8g},
    {&GUID_PKPixelFormat16bppGray, 2, true, true, 0, 0, 0, -1, px16g},
    {&GUID_PKPixelFormat48bppRGB, 6, true, false, 0, 2, 4, -1, pxRGB48},
    {&GUID_PKPixelFormat64bppRGBA, 8, true, false, 0, 2, 4, 6, pxNone},
};

// Compares GUIDs for equality and returns nullptr when no entry matches; Acceptable turns that
// into an unsupported-format failure.
const SourceLayout* LayoutOf(const PKPixelFormatGUID& format) {
  for (const SourceLayout& layout : kLayouts) {
    if (IsEqualGUID(*layout.format, format)) return &layout;
  }
  return nullptr;
}

// What the library finds in the file's header, written by the child that
// opened it.
struct HeaderFacts {
  // Set by whichever child ran last. RunApart reports it when that child returns false.
  ERR error;
  PKPixelFormatGUID format;
  I32 width;
  I32 height;
  Float dpiX;
  Float dpiY;
  // True only when GetResolution succeeded; FillParams sets the DPI only then.
  bool resolution;
};

struct DecoderRelease {
  void operator()(PKImageDecode* decoder) const { decoder->Release(&decoder); }
};
struct MemoryStreamClose {
  void operator()(WMPStream* stream) const { CloseWS_Memory(&stream); }
};

// The library over the file's bytes; used only in a child process.
class LibraryDecoder {
 public:
  // Wraps the bytes in a memory stream, then creates and initializes a WMP decoder over it. A
  // success code that comes with a null object becomes WMP_errFail. Each object is owned as soon
  // as it exists, so an early return frees whatever was made. The bytes must stay valid as long as
  // the decoder.
  ERR Open(std::uint8_t* file, std::size_t size) {
    WMPStream* input = nullptr;
    ERR error = CreateWS_Memory(&input, file, size);
    if (error < 0 || input == nullptr) return error < 0 ? error : WMP_errFail;
    input_.reset(input);
    PKImageDecode* decoder = nullptr;
    error = PKImageDecode_Create_WMP(&decoder);
    if (error < 0 || decoder == nullptr) return error < 0 ? error : WMP_errFail;
    decoder_.reset(decoder);
    // Returns Initialize's code; the decoder stays owned and is released even when this code is a
    // failure.
    return decoder->Initialize(decoder, input);
  }
  PKImageDecode* Get() const { return decoder_.get(); }

 private:
  std::unique_ptr<WMPStream, MemoryStreamClose> input_;
  std::unique_ptr<PKImageDecode, DecoderRelease> decoder_;
};

// The library's decoder crashes on some damaged data that no check before
// it can find, and it parses the file's header on its own: it runs only in
// child processes, given time after a floor in proportion to the pixels.
constexpr std::chrono::milliseconds kTimeFloor{20000};
// A 100-megapixel image gets 20,000 + 100,000,000 / 500 = 220,000 ms.
constexpr std::uint64_t kPixelsPerMillisecond = 500;

class HdPhotoReader {
 public:
  // length_ is the byte count used everywhere else as the file's size: for reading, for the size
  // check and for the library's memory stream.
  HdPhotoReader(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params, std::int64_t sizeLimit,
                TPxIOProgress& progress)
      : stream_(stream),
        bitmap_(bitmap),
        params_(params),
        progress_(progress),
        length_(stream.Readable(sizeLimit)) {}

  void Read() {
    // Each step runs only if the previous one succeeded, and a failing step has already reported
    // through progress_. FillParams runs before allocation, so params describe the image even when
    // the bitmap cannot be allocated.
    if (!ReadFile() || !ReadHeader() || !Acceptable() || !Decode()) return;
    FillParams();
    if (AllocateBitmap()) CopyPixels();
  }

 private:
  bool ReadFile();
  bool ReadHeader();
  bool ReadHeaderInChild();
  bool Acceptable();
  bool Decode();
  bool DecodeInChild();
  bool RunApart(const std::function<bool()>& work, std::chrono::milliseconds timeout);
  void FillParams();
  bool AllocateBitmap();
  void CopyPixels();
  void CopyRow(const std::uint8_t* in, std::uint8_t* out, std::uint8_t* alpha) const;
  // HeaderFacts lives in the shared mapping made by ReadFile, so what a child writes there is
  // visible to this process.
  HeaderFacts& Facts() const { return *reinterpret_cast<HeaderFacts*>(facts_.Data()); }
  bool Fail(ERR error) {
    progress_.Fail(HdPhotoReason(error));
    return false;
  }
  // Bytes per row of the decoded pixels, with no padding; width 1,000 at 48bppRGB gives 6,000.
  std::size_t Stride() const { return static_cast<std::size_t>(width_) * layout_->bytes; }
  // One sample scaled to 8 or 16 bits.
  std::uint8_t Byte(const std::uint8_t* pixel, int at) const {
    // For 16-bit samples this takes the second byte, which is the high byte of a little-endian
    // word: 0x1234 stored as 34 12 gives 0x12.
    return layout_->words ? pixel[at + 1] : pixel[at];
  }
  std::uint16_t Word(const std::uint8_t* pixel, int at) const {
    // Multiplying by 257 maps 0..255 exactly onto 0..65535, so 255 becomes 65535 and 128 becomes
    // 32896.
    if (!layout_->words) return static_cast<std::uint16_t>(pixel[at] * 257);
    std::uint16_t word;
    std::memcpy(&word, pixel + at, sizeof word);
    return word;
  }

  TPxStream& stream_;
  TPxBitmap& bitmap_;
  TPxIOParams& params_;
  TPxIOProgress& progress_;
  const std::int64_t length_;
  // The library reads the file from memory, its best-trodden path.
  TPxLargeBytes file_;
  // Holds HeaderFacts, shared so that child processes can report back to this one.
  TPxSharedMemory facts_;
  const SourceLayout* layout_ = nullptr;
  I32 width_ = 0;
  I32 height_ = 0;
  // The decoded pixels, mapped before the decoding child runs, so its rows stay here for
  // CopyPixels after the child ends.
  TPxSharedMemory pixels_;
};

bool HdPhotoReader::ReadFile() {
  TPxStreamBlock file = ReadRest(stream_, length_);
  if (file.failure == TPxStreamBlock::Failure::OutOfMemory) return Fail(WMP_errOutOfMemory);
  if (file.failure == TPxStreamBlock::Failure::ShortRead) return Fail(WMP_errFileIO);
  file_ = std::move(file.bytes);
  // The facts are value-initialized, so a child that stops before writing leaves them zeroed and
  // resolution false.
  if (!facts_.Map(sizeof(HeaderFacts))) return Fail(WMP_errOutOfMemory);
  new (facts_.Data()) HeaderFacts{};
  return true;
}

bool HdPhotoReader::ReadHeader() {
  // Header parsing gets only the time floor, since no image size is known yet.
  if (!RunApart([this] { return ReadHeaderInChild(); }, kTimeFloor)) return false;
  // Format and size are taken only after the child succeeded. An unlisted format leaves layout_
  // null for Acceptable to reject.
  layout_ = LayoutOf(Facts().format);
  width_ = Facts().width;
  height_ = Facts().height;
  return true;
}
bool HdPhotoReader::ReadHeaderInChild() {
  HeaderFacts& facts = Facts();
  LibraryDecoder library;
  // Each later step runs only while the code so far is non-negative, so the first failure code
  // stays in facts.error for the parent to report.
  facts.error = library.Open(file_.get(), static_cast<std::size_t>(length_));
  PKImageDecode* decoder = library.Get();
  if (facts.error >= 0) facts.error = decoder->GetPixelFormat(decoder, &facts.format);
  if (facts.error >= 0) facts.error = decoder->GetSize(decoder, &facts.width, &facts.height);
  if (facts.error < 0) return false;
  // A missing resolution is not an error; it only leaves resolution false.
  facts.resolution = decoder->GetResolution(decoder, &facts.dpiX, &facts.dpiY) >= 0;
  return true;
}

bool HdPhotoReader::Acceptable() {
  if (layout_ == nullptr) return Fail(WMP_errUnsupportedFormat);
  // The sides are bounded before they are multiplied, so the pixel count below cannot overflow.
  if (width_ < 1 || height_ < 1 || width_ > kMaxSide || height_ > kMaxSide) {
    progress_.Fail("HD Photo: the image size " + std::to_string(width_) + " x " +
                   std::to_string(height_) + " is not valid");
    return false;
  }
  const std::uint64_t pixels = std::uint64_t(width_) * std::uint64_t(height_);
  const std::uint64_t allowed =
      std::max(kAlwaysAllowedPixels, static_cast<std::uint64_t>(length_) * kPixelsPerByte);
  // An 8,000 x 8,000 image (64,000,000 pixels) needs a file of at least 3,907 bytes, since 3,906
  // bytes allow only 63,995,904 pixels.
  if (pixels > allowed) {
    progress_.Fail("HD Photo: a " + std::to_string(width_) + " x " + std::to_string(height_) +
                   " image needs more data than the file holds");
    return false;
  }
  return true;
}

bool HdPhotoReader::Decode() {
  // Stride() times height bytes: one packed buffer of the file's own pixel format, which the child
  // fills through decoder->Copy.
  if (!pixels_.Map(Stride() * static_cast<std::size_t>(height_))) {
    progress_.FailAllocation("HD Photo", width_, height_);
    return false;
  }
  const std::uint64_t pixels = std::uint64_t(width_) * std::uint64_t(height_);
  // The timeout grows with the pixel count already checked by Acceptable.
  const auto timeout = kTimeFloor + std::chrono::milliseconds(pixels / kPixelsPerMillisecond);
  return RunApart([this] { return DecodeInChild(); }, timeout);
}

// The decoder's output is the file's own pixel format at full size, as
// jxrlib's own decoder tool asks for it.
bool HdPhotoReader::DecodeInChild() {
  HeaderFacts& facts = Facts();
  LibraryDecoder library;
  facts.error = library.Open(file_.get(), static_cast<std::size_t>(length_));
  // Looks up the library's colour format, bit depth and unit size for the file's pixel format, so
  // the output matches it exactly.
  PKPixelInfo info{};
  info.pGUIDPixFmt = layout_->format;
  if (facts.error >= 0) facts.error = PixelFormatLookup(&info, LOOKUP_FORWARD);
  if (facts.error < 0) return false;
  PKImageDecode* decoder = library.Get();
  CWMImageInfo& image = decoder->WMP.wmiI;
  image.cfColorFormat = info.cfColorFormat;
  image.bdBitDepth = info.bdBitDepth;
  image.cBitsPerUnit = info.cbitUnit;
  // A thumbnail size equal to the image size means no downscaling.
  image.cThumbnailWidth = image.cWidth;
  image.cThumbnailHeight = image.cHeight;
  image.bSkipFlexbits = FALSE;
  // Planar alpha is requested only for layouts that have an alpha offset.
  decoder->WMP.wmiSCP.uAlphaMode = layout_->alpha >= 0 ? kPlanarAlpha : 0;
  // The alpha plane's image info and settings are copies of the main ones. They are copied after
  // uAlphaMode is set, so the copies carry it.
  decoder->WMP.wmiI_Alpha = image;
  decoder->WMP.wmiSCP_Alpha = decoder->WMP.wmiSCP;
  const PKRect rect = {0, 0, width_, height_};
  // Decodes the whole image into the shared buffer at Stride() bytes per row.
  facts.error = decoder->Copy(decoder, &rect, pixels_.Data(), static_cast<U32>(Stride()));
  return facts.error >= 0;
}

// A child that returned false counts as Failed, and its reason is facts.error. Any other outcome
// that is not a success is described by ChildOutcomeReason.
bool HdPhotoReader::RunApart(const std::function<bool()>& work, std::chrono::milliseconds timeout) {
  const TPxChildOutcome outcome = RunInChildProcess(work, timeout);
  if (outcome == TPxChildOutcome::Succeeded) return true;
  if (outcome == TPxChildOutcome::Failed) return Fail(Facts().error);
  progress_.Fail("HD Photo: " + ChildOutcomeReason(outcome, {}));
  return false;
}

// SamplesPerPixel counts colour plus alpha: 32bppBGRA gives 3 + 1 = 4, and 16bppGray gives 1.
void HdPhotoReader::FillParams() {
  params_.ImageCount = 1;
  params_.Width = params_.StoredWidth = width_;
  params_.Height = params_.StoredHeight = height_;
  params_.BitsPerSample = layout_->words ? 16 : 8;
  params_.SamplesPerPixel = (layout_->gray ? 1 : 3) + (layout_->alpha >= 0 ? 1 : 0);
  if (Facts().resolution) {
    params_.SetDpiXFloat(Facts().dpiX);
    params_.SetDpiYFloat(Facts().dpiY);
  }
}

// Defaults to px24RGB. Only with NativePixelFormat do gray layouts keep 8- or 16-bit gray and
// 16-bit colour layouts get pxRGB48; 8-bit colour always becomes px24RGB.
bool HdPhotoReader::AllocateBitmap() {
  TPxPixelFormat format = px24RGB;
  if (params_.NativePixelFormat && layout_->gray) format = layout_->words ? px16g : px8g;
  if (params_.NativePixelFormat && !layout_->gray && layout_->words) format = pxRGB48;
  const bool alpha = layout_->alpha >= 0;
  // Also fails when a layout with alpha leaves the bitmap without an alpha channel.
  if (!bitmap_.Allocate(width_, height_, format) || (alpha && !bitmap_.AlphaChannel())) {
    progress_.FailAllocation("HD Photo", width_, height_);
    return false;
  }
  // An alpha channel is set up before rows are copied into it. Without alpha in the file, the
  // bitmap's alpha channel is removed.
  if (alpha)
    bitmap_.AlphaChannel()->SetAllMax(false);
  else
    bitmap_.RemoveAlphaChannel();
  return true;
}

void HdPhotoReader::CopyPixels() {
  TPxBitmap* alpha = layout_->alpha >= 0 ? bitmap_.AlphaChannel() : nullptr;
  // Whole rows are copied only when the bitmap's format matches sameAs, such as a 24bppBGR file
  // into px24RGB. Every layout with alpha has sameAs pxNone, so its alpha always goes through
  // CopyRow.
  const bool same = bitmap_.PixelFormat() == layout_->sameAs;
  progress_.StartRows(height_);
  // Stops early when progress reports aborting; rows after that stay as allocated.
  for (int y = 0; y < height_ && !progress_.IsAborting(); ++y) {
    const std::uint8_t* in = pixels_.Data() + Stride() * y;
    if (same)
      std::memcpy(bitmap_.Scanline(y), in, Stride());
    else
      CopyRow(in, bitmap_.Scanline(y), alpha != nullptr ? alpha->Scanline(y) : nullptr);
    progress_.RowDone(y + 1);
  }
}

// Converts one row to the bitmap's format. px24RGB gets blue, green and red bytes. px8g, used only
// for gray layouts, gets the one sample. px16g and pxRGB48 get native 16-bit words. A 48bppRGB
// pixel going into px24RGB keeps the high byte of each word.
void HdPhotoReader::CopyRow(const std::uint8_t* in, std::uint8_t* out, std::uint8_t* alpha) const {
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
    // Alpha is stored as one byte per pixel, which is the high byte when alpha is 16-bit.
    if (alpha != nullptr) alpha[x] = Byte(in, l.alpha);
  }
}

}  // namespace

// The reader lives only for this call and reports every failure through progress.
void ReadHdPhotoStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                       std::int64_t sizeLimit, TPxIOProgress& progress) {
  HdPhotoReader(stream, bitmap, params, sizeLimit, progress).Read();
}
