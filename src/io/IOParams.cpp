/*
 * Implements the lifecycle of the parameter record: each format group is reset to its defaults, a
 * whole record can be copied from another, and setters keep mirrored fields in step across groups.
 * The constructor runs SetDefaultParams, which resets the groups, clears file metadata through
 * ResetInfo and ResetExif, and only then, when an owner exists, takes the owner's bitmap size and
 * sets kDefaultDpi on both axes. The resolution setters write the general dpi and the EXIF
 * resolution together and pass the new values to the owner through ResolutionChanged. The default
 * ICC profile and the imaging annotations are created on first access and deep-copied by Assign.
 */
#include "io/IOParams.h"

#include <cmath>
#include <limits>

#include "bitmap/Bitmap.h"

namespace {

// trunc(x) limited to the int range; 0 for NaN.
int TruncToInt(double x) {
  // NaN is checked first because every comparison with NaN is false, so NaN would reach the cast
  // below.
  if (std::isnan(x)) return 0;
  constexpr double kMin = std::numeric_limits<int>::min();
  constexpr double kMax = std::numeric_limits<int>::max();
  // Casting a double outside the int range is undefined behaviour, so the range is clamped first:
  // 3e9 gives INT_MAX, while -2.7 passes both checks and truncates to -2.
  if (x <= kMin) return std::numeric_limits<int>::min();
  if (x >= kMax) return std::numeric_limits<int>::max();
  return static_cast<int>(std::trunc(x));
}
}  // namespace

// The owner may be null; SetDefaultParams then leaves the size and dpi at the group defaults of 0.
TPxIOParams::TPxIOParams(TPxIOParamsOwner* owner) : owner_(owner) { SetDefaultParams(); }

TPxIOParams::~TPxIOParams() = default;

// Assigning a value-initialised group through a base reference resets only that group's fields,
// including its strings and vectors.
void TPxIOParams::ResetGroups() {
  static_cast<TPxGeneralParams&>(*this) = TPxGeneralParams{};
  static_cast<TPxTiffParams&>(*this) = TPxTiffParams{};
  static_cast<TPxBmpParams&>(*this) = TPxBmpParams{};
  static_cast<TPxPngParams&>(*this) = TPxPngParams{};
  static_cast<TPxJpegParams&>(*this) = TPxJpegParams{};
  static_cast<TPxGifParams&>(*this) = TPxGifParams{};
  static_cast<TPxPcxParams&>(*this) = TPxPcxParams{};
  static_cast<TPxTgaParams&>(*this) = TPxTgaParams{};
  static_cast<TPxPxmParams&>(*this) = TPxPxmParams{};
  static_cast<TPxJpeg2000Params&>(*this) = TPxJpeg2000Params{};
  static_cast<TPxPsParams&>(*this) = TPxPsParams{};
  static_cast<TPxPdfParams&>(*this) = TPxPdfParams{};
  static_cast<TPxWebpParams&>(*this) = TPxWebpParams{};
  static_cast<TPxJxlParams&>(*this) = TPxJxlParams{};
  static_cast<TPxHdpParams&>(*this) = TPxHdpParams{};
  static_cast<TPxIcoParams&>(*this) = TPxIcoParams{};
  static_cast<TPxDcxParams&>(*this) = TPxDcxParams{};
  static_cast<TPxPsdParams&>(*this) = TPxPsdParams{};
  static_cast<TPxRawParams&>(*this) = TPxRawParams{};
  static_cast<TPxDicomParams&>(*this) = TPxDicomParams{};
  static_cast<TPxAviParams&>(*this) = TPxAviParams{};
  // The group defaults set the LZW function pointers to nullptr, so they are refilled from
  // LzwCodecs() after the reset; without this, a reset record would have no LZW codec.
  const TPxLzwCodecs& codecs = LzwCodecs();
  TiffLzwDecompress = codecs.tiffDecompress;
  TiffLzwCompress = codecs.tiffCompress;
  GifLzwDecompress = codecs.gifDecompress;
  GifLzwCompress = codecs.gifCompress;
}

