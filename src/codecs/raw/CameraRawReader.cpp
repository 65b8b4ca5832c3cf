// Camera raw reading over LibRaw: the file is handed to the library from
// memory, its sizes are checked before the library unpacks (and allocates)
// anything, and nothing the library throws leaves this file.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "codecs/jpeg/Jpeg.h"
#include "codecs/raw/CameraRaw.h"
#include "codecs/raw/CameraRawFacts.h"

namespace {

constexpr std::int64_t kMaxFileBytes = std::int64_t{1} << 30;
// Pixels always allowed, and per byte of the file beyond that: lossless raw
// data takes at least a bit or so per pixel, a hostile header must not
// claim gigapixels.
constexpr std::uint64_t kAlwaysAllowedPixels = std::uint64_t{16} << 20;
constexpr std::uint64_t kPixelsPerByte = 16;
constexpr std::uint64_t kMaxPixels = std::uint64_t{400} << 20;
constexpr unsigned kLibraryMemoryMb = 2048;

struct ProcessedImageDeleter {
  void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};
using ProcessedImage = std::unique_ptr<libraw_processed_image_t, ProcessedImageDeleter>;

class CameraRawReader {
 public:
  CameraRawReader(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                  std::int64_t sizeLimit, TPxIOProgress& progress)
      : stream_(stream), bitmap_(bitmap), params_(params), progress_(progress) {
    length_ = std::max<std::int64_t>(stream.Remaining(), 0);
    if (sizeLimit > 0) length_ = std::min(length_, sizeLimit);
  }

  void Read() {
    try {
      if (!LoadFile() || !Open() || !Acceptable()) return;
      FillCameraRawExif(raw_->imgdata, params_);
      if (params_.RawPreview) ReadPreview();
      else Develop();
    } catch (const std::bad_alloc&) {
      progress_.Fail("Camera RAW: not enough memory");
    } catch (...) {
      progress_.Fail("Camera RAW: the library failed");
    }
  }

 private:
  bool LoadFile();
  bool Open();
  bool Acceptable();
  bool Develop();
  bool ReadPreview();
  bool CopyImage(const libraw_processed_image_t& image);
  void CopyRow(const std::uint8_t* in, std::uint8_t* out, int width, int colours, int bits);

  bool Fail(const std::string& why) {
    progress_.Fail("Camera RAW: " + (dataError_.empty() ? why : why + " (" + dataError_ + ")"));
    return false;
  }
  bool FailCode(int code) { return Fail(LibRaw::strerror(code)); }
  bool AllowedPixels(std::uint64_t pixels) const {
    const std::uint64_t allowed = std::max(
        kAlwaysAllowedPixels, static_cast<std::uint64_t>(length_) * kPixelsPerByte);
    return pixels <= std::min(allowed, kMaxPixels);
  }

  static void DataError(void* data, const char* /*file*/, const int offset) {
    auto& reader = *static_cast<CameraRawReader*>(data);
    if (reader.dataError_.empty())
      reader.dataError_ = offset < 0 ? "the data end early"
                                     : "damaged data near byte " + std::to_string(offset);
  }
  static void MemoryError(void* data, const char* /*file*/, const char* /*where*/) {
    static_cast<CameraRawReader*>(data)->dataError_ = "the library ran out of memory";
  }
  static int Cancel(void* data, LibRaw_progress, int, int) {
    return static_cast<CameraRawReader*>(data)->progress_.IsAborting() ? 1 : 0;
  }

