/*
 * Turns the EXIF group of a params record into TIFF tags and into a complete EXIF block.
 * AddExifBlock puts the main tags into a page's IFD, then fills an EXIF sub-IFD and, when a GPS
 * version is set, a GPS sub-IFD, writing each one and storing its WriteIfd result in a LONG
 * pointer tag. Rationals come from DoubleToRational's continued-fraction search. BuildExifBlock
 * writes the record as an in-memory TIFF, adds the thumbnail as a second image, and can put the
 * six-byte Exif header in front, which is the form ReadExifBlock accepts.
 */
#include "codecs/tiff/TiffExifWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>
#include <string_view>

#include "bitmap/Bitmap.h"
#include "codecs/tiff/TiffIfdWriter.h"
#include "codecs/tiff/TiffWriter.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

namespace {

// Below kTiny a value is written as sign/999999999; kOutOfRange is also the numerator for
// magnitudes beyond 32 bits.
constexpr double kTiny = 1e-19;
constexpr std::int64_t kOutOfRange = 999999999;
// The search stops once p/q is within kPrecision of the value, or after kMaxTerms terms.
constexpr double kPrecision = 5e-9;
constexpr int kMaxTerms = 64;
constexpr double kMaxTerm = 4294967295.0;  // numerator and denominator are 32-bit

// Maker notes shorter than this are not written.
constexpr std::size_t kMinMakerNote = 13;
constexpr std::size_t kCommentCodeBytes = 8;
// The explicit lengths keep the trailing zero bytes, so each view is exactly an 8-byte character
// code.
constexpr std::string_view kUnicodeCode("UNICODE\0", 8);
constexpr std::string_view kAsciiCode("ASCII\0\0\0", 8);
// A plain array with no terminator, so it is exactly six bytes, the same bytes as the reader's
// signature.
constexpr char kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::size_t kGpsVersionBytes = 4;

bool AnySet(std::span<const double> values, double absent) {
  // Compares exactly with the absent marker: any component that differs counts as set.
  return std::any_of(values.begin(), values.end(), [=](double v) { return v != absent; });
}

void AddMainTags(TPxTiffIfdWriter& ifd, const TPxIOParams& p) {
  ifd.AddAscii(kTagImageDescription, p.ExifImageDescription);
  // A zero resolution is left out; the unit is always written as inch.
  if (p.ExifXResolution != 0) ifd.AddRational(kTagXResolution, p.ExifXResolution);
  if (p.ExifYResolution != 0) ifd.AddRational(kTagYResolution, p.ExifYResolution);
  ifd.AddShort(kTagOrientation, static_cast<std::uint16_t>(p.TiffOrientation));
  ifd.AddShort(kTagResolutionUnit, kTiffResolutionInch);
  ifd.AddAscii(kTagSoftware, p.ExifSoftware);
  // Rating is written only when it is not negative, YCbCrPositioning only when it is positive, and
  // the multi-value tags only when some component is set.
  if (p.ExifRating >= 0) ifd.AddShort(kTagRating, static_cast<std::uint16_t>(p.ExifRating));
  ifd.AddUtf16(kTagXpTitle, p.ExifXPTitle);
  ifd.AddUtf16(kTagXpComment, p.ExifXPComment);
  ifd.AddUtf16(kTagXpAuthor, p.ExifXPAuthor);
  ifd.AddUtf16(kTagXpKeywords, p.ExifXPKeywords);
  ifd.AddUtf16(kTagXpSubject, p.ExifXPSubject);
  ifd.AddAscii(kTagArtist, p.ExifArtist);
  ifd.AddAscii(kTagMake, p.ExifMake);
  ifd.AddAscii(kTagModel, p.ExifModel);
  ifd.AddAscii(kTagDateTime, p.ExifDateTime);
  if (AnySet(p.ExifWhitePoint, kExifAbsentDouble))
    ifd.AddRationals(kTagWhitePoint, p.ExifWhitePoint);
  if (p.ExifYCbCrPositioning > 0)
    ifd.AddShort(kTagYCbCrPositioning, static_cast<std::uint16_t>(p.ExifYCbCrPositioning));
  if (AnySet(p.ExifPrimaryChromaticities, kExifAbsentDouble))
    ifd.AddRationals(kTagPrimaryChromaticities, p.ExifPrimaryChromaticities);
  if (AnySet(p.ExifYCbCrCoefficients, kExifAbsentDouble))
    ifd.AddRationals(kTagYCbCrCoefficients, p.ExifYCbCrCoefficients);
  if (AnySet(p.ExifReferenceBlackWhite, kExifAbsentDouble))
    ifd.AddRationals(kTagReferenceBlackWhite, p.ExifReferenceBlackWhite);
  ifd.AddAscii(kTagCopyright, p.ExifCopyright);
}

// Text of fixed length (the version tags): inline up to 4 bytes, no zero.
void AddVersion(TPxTiffIfdWriter& ifd, std::uint16_t tag, const std::string& text) {
  if (text.empty()) return;
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  // The count is the text's length with no zero added, so four characters give count 4.
  ifd.AddData(tag, kTiffAscii, static_cast<std::uint32_t>(bytes.size()), bytes);
}

void AddUserComment(TPxTiffIfdWriter& ifd, const TPxIOParams& p) {
  const std::u16string& text = p.ExifUserComment;
  // An empty code means UNICODE; a code that is not exactly 8 bytes, or an empty comment, writes
  // nothing.
  const std::string code =
      p.ExifUserCommentCode.empty() ? std::string(kUnicodeCode) : p.ExifUserCommentCode;
  if (text.empty() || code.size() != kCommentCodeBytes) return;
  std::vector<std::uint8_t> bytes(code.begin(), code.end());
  if (code == kUnicodeCode) {
    for (char16_t c : text)
      bytes.insert(bytes.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)});
    bytes.insert(bytes.end(), {0, 0});
  } else if (code == kAsciiCode) {
    // ASCII keeps only the low byte of each character, then adds a zero.
    for (char16_t c : text) bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(0);
  } else {
    // Any other 8-byte code leaves no bytes to write.
    bytes.clear();
  }
  ifd.AddData(kTagUserComment, kTiffUndefined, static_cast<std::uint32_t>(bytes.size()), bytes);
}