void TPxIOParams::SetDefaultParams() {
  // Order matters: ResetGroups sets Width, Height, DpiX and DpiY to 0, so the owner's size and the
  // default dpi must be applied after it.
  ResetGroups();
  ResetInfo();
  OutputIccProfile.Clear();
  defaultIccProfile_.reset();
  IPTC.SetChanged(false);
  if (!owner_) return;
  int width = 0;
  int height = 0;
  // When the owner has no bitmap, Width and Height stay 0, but the dpi below is still set.
  if (owner_->OwnerBitmapSize(width, height)) {
    Width = width;
    Height = height;
  }
  // Each call also writes the EXIF resolution and notifies the owner, so the owner hears of the
  // resolution twice.
  SetDpiX(kDefaultDpi);
  SetDpiY(kDefaultDpi);
}

// Clears what was read from a file but keeps the format settings.
void TPxIOParams::ResetInfo() {
  IPTC.Clear();
  annotations_.reset();
  JpegMarkers.clear();
  ResetExif();
  GifComments.clear();
  PngTextKeys.clear();
  PngTexts.clear();
  TiffDocumentName.clear();
  TiffImageDescription.clear();
  TiffPageName.clear();
  XmpData.clear();
  InputIccProfile.Clear();
}

void TPxIOParams::ResetExif() {
  static_cast<TPxExifFields&>(*this) = TPxExifFields{};
  ExifThumbnail.reset();
  RemoveFirstExifSegment(JpegMarkers);
}

void TPxIOParams::Assign(const TPxIOParams& source) {
  // Without this guard, ExifThumbnail.reset() would destroy the source's thumbnail before it is
  // copied.
  if (&source == this) return;
  // Each slice is copied by the group's own copy assignment; owner_ is left alone, and the owner
  // gets no ResolutionChanged call even though DpiX and DpiY change.
  static_cast<TPxGeneralParams&>(*this) = source;
  static_cast<TPxTiffParams&>(*this) = source;
  static_cast<TPxBmpParams&>(*this) = source;
  static_cast<TPxPngParams&>(*this) = source;
  static_cast<TPxJpegParams&>(*this) = source;
  static_cast<TPxGifParams&>(*this) = source;
  static_cast<TPxPcxParams&>(*this) = source;
  static_cast<TPxTgaParams&>(*this) = source;
  static_cast<TPxPxmParams&>(*this) = source;
  static_cast<TPxJpeg2000Params&>(*this) = source;
  static_cast<TPxPsParams&>(*this) = source;
  static_cast<TPxPdfParams&>(*this) = source;
  static_cast<TPxWebpParams&>(*this) = source;
  static_cast<TPxJxlParams&>(*this) = source;
  static_cast<TPxHdpParams&>(*this) = source;
  static_cast<TPxIcoParams&>(*this) = source;
  static_cast<TPxDcxParams&>(*this) = source;
  static_cast<TPxPsdParams&>(*this) = source;
  static_cast<TPxRawParams&>(*this) = source;
  static_cast<TPxDicomParams&>(*this) = source;
  static_cast<TPxAviParams&>(*this) = source;
  static_cast<TPxExifFields&>(*this) = source;
  IPTC.Assign(source.IPTC);
  XmpData = source.XmpData;
  InputIccProfile = source.InputIccProfile;
  OutputIccProfile = source.OutputIccProfile;
  // Deep copies keep the two records from sharing a profile or annotations; a null source leaves
  // this record null.
  defaultIccProfile_ = source.defaultIccProfile_
                           ? std::make_unique<TPxIccProfile>(*source.defaultIccProfile_)
                           : nullptr;
  annotations_ = source.annotations_
                     ? std::make_unique<TPxImagingAnnotations>(*source.annotations_)
                     : nullptr;
  // The reset comes first, so a source without a thumbnail leaves this record without one.
  ExifThumbnail.reset();
  if (source.ExifThumbnail) {
    ExifThumbnail = std::make_unique<TPxBitmap>();
    ExifThumbnail->Assign(*source.ExifThumbnail);
  }
}

