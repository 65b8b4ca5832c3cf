// Camera raw reading over LibRaw: the file is handed to the library from
// memory, in child processes, because the library crashes on some damaged
// files. One child reads the header; the sizes it found are checked before
// another child unpacks (and allocates) anything and writes the developed
// rows into memory shared with this process, in the bitmap's own order of
// colours. Nothing the library throws leaves the child.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "codecs/jpeg/Jpeg.h"
#include "codecs/raw/CameraRaw.h"
#include "codecs/raw/CameraRawFacts.h"
#include "platform/ChildProcess.h"
#include "platform/LargeBlocks.h"

namespace {

constexpr std::int64_t kMaxFileBytes = std::int64_t{1} << 30;
// Pixels always allowed, and per byte of the file beyond that: lossless raw
// data takes at least a bit or so per pixel, a hostile header must not
// claim gigapixels.
constexpr std::uint64_t kAlwaysAllowedPixels = std::uint64_t{16} << 20;
constexpr std::uint64_t kPixelsPerByte = 16;
constexpr std::uint64_t kMaxPixels = std::uint64_t{400} << 20;
constexpr unsigned kLibraryMemoryMb = 2048;
// The developed picture may outgrow the sensor's visible area: Fuji's
// diagonal sensors are turned upright. Samples: 3 colours of 16 bits.
constexpr std::uint64_t kDevelopedPerSensorPixel = 2;
constexpr std::uint64_t kMaxSampleBytes = 3 * 2;
// Time for a child: always this much, and one millisecond per so many pixels.
constexpr std::chrono::milliseconds kTimeFloor{20000};
constexpr std::uint64_t kPixelsPerMillisecond = 500;
constexpr std::size_t kErrorText = 160;

struct ProcessedImageDeleter {
  void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};
using ProcessedImage = std::unique_ptr<libraw_processed_image_t, ProcessedImageDeleter>;

// What a child reports: the header's facts, or why the library failed.
struct ChildFacts {
  char error[kErrorText];
  libraw_iparams_t camera;
  libraw_imgother_t shot;
  libraw_image_sizes_t sizes;
  unsigned thumbLength;
  unsigned thumbWidth;
  unsigned thumbHeight;
};

// The picture a child leaves in the shared memory, after this header: the
// developed image or preview's samples, or the bytes of a JPEG preview.
struct ChildImage {
  int type;  // LibRaw_image_formats
  int width;
  int height;
  int colours;
  int bits;
  std::size_t bytes;
  bool blueFirst;  // 8-bit colour rows as the bitmap keeps them
};

// The library, set up as the record asks, with the file opened.
class LibraryFile {
 public:
  explicit LibraryFile(const TPxIOParams& params)
      : raw_(std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE)) {
    raw_->set_dataerror_handler(DataError, this);
    raw_->set_memerror_handler(MemoryError, this);
    libraw_output_params_t& settings = raw_->imgdata.params;
    settings.use_camera_wb = 1;
    settings.output_bps = params.NativePixelFormat ? 16 : 8;
    settings.half_size = params.RawHalfSize ? 1 : 0;
    settings.max_raw_memory_mb = kLibraryMemoryMb;
  }

  LibRaw& Library() { return *raw_; }
  // The library's reason for `code`, with the damage it reported.
  std::string Reason(int code) const {
    const std::string why = LibRaw::strerror(code);
    return dataError_.empty() ? why : why + " (" + dataError_ + ")";
  }

 private:
  static void DataError(void* data, const char* /*file*/, const int offset) {
    auto& file = *static_cast<LibraryFile*>(data);
    if (file.dataError_.empty())
      file.dataError_ =
          offset < 0 ? "the data end early" : "damaged data near byte " + std::to_string(offset);
  }
  static void MemoryError(void* data, const char* /*file*/, const char* /*where*/) {
    static_cast<LibraryFile*>(data)->dataError_ = "the library ran out of memory";
  }

  std::unique_ptr<LibRaw> raw_;
  std::string dataError_;
};