// Wraps an IFD writer so that most EXIF tags are written only when the record marks them present.
class TExifIfd {
 public:
  TExifIfd(TPxTiffIfdWriter& ifd, const TPxIOParams& p) : ifd_(ifd), p_(p) {}

  void Rational(std::uint16_t tag, double value) {
    if (p_.IsExifTagPresent(tag)) ifd_.AddRational(tag, value);
  }
  void Short(std::uint16_t tag, int value) {
    if (p_.IsExifTagPresent(tag)) ifd_.AddShort(tag, static_cast<std::uint16_t>(value));
  }
  void Undefined(std::uint16_t tag, int value) {
    const std::uint8_t byte = static_cast<std::uint8_t>(value);
    // Writes one byte of UNDEFINED data, the low byte of value.
    if (p_.IsExifTagPresent(tag)) ifd_.AddData(tag, kTiffUndefined, 1, std::span(&byte, 1));
  }
  // SHORT fields from ExposureMode on.
  void ShortUnlessAbsent(std::uint16_t tag, int value) {
    // This check ignores the presence marks and skips only the kExifAbsent value.
    if (value != kExifAbsent) ifd_.AddShort(tag, static_cast<std::uint16_t>(value));
  }
  void IsoSpeedRatings() {
    if (!p_.IsExifTagPresent(kTagIsoSpeedRatings)) return;
    const std::array<std::uint16_t, 2> iso = {
        static_cast<std::uint16_t>(p_.ExifISOSpeedRatings[0]),
        static_cast<std::uint16_t>(p_.ExifISOSpeedRatings[1])};
    // Writes two shorts when the second rating is non-zero, one when only the first is, and none
    // when both are zero.
    if (iso[1] != 0)
      ifd_.AddShorts(kTagIsoSpeedRatings, iso);
    else if (iso[0] != 0)
      ifd_.AddShort(kTagIsoSpeedRatings, iso[0]);
  }

