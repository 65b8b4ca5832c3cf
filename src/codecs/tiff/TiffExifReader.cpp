/*
 * Fills the EXIF group of an image's params record from TIFF directories. Constant tables pair
 * each tag with a pointer to a TPxExifFields member, so ReadMainIfd, ReadExifIfd and ReadGpsIfd
 * assign fields in loops. ReadTiffExif reads the page's own IFD and then the EXIF and GPS IFDs
 * that its pointer tags name. ReadExifBlock treats an EXIF block as a small TIFF file held in
 * memory and reads it twice: first only the fields of image 0, then image 1 as a thumbnail bitmap.
 */
#include "codecs/tiff/TiffExifReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "bitmap/Bitmap.h"
#include "bitmap/Orientation.h"
#include "codecs/tiff/TiffIfd.h"
#include "codecs/tiff/TiffReader.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

namespace {

// Four letters and two zero bytes; the literal's own terminator is not compared, hence six bytes.
constexpr char kExifSignature[] = "Exif\0\0";
constexpr std::size_t kExifSignatureBytes = 6;
constexpr std::size_t kUserCommentCodeBytes = 8;
// This is compared using sizeof, so the terminator counts: the code must be these seven letters
// followed by a zero byte, eight bytes in all.
constexpr char kUnicodeCode[] = "UNICODE";

// Pairs a tag with the member it fills; `params.*f.member` works on a TPxIOParams because the
// record is also a TPxExifFields.
template <typename T>
struct Field {
  std::uint16_t tag;
  T TPxExifFields::*member;
};

using TextField = Field<std::string>;
using IntField = Field<int>;
using DoubleField = Field<double>;

constexpr TextField kMainTexts[] = {
    {kTagMake, &TPxExifFields::ExifMake},         {kTagModel, &TPxExifFields::ExifModel},
    {kTagDateTime, &TPxExifFields::ExifDateTime}, {kTagSoftware, &TPxExifFields::ExifSoftware},
    {kTagArtist, &TPxExifFields::ExifArtist},     {kTagCopyright, &TPxExifFields::ExifCopyright},
};

// These are UTF-16 texts, read with Utf16 rather than Ascii.
constexpr Field<std::u16string> kXpTexts[] = {
    {kTagXpTitle, &TPxExifFields::ExifXPTitle},
    {kTagXpComment, &TPxExifFields::ExifXPComment},
    {kTagXpAuthor, &TPxExifFields::ExifXPAuthor},
    {kTagXpKeywords, &TPxExifFields::ExifXPKeywords},
    {kTagXpSubject, &TPxExifFields::ExifXPSubject},
};

constexpr TextField kExifTexts[] = {
    {kTagExifVersion, &TPxExifFields::ExifExifVersion},
    {kTagDateTimeOriginal, &TPxExifFields::ExifDateTimeOriginal},
    {kTagDateTimeDigitized, &TPxExifFields::ExifDateTimeDigitized},
    {kTagSubsecTime, &TPxExifFields::ExifSubsecTime},
    {kTagSubsecTimeOriginal, &TPxExifFields::ExifSubsecTimeOriginal},
    {kTagSubsecTimeDigitized, &TPxExifFields::ExifSubsecTimeDigitized},
    {kTagFlashpixVersion, &TPxExifFields::ExifFlashpixVersion},
    {kTagRelatedSoundFile, &TPxExifFields::ExifRelatedSoundFile},
    {kTagImageUniqueId, &TPxExifFields::ExifImageUniqueID},
};

// These are read with the record's current value as the default, so an absent tag leaves the field
// as it was; the same holds for kExifInts.
constexpr DoubleField kExifDoubles[] = {
    {kTagExposureTime, &TPxExifFields::ExifExposureTime},
    {kTagFNumber, &TPxExifFields::ExifFNumber},
    {kTagCompressedBitsPerPixel, &TPxExifFields::ExifCompressedBitsPerPixel},
    {kTagShutterSpeedValue, &TPxExifFields::ExifShutterSpeedValue},
    {kTagApertureValue, &TPxExifFields::ExifApertureValue},
    {kTagBrightnessValue, &TPxExifFields::ExifBrightnessValue},
    {kTagExposureBiasValue, &TPxExifFields::ExifExposureBiasValue},
    {kTagMaxApertureValue, &TPxExifFields::ExifMaxApertureValue},
    {kTagSubjectDistance, &TPxExifFields::ExifSubjectDistance},
    {kTagFocalLength, &TPxExifFields::ExifFocalLength},
    {kTagFocalPlaneXResolution, &TPxExifFields::ExifFocalPlaneXResolution},
    {kTagFocalPlaneYResolution, &TPxExifFields::ExifFocalPlaneYResolution},
    {kTagExposureIndex, &TPxExifFields::ExifExposureIndex},
    {kTagDigitalZoomRatio, &TPxExifFields::ExifDigitalZoomRatio},
};

constexpr IntField kExifInts[] = {
    {kTagExposureProgram, &TPxExifFields::ExifExposureProgram},
    {kTagMeteringMode, &TPxExifFields::ExifMeteringMode},
    {kTagLightSource, &TPxExifFields::ExifLightSource},
    {kTagFlash, &TPxExifFields::ExifFlash},
    {kTagColorSpace, &TPxExifFields::ExifColorSpace},
    {kTagPixelXDimension, &TPxExifFields::ExifPixelXDimension},
    {kTagPixelYDimension, &TPxExifFields::ExifPixelYDimension},
    {kTagFocalPlaneResolutionUnit, &TPxExifFields::ExifFocalPlaneResolutionUnit},
    {kTagSensingMethod, &TPxExifFields::ExifSensingMethod},
    {kTagFileSource, &TPxExifFields::ExifFileSource},
    {kTagSceneType, &TPxExifFields::ExifSceneType},
    {kTagExposureMode, &TPxExifFields::ExifExposureMode},
    {kTagWhiteBalance, &TPxExifFields::ExifWhiteBalance},
    {kTagFocalLengthIn35mmFilm, &TPxExifFields::ExifFocalLengthIn35mmFilm},
    {kTagSceneCaptureType, &TPxExifFields::ExifSceneCaptureType},
    {kTagGainControl, &TPxExifFields::ExifGainControl},
    {kTagContrast, &TPxExifFields::ExifContrast},
    {kTagSaturation, &TPxExifFields::ExifSaturation},
    {kTagSharpness, &TPxExifFields::ExifSharpness},
    {kTagSubjectDistanceRange, &TPxExifFields::ExifSubjectDistanceRange},
};

constexpr TextField kGpsTexts[] = {
    {kTagGpsLatitudeRef, &TPxExifFields::GpsLatitudeRef},
    {kTagGpsLongitudeRef, &TPxExifFields::GpsLongitudeRef},
    {kTagGpsSatellites, &TPxExifFields::GpsSatellites},
    {kTagGpsStatus, &TPxExifFields::GpsStatus},
    {kTagGpsMeasureMode, &TPxExifFields::GpsMeasureMode},
    {kTagGpsSpeedRef, &TPxExifFields::GpsSpeedRef},
    {kTagGpsTrackRef, &TPxExifFields::GpsTrackRef},
    {kTagGpsImgDirectionRef, &TPxExifFields::GpsImgDirectionRef},
    {kTagGpsMapDatum, &TPxExifFields::GpsMapDatum},
    {kTagGpsDestLatitudeRef, &TPxExifFields::GpsDestLatitudeRef},
    {kTagGpsDestLongitudeRef, &TPxExifFields::GpsDestLongitudeRef},
    {kTagGpsDestBearingRef, &TPxExifFields::GpsDestBearingRef},
    {kTagGpsDestDistanceRef, &TPxExifFields::GpsDestDistanceRef},
    {kTagGpsDateStamp, &TPxExifFields::GpsDateStamp},
};

// Unlike the EXIF rationals, an absent GPS tag gets kGpsAbsent as its default instead of keeping
// the old value.
constexpr DoubleField kGpsDoubles[] = {
    {kTagGpsAltitude, &TPxExifFields::GpsAltitude},
    {kTagGpsDop, &TPxExifFields::GpsDOP},
    {kTagGpsSpeed, &TPxExifFields::GpsSpeed},
    {kTagGpsTrack, &TPxExifFields::GpsTrack},
    {kTagGpsImgDirection, &TPxExifFields::GpsImgDirection},
    {kTagGpsDestBearing, &TPxExifFields::GpsDestBearing},
    {kTagGpsDestDistance, &TPxExifFields::GpsDestDistance},
};

// Each of these is three rationals, read by index.
constexpr Field<std::array<double, 3>> kGpsTriples[] = {
    {kTagGpsLatitude, &TPxExifFields::GpsLatitude},
    {kTagGpsLongitude, &TPxExifFields::GpsLongitude},
    {kTagGpsTimeStamp, &TPxExifFields::GpsTimeStamp},
    {kTagGpsDestLatitude, &TPxExifFields::GpsDestLatitude},
    {kTagGpsDestLongitude, &TPxExifFields::GpsDestLongitude},
};

// The rational, SHORT and UNDEFINED tags whose presence is recorded.
bool IsMarkedTag(std::uint16_t tag) {
  // Both ranges are inclusive tag numbers: any tag inside them is recorded, whether or not a table
  // above lists it.
  return (tag >= exifExposureTime && tag <= exifFocalLength) ||
         (tag >= exifColorSpace && tag <= exifSceneType);
}

template <std::size_t N>
void ReadRationals(const TPxTiffIfd& ifd, std::uint16_t tag, std::array<double, N>& values,
                   double absent) {
  // Each component is fetched by its index, with `absent` as its default.
  for (std::size_t i = 0; i < N; ++i) {
    values[i] = ifd.Rational(tag, absent, static_cast<std::uint32_t>(i));
  }
}

void ReadMainIfd(const TPxTiffIfd& ifd, TPxIOParams& params) {
  // The text fields take whatever Ascii and Utf16 return, whether the tag is present or not.
  for (const TextField& f : kMainTexts) params.*f.member = ifd.Ascii(f.tag);
  for (const auto& f : kXpTexts) params.*f.member = ifd.Utf16(f.tag);
  // Rating and YCbCrPositioning default to kExifAbsent when the tag is missing.
  params.ExifRating =
      static_cast<int>(ifd.Integer(kTagRating, static_cast<std::uint32_t>(kExifAbsent)));
  params.ExifYCbCrPositioning =
      static_cast<int>(ifd.Integer(kTagYCbCrPositioning, static_cast<std::uint32_t>(kExifAbsent)));
  ReadRationals(ifd, kTagWhitePoint, params.ExifWhitePoint, kExifAbsentDouble);
  ReadRationals(ifd, kTagPrimaryChromaticities, params.ExifPrimaryChromaticities,
                kExifAbsentDouble);
  ReadRationals(ifd, kTagYCbCrCoefficients, params.ExifYCbCrCoefficients, kExifAbsentDouble);
  ReadRationals(ifd, kTagReferenceBlackWhite, params.ExifReferenceBlackWhite, kExifAbsentDouble);
  params.ExifMakerNote = ifd.Raw(kTagMakerNote);
}

// A character code of 8 bytes, then the text: UTF-16 after "UNICODE",
// single bytes otherwise.
void ReadUserComment(const TPxTiffIfd& ifd, TPxIOParams& params) {
  // Both outputs are cleared first, so a missing tag, or one shorter than the 8-byte code, leaves
  // them empty.
  const std::vector<std::uint8_t> raw = ifd.Raw(kTagUserComment);
  params.ExifUserComment.clear();
  params.ExifUserCommentCode.clear();
  if (raw.size() < kUserCommentCodeBytes) return;
  const std::string code(raw.begin(), raw.begin() + kUserCommentCodeBytes);
  const bool unicode = std::memcmp(code.data(), kUnicodeCode, sizeof kUnicodeCode) == 0;
  // For UNICODE the code stays empty; AddUserComment in the writer treats an empty code as
  // UNICODE, so writing the comment back keeps its code.
  if (!unicode) params.ExifUserCommentCode = code;
  for (std::size_t i = kUserCommentCodeBytes; i < raw.size(); i += unicode ? 2 : 1) {
    char16_t c = raw[i];
    // Unicode text is read two bytes at a time, low byte first; a lone trailing byte counts as 0
    // and ends the text. For example, the code bytes followed by 'H',0,'i',0,0,0 give "Hi".
    if (unicode) c = i + 1 < raw.size() ? static_cast<char16_t>(raw[i] | raw[i + 1] << 8) : 0;
    // The first zero character ends the text in both forms.
    if (c == 0) break;
    params.ExifUserComment += c;
  }
}

void ReadExifIfd(const TPxTiffIfd& ifd, TPxIOParams& params) {
  for (const TextField& f : kExifTexts) params.*f.member = ifd.Ascii(f.tag);
  for (const DoubleField& f : kExifDoubles)
    params.*f.member = ifd.Rational(f.tag, params.*f.member);
  for (const IntField& f : kExifInts) {
    params.*f.member =
        static_cast<int>(ifd.Integer(f.tag, static_cast<std::uint32_t>(params.*f.member)));
  }
  // Reads one value per element of the array, with 0 as the default.
  for (std::size_t i = 0; i < params.ExifISOSpeedRatings.size(); ++i) {
    params.ExifISOSpeedRatings[i] =
        static_cast<int>(ifd.IntegerAt(kTagIsoSpeedRatings, static_cast<std::uint32_t>(i), 0));
  }
  ReadUserComment(ifd, params);
  // Each entry whose tag lies in IsMarkedTag's ranges is marked in the record, after the values
  // have been read.
  for (const TPxTiffIfdEntry& entry : ifd.Entries()) {
    if (IsMarkedTag(entry.tag)) params.MarkExifTag(entry.tag, false);
  }
}

// GPSVersionID's four bytes as dotted text.
std::string DottedVersion(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    if (!text.empty()) text += '.';
    text += std::to_string(b);
  }
  return text;
}

