/*
 * Checks the by-name setter for I/O parameter records. Each accepted name and text value must
 * change the named field, and mirrored fields with it. Each rejected pair must fail and leave the
 * record as it was. EXIF fields must keep the record's set of present tags in step with their
 * values. The text ListIOParams gives for each group, set back by name into a fresh record, must
 * list the same again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "io/IOParamFields.h"
#include "io/IOParams.h"

namespace {

// One accepted assignment: the name and text passed to SetIOParamByName, and a predicate that must
// hold on the record afterwards.
struct GoodCase {
  const char* name;
  const char* value;
  std::function<bool(const TPxIOParams&)> holds;
};

// Covers each value kind: an enum given by number ("5" gives tcLzw), signed and unsigned integers,
// true/false and 1/0 booleans, strings including an empty one and one with a space, and a double.
// DpiX, ImageIndex and AutoRotate also write their mirrored fields.
const GoodCase kGood[] = {
    {"TiffCompression", "5", [](const auto& p) { return p.TiffCompression == tcLzw; }},
    {"BitsPerSample", "1", [](const auto& p) { return p.BitsPerSample == 1; }},
    {"TiffPageNumber", "-7", [](const auto& p) { return p.TiffPageNumber == -7; }},
    {"JpegQuality", "90", [](const auto& p) { return p.JpegQuality == 90; }},
    {"BmpVersion", "255", [](const auto& p) { return p.BmpVersion == 255; }},
    {"PngInterlaced", "true", [](const auto& p) { return p.PngInterlaced; }},
    {"JpegProgressive", "1", [](const auto& p) { return p.JpegProgressive; }},
    {"PcxCompression", "0", [](const auto& p) { return p.PcxCompression == 0; }},
    {"PdfCompression", "1", [](const auto& p) { return p.PdfCompression == 1; }},
    {"TgaRle", "false", [](const auto& p) { return !p.TgaRle; }},
    {"PxmPlain", "1", [](const auto& p) { return p.PxmPlain; }},
    {"TiffDocumentName", "scan 1", [](const auto& p) { return p.TiffDocumentName == "scan 1"; }},
    {"ExifMake", "", [](const auto& p) { return p.ExifMake.empty(); }},
    {"GifVersion", "GIF87a", [](const auto& p) { return p.GifVersion == "GIF87a"; }},
    {"GpsAltitude", "12.5", [](const auto& p) { return p.GpsAltitude == 12.5; }},
    {"DpiX", "72", [](const auto& p) { return p.DpiX == 72 && p.ExifXResolution == 72.0; }},
    {"ImageIndex", "2",
     [](const auto& p) { return p.TiffImageIndex == 2 && p.GifImageIndex == 2; }},
    {"AutoRotate", "true", [](const auto& p) { return p.TiffAutoRotate && p.JpegAutoRotate; }},
};

TEST(IOParamFieldsTest, SetsFieldsByName) {
  for (const GoodCase& c : kGood) {
    // A fresh record per case, so mirrored writes from one case cannot make another pass.
    TPxIOParams p;
    std::string error;
    EXPECT_TRUE(SetIOParamByName(p, c.name, c.value, error)) << c.name << ": " << error;
    EXPECT_TRUE(c.holds(p)) << c.name << "=" << c.value;
  }
}

TEST(IOParamFieldsTest, RejectsUnknownNamesAndBadValues) {
  // Each pair fails for one reason. Names are case-sensitive and ExifXPTitle is not settable by
  // name. Integers must be the whole text, with no space, decimal point or empty value, and Width
  // rejects 2147483648, one more than INT_MAX. TiffCompression takes 0 to 255 only. Booleans take
  // no other spelling. Doubles must be finite, so 1e999 fails by overflowing.
  const std::pair<const char*, const char*> kBad[] = {
      {"NoSuchField", "1"},     {"tiffcompression", "5"}, {"ExifXPTitle", "x"},
      {"BitsPerSample", "abc"}, {"BitsPerSample", ""},    {"BitsPerSample", "1.5"},
      {"BitsPerSample", "8 "},  {"Width", "2147483648"},  {"TiffCompression", "256"},
      {"TiffCompression", "-1"}, {"PngInterlaced", "yes"}, {"PngInterlaced", "2"},
      {"GpsAltitude", "nan"},   {"GpsAltitude", "inf"},    {"GpsAltitude", "1e999"},
      {"ExifExposureTime", "x"},
  };
  for (const auto& [name, value] : kBad) {
    TPxIOParams p;
    std::string error;
    EXPECT_FALSE(SetIOParamByName(p, name, value, error)) << name << "=" << value;
    // The message names the field, so a caller can tell which assignment failed.
    EXPECT_NE(error.find(name), std::string::npos) << error;
    // A failed set leaves the record as constructed, judged through the General listing and the
    // EXIF tag set.
    EXPECT_EQ(ListIOParams(p, TPxIOParamGroup::General),
              ListIOParams(TPxIOParams{}, TPxIOParamGroup::General));
    EXPECT_TRUE(p.ExifTagsPresent.empty());
  }
}

TEST(IOParamFieldsTest, ExifFieldsMarkTheirTags) {
  TPxIOParams p;
  std::string error;
  ASSERT_TRUE(SetIOParamByName(p, "ExifExposureTime", "0.004", error));
  ASSERT_TRUE(SetIOParamByName(p, "ExifBrightnessValue", "-1", error));
  ASSERT_TRUE(SetIOParamByName(p, "ExifPixelXDimension", "640", error));
  // Each set with a value other than the field's absent value adds that field's tag.
  EXPECT_EQ(p.ExifTagsPresent,
            (std::set<std::uint16_t>{exifExposureTime, exifBrightnessValue, exifPixelXDimension}));
  // Setting the absent value removes the mark.
  ASSERT_TRUE(SetIOParamByName(p, "ExifExposureTime", "-1", error));
  // The absent values differ by field: -1 for the exposure time, -1000 for the brightness, 0 for
  // the pixel dimension.
  ASSERT_TRUE(SetIOParamByName(p, "ExifBrightnessValue", "-1000", error));
  ASSERT_TRUE(SetIOParamByName(p, "ExifPixelXDimension", "0", error));
  EXPECT_TRUE(p.ExifTagsPresent.empty());
  // Fields outside the tracked range leave the set alone.
  ASSERT_TRUE(SetIOParamByName(p, "ExifContrast", "1", error));
  EXPECT_TRUE(p.ExifTagsPresent.empty());
}

// The source mixes values whose text must keep precision, such as DpiX set from 299.7 and GpsDOP
// of one third, with a string that contains a space.
TEST(IOParamFieldsTest, ListedValuesSetBackToTheSameRecord) {
  TPxIOParams source;
  source.FileName = "a b.tif";
  source.TiffCompression = tcDeflate;
  source.TiffSubIndex = 4;
  source.SetDpiXFloat(299.7);
  source.ExifFNumber = 2.8;
  source.GpsDOP = 1.0 / 3.0;
  source.PngInterlaced = true;
  source.ExifArtist = "Me";
  for (TPxIOParamGroup g :
       {TPxIOParamGroup::General, TPxIOParamGroup::Tiff, TPxIOParamGroup::Bmp,
        TPxIOParamGroup::Png, TPxIOParamGroup::Jpeg, TPxIOParamGroup::Gif, TPxIOParamGroup::Pcx,
        TPxIOParamGroup::Tga, TPxIOParamGroup::Pxm, TPxIOParamGroup::Jpeg2000, TPxIOParamGroup::Ps,
        TPxIOParamGroup::Pdf, TPxIOParamGroup::Ico, TPxIOParamGroup::Dcx, TPxIOParamGroup::Psd,
        TPxIOParamGroup::Exif, TPxIOParamGroup::Gps, TPxIOParamGroup::Webp, TPxIOParamGroup::Jxl,
        TPxIOParamGroup::Hdp, TPxIOParamGroup::Raw, TPxIOParamGroup::Dicom,
        TPxIOParamGroup::Avi}) {
    const auto lines = ListIOParams(source, g);
    ASSERT_FALSE(lines.empty());
    TPxIOParams copy;
    for (const auto& [name, value] : lines) {
      std::string error;
      EXPECT_TRUE(SetIOParamByName(copy, name, value, error)) << error;
    }
    // Equal listings mean each value's text reads back to the same value; one third, for example,
    // must keep all its digits through the round trip.
    EXPECT_EQ(ListIOParams(copy, g), lines);
  }
}

}  // namespace