 private:
  TPxTiffIfdWriter& ifd_;
  const TPxIOParams& p_;
};

void AddExifTags(TPxTiffIfdWriter& ifd, const TPxIOParams& p) {
  TExifIfd exif(ifd, p);
  exif.Rational(kTagExposureTime, p.ExifExposureTime);
  exif.Rational(kTagFNumber, p.ExifFNumber);
  exif.Short(kTagExposureProgram, p.ExifExposureProgram);
  exif.IsoSpeedRatings();
  AddVersion(ifd, kTagExifVersion, p.ExifExifVersion);
  ifd.AddAscii(kTagDateTimeOriginal, p.ExifDateTimeOriginal);
  ifd.AddAscii(kTagDateTimeDigitized, p.ExifDateTimeDigitized);
  exif.Rational(kTagCompressedBitsPerPixel, p.ExifCompressedBitsPerPixel);
  exif.Rational(kTagShutterSpeedValue, p.ExifShutterSpeedValue);
  exif.Rational(kTagApertureValue, p.ExifApertureValue);
  exif.Rational(kTagBrightnessValue, p.ExifBrightnessValue);
  exif.Rational(kTagExposureBiasValue, p.ExifExposureBiasValue);
  exif.Rational(kTagMaxApertureValue, p.ExifMaxApertureValue);
  exif.Rational(kTagSubjectDistance, p.ExifSubjectDistance);
  exif.Short(kTagMeteringMode, p.ExifMeteringMode);
  exif.Short(kTagLightSource, p.ExifLightSource);
  exif.Short(kTagFlash, p.ExifFlash);
  exif.Rational(kTagFocalLength, p.ExifFocalLength);
  ifd.AddAscii(kTagSubsecTime, p.ExifSubsecTime);
  ifd.AddAscii(kTagSubsecTimeOriginal, p.ExifSubsecTimeOriginal);
  ifd.AddAscii(kTagSubsecTimeDigitized, p.ExifSubsecTimeDigitized);
  AddVersion(ifd, kTagFlashpixVersion, p.ExifFlashpixVersion);
  exif.Short(kTagColorSpace, p.ExifColorSpace);
  exif.Short(kTagPixelXDimension, p.ExifPixelXDimension);
  exif.Short(kTagPixelYDimension, p.ExifPixelYDimension);
  ifd.AddAscii(kTagRelatedSoundFile, p.ExifRelatedSoundFile);
  exif.Rational(kTagFocalPlaneXResolution, p.ExifFocalPlaneXResolution);
  exif.Rational(kTagFocalPlaneYResolution, p.ExifFocalPlaneYResolution);
  exif.Short(kTagFocalPlaneResolutionUnit, p.ExifFocalPlaneResolutionUnit);
  exif.Rational(kTagExposureIndex, p.ExifExposureIndex);
  exif.Short(kTagSensingMethod, p.ExifSensingMethod);
  exif.Undefined(kTagFileSource, p.ExifFileSource);
  exif.Undefined(kTagSceneType, p.ExifSceneType);
  exif.ShortUnlessAbsent(kTagExposureMode, p.ExifExposureMode);
  exif.ShortUnlessAbsent(kTagWhiteBalance, p.ExifWhiteBalance);
  // DigitalZoomRatio is judged by the absent marker, not by the presence marks.
  if (p.ExifDigitalZoomRatio != kExifAbsentDouble)
    ifd.AddRational(kTagDigitalZoomRatio, p.ExifDigitalZoomRatio);
  exif.ShortUnlessAbsent(kTagFocalLengthIn35mmFilm, p.ExifFocalLengthIn35mmFilm);
  exif.ShortUnlessAbsent(kTagSceneCaptureType, p.ExifSceneCaptureType);
  exif.ShortUnlessAbsent(kTagGainControl, p.ExifGainControl);
  exif.ShortUnlessAbsent(kTagContrast, p.ExifContrast);
  exif.ShortUnlessAbsent(kTagSaturation, p.ExifSaturation);
  exif.ShortUnlessAbsent(kTagSharpness, p.ExifSharpness);
  exif.ShortUnlessAbsent(kTagSubjectDistanceRange, p.ExifSubjectDistanceRange);
  ifd.AddAscii(kTagImageUniqueId, p.ExifImageUniqueID);
  AddUserComment(ifd, p);
  if (p.ExifMakerNote.size() >= kMinMakerNote) {
    ifd.AddData(kTagMakerNote, kTiffUndefined, static_cast<std::uint32_t>(p.ExifMakerNote.size()),
                p.ExifMakerNote);
  }
}

