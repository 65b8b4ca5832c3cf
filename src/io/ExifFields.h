/*
 * Holds an image's EXIF and GPS metadata as plain fields whose defaults mean absent. It also
 * records, through IsExifTagPresent and MarkExifTag, which tags of TPxExifTag were present. The
 * absent value differs by field: -1 for most, -1000 for signed APEX values, 0 for GPS numbers and
 * a few counts, and empty for strings.
 */
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Tags of the EXIF IFD whose presence is recorded in ExifTagsPresent: the
// rational, SHORT and UNDEFINED ones from ExposureTime to SensingMethod.
enum TPxExifTag : std::uint16_t {
  // The numeric tag ids of the EXIF IFD, used directly as keys of ExifTagsPresent.
  exifExposureTime = 33434,
  exifFNumber = 33437,
  exifExposureProgram = 34850,
  exifISOSpeedRatings = 34855,
  exifCompressedBitsPerPixel = 37122,
  exifShutterSpeedValue = 37377,
  exifApertureValue = 37378,
  exifBrightnessValue = 37379,
  exifExposureBiasValue = 37380,
  exifMaxApertureValue = 37381,
  exifSubjectDistance = 37382,
  exifMeteringMode = 37383,
  exifLightSource = 37384,
  exifFlash = 37385,
  exifFocalLength = 37386,
  exifColorSpace = 40961,
  exifPixelXDimension = 40962,
  exifPixelYDimension = 40963,
  exifFocalPlaneXResolution = 41486,
  exifFocalPlaneYResolution = 41487,
  exifFocalPlaneResolutionUnit = 41488,
  exifExposureIndex = 41493,
  exifSensingMethod = 41495,
  exifFileSource = 41728,
  exifSceneType = 41729,
};

// Absent values of the EXIF fields.
constexpr int kExifAbsent = -1;
constexpr double kExifAbsentDouble = -1.0;
// Brightness and exposure bias are signed in EXIF, so -1 is a real value for them and cannot mark
// absence.
constexpr double kExifAbsentApex = -1000.0;  // brightness, exposure bias, max aperture
// GPS numbers use 0 as their absent value, so a value of exactly 0 reads as absent too.
constexpr double kGpsAbsent = 0.0;

// EXIF and GPS data of an image: one field per tag, named after the tag.
// Strings are empty when absent; 16-bit strings hold UTF-16 code units.
struct TPxExifFields {
  bool ExifHasData = false;
  // A sorted set, so marking a tag twice keeps a single entry.
  std::set<std::uint16_t> ExifTagsPresent;

  // Main IFD.
  std::string ExifImageDescription;
  std::string ExifMake;
  std::string ExifModel;
  // Orientation and the resolution fields start at 0, not at kExifAbsent.
  int ExifOrientation = 0;
  double ExifXResolution = 0;
  double ExifYResolution = 0;
  int ExifResolutionUnit = 0;
  std::string ExifSoftware;
  std::string ExifDateTime;
  std::string ExifArtist;
  std::array<double, 2> ExifWhitePoint = {-1, -1};
  std::array<double, 6> ExifPrimaryChromaticities = {-1, -1, -1, -1, -1, -1};
  std::array<double, 3> ExifYCbCrCoefficients = {-1, -1, -1};
  // YCbCrPositioning and Rating start at kExifAbsent, unlike the main-IFD integers above them.
  int ExifYCbCrPositioning = kExifAbsent;
  std::array<double, 6> ExifReferenceBlackWhite = {-1, -1, -1, -1, -1, -1};
  std::string ExifCopyright;
  int ExifRating = kExifAbsent;
  std::u16string ExifXPTitle;
  std::u16string ExifXPComment;
  std::u16string ExifXPAuthor;
  std::u16string ExifXPKeywords;
  std::u16string ExifXPSubject;

