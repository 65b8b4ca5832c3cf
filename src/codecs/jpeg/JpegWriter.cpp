// JPEG writing over libjpeg. Library errors longjmp back to Encode, so no
// object with a destructor lives in its frame or below it while the library
// runs; the exception is raised once the library is left.
#include <cstdint>
#include <vector>

#include "codecs/common/RgbSource.h"
#include "codecs/jpeg/Jpeg.h"
#include "codecs/jpeg/JpegLibrary.h"
#include "codecs/jpeg/JpegSegments.h"
#include "io/ColorConversion.h"

namespace {

constexpr int kRgbComponents = 3;
constexpr int kCmykComponents = 4;

struct SamplingFactors {
  int horizontal;
  int vertical;
};

// JpegSubsampling to the luminance sampling factors; -1 keeps the library's.
SamplingFactors LuminanceSampling(int subsampling) {
  // With chroma set to 1×1 in Configure, {2,1} halves chroma horizontally, {2,2} halves it both
  // ways, and {1,1} keeps full chroma.
  switch (subsampling) {
    case 0:
      return {2, 1};
    case 1:
      return {2, 2};
    case 2:
      return {1, 1};
    default:
      return {-1, -1};
  }
}

// Unknown values fall back to RGB.
J_COLOR_SPACE TargetSpace(int space) {
  switch (space) {
    case jcsGray:
      return JCS_GRAYSCALE;
    case jcsYCbCr:
      return JCS_YCbCr;
    case jcsCmyk:
      return JCS_CMYK;
    case jcsYCbCrK:
      return JCS_YCCK;
    default:
      return JCS_RGB;
  }
}

// Holds all libjpeg state and the buffers as members, so Encode's frame owns nothing that a
// longjmp would skip destroying.
class JpegWriter {
 public:
  JpegWriter(TPxStream& stream, const TPxBitmap& bitmap, TPxIOParams& params,
             TPxIOProgress& progress, bool invertCmyk)
      : stream_(stream),
        bitmap_(bitmap),
        params_(params),
        progress_(progress),
        invertCmyk_(invertCmyk) {}
  // created_ keeps a failure before jpeg_create_compress from destroying an uncreated object.
  ~JpegWriter() {
    if (created_) jpeg_destroy_compress(&info_);
  }
  JpegWriter(const JpegWriter&) = delete;
  JpegWriter& operator=(const JpegWriter&) = delete;

  // False after a library error; Message() tells which.
  bool Encode();
  // A quiet failure makes WriteJpegStream return without throwing.
  bool Quiet() const { return error_.quiet; }
  const char* Message() const { return error_.message; }

 private:
  void Configure();
  void WriteMarkers();
  void WriteRows();