// "2.2.0.0" as four bytes; missing or bad parts are 0.
std::array<std::uint8_t, kGpsVersionBytes> GpsVersionBytes(const std::string& dotted) {
  std::array<std::uint8_t, kGpsVersionBytes> bytes = {};
  std::istringstream parts(dotted);
  std::string part;
  // At most four parts are read; each part's leading digits are parsed and capped at 255, so
  // "2.300.x" gives {2, 255, 0, 0}.
  for (std::size_t i = 0; i < bytes.size() && std::getline(parts, part, '.'); ++i) {
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') break;
      value = std::min(value * 10 + (c - '0'), 255);
    }
    bytes[i] = static_cast<std::uint8_t>(value);
  }
  return bytes;
}

void AddGpsTags(TPxTiffIfdWriter& ifd, const TPxIOParams& p) {
  const auto version = GpsVersionBytes(p.GpsVersionID);
  // GPSVersionID is always written as four BYTE values, whatever the text held.
  ifd.AddData(kTagGpsVersionId, kTiffByte, kGpsVersionBytes, version);
  // Unlike the EXIF IFD, no GPS tag is checked for presence or an absent value before it is added.
  ifd.AddAscii(kTagGpsLatitudeRef, p.GpsLatitudeRef, true);
  ifd.AddRationals(kTagGpsLatitude, p.GpsLatitude);
  ifd.AddAscii(kTagGpsLongitudeRef, p.GpsLongitudeRef, true);
  ifd.AddRationals(kTagGpsLongitude, p.GpsLongitude);
  const std::uint8_t altitudeRef = static_cast<std::uint8_t>(p.GpsAltitudeRef);
  // AltitudeRef is a single BYTE, the low byte of GpsAltitudeRef.
  ifd.AddData(kTagGpsAltitudeRef, kTiffByte, 1, std::span(&altitudeRef, 1));
  ifd.AddRational(kTagGpsAltitude, p.GpsAltitude);
  ifd.AddRationals(kTagGpsTimeStamp, p.GpsTimeStamp);
  ifd.AddAscii(kTagGpsSatellites, p.GpsSatellites);
  ifd.AddAscii(kTagGpsStatus, p.GpsStatus, true);
  ifd.AddAscii(kTagGpsMeasureMode, p.GpsMeasureMode, true);
  ifd.AddRational(kTagGpsDop, p.GpsDOP);
  ifd.AddAscii(kTagGpsSpeedRef, p.GpsSpeedRef, true);
  ifd.AddRational(kTagGpsSpeed, p.GpsSpeed);
  ifd.AddAscii(kTagGpsTrackRef, p.GpsTrackRef, true);
  ifd.AddRational(kTagGpsTrack, p.GpsTrack);
  ifd.AddAscii(kTagGpsImgDirectionRef, p.GpsImgDirectionRef, true);
  ifd.AddRational(kTagGpsImgDirection, p.GpsImgDirection);
  ifd.AddAscii(kTagGpsMapDatum, p.GpsMapDatum);
  ifd.AddAscii(kTagGpsDestLatitudeRef, p.GpsDestLatitudeRef, true);
  ifd.AddRationals(kTagGpsDestLatitude, p.GpsDestLatitude);
  ifd.AddAscii(kTagGpsDestLongitudeRef, p.GpsDestLongitudeRef, true);
  ifd.AddRationals(kTagGpsDestLongitude, p.GpsDestLongitude);
  ifd.AddAscii(kTagGpsDestBearingRef, p.GpsDestBearingRef, true);
  ifd.AddRational(kTagGpsDestBearing, p.GpsDestBearing);
  ifd.AddAscii(kTagGpsDestDistanceRef, p.GpsDestDistanceRef, true);
  ifd.AddRational(kTagGpsDestDistance, p.GpsDestDistance);
  ifd.AddAscii(kTagGpsDateStamp, p.GpsDateStamp);
}

}  // namespace

