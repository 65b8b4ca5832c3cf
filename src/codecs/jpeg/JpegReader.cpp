// JPEG reading over libjpeg. Library errors longjmp back to Decode, so no
// object with a destructor lives in its frame or below it while the library
// runs: buffers belong to JpegReader.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "codecs/common/Resolution.h"
#include "codecs/jpeg/Jpeg.h"
#include "codecs/jpeg/JpegLibrary.h"
#include "codecs/jpeg/JpegProbe.h"
#include "codecs/jpeg/JpegSegments.h"
#include "io/ColorConversion.h"
#include "io/ColorManagement.h"

namespace {

// A file may decode to at most this many bitmap bytes per byte of its data,
// and always to this many: far beyond real photographs, but a small file
// cannot ask for gigabytes.
constexpr std::uint64_t kMaxExpansion = 4096;
// A 16 MiB floor, so small files can still hold ordinary images.
constexpr std::uint64_t kAlwaysAllowedBytes = std::uint64_t{16} << 20;
// The library's own working memory, as a multiple of the bitmap's size.
constexpr long kLibraryMemoryFactor = 4;
// More scans than any real progressive file has.
constexpr int kMaxScans = 1000;
constexpr int kCmykBytes = 4;
constexpr int kRgbBytes = 3;

// JpegScale to the library's scale denominator; 0 picks the largest
// reduction that still gives the wanted size.
unsigned int ScaleDenominator(int scale, const jpeg_decompress_struct& info, int wantedWidth,
                              int wantedHeight) {
  // With 0, each reduction is tried from largest to smallest. For example, 4000×3000 wanted at
  // 600×400: 1/8 gives 500 wide, which is too small, and 1/4 gives 1000×750, so 4 is chosen.
  switch (scale) {
    case 0:
      // Without a wanted size, the image is decoded at full size.
      if (wantedWidth <= 0 || wantedHeight <= 0) return 1;
      for (unsigned int d : {8u, 4u, 2u}) {
        if ((info.image_width + d - 1) / d >= static_cast<unsigned>(wantedWidth) &&
            (info.image_height + d - 1) / d >= static_cast<unsigned>(wantedHeight)) {
          return d;
        }
      }
      return 1;
    case 2:
      return 2;
    case 3:
      return 4;
    case 4:
      return 8;
    default:
      return 1;
  }
}

// Density unit 2 is converted to dots per inch by multiplying by kCentimetresPerInch and
// truncating. Units 0 and 1 pass the density through unchanged.
int DpiOfDensity(int units, int density) {
  constexpr int kDotsPerCentimetre = 2;
  return units == kDotsPerCentimetre ? static_cast<int>(density * kCentimetresPerInch) : density;
}

// The library calls this monitor while decoding. Past 1000 scans it raises a fatal error, which
// jumps back to Decode with Aborting set.
void StopAfterTooManyScans(j_common_ptr common) {
  auto* info = reinterpret_cast<j_decompress_ptr>(common);
  if (info->input_scan_number > kMaxScans) ERREXIT(common, JERR_EOI_EXPECTED);
}

class JpegReader {
 public:
  // A tables stream that is the image stream itself is dropped, so the same bytes are not read
  // twice.
  JpegReader(TPxStream& stream, TPxStream* tables, TPxBitmap& bitmap,
             const TPxJpegReadOptions& options, TPxIOProgress& progress, TPxIOParams& params)
      : stream_(stream),
        tables_(tables != &stream ? tables : nullptr),
        bitmap_(bitmap),
        options_(options),
        progress_(progress),
        params_(params) {}
  // The library object is destroyed only if it was created. An error before creation leaves
  // `created_` false.
  ~JpegReader() {
    if (created_) jpeg_destroy_decompress(&info_);
  }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;

  int Read();

 private:
  bool FindStart();
  void Decode();
  void ChooseOutput();
  void FillParams();
  bool Allocate();
  void ReadRows();
  void ReadRow(std::uint8_t* row);
  void RowsMissing();
  void KeepMarkers();
  void Finish();
  void MarkIccApplied();

