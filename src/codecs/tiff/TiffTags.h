/*
 * Holds the fixed numbers of the TIFF format for the reader and the writer. These are the
 * byte-order marks, the magic number and the sizes of the header and IFD parts. It also has the
 * field types with their byte sizes, and a 12-byte IFD entry that is read in either byte order and
 * written little-endian only. The rest are tag numbers for the main, EXIF and GPS IFDs and values
 * of the Compression, PhotometricInterpretation, ResolutionUnit and Predictor tags. TiffTypeBytes,
 * TPxTiffIfdEntry and IsCcittCompression are the only code; everything else is constants.
 */
#pragma once

#include <cstdint>

#include "base/Endian.h"

// Numbers of the TIFF file structure shared by the reader and the writer.

constexpr std::uint8_t kTiffLittleEndianMark = 'I';  // "II"
// A file starts with the same mark byte twice, which picks the byte order of everything after,
// including the magic number 42.
constexpr std::uint8_t kTiffBigEndianMark = 'M';     // "MM"
constexpr std::uint16_t kTiffMagic = 42;
// Two mark bytes, the 2-byte magic and the 4-byte offset of the first IFD.
constexpr std::uint32_t kTiffHeaderBytes = 8;
// An IFD is a 2-byte entry count, 12-byte entries and a 4-byte link to the next IFD; ten entries
// take 2 + 120 + 4 = 126 bytes.
constexpr std::uint32_t kTiffIfdCountBytes = 2;
constexpr std::uint32_t kTiffIfdLinkBytes = 4;

// Field types of an IFD entry.
enum TPxTiffType : std::uint16_t {
  // The numbering follows the TIFF field types.
  kTiffByte = 1,
  kTiffAscii = 2,
  kTiffShort = 3,
  kTiffLong = 4,
  kTiffRational = 5,
  kTiffSByte = 6,
  kTiffUndefined = 7,
  kTiffSShort = 8,
  kTiffSLong = 9,
  kTiffSRational = 10,
  kTiffFloat = 11,
  kTiffDouble = 12,
};

// Bytes of one value of the type; 0 for an unknown type.
constexpr std::uint32_t TiffTypeBytes(std::uint16_t type) {
  // Multiplied by an entry's count this gives its data size. Example: 3 rationals take 24 bytes,
  // more than the 4-byte value field, so the field holds an offset.
  switch (type) {
    case kTiffByte:
    case kTiffAscii:
    case kTiffSByte:
    case kTiffUndefined:
      return 1;
    case kTiffShort:
    case kTiffSShort:
      return 2;
    case kTiffLong:
    case kTiffSLong:
    case kTiffFloat:
      return 4;
    case kTiffRational:
    case kTiffSRational:
    case kTiffDouble:
      return 8;
    default:
      // An unknown type gets a size of 0, so its data size also comes out as 0.
      return 0;
  }
}

// One 12-byte IFD entry: tag, type, count and the 32-bit value-or-offset
// field. For big-endian files tag and type are swapped as 16-bit values and
// count and value as 32-bit values.
struct TPxTiffIfdEntry {
  // 2 bytes of tag, 2 of type, 4 of count and 4 of value.
  static constexpr std::uint32_t kSize = 12;

  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  // Holds the data itself when they fit in 4 bytes, else their file offset.
  std::uint32_t value = 0;

  void Read(const std::uint8_t* in, bool bigEndian) {
    tag = Load16(in, bigEndian);
    type = Load16(in + 2, bigEndian);
    count = Load32(in + 4, bigEndian);
    // Loaded as one 32-bit value. In a big-endian file, a SHORT 5 stored as 00 05 00 00 reads as
    // 0x00050000; in a little-endian file 05 00 00 00 reads as 5.
    value = Load32(in + 8, bigEndian);
  }
  // Little-endian, the only order written.
  void Write(std::uint8_t* out) const {
    // Files written this way must carry the 'I' marks in their header.
    StoreLE16(out, tag);
    StoreLE16(out + 2, type);
    StoreLE32(out + 4, count);
    StoreLE32(out + 8, value);
  }
};