  // EXIF IFD.
  double ExifExposureTime = kExifAbsentDouble;
  double ExifFNumber = kExifAbsentDouble;
  int ExifExposureProgram = kExifAbsent;
  std::array<int, 2> ExifISOSpeedRatings = {0, 0};
  std::string ExifExifVersion;
  std::string ExifDateTimeOriginal;
  std::string ExifDateTimeDigitized;
  double ExifCompressedBitsPerPixel = 0;
  double ExifShutterSpeedValue = kExifAbsentDouble;
  double ExifApertureValue = kExifAbsentDouble;
  double ExifBrightnessValue = kExifAbsentApex;
  double ExifExposureBiasValue = kExifAbsentApex;
  double ExifMaxApertureValue = kExifAbsentApex;
  double ExifSubjectDistance = kExifAbsentDouble;
  int ExifMeteringMode = kExifAbsent;
  int ExifLightSource = kExifAbsent;
  int ExifFlash = kExifAbsent;
  double ExifFocalLength = kExifAbsentDouble;
  std::string ExifSubsecTime;
  std::string ExifSubsecTimeOriginal;
  std::string ExifSubsecTimeDigitized;
  std::string ExifFlashpixVersion;
  int ExifColorSpace = kExifAbsent;
  // Pixel dimensions start at 0, like CompressedBitsPerPixel and both ISO ratings, rather than at
  // the -1 sentinel.
  int ExifPixelXDimension = 0;
  int ExifPixelYDimension = 0;
  std::string ExifRelatedSoundFile;
  double ExifFocalPlaneXResolution = kExifAbsentDouble;
  double ExifFocalPlaneYResolution = kExifAbsentDouble;
  int ExifFocalPlaneResolutionUnit = kExifAbsent;
  double ExifExposureIndex = kExifAbsentDouble;
  int ExifSensingMethod = kExifAbsent;
  int ExifFileSource = kExifAbsent;
  int ExifSceneType = kExifAbsent;
  int ExifExposureMode = kExifAbsent;
  int ExifWhiteBalance = kExifAbsent;
  double ExifDigitalZoomRatio = kExifAbsentDouble;
  int ExifFocalLengthIn35mmFilm = kExifAbsent;
  int ExifSceneCaptureType = kExifAbsent;
  int ExifGainControl = kExifAbsent;
  int ExifContrast = kExifAbsent;
  int ExifSaturation = kExifAbsent;
  int ExifSharpness = kExifAbsent;
  int ExifSubjectDistanceRange = kExifAbsent;
  std::string ExifImageUniqueID;
  std::u16string ExifUserComment;
  std::string ExifUserCommentCode;  // 8 bytes, or empty for "UNICODE"
  std::vector<std::uint8_t> ExifMakerNote;

  // GPS IFD; written when GpsVersionID (dotted text, e.g. "2.2.0.0") is set.
  std::string GpsVersionID;
  std::string GpsLatitudeRef;
  // Degrees, minutes and seconds, the three GPS rationals of the EXIF standard.
  std::array<double, 3> GpsLatitude = {};
  std::string GpsLongitudeRef;
  std::array<double, 3> GpsLongitude = {};
  // In EXIF, 0 is itself a valid AltitudeRef value, so this default does not mark absence.
  int GpsAltitudeRef = 0;
  double GpsAltitude = kGpsAbsent;
  // Hours, minutes and seconds, as in the EXIF GPS IFD.
  std::array<double, 3> GpsTimeStamp = {};
  std::string GpsSatellites;
  std::string GpsStatus;
  std::string GpsMeasureMode;
  double GpsDOP = kGpsAbsent;
  std::string GpsSpeedRef;
  double GpsSpeed = kGpsAbsent;
  std::string GpsTrackRef;
  double GpsTrack = kGpsAbsent;
  std::string GpsImgDirectionRef;
  double GpsImgDirection = kGpsAbsent;
  std::string GpsMapDatum;
  std::string GpsDestLatitudeRef;
  std::array<double, 3> GpsDestLatitude = {};
  std::string GpsDestLongitudeRef;
  std::array<double, 3> GpsDestLongitude = {};
  std::string GpsDestBearingRef;
  double GpsDestBearing = kGpsAbsent;
  std::string GpsDestDistanceRef;
  double GpsDestDistance = kGpsAbsent;
  std::string GpsDateStamp;

  // count on a set is 0 or 1, so this is a plain membership test.
  bool IsExifTagPresent(std::uint16_t tag) const { return ExifTagsPresent.count(tag) != 0; }
  // Marks `tag` present unless `absent`, in which case the mark is removed.
  void MarkExifTag(std::uint16_t tag, bool absent) {
    // Both branches do nothing when the set is already in the wanted state, so repeated marks are
    // harmless.
    if (absent)
      ExifTagsPresent.erase(tag);
    else
      ExifTagsPresent.insert(tag);
  }
};