  TPxStream& stream_;
  TPxStream* tables_;
  TPxBitmap& bitmap_;
  TPxJpegReadOptions options_;
  TPxIOProgress& progress_;
  TPxIOParams& params_;
  // The library structures, managers and buffers are members, so they outlive Decode's setjmp
  // frame and hold no destructors in it.
  jpeg_decompress_struct info_{};
  JpegErrorManager error_{};
  jpeg_progress_mgr monitor_{};
  JpegSource source_{};
  JpegSource tableSource_{};
  bool created_ = false;
  int rows_ = 0;
  int iccKind_ = -1;             // the ConvertColorRow kind of rows a profile may apply to
  std::vector<JSAMPLE> buffer_;  // one row when the bitmap cannot take it directly
};

// The warning fields are reset first, so a failed read never shows the warnings of an earlier one.
int JpegReader::Read() {
  params_.JpegWarningCount = 0;
  params_.JpegWarningCode = 0;
  if (!FindStart()) {
    progress_.Fail("JPEG: no start-of-image marker");
    return 0;
  }
  if (options_.readIccProfile) {
    // The profile replaces the record's profile only when the file holds one.
    std::vector<std::uint8_t> profile = ScanJpegIccProfile(stream_);
    if (!profile.empty()) {
      params_.InputIccProfile.Clear();
      params_.InputIccProfile.Data = std::move(profile);
    }
  }
  // A fatal error inside comes back with Aborting set. The steps below still run on what was read.
  Decode();
  MarkIccApplied();
  // Warnings are copied only if the library object exists, since the counter lives in it.
  if (created_ && error_.pub.num_warnings != 0) {
    params_.JpegWarningCount = static_cast<int>(error_.pub.num_warnings);
    params_.JpegWarningCode = error_.warningCode;
  }
  if (options_.readMetadata) {
    // Metadata is read even after a failure. Auto-rotation applies only when pixels were decoded.
    ReadJpegMetadata(bitmap_, params_, params_.JpegAutoRotate && !options_.headerOnly);
  }
  return rows_;
}

// Any bytes before the marker, up to 149 of them, are skipped by seeking to the marker's offset.
bool JpegReader::FindStart() {
  const std::int64_t start = stream_.Position();
  std::uint8_t head[kJpegStartSearchBytes];
  const std::size_t n = stream_.Read(head, sizeof head);
  const auto at = FindJpegStart(head, n);
  return at && stream_.Seek(start + static_cast<std::int64_t>(*at));
}

// The library part: a fatal error comes back here with Aborting set.
void JpegReader::Decode() {
  InstallJpegErrors(reinterpret_cast<j_common_ptr>(&info_), error_, progress_);
  // setjmp returns non-zero when ErrorExit jumps back here.
  if (setjmp(error_.jump)) return;
  jpeg_create_decompress(&info_);
  created_ = true;
  monitor_.progress_monitor = StopAfterTooManyScans;
  info_.progress = &monitor_;
  // The tables stream is read first with no image required, so its tables are loaded. The image
  // stream then replaces it as the source.
  if (tables_ != nullptr) {
    AttachJpegSource(&info_, tableSource_, *tables_, progress_);
    jpeg_read_header(&info_, FALSE);
  }
  AttachJpegSource(&info_, source_, stream_, progress_);
  // COM and APP0 through kJpegApp15 are saved whole, up to 0xFFFF bytes each, for KeepMarkers.
  jpeg_save_markers(&info_, JPEG_COM, 0xFFFF);
  for (int code = JPEG_APP0; code <= kJpegApp15; ++code) jpeg_save_markers(&info_, code, 0xFFFF);
  jpeg_read_header(&info_, TRUE);
  ChooseOutput();
  FillParams();
  // A header-only read reports the stored size without scaling, allocates nothing and reads no
  // rows.
  if (options_.headerOnly) {
    params_.Width = static_cast<int>(info_.image_width);
    params_.Height = static_cast<int>(info_.image_height);
  } else if (Allocate()) {
    ReadRows();
  } else {
    // The failure names the scaled output size that was refused.
    progress_.FailAllocation("JPEG", static_cast<int>(info_.output_width),
                            static_cast<int>(info_.output_height));
  }
  // Markers are copied even after a failure or a header-only read. MarkIccApplied runs after this
  // and may still remove APP2 segments.
  KeepMarkers();
  // The decode is finished only after a full read that did not abort.
  if (!progress_.IsAborting() && !options_.headerOnly) Finish();
}

// Every row is in the bitmap: an error in what follows the image is ignored.
void JpegReader::Finish() {
  // The new setjmp makes an error while finishing land here. With `ignore` set it neither aborts
  // nor reports, so trailing damage does not spoil a complete image.
  error_.ignore = true;
  if (setjmp(error_.jump) == 0) jpeg_finish_decompress(&info_);
}

// Colour RGB and YCbCr are decoded to BGR byte order, and CMYK and YCCK to CMYK. For an unlisted
// colour space the record's fields and the library's output choice are left as they were.
void JpegReader::ChooseOutput() {
  params_.ImageCount = 1;
  params_.BitsPerSample = 8;
  const auto set = [&](std::uint8_t space, int samples, J_COLOR_SPACE output) {
    params_.JpegColorSpace = space;
    params_.SamplesPerPixel = samples;
    info_.out_color_space = output;
  };
  switch (info_.jpeg_color_space) {
    case JCS_GRAYSCALE:
      set(jcsGray, 1, JCS_GRAYSCALE);
      break;
    case JCS_RGB:
      set(jcsRgb, kRgbBytes, JCS_EXT_BGR);
      break;
    case JCS_YCbCr:
      set(jcsYCbCr, kRgbBytes, JCS_EXT_BGR);
      break;
    case JCS_CMYK:
      set(jcsCmyk, kCmykBytes, JCS_CMYK);
      break;
    case JCS_YCCK:
      set(jcsYCbCrK, kCmykBytes, JCS_CMYK);
      break;
    default:
      break;
  }
  // Raw output: the components as stored, whatever the file says they are.
  if (options_.rawYCbCr && info_.num_components == kRgbBytes) {
    info_.jpeg_color_space = JCS_YCbCr;
    info_.out_color_space = JCS_YCbCr;
  }
}

void JpegReader::FillParams() {
  // The DCT method must be set before decompression starts, so it is set here.
  info_.dct_method = JpegDctMethodOf(params_.JpegDctMethod);
  // Density units above 2 are ignored, and the record keeps its resolution.
  if (info_.density_unit <= 2) {
    params_.DpiX = DpiOfDensity(info_.density_unit, info_.X_density);
    params_.DpiY = DpiOfDensity(info_.density_unit, info_.Y_density);
  }
  params_.ColorMap.clear();
  params_.JpegProgressive = jpeg_has_multiple_scans(&info_) != 0;
  params_.StoredWidth = static_cast<int>(info_.image_width);
  params_.StoredHeight = static_cast<int>(info_.image_height);
  info_.scale_num = 1;
  // The record's Width and Height serve as the wanted size. In the thumbnail path they are the
  // size the caller asked for.
  info_.scale_denom = ScaleDenominator(params_.JpegScale, info_, params_.Width, params_.Height);
  params_.JpegScaleUsed = static_cast<int>(info_.scale_denom);
}

// Checks the output size against the data before anything is allocated.
bool JpegReader::Allocate() {
  // The scaled size must be known before the limit check.
  jpeg_calc_output_dimensions(&info_);
  // A stream without a known size counts as 0 bytes, which leaves only the 16 MiB floor.
  const std::uint64_t data = static_cast<std::uint64_t>(std::max<std::int64_t>(stream_.Size(), 0));
  const std::uint64_t limit = std::max(kAlwaysAllowedBytes, data * kMaxExpansion);
  // At least 3 bytes per pixel are counted, because gray may be widened to 24-bit. For example, a
  // 1 MB file allows about 4.1 GB, so a 40000×40000 image needing 4.8 GB is refused.
  const std::uint64_t bytes = std::uint64_t{info_.output_width} * info_.output_height *
                              std::max(info_.output_components, kRgbBytes);
  if (bytes > limit) return false;
  // The library's working memory is capped at four times the byte limit.
  info_.mem->max_memory_to_use = static_cast<long>(limit) * kLibraryMemoryFactor;
  jpeg_start_decompress(&info_);
  const auto width = static_cast<int>(info_.output_width);
  const auto height = static_cast<int>(info_.output_height);
  params_.Width = width;
  params_.Height = height;
  // The format is 24-bit unless the caller asked for the native format of a gray or CMYK image.
  TPxPixelFormat format = px24RGB;
  if (options_.nativeFormat && info_.out_color_space == JCS_GRAYSCALE) format = px8g;
  if (options_.nativeFormat && info_.out_color_space == JCS_CMYK) format = pxCMYK;
  if (!bitmap_.Allocate(width, height, format)) return false;
  // With colour management on, colour rows pass through the record's profile.
  const bool managed =
      options_.applyIcc && ColorManagementOn() && params_.InputIccProfile.IsLoaded();
  // CMYK decoded into a 24-bit bitmap always goes through ConvertColorRow as CMYK.
  if (format == px24RGB && info_.out_color_space == JCS_CMYK) iccKind_ = ckCmyk;
  // BGR rows are marked for a profile only when colour management is on and a profile is loaded.
  if (managed && info_.out_color_space == JCS_EXT_BGR) iccKind_ = ckBgr;
  // A direct read lets the library write straight into the bitmap's rows. Every other case decodes
  // into one row of `buffer_`, and ReadRow converts it.
  const bool direct = (format == px8g || format == pxCMYK || info_.out_color_space == JCS_YCbCr ||
                       (info_.out_color_space == JCS_EXT_BGR && iccKind_ != ckBgr));
  if (!direct) {
    buffer_.resize(std::size_t{info_.output_width} * info_.output_components);
    // The bitmap is zero-filled first. Rows of a space ReadRow does not convert stay zero.
    if (info_.out_color_space != JCS_GRAYSCALE && info_.out_color_space != JCS_CMYK)
      bitmap_.Fill(0);  // other colour spaces give no pixels
  }
  // A negative limit means every row. `options_` is a copy, so the caller's options are not
  // changed.
  if (options_.lineLimit < 0) options_.lineLimit = height;
  return true;
}

void JpegReader::ReadRows() {
  progress_.StartRows(static_cast<int>(info_.output_height));
  while (info_.output_scanline < info_.output_height && rows_ < options_.lineLimit &&
         !progress_.IsAborting()) {
    ReadRow(bitmap_.Scanline(rows_));
    progress_.RowDone(rows_);
  }
  // A line limit below the height ends reading without a failure. For example, a limit of 10 on a
  // 100-row image reads ten rows.
  if (rows_ < options_.lineLimit) RowsMissing();
}

void JpegReader::RowsMissing() {
  progress_.Fail("JPEG: the image data end after row " + std::to_string(rows_) + " of " +
                 std::to_string(info_.output_height));
}

void JpegReader::ReadRow(std::uint8_t* row) {
  // Either the bitmap row itself or the one-row buffer, whichever Allocate chose.
  JSAMPROW target = buffer_.empty() ? row : buffer_.data();
  const JDIMENSION read = jpeg_read_scanlines(&info_, &target, 1);
  // A call that yields no row means the data ended early, and this is reported as rows missing.
  if (read == 0) return RowsMissing();
  rows_ += static_cast<int>(read);
  if (buffer_.empty()) return;
  const int width = static_cast<int>(info_.output_width);
  if (info_.out_color_space == JCS_GRAYSCALE) {
    // Each gray sample is copied into all three bytes of the 24-bit pixel.
    for (int x = 0; x < width; ++x, row += kRgbBytes) row[0] = row[1] = row[2] = buffer_[x];
  } else if (info_.out_color_space == JCS_CMYK) {
    if (options_.invertCmyk) {
      // Inverted CMYK is flipped before conversion. For example, 30 becomes 225.
      for (JSAMPLE& v : buffer_) v = static_cast<JSAMPLE>(255 - v);
    }
    // The record is passed, so its profile may be used, only when applyIcc allows it.
    ConvertColorRow(buffer_.data(), ckCmyk, row, options_.applyIcc ? &params_ : nullptr, width,
                    ckBgr);
  } else if (info_.out_color_space == JCS_EXT_BGR) {
    // BGR rows are buffered only when a profile applies, so this is the managed path.
    ConvertColorRow(buffer_.data(), ckBgr, row, &params_, width, ckBgr);
  }
}

// A profile applied to the pixels no longer describes them: it is marked so,
// and its APP2 segments are not written again.
void JpegReader::MarkIccApplied() {
  // Nothing changes unless a kind was chosen and MarkIccProfileApplied reports the profile as
  // applied. Only then are the file's APP2 segments dropped.
  if (!options_.applyIcc || iccKind_ < 0 || !MarkIccProfileApplied(params_, iccKind_)) return;
  std::erase_if(params_.JpegMarkers,
                [](const TPxMarker& marker) { return marker.Marker == kJpegApp2; });
}

// Every kept segment in file order but the first APP0 (the JFIF header).
void JpegReader::KeepMarkers() {
  // The list is cleared first. Only the first APP0 is skipped, so any later APP0 is kept.
  params_.JpegMarkers.clear();
  bool skippedApp0 = false;
  for (jpeg_saved_marker_ptr m = info_.marker_list; m != nullptr; m = m->next) {
    if (m->marker == JPEG_APP0 && !skippedApp0) {
      skippedApp0 = true;
      continue;
    }
    // Each segment is kept as its marker code and a copy of its data.
    params_.JpegMarkers.push_back(
        TPxMarker{static_cast<std::uint8_t>(m->marker), {m->data, m->data + m->data_length}});
  }
}

}  // namespace