// Read facts such as the size, image index, counts and metadata are not copied. The WebP and JPEG
// XL groups are copied whole because every field in them is a writer setting.
void TPxIOParams::AssignCompressionInfo(const TPxIOParams& source) {
  BitsPerSample = source.BitsPerSample;
  SamplesPerPixel = source.SamplesPerPixel;
  TiffCompression = source.TiffCompression;
  TiffPhotometric = source.TiffPhotometric;
  TiffPlanarConfig = source.TiffPlanarConfig;
  TiffOrientation = source.TiffOrientation;
  TiffLzwDecompress = source.TiffLzwDecompress;
  TiffLzwCompress = source.TiffLzwCompress;
  TiffAutoRotate = source.TiffAutoRotate;
  TiffJpegQuality = source.TiffJpegQuality;
  TiffJpegColorSpace = source.TiffJpegColorSpace;
  TiffFillOrder = source.TiffFillOrder;
  TiffZipLevel = source.TiffZipLevel;
  GifInterlaced = source.GifInterlaced;
  GifLzwDecompress = source.GifLzwDecompress;
  GifLzwCompress = source.GifLzwCompress;
  JpegColorSpace = source.JpegColorSpace;
  JpegQuality = source.JpegQuality;
  JpegDctMethod = source.JpegDctMethod;
  JpegSubsampling = source.JpegSubsampling;
  JpegOptimalHuffman = source.JpegOptimalHuffman;
  JpegSmoothing = source.JpegSmoothing;
  JpegProgressive = source.JpegProgressive;
  BmpVersion = source.BmpVersion;
  BmpCompression = source.BmpCompression;
  BmpAlpha = source.BmpAlpha;
  PcxVersion = source.PcxVersion;
  PcxCompression = source.PcxCompression;
  TgaRle = source.TgaRle;
  PxmPlain = source.PxmPlain;
  PsdCompression = source.PsdCompression;
  PngInterlaced = source.PngInterlaced;
  PngFilter = source.PngFilter;
  PngCompressionLevel = source.PngCompressionLevel;
  Jpeg2000Rate = source.Jpeg2000Rate;
  PsCompression = source.PsCompression;
  PdfCompression = source.PdfCompression;
  static_cast<TPxWebpParams&>(*this) = source;
  static_cast<TPxJxlParams&>(*this) = source;
  HdpQuantization = source.HdpQuantization;
  AviMaxFrames = source.AviMaxFrames;
  AviMaxMegabytes = source.AviMaxMegabytes;
}

// Every multi-image format reads its own index field, so the index is mirrored into each of them.
void TPxIOParams::SetImageIndex(int index) {
  ImageIndex = index;
  TiffImageIndex = index;
  GifImageIndex = index;
  IcoImageIndex = index;
  DcxImageIndex = index;
  DicomFrameIndex = index;
}

void TPxIOParams::SetImageCount(int count) {
  ImageCount = count;
  TiffImageCount = count;
  GifImageCount = count;
  IcoImageCount = count;
  DcxImageCount = count;
  DicomFrameCount = count;
}

void TPxIOParams::NotifyResolution() {
  if (owner_) owner_->ResolutionChanged(DpiX, DpiY);
}

void TPxIOParams::SetDpiX(int dpi) {
  DpiX = dpi;
  ExifXResolution = dpi;
  NotifyResolution();
}

void TPxIOParams::SetDpiY(int dpi) {
  DpiY = dpi;
  ExifYResolution = dpi;
  NotifyResolution();
}

// SetDpiX stores the truncated value and notifies the owner; ExifXResolution is then overwritten
// with dpi as given. For example, 72.9 gives DpiX 72.
void TPxIOParams::SetDpiXFloat(double dpi) {
  SetDpiX(TruncToInt(dpi));
  ExifXResolution = dpi;
}

void TPxIOParams::SetDpiYFloat(double dpi) {
  SetDpiY(TruncToInt(dpi));
  ExifYResolution = dpi;
}

// Only the TIFF and EXIF fields are set; the owner is not notified.
void TPxIOParams::SetOrientation(int orientation) {
  TiffOrientation = orientation;
  ExifOrientation = orientation;
}

void TPxIOParams::SetAutoRotate(bool value) {
  AutoRotate = value;
  TiffAutoRotate = value;
  JpegAutoRotate = value;
}

void TPxIOParams::SetLoadThumbnail(bool value) {
  LoadThumbnail = value;
  JpegLoadThumbnail = value;
  RawPreview = value;
}

// SetDefaultParams drops the profile, so after it HasDefaultIccProfile is false until this is
// called again.
TPxIccProfile& TPxIOParams::DefaultIccProfile() {
  if (!defaultIccProfile_) defaultIccProfile_ = std::make_unique<TPxIccProfile>();
  return *defaultIccProfile_;
}

TPxImagingAnnotations& TPxIOParams::ImagingAnnotations() {
  if (!annotations_) annotations_ = std::make_unique<TPxImagingAnnotations>();
  return *annotations_;
}

// Merely calling ImagingAnnotations() creates an empty object, which still counts as absent here.
bool TPxIOParams::HasImagingAnnotations() const {
  return annotations_ != nullptr && !annotations_->Data.empty();
}