void ReadGpsIfd(const TPxTiffIfd& ifd, TPxIOParams& params) {
  // An empty GpsVersionID makes AddExifBlock in the writer leave out the GPS IFD.
  params.GpsVersionID = DottedVersion(ifd.Raw(kTagGpsVersionId));
  for (const TextField& f : kGpsTexts) params.*f.member = ifd.Ascii(f.tag);
  for (const DoubleField& f : kGpsDoubles) params.*f.member = ifd.Rational(f.tag, kGpsAbsent);
  for (const auto& f : kGpsTriples) ReadRationals(ifd, f.tag, params.*f.member, kGpsAbsent);
  params.GpsAltitudeRef = static_cast<int>(ifd.Integer(kTagGpsAltitudeRef, 0));
}

// The IFD a pointer tag of the page names.
std::optional<TPxTiffIfd> PointedIfd(const TPxTiffFile& file, const TPxTiffIfd& page,
                                     std::uint16_t tag) {
  // Without the pointer tag there is no IFD; otherwise the tag's integer value is the offset
  // handed to ReadIfd.
  if (!page.Has(tag)) return std::nullopt;
  return ReadIfd(file, page.Integer(tag, 0));
}

}  // namespace

void ReadTiffExif(const TPxTiffFile& file, const TPxTiffIfd& page, TPxIOParams& params) {
  // ExifHasData is set only when the page points to an EXIF IFD; the GPS IFD is read whenever its
  // own pointer exists.
  ReadMainIfd(page, params);
  if (const auto exif = PointedIfd(file, page, kTagExifIfd)) {
    params.ExifHasData = true;
    ReadExifIfd(*exif, params);
  }
  if (const auto gps = PointedIfd(file, page, kTagGpsIfd)) ReadGpsIfd(*gps, params);
}