class CameraRawReader {
 public:
  CameraRawReader(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params, std::int64_t sizeLimit,
                  TPxIOProgress& progress)
      : stream_(stream),
        bitmap_(bitmap),
        params_(params),
        progress_(progress),
        length_(stream.Readable(sizeLimit)) {}

  void Read() {
    try {
      if (!LoadFile() || !ReadHeader() || !Acceptable()) return;
      FillCameraRawExif(Facts().camera, Facts().shot, params_);
      if (params_.RawPreview)
        ReadPreview();
      else
        Develop();
    } catch (const std::bad_alloc&) {
      Fail("not enough memory");
    }
  }

 private:
  bool LoadFile();
  bool ReadHeader();
  bool ReadHeaderInChild();
  bool Acceptable();
  bool Develop();
  bool DevelopInChild();
  bool ReadPreview();
  bool ReadPreviewInChild();
  bool Open(LibraryFile& file);
  bool Keep(const libraw_processed_image_t& image);
  bool KeepDeveloped(LibraryFile& file);
  bool RunApart(const std::function<bool()>& work, std::uint64_t pixels);
  bool CopyImage(const ChildImage& image, const std::uint8_t* data);
  void CopyRow(const std::uint8_t* in, std::uint8_t* out, int width, int colours, int bits,
               bool blueFirst);

  ChildFacts& Facts() const { return *reinterpret_cast<ChildFacts*>(facts_.Data()); }
  const ChildImage& Image() const { return *reinterpret_cast<const ChildImage*>(image_.Data()); }
  const std::uint8_t* ImageData() const { return image_.Data() + sizeof(ChildImage); }
  bool Fail(const std::string& why) {
    progress_.Fail("Camera RAW: " + why);
    return false;
  }
  // In the child: the reason goes to the parent through the shared facts.
  bool ChildFail(const std::string& why) const {
    CopyChildReason(why, Facts().error, kErrorText);
    return false;
  }
  bool AllowedPixels(std::uint64_t pixels) const {
    const std::uint64_t allowed =
        std::max(kAlwaysAllowedPixels, static_cast<std::uint64_t>(length_) * kPixelsPerByte);
    return pixels <= std::min(allowed, kMaxPixels);
  }

  TPxStream& stream_;
  TPxBitmap& bitmap_;
  TPxIOParams& params_;
  TPxIOProgress& progress_;
  const std::int64_t length_;
  TPxLargeBytes file_;
  TPxSharedMemory facts_;
  TPxSharedMemory image_;
};

bool CameraRawReader::LoadFile() {
  if (length_ == 0) return Fail("the file is empty");
  if (length_ > kMaxFileBytes) return Fail("the file is too large");
  TPxStreamBlock file = ReadRest(stream_, length_);
  if (file.failure == TPxStreamBlock::Failure::OutOfMemory) return Fail("not enough memory");
  if (file.failure == TPxStreamBlock::Failure::ShortRead) return Fail("the file cannot be read");
  file_ = std::move(file.bytes);
  if (!facts_.Map(sizeof(ChildFacts))) return Fail("not enough memory");
  new (facts_.Data()) ChildFacts{};
  return true;
}

bool CameraRawReader::ReadHeader() {
  return RunApart([this] { return ReadHeaderInChild(); }, 0);
}

bool CameraRawReader::ReadHeaderInChild() {
  LibraryFile file(params_);
  if (!Open(file)) return false;
  const libraw_data_t& data = file.Library().imgdata;
  Facts().camera = data.idata;
  Facts().shot = data.other;
  Facts().sizes = data.sizes;
  Facts().thumbLength = data.thumbnail.tlength;
  Facts().thumbWidth = data.thumbnail.twidth;
  Facts().thumbHeight = data.thumbnail.theight;
  return true;
}

bool CameraRawReader::Open(LibraryFile& file) {
  const int code = file.Library().open_buffer(file_.get(), static_cast<std::size_t>(length_));
  return code == LIBRAW_SUCCESS || ChildFail(file.Reason(code));
}