  TPxStream& stream_;
  TPxBitmap& bitmap_;
  TPxIOParams& params_;
  TPxIOProgress& progress_;
  std::int64_t length_ = 0;
  std::vector<std::uint8_t> file_;
  std::unique_ptr<LibRaw> raw_;
  std::string dataError_;
};

bool CameraRawReader::LoadFile() {
  if (length_ == 0) return Fail("the file is empty");
  if (length_ > kMaxFileBytes) return Fail("the file is too large");
  file_.resize(static_cast<std::size_t>(length_));
  if (!stream_.ReadExact(file_.data(), file_.size())) return Fail("the file cannot be read");
  return true;
}

// The settings come before the file: the library sizes its work by them.
bool CameraRawReader::Open() {
  raw_ = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
  raw_->set_dataerror_handler(DataError, this);
  raw_->set_memerror_handler(MemoryError, this);
  raw_->set_progress_handler(Cancel, this);
  libraw_output_params_t& settings = raw_->imgdata.params;
  settings.use_camera_wb = 1;
  settings.output_bps = params_.NativePixelFormat ? 16 : 8;
  settings.half_size = params_.RawHalfSize ? 1 : 0;
  settings.max_raw_memory_mb = kLibraryMemoryMb;
  const int code = raw_->open_buffer(file_.data(), file_.size());
  if (code != LIBRAW_SUCCESS) return FailCode(code);
  return true;
}

bool CameraRawReader::Acceptable() {
  const libraw_image_sizes_t& sizes = raw_->imgdata.sizes;
  if (sizes.raw_width == 0 || sizes.raw_height == 0 || sizes.width == 0 || sizes.height == 0)
    return Fail("the image has no pixels");
  if (!AllowedPixels(std::uint64_t{sizes.raw_width} * sizes.raw_height)) {
    return Fail("a " + std::to_string(sizes.raw_width) + " x " + std::to_string(sizes.raw_height) +
                " sensor needs more data than the file holds");
  }
  if (raw_->imgdata.idata.colors < 1 || raw_->imgdata.idata.colors > 4)
    return Fail(std::to_string(raw_->imgdata.idata.colors) + " colours are not supported");
  return true;
}

bool CameraRawReader::Develop() {
  int code = raw_->unpack();
  if (code != LIBRAW_SUCCESS) return FailCode(code);
  code = raw_->dcraw_process();
  if (code != LIBRAW_SUCCESS) return FailCode(code);
  ProcessedImage image(raw_->dcraw_make_mem_image(&code));
  if (!image) return FailCode(code);
  return CopyImage(*image);
}

bool CameraRawReader::ReadPreview() {
  const libraw_thumbnail_t& thumb = raw_->imgdata.thumbnail;
  if (thumb.tlength == 0 || thumb.tlength > file_.size()) return Fail("the file has no preview");
  if (!AllowedPixels(std::uint64_t{thumb.twidth} * thumb.theight))
    return Fail("the preview is larger than the file");
  int code = raw_->unpack_thumb();
  if (code != LIBRAW_SUCCESS) return FailCode(code);
  ProcessedImage image(raw_->dcraw_make_mem_thumb(&code));
  if (!image) return FailCode(code);
  if (image->type == LIBRAW_IMAGE_BITMAP) return CopyImage(*image);
  if (image->type != LIBRAW_IMAGE_JPEG) return Fail("the preview's format is not supported");
  TPxMemoryStream jpeg(std::vector<std::uint8_t>(image->data, image->data + image->data_size));
  TPxJpegReadOptions options;
  options.nativeFormat = params_.NativePixelFormat;
  options.readIccProfile = false;
  options.readMetadata = false;
  ReadJpegStream(jpeg, nullptr, bitmap_, options, progress_, params_);
  return !progress_.IsAborting();
}

bool CameraRawReader::CopyImage(const libraw_processed_image_t& image) {
  const int width = image.width;
  const int height = image.height;
  const int colours = image.colors;
  const int bits = image.bits;
  if ((colours != 1 && colours != 3) || (bits != 8 && bits != 16))
    return Fail(std::to_string(colours) + " colours of " + std::to_string(bits) +
                " bits are not supported");
  const std::size_t rowBytes = std::size_t(width) * colours * (bits / 8);
  if (width == 0 || height == 0 || image.data_size < rowBytes * height)
    return Fail("the developed image is incomplete");
  TPxPixelFormat format = px24RGB;
  if (params_.NativePixelFormat) {
    if (colours == 1) format = bits == 16 ? px16g : px8g;
    else if (bits == 16) format = pxRGB48;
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
  progress_.StartRows(height);
  for (int y = 0; y < height && !progress_.IsAborting(); ++y) {
    CopyRow(image.data + rowBytes * y, bitmap_.Scanline(y), width, colours, bits);
    progress_.RowDone(y + 1);
  }
  return !progress_.IsAborting();
}

// The library's rows are red, green, blue (or gray) samples in host order.
void CameraRawReader::CopyRow(const std::uint8_t* in, std::uint8_t* out, int width, int colours,
                              int bits) {
  const TPxPixelFormat format = bitmap_.PixelFormat();
  if (format != px24RGB) {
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