// Tags of the main IFD.
constexpr std::uint16_t kTagNewSubfileType = 254;
constexpr std::uint16_t kTagImageWidth = 256;
constexpr std::uint16_t kTagImageLength = 257;
constexpr std::uint16_t kTagBitsPerSample = 258;
constexpr std::uint16_t kTagCompression = 259;
constexpr std::uint16_t kTagPhotometric = 262;
constexpr std::uint16_t kTagFillOrder = 266;
constexpr std::uint16_t kTagDocumentName = 269;
constexpr std::uint16_t kTagImageDescription = 270;
constexpr std::uint16_t kTagMake = 271;
constexpr std::uint16_t kTagModel = 272;
constexpr std::uint16_t kTagStripOffsets = 273;
constexpr std::uint16_t kTagOrientation = 274;
constexpr std::uint16_t kTagSamplesPerPixel = 277;
constexpr std::uint16_t kTagRowsPerStrip = 278;
constexpr std::uint16_t kTagStripByteCounts = 279;
constexpr std::uint16_t kTagXResolution = 282;
constexpr std::uint16_t kTagYResolution = 283;
constexpr std::uint16_t kTagPlanarConfig = 284;
constexpr std::uint16_t kTagPageName = 285;
constexpr std::uint16_t kTagXPosition = 286;
constexpr std::uint16_t kTagYPosition = 287;
constexpr std::uint16_t kTagT4Options = 292;
constexpr std::uint16_t kTagT6Options = 293;
constexpr std::uint16_t kTagResolutionUnit = 296;
constexpr std::uint16_t kTagPageNumber = 297;
constexpr std::uint16_t kTagTransferFunction = 301;
constexpr std::uint16_t kTagSoftware = 305;
constexpr std::uint16_t kTagDateTime = 306;
constexpr std::uint16_t kTagArtist = 315;
constexpr std::uint16_t kTagPredictor = 317;
constexpr std::uint16_t kTagWhitePoint = 318;
constexpr std::uint16_t kTagPrimaryChromaticities = 319;
constexpr std::uint16_t kTagColorMap = 320;
constexpr std::uint16_t kTagTileWidth = 322;
constexpr std::uint16_t kTagTileLength = 323;
constexpr std::uint16_t kTagTileOffsets = 324;
constexpr std::uint16_t kTagTileByteCounts = 325;
constexpr std::uint16_t kTagCleanFaxData = 327;
// SubIfds, ExifIfd and GpsIfd entries point to further IFDs rather than holding image data.
constexpr std::uint16_t kTagSubIfds = 330;
constexpr std::uint16_t kTagInkSet = 332;
constexpr std::uint16_t kTagNumberOfInks = 334;
constexpr std::uint16_t kTagExtraSamples = 338;
constexpr std::uint16_t kTagJpegTables = 347;
constexpr std::uint16_t kTagJpegProc = 512;
constexpr std::uint16_t kTagJpegInterchangeFormat = 513;
constexpr std::uint16_t kTagJpegInterchangeFormatLength = 514;
constexpr std::uint16_t kTagJpegRestartInterval = 515;
constexpr std::uint16_t kTagJpegQTables = 519;
constexpr std::uint16_t kTagJpegDcTables = 520;
constexpr std::uint16_t kTagJpegAcTables = 521;
constexpr std::uint16_t kTagYCbCrCoefficients = 529;
constexpr std::uint16_t kTagYCbCrSubSampling = 530;
constexpr std::uint16_t kTagYCbCrPositioning = 531;
constexpr std::uint16_t kTagReferenceBlackWhite = 532;
constexpr std::uint16_t kTagXmp = 700;
constexpr std::uint16_t kTagRating = 18246;
constexpr std::uint16_t kTagWangAnnotation = 32932;
constexpr std::uint16_t kTagCopyright = 33432;
constexpr std::uint16_t kTagIptc = 33723;
constexpr std::uint16_t kTagExifIfd = 34665;
constexpr std::uint16_t kTagIccProfile = 34675;
constexpr std::uint16_t kTagGpsIfd = 34853;
constexpr std::uint16_t kTagTiffEpStandardId = 37398;
constexpr std::uint16_t kTagXpTitle = 40091;
constexpr std::uint16_t kTagXpComment = 40092;
constexpr std::uint16_t kTagXpAuthor = 40093;
constexpr std::uint16_t kTagXpKeywords = 40094;
constexpr std::uint16_t kTagXpSubject = 40095;
constexpr std::uint16_t kTagDngVersion = 50706;