TPxRational DoubleToRational(double x) {
  // The sign is taken off here and put back on the numerator at the end.
  const std::int64_t sign = x < 0 ? -1 : 1;
  const double a = std::fabs(x);
  // Values beyond 32 bits take the out-of-range form too.
  if (!(a <= kMaxTerm)) return {sign * kOutOfRange, 1};
  // Whole numbers are exact as n/1; for example, -3.0 gives -3/1.
  if (a == std::trunc(a)) return {static_cast<std::int64_t>(a) * sign, 1};
  // For example, 1e-20 gives 1/999999999.
  if (a < kTiny) return {sign, kOutOfRange};
  double q = 1;
  double qPrevious = 0;
  double z = a;
  // q and qPrevious are the last two convergent denominators, and p is the numerator that best
  // fits q, starting from the rounded value.
  double p = std::trunc(a + 0.5);
  for (int term = 0; term < kMaxTerms; ++term) {
    const double kept = q;
    // z holds the next continued-fraction term. Worked for 0.75: the first pass gives z ≈ 1.33, q
    // = 1 and p = 1; the second gives z ≈ 3, q = 1 + 3·1 = 4 and p = round(0.75·4) = 3, which
    // matches exactly, so 3/4 is returned.
    z = 1 / (z - std::trunc(z));
    const double nextQ = qPrevious + std::trunc(z) * q;
    const double nextP = std::trunc(a * nextQ + 0.5);
    // A term that would push either part past 32 bits is not taken, so the previous convergent is
    // kept; a z that is not finite also stops the search.
    if (!std::isfinite(z) || nextQ > kMaxTerm || nextP > kMaxTerm) break;
    q = nextQ;
    p = nextP;
    // An integer z means the fraction is already exact.
    if (std::fabs(a - p / q) < kPrecision || z == std::trunc(z)) break;
    qPrevious = kept;
  }
  return {static_cast<std::int64_t>(p) * sign, static_cast<std::int64_t>(q)};
}

void AddExifBlock(TPxTiffIfdWriter& ifd, const TPxIOParams& p) {
  AddMainTags(ifd, p);
  TPxTiffIfdWriter exif = ifd.NewIfd();
  AddExifTags(exif, p);
  // The pointer tag takes the value that WriteIfd returns, so the sub-IFD is written before the
  // tag is added.
  ifd.AddLong(kTagExifIfd, exif.WriteIfd(0));
  // An empty GPS version, which the reader produces when the tag is missing, means no GPS IFD is
  // written.
  if (p.GpsVersionID.empty()) return;
  TPxTiffIfdWriter gps = ifd.NewIfd();
  AddGpsTags(gps, p);
  ifd.AddLong(kTagGpsIfd, gps.WriteIfd(0));
}

std::vector<std::uint8_t> BuildExifBlock(TPxIOParams& params, bool withHeader) {
  TPxMemoryStream stream;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  // The main record is written first, without a bitmap.
  WriteTiffStream(stream, false, nullptr, progress, params);
  // A thumbnail is added only when it exists, is not empty and the first write did not abort; it
  // uses a fresh record with image index 1 and tcOldJpeg compression, and image 1 is where
  // ReadExifBlock looks for it.
  if (params.ExifThumbnail != nullptr && !params.ExifThumbnail->IsEmpty() && !aborting) {
    TPxIOParams thumbnailParams;
    thumbnailParams.TiffImageIndex = 1;
    thumbnailParams.TiffCompression = tcOldJpeg;
    stream.Seek(0);
    WriteTiffStream(stream, true, params.ExifThumbnail.get(), progress, thumbnailParams);
  }
  std::vector<std::uint8_t> block;
  // The six-byte header is added only when asked for; without it the block is a bare TIFF stream.
  if (withHeader) block.assign(std::begin(kExifHeader), std::end(kExifHeader));
  block.insert(block.end(), stream.Data().begin(), stream.Data().end());
  return block;
}