bool CameraRawReader::Acceptable() {
  const libraw_image_sizes_t& sizes = Facts().sizes;
  if (sizes.raw_width == 0 || sizes.raw_height == 0 || sizes.width == 0 || sizes.height == 0)
    return Fail("the image has no pixels");
  if (!AllowedPixels(std::uint64_t{sizes.raw_width} * sizes.raw_height)) {
    return Fail("a " + std::to_string(sizes.raw_width) + " x " + std::to_string(sizes.raw_height) +
                " sensor needs more data than the file holds");
  }
  const int colours = Facts().camera.colors;
  if (colours < 1 || colours > 4)
    return Fail(std::to_string(colours) + " colours are not supported");
  return true;
}

bool CameraRawReader::Develop() {
  const libraw_image_sizes_t& sizes = Facts().sizes;
  const std::uint64_t pixels =
      kDevelopedPerSensorPixel * std::max(std::uint64_t{sizes.raw_width} * sizes.raw_height,
                                          std::uint64_t{sizes.width} * sizes.height);
  if (!image_.Map(sizeof(ChildImage) + pixels * kMaxSampleBytes)) return Fail("not enough memory");
  if (!RunApart([this] { return DevelopInChild(); }, pixels)) return false;
  return CopyImage(Image(), ImageData());
}

bool CameraRawReader::DevelopInChild() {
  LibraryFile file(params_);
  if (!Open(file)) return false;
  LibRaw& raw = file.Library();
  int code = raw.unpack();
  if (code == LIBRAW_SUCCESS) code = raw.dcraw_process();
  if (code != LIBRAW_SUCCESS) return ChildFail(file.Reason(code));
  return KeepDeveloped(file);
}

bool CameraRawReader::ReadPreview() {
  const std::uint64_t length = Facts().thumbLength;
  const std::uint64_t pixels = std::uint64_t{Facts().thumbWidth} * Facts().thumbHeight;
  if (length == 0 || length > static_cast<std::uint64_t>(length_))
    return Fail("the file has no preview");
  if (!AllowedPixels(pixels)) return Fail("the preview is larger than the file");
  if (!image_.Map(sizeof(ChildImage) + std::max(length, pixels * kMaxSampleBytes)))
    return Fail("not enough memory");
  if (!RunApart([this] { return ReadPreviewInChild(); }, pixels)) return false;
  const ChildImage& image = Image();
  if (image.type == LIBRAW_IMAGE_BITMAP) return CopyImage(image, ImageData());
  if (image.type != LIBRAW_IMAGE_JPEG) return Fail("the preview's format is not supported");
  TPxMemoryStream jpeg(std::vector<std::uint8_t>(ImageData(), ImageData() + image.bytes));
  TPxJpegReadOptions options;
  options.nativeFormat = params_.NativePixelFormat;
  options.readIccProfile = false;
  options.readMetadata = false;
  ReadJpegStream(jpeg, nullptr, bitmap_, options, progress_, params_);
  return !progress_.IsAborting();
}

bool CameraRawReader::ReadPreviewInChild() {
  LibraryFile file(params_);
  if (!Open(file)) return false;
  int code = file.Library().unpack_thumb();
  if (code != LIBRAW_SUCCESS) return ChildFail(file.Reason(code));
  ProcessedImage image(file.Library().dcraw_make_mem_thumb(&code));
  if (!image) return ChildFail(file.Reason(code));
  return Keep(*image);
}

// In the child: the library's picture into the shared memory.
bool CameraRawReader::Keep(const libraw_processed_image_t& image) {
  if (image.data_size > image_.Size() - sizeof(ChildImage))
    return ChildFail("the picture is larger than its header said");
  new (image_.Data())
      ChildImage{image.type, image.width, image.height, image.colors, image.bits, image.data_size};
  std::memcpy(image_.Data() + sizeof(ChildImage), image.data, image.data_size);
  return true;
}