// Tags of the EXIF IFD.
constexpr std::uint16_t kTagExposureTime = 33434;
// Tag numbers of the EXIF IFD; they only have these meanings in the IFD that ExifIfd points to.
constexpr std::uint16_t kTagFNumber = 33437;
constexpr std::uint16_t kTagExposureProgram = 34850;
constexpr std::uint16_t kTagIsoSpeedRatings = 34855;
constexpr std::uint16_t kTagExifVersion = 36864;
constexpr std::uint16_t kTagDateTimeOriginal = 36867;
constexpr std::uint16_t kTagDateTimeDigitized = 36868;
constexpr std::uint16_t kTagCompressedBitsPerPixel = 37122;
constexpr std::uint16_t kTagShutterSpeedValue = 37377;
constexpr std::uint16_t kTagApertureValue = 37378;
constexpr std::uint16_t kTagBrightnessValue = 37379;
constexpr std::uint16_t kTagExposureBiasValue = 37380;
constexpr std::uint16_t kTagMaxApertureValue = 37381;
constexpr std::uint16_t kTagSubjectDistance = 37382;
constexpr std::uint16_t kTagMeteringMode = 37383;
constexpr std::uint16_t kTagLightSource = 37384;
constexpr std::uint16_t kTagFlash = 37385;
constexpr std::uint16_t kTagFocalLength = 37386;
constexpr std::uint16_t kTagMakerNote = 37500;
constexpr std::uint16_t kTagUserComment = 37510;
constexpr std::uint16_t kTagSubsecTime = 37520;
constexpr std::uint16_t kTagSubsecTimeOriginal = 37521;
constexpr std::uint16_t kTagSubsecTimeDigitized = 37522;
constexpr std::uint16_t kTagFlashpixVersion = 40960;
constexpr std::uint16_t kTagColorSpace = 40961;
constexpr std::uint16_t kTagPixelXDimension = 40962;
constexpr std::uint16_t kTagPixelYDimension = 40963;
constexpr std::uint16_t kTagRelatedSoundFile = 40964;
constexpr std::uint16_t kTagFocalPlaneXResolution = 41486;
constexpr std::uint16_t kTagFocalPlaneYResolution = 41487;
constexpr std::uint16_t kTagFocalPlaneResolutionUnit = 41488;
constexpr std::uint16_t kTagExposureIndex = 41493;
constexpr std::uint16_t kTagSensingMethod = 41495;
constexpr std::uint16_t kTagFileSource = 41728;
constexpr std::uint16_t kTagSceneType = 41729;
constexpr std::uint16_t kTagExposureMode = 41986;
constexpr std::uint16_t kTagWhiteBalance = 41987;
constexpr std::uint16_t kTagDigitalZoomRatio = 41988;
constexpr std::uint16_t kTagFocalLengthIn35mmFilm = 41989;
constexpr std::uint16_t kTagSceneCaptureType = 41990;
constexpr std::uint16_t kTagGainControl = 41991;
constexpr std::uint16_t kTagContrast = 41992;
constexpr std::uint16_t kTagSaturation = 41993;
constexpr std::uint16_t kTagSharpness = 41994;
constexpr std::uint16_t kTagSubjectDistanceRange = 41996;
constexpr std::uint16_t kTagImageUniqueId = 42016;