  TPxStream& stream_;
  const TPxBitmap& bitmap_;
  TPxIOParams& params_;
  TPxIOProgress& progress_;
  bool invertCmyk_;
  jpeg_compress_struct info_{};
  JpegErrorManager error_{};
  JpegDestination destination_{};
  bool created_ = false;
  bool cmyk_ = false;
  TPxMarkerList markers_;
  std::vector<JSAMPLE> buffer_;
};

bool JpegWriter::Encode() {
  InstallJpegErrors(reinterpret_cast<j_common_ptr>(&info_), error_, progress_);
  // The marker list is built before setjmp, while no library call can jump out.
  markers_ = JpegMarkersToWrite(params_.JpegMarkers);
  // A library error longjmps here with a nonzero value, and Encode returns false.
  if (setjmp(error_.jump)) return false;
  jpeg_create_compress(&info_);
  // From here on the destructor frees the library state, even after a later error or an abort.
  created_ = true;
  AttachJpegDestination(&info_, destination_, stream_, progress_);
  Configure();
  // libjpeg accepts markers only after start_compress and before the first scanline, so the order
  // of these calls matters.
  jpeg_start_compress(&info_, TRUE);
  WriteMarkers();
  WriteRows();
  // On abort the file is not finished; the library state is still destroyed by the destructor.
  if (!progress_.IsAborting()) jpeg_finish_compress(&info_);
  return true;
}

void JpegWriter::Configure() {
  info_.image_width = static_cast<JDIMENSION>(bitmap_.Width());
  info_.image_height = static_cast<JDIMENSION>(bitmap_.Height());
  const J_COLOR_SPACE target = TargetSpace(params_.JpegColorSpace);
  cmyk_ = target == JCS_CMYK || target == JCS_YCCK;
  // Without CMYK the library reads the bitmap's blue, green, red rows.
  info_.input_components = cmyk_ ? kCmykComponents : kRgbComponents;
  // libjpeg needs in_color_space set before jpeg_set_defaults, which chooses its defaults from it.
  info_.in_color_space = cmyk_ ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_set_defaults(&info_);
  jpeg_set_colorspace(&info_, target);
  // Unit 1 means dots per inch; a zero resolution falls back to kDefaultDpi.
  info_.density_unit = 1;
  info_.X_density = static_cast<UINT16>(params_.DpiX != 0 ? params_.DpiX : kDefaultDpi);
  info_.Y_density = static_cast<UINT16>(params_.DpiY != 0 ? params_.DpiY : kDefaultDpi);
  info_.dct_method = JpegDctMethodOf(params_.JpegDctMethod);
  info_.optimize_coding = params_.JpegOptimalHuffman ? TRUE : FALSE;
  info_.smoothing_factor = params_.JpegSmoothing;
  // Passing TRUE keeps the quantization tables within baseline limits.
  jpeg_set_quality(&info_, params_.JpegQuality, TRUE);
  const SamplingFactors luminance = LuminanceSampling(params_.JpegSubsampling);
  // Sampling is only overridden for a YCbCr target and a known JpegSubsampling value.
  if (target == JCS_YCbCr && luminance.horizontal > 0) {
    info_.comp_info[0].h_samp_factor = luminance.horizontal;
    info_.comp_info[0].v_samp_factor = luminance.vertical;
    for (int c = 1; c < kRgbComponents; ++c) {
      info_.comp_info[c].h_samp_factor = 1;
      info_.comp_info[c].v_samp_factor = 1;
    }
  }
  // APP14 segments are left out of markers_, and for a CMYK target libjpeg writes its own Adobe
  // marker.
  if (target == JCS_CMYK) info_.write_Adobe_marker = TRUE;
  if (params_.JpegProgressive) jpeg_simple_progression(&info_);
}

void JpegWriter::WriteMarkers() {
  for (const TPxMarker& m : markers_) {
    jpeg_write_marker(&info_, m.Marker, m.Data.data(), static_cast<unsigned int>(m.Data.size()));
  }
}

void JpegWriter::WriteRows() {
  // One buffer of width × 4 bytes is reused for every CMYK row.
  if (cmyk_) buffer_.resize(std::size_t{info_.image_width} * kCmykComponents);
  const int height = bitmap_.Height();
  progress_.StartRows(height);
  for (int y = 0; y < height && !progress_.IsAborting(); ++y) {
    JSAMPROW row = bitmap_.Scanline(y);
    if (cmyk_) {
      ConvertColorRow(row, ckBgr, buffer_.data(), nullptr, bitmap_.Width(), ckCmyk);
      if (invertCmyk_) {
        // Inverting maps each sample v to 255 − v, for example 0 to 255.
        for (JSAMPLE& v : buffer_) v = static_cast<JSAMPLE>(255 - v);
      }
      row = buffer_.data();
    }
    jpeg_write_scanlines(&info_, &row, 1);
    progress_.RowDone(y + 1);
  }
}

}  // namespace

void WriteJpegStream(TPxStream& stream, const TPxBitmap& bitmap, TPxIOParams& parameters,
                     TPxIOProgress& progress, bool invertCmyk) {
  // An empty bitmap is reported through progress instead of by an exception.
  if (bitmap.Width() == 0 || bitmap.Height() == 0) {
    progress.Fail("JPEG: there is no image to write");
    return;
  }
  TPxBitmap converted;
  JpegWriter writer(stream, RgbSource(bitmap, converted), parameters, progress, invertCmyk);
  // Only a failure that is not quiet raises EJpegError, carrying the library's message.
  if (!writer.Encode() && !writer.Quiet()) throw EJpegError(writer.Message());
}

void PrepareJpegSave(TPxBitmap& bitmap, TPxIOParams& parameters) {
  // Every pixel format other than 24-bit RGB and px1g is converted to 24-bit RGB before saving.
  if (bitmap.PixelFormat() != px24RGB && bitmap.PixelFormat() != px1g) {
    bitmap.SetPixelFormat(px24RGB);
  }
  PrepareJpegMarkers(parameters);
}
