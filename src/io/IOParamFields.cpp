/*
 * Maps text field names to members of TPxIOParams, so that settings can be set from text and
 * listed as text. Each entry of kFields holds a member pointer in a variant, a group, an optional
 * EXIF tag and an optional hook. SetIOParamByName finds the entry, parses the text by the member's
 * type through Assigner, then marks the EXIF tag's presence and finally runs the hook.
 * ListIOParams walks the same table and turns each member of one group back into text through
 * Formatter, in forms the parser accepts.
 */
#include "io/IOParamFields.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>
#include <variant>

namespace {

using Group = TPxIOParamGroup;

using FieldRef = std::variant<std::int32_t TPxIOParams::*, std::uint8_t TPxIOParams::*,
                              bool TPxIOParams::*, double TPxIOParams::*,
                              std::string TPxIOParams::*>;

// One named member; the table holds one per settable field, and the field's name is the member's
// name.
struct Field {
  std::string_view name;
  FieldRef ref;
  Group group;
  std::uint16_t exifTag = 0;  // tracked in ExifTagsPresent when not 0
  // Spreads a new value to the fields that mirror it.
  void (*afterSet)(TPxIOParams&) = nullptr;
};

// #name turns the member name into the field name, so VP_FIELD(Jpeg, JpegQuality) names
// "JpegQuality" and points at TPxIOParams::JpegQuality.
#define VP_FIELD(group, name) Field{#name, &TPxIOParams::name, Group::group}
// The name and member get the "Exif" prefix and the tag comes from the matching exif constant:
// VP_EXIF_TAG(FNumber) names "ExifFNumber", points at ExifFNumber and tracks exifFNumber.
#define VP_EXIF_TAG(tag) Field{"Exif" #tag, &TPxIOParams::Exif##tag, Group::Exif, exif##tag}
// The lambda captures nothing, so it converts to the afterSet function pointer; spread runs on the
// record after the new value is stored.
#define VP_MIRRORED(group, name, spread) \
  Field{#name, &TPxIOParams::name, Group::group, 0, [](TPxIOParams& p) { spread; }}

// Names must be unique, since FindField returns the first match, and table order is the order
// ListIOParams lists a group in. DicomFrameIndex and DicomFrameCount spread into the general image
// index and count.
const Field kFields[] = {
    VP_FIELD(General, FileName),
    VP_FIELD(General, FileType),
    VP_FIELD(General, BitsPerSample),
    VP_FIELD(General, SamplesPerPixel),
    VP_FIELD(General, Width),
    VP_FIELD(General, Height),
    VP_FIELD(General, StoredWidth),
    VP_FIELD(General, StoredHeight),
    VP_MIRRORED(General, DpiX, p.SetDpiX(p.DpiX)),
    VP_MIRRORED(General, DpiY, p.SetDpiY(p.DpiY)),
    VP_MIRRORED(General, ImageIndex, p.SetImageIndex(p.ImageIndex)),
    VP_MIRRORED(General, ImageCount, p.SetImageCount(p.ImageCount)),
    VP_MIRRORED(General, LoadThumbnail, p.SetLoadThumbnail(p.LoadThumbnail)),
    VP_FIELD(General, DibWithoutHeader),
    VP_MIRRORED(General, AutoRotate, p.SetAutoRotate(p.AutoRotate)),
    VP_FIELD(General, NativePixelFormat),

    VP_FIELD(Tiff, TiffCompression),
    VP_FIELD(Tiff, TiffImageIndex),
    VP_FIELD(Tiff, TiffSubIndex),
    VP_FIELD(Tiff, TiffPhotometric),
    VP_FIELD(Tiff, TiffPlanarConfig),
    VP_FIELD(Tiff, TiffXPos),
    VP_FIELD(Tiff, TiffYPos),
    VP_FIELD(Tiff, TiffTileIndex),
    VP_FIELD(Tiff, TiffDocumentName),
    VP_FIELD(Tiff, TiffImageDescription),
    VP_FIELD(Tiff, TiffPageName),
    VP_FIELD(Tiff, TiffPageNumber),
    VP_FIELD(Tiff, TiffPageCount),
    VP_FIELD(Tiff, TiffOrientation),
    VP_FIELD(Tiff, TiffAutoRotate),
    VP_FIELD(Tiff, TiffJpegQuality),
    VP_FIELD(Tiff, TiffJpegColorSpace),
    VP_FIELD(Tiff, TiffZipLevel),
    VP_FIELD(Tiff, TiffImageCount),
    VP_FIELD(Tiff, TiffFillOrder),
    VP_FIELD(Tiff, TiffByteOrder),

    VP_FIELD(Bmp, BmpVersion),
    VP_FIELD(Bmp, BmpCompression),
    VP_FIELD(Bmp, BmpAlpha),

    VP_FIELD(Png, PngInterlaced),
    VP_FIELD(Png, PngFilter),
    VP_FIELD(Png, PngCompressionLevel),

    VP_FIELD(Jpeg, JpegColorSpace),
    VP_FIELD(Jpeg, JpegQuality),
    VP_FIELD(Jpeg, JpegDctMethod),
    VP_FIELD(Jpeg, JpegSubsampling),
    VP_FIELD(Jpeg, JpegOptimalHuffman),
    VP_FIELD(Jpeg, JpegSmoothing),
    VP_FIELD(Jpeg, JpegProgressive),
    VP_FIELD(Jpeg, JpegScale),
    VP_FIELD(Jpeg, JpegScaleUsed),
    VP_FIELD(Jpeg, JpegLoadThumbnail),
    VP_FIELD(Jpeg, JpegAutoRotate),
    VP_FIELD(Jpeg, JpegWarningCount),
    VP_FIELD(Jpeg, JpegWarningCode),

    VP_FIELD(Gif, GifVersion),
    VP_FIELD(Gif, GifImageIndex),
    VP_FIELD(Gif, GifImageCount),
    VP_FIELD(Gif, GifLeft),
    VP_FIELD(Gif, GifTop),
    VP_FIELD(Gif, GifDelay),
    VP_FIELD(Gif, GifTransparent),
    VP_FIELD(Gif, GifInterlaced),
    VP_FIELD(Gif, GifScreenWidth),
    VP_FIELD(Gif, GifScreenHeight),
    VP_FIELD(Gif, GifAspectRatio),
    VP_FIELD(Gif, GifDisposal),

    VP_FIELD(Pcx, PcxVersion),
    VP_FIELD(Pcx, PcxCompression),

    VP_FIELD(Tga, TgaRle),

    VP_FIELD(Pxm, PxmPlain),

    VP_FIELD(Jpeg2000, Jpeg2000Rate),

    VP_FIELD(Ps, PsCompression),

    VP_FIELD(Pdf, PdfCompression),

    VP_FIELD(Webp, WebpLossless),
    VP_FIELD(Webp, WebpQuality),
    VP_FIELD(Webp, WebpMethod),

    VP_FIELD(Jxl, JxlLossless),
    VP_FIELD(Jxl, JxlDistance),
    VP_FIELD(Jxl, JxlEffort),

    VP_FIELD(Hdp, HdpQuantization),

    VP_FIELD(Ico, IcoImageIndex),
    VP_FIELD(Ico, IcoImageCount),
    VP_FIELD(Ico, IcoPngCompressed),
    VP_FIELD(Ico, CurHotSpotX),
    VP_FIELD(Ico, CurHotSpotY),

    VP_FIELD(Dcx, DcxImageIndex),
    VP_FIELD(Dcx, DcxImageCount),

    VP_FIELD(Psd, PsdCompression),
    VP_FIELD(Psd, PsdColorMode),
    VP_FIELD(Raw, RawPreview),
    VP_FIELD(Raw, RawHalfSize),

    VP_FIELD(Dicom, DicomWindowCenter),
    VP_FIELD(Dicom, DicomWindowWidth),
    VP_MIRRORED(Dicom, DicomFrameIndex, p.SetImageIndex(p.DicomFrameIndex)),
    VP_MIRRORED(Dicom, DicomFrameCount, p.SetImageCount(p.DicomFrameCount)),

    VP_FIELD(Avi, AviMaxFrames),
    VP_FIELD(Avi, AviMaxMegabytes),
    VP_FIELD(Avi, AviDelay),
    VP_FIELD(Avi, AviCodec),

    VP_FIELD(Exif, ExifHasData),
    VP_FIELD(Exif, ExifImageDescription),
    VP_FIELD(Exif, ExifMake),
    VP_FIELD(Exif, ExifModel),
    VP_FIELD(Exif, ExifOrientation),
    VP_FIELD(Exif, ExifXResolution),
    VP_FIELD(Exif, ExifYResolution),
    VP_FIELD(Exif, ExifResolutionUnit),
    VP_FIELD(Exif, ExifSoftware),
    VP_FIELD(Exif, ExifDateTime),
    VP_FIELD(Exif, ExifArtist),
    VP_FIELD(Exif, ExifYCbCrPositioning),
    VP_FIELD(Exif, ExifCopyright),
    VP_FIELD(Exif, ExifRating),
    VP_EXIF_TAG(ExposureTime),
    VP_EXIF_TAG(FNumber),
    VP_EXIF_TAG(ExposureProgram),
    VP_FIELD(Exif, ExifExifVersion),
    VP_FIELD(Exif, ExifDateTimeOriginal),
    VP_FIELD(Exif, ExifDateTimeDigitized),
    VP_EXIF_TAG(CompressedBitsPerPixel),
    VP_EXIF_TAG(ShutterSpeedValue),
    VP_EXIF_TAG(ApertureValue),
    VP_EXIF_TAG(BrightnessValue),
    VP_EXIF_TAG(ExposureBiasValue),
    VP_EXIF_TAG(MaxApertureValue),
    VP_EXIF_TAG(SubjectDistance),
    VP_EXIF_TAG(MeteringMode),
    VP_EXIF_TAG(LightSource),
    VP_EXIF_TAG(Flash),
    VP_EXIF_TAG(FocalLength),
    VP_FIELD(Exif, ExifSubsecTime),
    VP_FIELD(Exif, ExifSubsecTimeOriginal),
    VP_FIELD(Exif, ExifSubsecTimeDigitized),
    VP_FIELD(Exif, ExifFlashpixVersion),
    VP_EXIF_TAG(ColorSpace),
    VP_EXIF_TAG(PixelXDimension),
    VP_EXIF_TAG(PixelYDimension),
    VP_FIELD(Exif, ExifRelatedSoundFile),
    VP_EXIF_TAG(FocalPlaneXResolution),
    VP_EXIF_TAG(FocalPlaneYResolution),
    VP_EXIF_TAG(FocalPlaneResolutionUnit),
    VP_EXIF_TAG(ExposureIndex),
    VP_EXIF_TAG(SensingMethod),
    VP_EXIF_TAG(FileSource),
    VP_EXIF_TAG(SceneType),
    VP_FIELD(Exif, ExifExposureMode),
    VP_FIELD(Exif, ExifWhiteBalance),
    VP_FIELD(Exif, ExifDigitalZoomRatio),
    VP_FIELD(Exif, ExifFocalLengthIn35mmFilm),
    VP_FIELD(Exif, ExifSceneCaptureType),
    VP_FIELD(Exif, ExifGainControl),
    VP_FIELD(Exif, ExifContrast),
    VP_FIELD(Exif, ExifSaturation),
    VP_FIELD(Exif, ExifSharpness),
    VP_FIELD(Exif, ExifSubjectDistanceRange),
    VP_FIELD(Exif, ExifImageUniqueID),

    VP_FIELD(Gps, GpsVersionID),
    VP_FIELD(Gps, GpsLatitudeRef),
    VP_FIELD(Gps, GpsLongitudeRef),
    VP_FIELD(Gps, GpsAltitudeRef),
    VP_FIELD(Gps, GpsAltitude),
    VP_FIELD(Gps, GpsSatellites),
    VP_FIELD(Gps, GpsStatus),
    VP_FIELD(Gps, GpsMeasureMode),
    VP_FIELD(Gps, GpsDOP),
    VP_FIELD(Gps, GpsSpeedRef),
    VP_FIELD(Gps, GpsSpeed),
    VP_FIELD(Gps, GpsTrackRef),
    VP_FIELD(Gps, GpsTrack),
    VP_FIELD(Gps, GpsImgDirectionRef),
    VP_FIELD(Gps, GpsImgDirection),
    VP_FIELD(Gps, GpsMapDatum),
    VP_FIELD(Gps, GpsDestLatitudeRef),
    VP_FIELD(Gps, GpsDestLongitudeRef),
    VP_FIELD(Gps, GpsDestBearingRef),
    VP_FIELD(Gps, GpsDestBearing),
    VP_FIELD(Gps, GpsDestDistanceRef),
    VP_FIELD(Gps, GpsDestDistance),
    VP_FIELD(Gps, GpsDateStamp),
};

#undef VP_FIELD
#undef VP_EXIF_TAG
#undef VP_MIRRORED

const Field* FindField(std::string_view name) {
  // A linear, case-sensitive search; an unknown name gives nullptr.
  for (const Field& field : kFields)
    if (field.name == name) return &field;
  return nullptr;
}

// The whole text as a number of type T, within [low, high] (so never NaN).
template <typename T>
bool ParseNumber(std::string_view text, T low, T high, T& out) {
  T value{};
  // from_chars skips no white space and takes no leading plus, and the whole text must be used:
  // "12" and "-3" pass, while " 12", "+12" and "12x" fail; overflow fails with an error code.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The negated range test also rejects NaN, whose comparisons are all false; out is written only
  // on success, so a failed parse leaves the field as it was.
  if (ec != std::errc{} || end != text.data() + text.size() ||
      !(value >= low && value <= high))
    return false;
  out = value;
  return true;
}

// Only these exact, case-sensitive words are accepted; "True" or "yes" fail and leave out
// unchanged.
bool ParseBool(std::string_view text, bool& out) {
  if (text == "true" || text == "1") {
    out = true;
    return true;
  }
  if (text == "false" || text == "0") {
    out = false;
    return true;
  }
  return false;
}

// Parses `text` into the field; false when it does not fit.
struct Assigner {
  TPxIOParams& params;
  std::string_view text;

  bool operator()(std::int32_t TPxIOParams::*member) const {
    return ParseNumber(text, std::numeric_limits<std::int32_t>::min(),
                       std::numeric_limits<std::int32_t>::max(), params.*member);
  }
  bool operator()(std::uint8_t TPxIOParams::*member) const {
    // Parsed as int first, so that "300" or "-1" fail the range check instead of wrapping into a
    // byte.
    int value = 0;
    if (!ParseNumber(text, 0, 255, value)) return false;
    params.*member = static_cast<std::uint8_t>(value);
    return true;
  }
  bool operator()(bool TPxIOParams::*member) const { return ParseBool(text, params.*member); }
  bool operator()(double TPxIOParams::*member) const {
    // The ±max bounds let every finite double through and turn away "inf", "nan" and overflowing
    // text such as "1e400".
    constexpr double kMax = std::numeric_limits<double>::max();
    return ParseNumber(text, -kMax, kMax, params.*member);
  }
  bool operator()(std::string TPxIOParams::*member) const {
    // Any text fits a string field, the empty text included.
    params.*member = std::string(text);
    return true;
  }
};

const char* TypeName(const FieldRef& ref) {
  static constexpr const char* kNames[] = {"an integer", "an integer from 0 to 255",
                                           "true, false, 1 or 0", "a number", "a text"};
  // index() picks the name, so kNames must follow the FieldRef alternatives in order: int32,
  // uint8, bool, double, string.
  return kNames[ref.index()];
}

std::string DoubleText(double value) {
  char buffer[32];
  // to_chars without a format gives the shortest text that parses back to the same double, at most
  // 24 characters as in -1.7976931348623157e+308, so the 32-byte buffer suffices and a listed
  // value that is set again stays unchanged.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

struct Formatter {
  const TPxIOParams& params;

  std::string operator()(std::int32_t TPxIOParams::*member) const {
    return std::to_string(params.*member);
  }
  std::string operator()(std::uint8_t TPxIOParams::*member) const {
    return std::to_string(params.*member);
  }
  std::string operator()(bool TPxIOParams::*member) const {
    // "true" and "false" are among the words ParseBool accepts.
    return params.*member ? "true" : "false";
  }
  std::string operator()(double TPxIOParams::*member) const {
    return DoubleText(params.*member);
  }
  std::string operator()(std::string TPxIOParams::*member) const { return params.*member; }
};

// A record whose EXIF fields hold their absent values.
const TPxIOParams& AbsentValues() {
  // A default-constructed record built once, on first use; its values count as the absent ones.
  static const TPxIOParams absent;
  return absent;
}

void MarkExifTag(TPxIOParams& params, const Field& field) {
  // The generic lambda works for every member type; a value exactly equal to the default counts as
  // absent, so setting ExifFNumber back to its default passes true.
  const bool absent = std::visit(
      [&](auto member) { return params.*member == AbsentValues().*member; }, field.ref);
  params.MarkExifTag(field.exifTag, absent);
}

}  // namespace

bool SetIOParamByName(TPxIOParams& params, std::string_view name, std::string_view value,
                      std::string& error) {
  const Field* field = FindField(name);
  if (field == nullptr) {
    error = "unknown field \"" + std::string(name) + "\"";
    return false;
  }
  // On a parse failure the field keeps its old value and neither the EXIF mark nor the hook runs;
  // the message then reads, for example, field JpegQuality needs an integer, not "high".
  if (!std::visit(Assigner{params, value}, field->ref)) {
    error = "field " + std::string(name) + " needs " + TypeName(field->ref) + ", not \"" +
            std::string(value) + "\"";
    return false;
  }
  // The EXIF mark comes before the hook, and both run after the value is stored.
  if (field->exifTag != 0) MarkExifTag(params, *field);
  if (field->afterSet != nullptr) field->afterSet(params);
  return true;
}

std::vector<std::pair<std::string, std::string>> ListIOParams(const TPxIOParams& params,
                                                              TPxIOParamGroup group) {
  std::vector<std::pair<std::string, std::string>> lines;
  // Fields are listed in table order; a group with no entries gives an empty list.
  for (const Field& field : kFields)
    if (field.group == group)
      lines.emplace_back(field.name, std::visit(Formatter{params}, field.ref));
  return lines;
}