bool ReadExifBlock(const std::uint8_t* bytes, std::size_t length, TPxIOParams& params) {
  // If the input is null, too short or lacks the signature, nothing is read and params is left
  // untouched.
  if (bytes == nullptr || length < kExifSignatureBytes ||
      std::memcmp(bytes, kExifSignature, kExifSignatureBytes) != 0) {
    return false;
  }
  // Dropping the six signature bytes makes the stream start at the TIFF header, so the block's
  // offsets count from position 0.
  TPxMemoryStream stream(std::vector<std::uint8_t>(bytes + kExifSignatureBytes, bytes + length));
  bool aborting = false;
  TPxIOProgress progress(aborting);
  // Image 0 is read into a separate record, with no bitmap and with paramsOnly set.
  TPxIOParams read;
  read.SetImageIndex(0);
  int pages = 0;
  ReadTiffStream(nullptr, stream, pages, {.ignoreAlpha = true, .paramsOnly = true}, nullptr,
                 progress, &read);
  // The TIFF ImageDescription tag is read into the TIFF field, so it is copied across before the
  // EXIF part is taken.
  read.ExifImageDescription = read.TiffImageDescription;
  // Only the TPxExifFields base is assigned, so the rest of params keeps its values.
  static_cast<TPxExifFields&>(params) = static_cast<const TPxExifFields&>(read);
  params.ExifHasData = true;

  auto thumbnail = std::make_unique<TPxBitmap>();
  // The flag is reset so that an abort during the first read does not cancel the thumbnail; the
  // stream is then rewound and image 1 is read as a preview.
  aborting = false;
  stream.Seek(0);
  read.SetImageIndex(1);
  ReadTiffStream(thumbnail.get(), stream, pages, {.preview = true, .ignoreAlpha = true}, nullptr,
                 progress, &read);
  // On abort the thumbnail is dropped; otherwise it is turned by the EXIF orientation just copied
  // into params. Either way the block counts as read.
  if (!aborting) ApplyOrientation(*thumbnail, params.ExifOrientation);
  params.ExifThumbnail = aborting ? nullptr : std::move(thumbnail);
  return true;
}