int ReadJpegStream(TPxStream& stream, TPxStream* tablesStream, TPxBitmap& bitmap,
                   const TPxJpegReadOptions& options, TPxIOProgress& progress,
                   TPxIOParams& parameters) {
  // For a thumbnail, the header is read first, then the stream goes back to its start. A non-empty
  // EXIF thumbnail is returned in place of the image. Otherwise the full image is decoded at the
  // caller's wanted size.
  if (parameters.JpegLoadThumbnail) {
    const std::int64_t start = stream.Position();
    const int wantedWidth = parameters.Width;
    const int wantedHeight = parameters.Height;
    // The flag is cleared so the nested header-only read does not take this branch again.
    parameters.JpegLoadThumbnail = false;
    TPxJpegReadOptions header = options;
    header.headerOnly = true;
    ReadJpegStream(stream, tablesStream, bitmap, header, progress, parameters);
    parameters.JpegLoadThumbnail = true;
    stream.Seek(start);
    if (parameters.ExifThumbnail != nullptr && !parameters.ExifThumbnail->IsEmpty()) {
      bitmap.Assign(*parameters.ExifThumbnail);
      // The thumbnail's height is reported as the rows read.
      return bitmap.Height();
    }
    // The header pass overwrote these fields. Restoring the wanted size lets ScaleDenominator aim
    // at it.
    parameters.Width = parameters.StoredWidth = wantedWidth;
    parameters.Height = parameters.StoredHeight = wantedHeight;
    // If the header pass failed, the full read is not tried.
    if (progress.IsAborting()) return 0;
  }
  JpegReader reader(stream, tablesStream, bitmap, options, progress, parameters);
  return reader.Read();
}