// Tags of the GPS IFD.
constexpr std::uint16_t kTagGpsVersionId = 0;
// GPS tags start at 0. Their numbers only hold in the IFD that GpsIfd points to, so they never
// clash with the main IFD's tags.
constexpr std::uint16_t kTagGpsLatitudeRef = 1;
constexpr std::uint16_t kTagGpsLatitude = 2;
constexpr std::uint16_t kTagGpsLongitudeRef = 3;
constexpr std::uint16_t kTagGpsLongitude = 4;
constexpr std::uint16_t kTagGpsAltitudeRef = 5;
constexpr std::uint16_t kTagGpsAltitude = 6;
constexpr std::uint16_t kTagGpsTimeStamp = 7;
constexpr std::uint16_t kTagGpsSatellites = 8;
constexpr std::uint16_t kTagGpsStatus = 9;
constexpr std::uint16_t kTagGpsMeasureMode = 10;
constexpr std::uint16_t kTagGpsDop = 11;
constexpr std::uint16_t kTagGpsSpeedRef = 12;
constexpr std::uint16_t kTagGpsSpeed = 13;
constexpr std::uint16_t kTagGpsTrackRef = 14;
constexpr std::uint16_t kTagGpsTrack = 15;
constexpr std::uint16_t kTagGpsImgDirectionRef = 16;
constexpr std::uint16_t kTagGpsImgDirection = 17;
constexpr std::uint16_t kTagGpsMapDatum = 18;
constexpr std::uint16_t kTagGpsDestLatitudeRef = 19;
constexpr std::uint16_t kTagGpsDestLatitude = 20;
constexpr std::uint16_t kTagGpsDestLongitudeRef = 21;
constexpr std::uint16_t kTagGpsDestLongitude = 22;
constexpr std::uint16_t kTagGpsDestBearingRef = 23;
constexpr std::uint16_t kTagGpsDestBearing = 24;
constexpr std::uint16_t kTagGpsDestDistanceRef = 25;
constexpr std::uint16_t kTagGpsDestDistance = 26;
constexpr std::uint16_t kTagGpsDateStamp = 29;

// Values of the Compression tag.
enum TPxTiffCompressionTag : std::uint16_t {
  kTiffCompressNone = 1,
  kTiffCompressCcittRle = 2,
  kTiffCompressCcittT4 = 3,
  kTiffCompressCcittT6 = 4,
  kTiffCompressLzw = 5,
  // The old JPEG scheme and the newer one (7) have separate values.
  kTiffCompressOldJpeg = 6,
  kTiffCompressJpeg = 7,
  kTiffCompressAdobeDeflate = 8,
  // PackBits and Deflate lie far above the small standard values. The strip decoder decompresses
  // Deflate the same way as Adobe Deflate (8).
  kTiffCompressPackBits = 32773,
  kTiffCompressDeflate = 32946,
};

// Whether the Compression tag names one of the CCITT codings.
constexpr bool IsCcittCompression(std::uint32_t compression) {
  // Covers the three CCITT values 2, 3 and 4, which are all consecutive.
  return compression == kTiffCompressCcittRle || compression == kTiffCompressCcittT4 ||
         compression == kTiffCompressCcittT6;
}

// ResolutionUnit: inch.
constexpr std::uint16_t kTiffResolutionInch = 2;

// Predictor: horizontal differencing.
constexpr std::uint16_t kTiffPredictorHorizontal = 2;

// Values of the PhotometricInterpretation tag.
enum TPxTiffPhotometricTag : std::uint16_t {
  // In 1-bit data, 0 means white under WhiteIsZero and black under BlackIsZero.
  kTiffWhiteIsZero = 0,
  kTiffBlackIsZero = 1,
  kTiffRgb = 2,
  kTiffPalette = 3,
  kTiffMask = 4,
  // The planar strip decoder takes this value with at least 4 samples as CMYK.
  kTiffSeparated = 5,
  kTiffYCbCr = 6,
  kTiffCieLab = 8,
};
