/*
 * Checks the I/O parameter record: its defaults with and without an owner, the process-wide LZW
 * pointers it copies, its resolution and mirrored setters, and the operations that copy or clear
 * parts of it. Most checks compare records through Listed, the text of every group merged into one
 * map. ExpectNoMetadata is the counterpart of FillMetadata. FakeOwner stands in for the record's
 * owner: it reports a fixed 640 by 480 size and records each resolution notification. The last
 * test covers the changed mark of the IPTC list.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/Bitmap.h"
#include "io/IOParamFields.h"
#include "io/IOParams.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class FakeOwner : public TPxIOParamsOwner {
 public:
  // When false, OwnerBitmapSize reports no bitmap, so the record must keep its own size.
  bool hasBitmap = true;
  // Every ResolutionChanged call in order, so tests can check the latest (dpiX, dpiY) pair.
  std::vector<std::pair<int, int>> resolutions;

  bool OwnerBitmapSize(int& width, int& height) const override {
    if (!hasBitmap) return false;
    width = 640;
    height = 480;
    return true;
  }
  void ResolutionChanged(int dpiX, int dpiY) override { resolutions.emplace_back(dpiX, dpiY); }
};

// A name listed by several groups ends up with the last group's value, because map assignment
// overwrites.
std::map<std::string, std::string> Listed(const TPxIOParams& p) {
  std::map<std::string, std::string> all;
  for (TPxIOParamGroup g :
       {TPxIOParamGroup::General, TPxIOParamGroup::Tiff, TPxIOParamGroup::Bmp,
        TPxIOParamGroup::Png, TPxIOParamGroup::Jpeg, TPxIOParamGroup::Gif, TPxIOParamGroup::Pcx,
        TPxIOParamGroup::Tga, TPxIOParamGroup::Pxm, TPxIOParamGroup::Jpeg2000, TPxIOParamGroup::Ps,
        TPxIOParamGroup::Pdf, TPxIOParamGroup::Ico, TPxIOParamGroup::Dcx, TPxIOParamGroup::Psd,
        TPxIOParamGroup::Exif, TPxIOParamGroup::Gps, TPxIOParamGroup::Webp, TPxIOParamGroup::Jxl,
        TPxIOParamGroup::Hdp, TPxIOParamGroup::Raw, TPxIOParamGroup::Dicom,
        TPxIOParamGroup::Avi})
    for (auto& [name, value] : ListIOParams(p, g)) all[name] = value;
  return all;
}

// Scalar defaults of a record without owner.
const std::pair<const char*, const char*> kScalarDefaults[] = {
    {"FileName", ""}, {"FileType", "0"}, {"BitsPerSample", "8"}, {"SamplesPerPixel", "3"},
    {"Width", "0"}, {"Height", "0"}, {"StoredWidth", "0"}, {"StoredHeight", "0"},
    {"DpiX", "0"}, {"DpiY", "0"}, {"ImageIndex", "0"}, {"ImageCount", "0"},
    {"LoadThumbnail", "false"}, {"DibWithoutHeader", "false"}, {"AutoRotate", "false"},
    {"NativePixelFormat", "false"},
    {"TiffCompression", "0"}, {"TiffImageIndex", "0"}, {"TiffSubIndex", "-1"},
    {"TiffPhotometric", "2"}, {"TiffPlanarConfig", "1"}, {"TiffXPos", "0"}, {"TiffYPos", "0"},
    {"TiffTileIndex", "-1"}, {"TiffDocumentName", ""}, {"TiffImageDescription", ""},
    {"TiffPageName", ""}, {"TiffPageNumber", "-1"}, {"TiffPageCount", "-1"},
    {"TiffOrientation", "1"}, {"TiffAutoRotate", "false"}, {"TiffJpegQuality", "80"},
    {"TiffJpegColorSpace", "2"}, {"TiffZipLevel", "1"}, {"TiffImageCount", "0"},
    {"TiffFillOrder", "1"}, {"TiffByteOrder", "1"},
    {"BmpVersion", "1"}, {"BmpCompression", "0"}, {"BmpAlpha", "false"},
    {"PngInterlaced", "false"}, {"PngFilter", "0"}, {"PngCompressionLevel", "5"},
    {"JpegColorSpace", "2"}, {"JpegQuality", "80"}, {"JpegDctMethod", "0"},
    {"JpegSubsampling", "1"}, {"JpegOptimalHuffman", "false"}, {"JpegSmoothing", "0"},
    {"JpegProgressive", "false"}, {"JpegScale", "1"}, {"JpegScaleUsed", "1"},
    {"JpegLoadThumbnail", "false"}, {"JpegAutoRotate", "false"}, {"JpegWarningCount", "0"},
    {"JpegWarningCode", "0"},
    {"GifVersion", "GIF89a"}, {"GifImageIndex", "0"}, {"GifImageCount", "0"}, {"GifLeft", "0"},
    {"GifTop", "0"}, {"GifDelay", "0"}, {"GifTransparent", "false"}, {"GifInterlaced", "false"},
    {"GifScreenWidth", "0"}, {"GifScreenHeight", "0"}, {"GifAspectRatio", "0"},
    {"GifDisposal", "2"},
    {"PcxVersion", "5"}, {"PcxCompression", "1"},
    {"TgaRle", "true"}, {"PxmPlain", "false"}, {"Jpeg2000Rate", "0"}, {"PsCompression", "0"}, {"PdfCompression", "0"},
    {"WebpLossless", "true"}, {"WebpQuality", "75"}, {"WebpMethod", "4"},
    {"JxlLossless", "true"}, {"JxlDistance", "1"}, {"JxlEffort", "7"},
    {"HdpQuantization", "1"},
    {"RawPreview", "false"}, {"RawHalfSize", "false"}, {"DicomWindowCenter", "0"},
    {"DicomWindowWidth", "0"}, {"DicomFrameIndex", "0"}, {"DicomFrameCount", "0"},
    {"AviMaxFrames", "1000"}, {"AviMaxMegabytes", "1024"}, {"AviDelay", "0"},
    {"AviCodec", ""},
    {"ExifHasData", "false"}, {"ExifMake", ""}, {"ExifOrientation", "0"},
    {"ExifXResolution", "0"}, {"ExifYResolution", "0"}, {"ExifResolutionUnit", "0"},
    {"ExifRating", "-1"}, {"ExifExposureTime", "-1"}, {"ExifFNumber", "-1"},
    {"ExifExposureProgram", "-1"}, {"ExifCompressedBitsPerPixel", "0"},
    {"ExifBrightnessValue", "-1000"}, {"ExifExposureBiasValue", "-1000"},
    {"ExifMaxApertureValue", "-1000"}, {"ExifSubjectDistance", "-1"}, {"ExifFlash", "-1"},
    {"ExifPixelXDimension", "0"}, {"ExifPixelYDimension", "0"}, {"ExifDigitalZoomRatio", "-1"},
    {"ExifSubjectDistanceRange", "-1"}, {"ExifExifVersion", ""},
    {"GpsVersionID", ""}, {"GpsAltitude", "0"}, {"GpsDOP", "0"}, {"GpsDestDistance", "0"},
};

// Absence is judged per kind: containers and counts empty, the input ICC profile not loaded, no
// thumbnail, ExifHasData false and no marked EXIF tags.
void ExpectNoMetadata(const TPxIOParams& p) {
  EXPECT_EQ(p.IPTC.Count(), 0u);
  EXPECT_FALSE(p.HasImagingAnnotations());
  EXPECT_TRUE(p.JpegMarkers.empty());
  EXPECT_TRUE(p.GifComments.empty());
  EXPECT_TRUE(p.PngTextKeys.empty());
  EXPECT_TRUE(p.PngTexts.empty());
  EXPECT_TRUE(p.TiffDocumentName.empty());
  EXPECT_TRUE(p.TiffImageDescription.empty());
  EXPECT_TRUE(p.TiffPageName.empty());
  EXPECT_TRUE(p.XmpData.empty());
  EXPECT_FALSE(p.InputIccProfile.IsLoaded());
  EXPECT_FALSE(p.ExifHasData);
  EXPECT_TRUE(p.ExifTagsPresent.empty());
  EXPECT_EQ(p.ExifThumbnail, nullptr);
}

// Fills every kind of metadata a read can leave behind.
void FillMetadata(TPxIOParams& p) {
  p.IPTC.Add(2, 5, {'t', 'i', 't', 'l', 'e'});
  p.ImagingAnnotations().Data = {1, 2, 3};
  // The second marker is an APP1 segment whose data starts with the EXIF header bytes, so
  // ResetExif has a segment to remove.
  p.JpegMarkers = {{kJpegComment, {'h', 'i'}}, {kJpegApp1, {'E', 'x', 'i', 'f', 0, 0, 1}}};
  p.GifComments = {"comment"};
  p.PngTextKeys = {"Title"};
  p.PngTexts = {"text"};
  p.TiffDocumentName = "doc";
  p.TiffImageDescription = "desc";
  p.TiffPageName = "page";
  p.XmpData = "<x/>";
  p.InputIccProfile.Data = {9, 9};
  p.ExifHasData = true;
  p.ExifMake = "Maker";
  p.ExifExposureTime = 0.5;
  p.MarkExifTag(exifExposureTime, false);
  p.GpsVersionID = "2.2.0.0";
  p.GpsLatitude = {1, 2, 3};
  // A thumbnail gives Assign a bitmap to copy deeply, and the reset methods one to release.
  p.ExifThumbnail = std::make_unique<TPxBitmap>(2, 2, px24RGB);
}

// Matches the tiffDecompress slot; it is never called, only compared by address.
const std::uint8_t* DummyDecompress(std::span<const std::uint8_t>, std::size_t, TPxLzwState&, int) {
  return nullptr;
}

TEST(IOParamsTest, ScalarDefaultsWithoutOwner) {
  const TPxIOParams p;
  const auto listed = Listed(p);
  for (const auto& [name, value] : kScalarDefaults) {
    // ASSERT stops at the first missing name, so the at() below never throws.
    ASSERT_TRUE(listed.count(name)) << name;
    EXPECT_EQ(listed.at(name), value) << name;
  }
}

TEST(IOParamsTest, ListDefaultsAndMetadata) {
  const TPxIOParams p;
  EXPECT_EQ(p.Owner(), nullptr);
  EXPECT_EQ(p.ColorMapCount(), 0);
  EXPECT_EQ(p.PngBackground, TPxRGB{});
  EXPECT_EQ(p.GifBackground, TPxRGB{});
  EXPECT_EQ(p.GifTransparentColor, TPxRGB{});
  EXPECT_EQ(p.ExifISOSpeedRatings, (std::array<int, 2>{0, 0}));
  EXPECT_EQ(p.ExifWhitePoint, (std::array<double, 2>{-1, -1}));
  EXPECT_EQ(p.ExifReferenceBlackWhite, (std::array<double, 6>{-1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(p.GpsLatitude, (std::array<double, 3>{0, 0, 0}));
  EXPECT_EQ(p.GpsTimeStamp, (std::array<double, 3>{0, 0, 0}));
  EXPECT_TRUE(p.ExifXPTitle.empty());
  EXPECT_TRUE(p.ExifMakerNote.empty());
  EXPECT_FALSE(p.OutputIccProfile.IsLoaded());
  EXPECT_FALSE(p.HasDefaultIccProfile());
  EXPECT_FALSE(p.IPTC.Changed());
  ExpectNoMetadata(p);
}

TEST(IOParamsTest, LzwReferencesComeFromProcessWideCodecs) {
  // The codec table is shared by the whole process, so it is saved first and restored at the end.
  // Every check before the restore is an EXPECT, so the restore always runs.
  const TPxLzwCodecs saved = LzwCodecs();
  LzwCodecs().tiffDecompress = DummyDecompress;
  TPxIOParams p;
  // Construction copies the table's current entries into the record.
  EXPECT_EQ(p.TiffLzwDecompress, DummyDecompress);
  EXPECT_EQ(p.TiffLzwCompress, saved.tiffCompress);
  p.TiffLzwDecompress = nullptr;
  // SetDefaultParams copies them again, so a cleared pointer comes back.
  p.SetDefaultParams();
  EXPECT_EQ(p.TiffLzwDecompress, DummyDecompress);
  LzwCodecs() = saved;
}

TEST(IOParamsTest, OwnerGivesSizeAndResolution) {
  FakeOwner owner;
  TPxIOParams p(&owner);
  // With an owner, construction takes the owner's bitmap size and sets both resolutions to 300. It
  // mirrors them into the EXIF resolutions and tells the owner.
  EXPECT_EQ(p.Width, 640);
  EXPECT_EQ(p.Height, 480);
  EXPECT_EQ(p.DpiX, 300);
  EXPECT_EQ(p.DpiY, 300);
  EXPECT_EQ(p.ExifXResolution, 300.0);
  EXPECT_EQ(p.ExifYResolution, 300.0);
  ASSERT_FALSE(owner.resolutions.empty());
  EXPECT_EQ(owner.resolutions.back(), std::make_pair(300, 300));

  FakeOwner empty;
  empty.hasBitmap = false;
  const TPxIOParams q(&empty);
  EXPECT_EQ(q.Width, 0);
  // Without a bitmap the size stays 0, but the resolution still becomes 300; a record with no
  // owner has 0 instead, as kScalarDefaults lists.
  EXPECT_EQ(q.DpiX, 300);
}

TEST(IOParamsTest, SetDpiKeepsExactValueAndTellsOwner) {
  FakeOwner owner;
  TPxIOParams p(&owner);
  p.SetDpiXFloat(299.7);
  // The integer field truncates 299.7 to 299 while the EXIF field keeps the exact value. The owner
  // hears the new X with the unchanged Y of 300.
  EXPECT_EQ(p.DpiX, 299);
  EXPECT_DOUBLE_EQ(p.ExifXResolution, 299.7);
  EXPECT_EQ(owner.resolutions.back(), std::make_pair(299, 300));
  p.SetDpiY(72);
  EXPECT_EQ(p.ExifYResolution, 72.0);
  EXPECT_EQ(owner.resolutions.back(), std::make_pair(299, 72));

  TPxIOParams alone;
  // Without an owner the setter still mirrors into the EXIF field.
  alone.SetDpiX(96);
  EXPECT_EQ(alone.DpiX, 96);
  EXPECT_EQ(alone.ExifXResolution, 96.0);
}

TEST(IOParamsTest, SetDpiFloatOutOfRangeIsClamped) {
  TPxIOParams p;
  p.SetDpiXFloat(std::numeric_limits<double>::quiet_NaN());
  // NaN becomes 0, and out-of-range values saturate at INT_MAX or INT_MIN rather than overflowing
  // the conversion.
  EXPECT_EQ(p.DpiX, 0);
  p.SetDpiXFloat(1e300);
  EXPECT_EQ(p.DpiX, INT_MAX);
  p.SetDpiYFloat(-std::numeric_limits<double>::infinity());
  EXPECT_EQ(p.DpiY, INT_MIN);
}

TEST(IOParamsTest, MirroredSettersReachEveryGroup) {
  TPxIOParams p;
  // Each general setter writes the general field and every per-format copy checked below it.
  p.SetImageIndex(3);
  EXPECT_EQ(p.ImageIndex, 3);
  EXPECT_EQ(p.TiffImageIndex, 3);
  EXPECT_EQ(p.GifImageIndex, 3);
  EXPECT_EQ(p.DicomFrameIndex, 3);
  p.SetImageCount(7);
  EXPECT_EQ(p.ImageCount, 7);
  EXPECT_EQ(p.TiffImageCount, 7);
  EXPECT_EQ(p.GifImageCount, 7);
  EXPECT_EQ(p.DicomFrameCount, 7);
  p.SetOrientation(6);
  EXPECT_EQ(p.TiffOrientation, 6);
  EXPECT_EQ(p.ExifOrientation, 6);
  p.SetAutoRotate(true);
  EXPECT_TRUE(p.AutoRotate && p.TiffAutoRotate && p.JpegAutoRotate);
  p.SetLoadThumbnail(true);
  EXPECT_TRUE(p.LoadThumbnail && p.JpegLoadThumbnail && p.RawPreview);
}

TEST(IOParamsTest, AssignCompressionInfoCopiesOnlyWriteSettings) {
  TPxIOParams source;
  source.BitsPerSample = 1;
  source.SamplesPerPixel = 1;
  source.TiffCompression = tcLzw;
  source.TiffPhotometric = tpPalette;
  source.TiffPlanarConfig = 2;
  source.TiffOrientation = 3;
  source.TiffLzwDecompress = DummyDecompress;
  source.TiffAutoRotate = true;
  source.TiffJpegQuality = 55;
  source.TiffJpegColorSpace = jcsGray;
  source.TiffFillOrder = 2;
  source.TiffZipLevel = 2;
  source.GifInterlaced = true;
  source.JpegColorSpace = jcsCmyk;
  source.JpegQuality = 33;
  source.JpegDctMethod = 2;
  source.JpegSubsampling = 0;
  source.JpegOptimalHuffman = true;
  source.JpegSmoothing = 10;
  source.JpegProgressive = true;
  source.BmpVersion = 3;
  source.BmpCompression = 1;
  source.BmpAlpha = true;
  source.PcxVersion = 3;
  source.PcxCompression = 0;
  source.TgaRle = false;
  source.PxmPlain = true;
  source.PngInterlaced = true;
  source.PngFilter = 2;
  source.PngCompressionLevel = 9;
  source.Jpeg2000Rate = 20;
  source.PsCompression = 2;
  source.PdfCompression = 1;
  source.WebpLossless = false;
  source.WebpQuality = 40;
  source.WebpMethod = 6;
  source.JxlLossless = false;
  source.JxlDistance = 2.5;
  source.JxlEffort = 3;
  source.HdpQuantization = 40;
  source.AviMaxFrames = 7;
  source.AviMaxMegabytes = 64;
  // Not to be copied.
  source.FileName = "a.tif";
  source.Width = 5;
  source.SetDpiX(72);
  source.SetDpiY(72);
  source.SetImageIndex(4);
  source.JpegScale = 4;
  source.GifDelay = 9;
  source.AviDelay = 40;
  source.AviCodec = "ffv1";
  // FillMetadata adds metadata of each kind so the test can show that none of it is copied.
  FillMetadata(source);

  TPxIOParams target;
  target.AssignCompressionInfo(source);
  auto listed = Listed(target);
  const auto expected = Listed(source);
  for (const char* name :
       {"BitsPerSample", "SamplesPerPixel", "TiffCompression", "TiffPhotometric",
        "TiffPlanarConfig", "TiffOrientation", "TiffAutoRotate", "TiffJpegQuality",
        "TiffJpegColorSpace", "TiffFillOrder", "TiffZipLevel", "GifInterlaced", "JpegColorSpace",
        "JpegQuality", "JpegDctMethod", "JpegSubsampling", "JpegOptimalHuffman", "JpegSmoothing",
        "JpegProgressive", "BmpVersion", "BmpCompression", "BmpAlpha", "PcxVersion",
        "PcxCompression", "TgaRle", "PxmPlain", "PngInterlaced", "PngFilter",
        "PngCompressionLevel", "Jpeg2000Rate", "PsCompression", "PdfCompression", "WebpLossless",
        "WebpQuality", "WebpMethod", "JxlLossless", "JxlDistance", "JxlEffort", "HdpQuantization",
        "AviMaxFrames", "AviMaxMegabytes"}) {
    // Each copied field is checked and then erased, leaving only fields that must have kept their
    // defaults.
    EXPECT_EQ(listed.at(name), expected.at(name)) << name;
    listed.erase(name);
  }
  // The LZW decompressor pointer is copied along with the write settings.
  EXPECT_EQ(target.TiffLzwDecompress, DummyDecompress);
  // Everything else keeps its default.
  const auto defaults = Listed(TPxIOParams{});
  for (const auto& [name, value] : listed) EXPECT_EQ(value, defaults.at(name)) << name;
  ExpectNoMetadata(target);
}

TEST(IOParamsTest, ResetInfoClearsReadInformationOnly) {
  TPxIOParams p;
  FillMetadata(p);
  p.TiffCompression = tcPackBits;
  p.FileName = "x.tif";
  p.SetDpiX(150);
  // ResetInfo drops what a read produced but keeps the write settings, the file name and the
  // resolution a caller set.
  p.ResetInfo();
  ExpectNoMetadata(p);
  EXPECT_EQ(p.TiffCompression, tcPackBits);
  EXPECT_EQ(p.FileName, "x.tif");
  EXPECT_EQ(p.DpiX, 150);
  // GpsLatitude, which FillMetadata set, is back to zeros.
  EXPECT_EQ(p.GpsLatitude, (std::array<double, 3>{0, 0, 0}));
}

TEST(IOParamsTest, ResetExifRemovesOnlyFirstExifSegment) {
  TPxIOParams p;
  FillMetadata(p);
  const TPxMarker xmp{kJpegApp1, {'h', 't', 't', 'p', ':'}};
  const TPxMarker exif1{kJpegApp1, {'E', 'x', 'i', 'f', 0, 0, 1}};
  const TPxMarker notExif{kJpegApp2, {'E', 'x', 'i', 'f', 0, 0}};
  const TPxMarker comment{kJpegComment, {'c'}};
  const TPxMarker exif2{kJpegApp1, {'E', 'x', 'i', 'f', 0, 0, 2}};
  // Order matters here. ResetExif must pass over the XMP APP1 and the APP2 whose data also starts
  // with the EXIF header. It removes exif1 and leaves the later exif2 in place.
  p.JpegMarkers = {xmp, notExif, exif1, comment, exif2};
  p.ResetExif();
  EXPECT_EQ(p.JpegMarkers, (TPxMarkerList{xmp, notExif, comment, exif2}));
  EXPECT_FALSE(p.ExifHasData);
  EXPECT_TRUE(p.ExifTagsPresent.empty());
  EXPECT_TRUE(p.ExifMake.empty());
  // EXIF values return to their absent markers, such as -1 for the exposure time, not to zero.
  EXPECT_EQ(p.ExifExposureTime, -1.0);
  EXPECT_TRUE(p.GpsVersionID.empty());
  EXPECT_EQ(p.ExifThumbnail, nullptr);
  // Not EXIF: kept.
  EXPECT_EQ(p.IPTC.Count(), 1u);
  EXPECT_EQ(p.XmpData, "<x/>");
}

TEST(IOParamsTest, SetDefaultParamsClearsEverything) {
  TPxIOParams p;
  FillMetadata(p);
  // FillMetadata does not cover the default ICC profile, output profile or color map, so they are
  // set here.
  p.DefaultIccProfile().Data = {1};
  p.OutputIccProfile.Data = {2};
  p.ColorMap = {TPxRGB{1, 2, 3}};
  p.TiffCompression = tcZip;
  p.GifVersion = "GIF87a";
  p.SetDefaultParams();
  ExpectNoMetadata(p);
  EXPECT_FALSE(p.HasDefaultIccProfile());
  EXPECT_FALSE(p.OutputIccProfile.IsLoaded());
  EXPECT_EQ(p.ColorMapCount(), 0);
  // Every listed value matches a fresh record too, so GifVersion and TiffCompression are restored.
  EXPECT_EQ(Listed(p), Listed(TPxIOParams{}));
}

TEST(IOParamsTest, AssignCopiesDeeply) {
  TPxIOParams source;
  FillMetadata(source);
  // A changed pixel shows that the copy carries pixel data, not only the dimensions.
  source.ExifThumbnail->Scanline(0)[0] = 77;
  source.DefaultIccProfile().Data = {4, 5};
  source.ColorMap = {TPxRGB{1, 2, 3}};
  source.SetImageIndex(2);
  source.FileName = "in.gif";

  FakeOwner owner;
  TPxIOParams target(&owner);
  target.Assign(source);
  // Assign keeps the target's own owner rather than taking the source's.
  EXPECT_EQ(target.Owner(), &owner);
  EXPECT_EQ(Listed(target), Listed(source));
  EXPECT_EQ(target.ColorMap, source.ColorMap);
  EXPECT_EQ(target.JpegMarkers, source.JpegMarkers);
  EXPECT_EQ(target.IPTC.Entries(), source.IPTC.Entries());
  EXPECT_EQ(target.ExifTagsPresent, source.ExifTagsPresent);
  EXPECT_EQ(target.GpsLatitude, source.GpsLatitude);
  EXPECT_EQ(target.InputIccProfile, source.InputIccProfile);
  ASSERT_TRUE(target.HasDefaultIccProfile());
  EXPECT_EQ(target.DefaultIccProfile().Data, (Bytes{4, 5}));
  ASSERT_NE(target.ExifThumbnail, nullptr);
  // A distinct pointer shows the thumbnail is copied, not shared.
  EXPECT_NE(target.ExifThumbnail.get(), source.ExifThumbnail.get());
  EXPECT_EQ(target.ExifThumbnail->Width(), 2);
  EXPECT_EQ(target.ExifThumbnail->Scanline(0)[0], 77);

  // The copy is independent of the source.
  source.ExifThumbnail->Scanline(0)[0] = 1;
  source.ImagingAnnotations().Data.clear();
  source.IPTC.Clear();
  source.ResetInfo();
  EXPECT_EQ(target.ExifThumbnail->Scanline(0)[0], 77);
  EXPECT_TRUE(target.HasImagingAnnotations());
  EXPECT_EQ(target.IPTC.Count(), 1u);
  // ResetInfo on the source cleared its EXIF make, yet the target keeps its own.
  EXPECT_EQ(target.ExifMake, "Maker");
}

TEST(IOParamsTest, AssignWithoutThumbnailDropsTargetThumbnail) {
  TPxIOParams source;
  TPxIOParams target;
  FillMetadata(target);
  // Assigning from a record without metadata empties the target, including the thumbnail it held.
  target.Assign(source);
  ExpectNoMetadata(target);
}

TEST(IptcInfoListTest, ChangedMark) {
  TPxIPTCInfoList list;
  EXPECT_FALSE(list.Changed());
  // Add sets the changed mark. Clear and Assign set it too, even after SetChanged(false) has reset
  // it.
  list.Add(2, 120, {'x'});
  EXPECT_TRUE(list.Changed());
  list.SetChanged(false);
  list.Clear();
  EXPECT_TRUE(list.Changed());
  TPxIPTCInfoList other;
  other.Add(2, 5, {'a'});
  list.SetChanged(false);
  list.Assign(other);
  EXPECT_TRUE(list.Changed());
  EXPECT_EQ(list.Entries(), other.Entries());
}

}  // namespace