// In the child: the developed rows straight into the shared memory.
bool CameraRawReader::KeepDeveloped(LibraryFile& file) {
  int width = 0;
  int height = 0;
  int colours = 0;
  int bits = 0;
  file.Library().get_mem_image_format(&width, &height, &colours, &bits);
  if (width <= 0 || height <= 0 || colours <= 0 || bits <= 0)
    return ChildFail("the developed image has no pixels");
  const std::uint64_t stride = std::uint64_t(width) * colours * (bits / 8);
  const std::uint64_t bytes = stride * std::uint64_t(height);
  if (stride > INT_MAX || bytes > image_.Size() - sizeof(ChildImage))
    return ChildFail("the picture is larger than its header said");
  const bool blueFirst = colours == 3 && bits == 8;
  new (image_.Data())
      ChildImage{LIBRAW_IMAGE_BITMAP, width, height, colours, bits, std::size_t(bytes), blueFirst};
  image_.Prefault(sizeof(ChildImage) + bytes, true);
  const int code = file.Library().copy_mem_image(image_.Data() + sizeof(ChildImage),
                                                 static_cast<int>(stride), blueFirst ? 1 : 0);
  return code == LIBRAW_SUCCESS || ChildFail(file.Reason(code));
}

bool CameraRawReader::RunApart(const std::function<bool()>& work, std::uint64_t pixels) {
  const auto timeout = kTimeFloor + std::chrono::milliseconds(pixels / kPixelsPerMillisecond);
  const TPxChildOutcome outcome = RunInChildProcess(work, timeout);
  return outcome == TPxChildOutcome::Succeeded || Fail(ChildOutcomeReason(outcome, Facts().error));
}

bool CameraRawReader::CopyImage(const ChildImage& image, const std::uint8_t* data) {
  const int width = image.width;
  const int height = image.height;
  const int colours = image.colours;
  const int bits = image.bits;
  if ((colours != 1 && colours != 3) || (bits != 8 && bits != 16))
    return Fail(std::to_string(colours) + " colours of " + std::to_string(bits) +
                " bits are not supported");
  const std::size_t rowBytes = std::size_t(width) * colours * (bits / 8);
  if (width <= 0 || height <= 0 || image.bytes < rowBytes * height)
    return Fail("the developed image is incomplete");
  TPxPixelFormat format = px24RGB;
  if (params_.NativePixelFormat) {
    if (colours == 1)
      format = bits == 16 ? px16g : px8g;
    else if (bits == 16)
      format = pxRGB48;
  }
  if (!bitmap_.Allocate(width, height, format)) {
    progress_.FailAllocation("Camera RAW", width, height);
    return false;
  }
  bitmap_.RemoveAlphaChannel();
  params_.Width = params_.StoredWidth = width;
  params_.Height = params_.StoredHeight = height;
  params_.BitsPerSample = bits;
  params_.SamplesPerPixel = colours;
  image_.Prefault(sizeof(ChildImage) + rowBytes * height, false);
  progress_.StartRows(height);
  for (int y = 0; y < height && !progress_.IsAborting(); ++y) {
    CopyRow(data + rowBytes * y, bitmap_.Scanline(y), width, colours, bits, image.blueFirst);
    progress_.RowDone(y + 1);
  }
  return !progress_.IsAborting();
}

// The library's rows are red, green, blue (or gray) samples in host order,
// or blue, green and red bytes as px24RGB keeps them.
void CameraRawReader::CopyRow(const std::uint8_t* in, std::uint8_t* out, int width, int colours,
                              int bits, bool blueFirst) {
  const TPxPixelFormat format = bitmap_.PixelFormat();
  if (format != px24RGB || blueFirst) {
    std::memcpy(out, in, std::size_t(width) * colours * (bits / 8));
    return;
  }
  const int step = bits / 8;  // the high byte of a 16-bit sample comes last
  const int high = step - 1;
  for (int x = 0; x < width; ++x, out += 3, in += colours * step) {
    const std::uint8_t red = in[high];
    const std::uint8_t green = in[(colours == 1 ? 0 : step) + high];
    const std::uint8_t blue = in[(colours == 1 ? 0 : 2 * step) + high];
    out[0] = blue;
    out[1] = green;
    out[2] = red;
  }
}

}  // namespace

void ReadCameraRawStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                         std::int64_t sizeLimit, TPxIOProgress& progress) {
  params.ImageCount = 1;
  CameraRawReader(stream, bitmap, params, sizeLimit, progress).Read();
}
