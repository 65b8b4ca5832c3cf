/*
 * Unit tests of the JPEG writer, reader and marker handling that need no outside tools. Files are
 * written with WriteJpegStream or SaveJpeg. They are then either split with SegmentsOf to check
 * header bytes, or loaded back with LoadJpeg to check pixels, resolution, metadata and the
 * handling of damage. Marker tests also call PrepareJpegMarkers and JpegMarkersToWrite directly,
 * since those turn the record's Exif, IPTC and resolution into the segment list the writer emits.
 * The last suite checks ApplyOrientation on a 3 x 2 gray bitmap for all eight orientations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/Endian.h"
#include "bitmap/Orientation.h"
#include "bitmap/PixelRows.h"
#include "codecs/jpeg/JpegSegments.h"
#include "codecs/jpeg/JpegTestSupport.h"
#include "support/ShortStream.h"

namespace {

constexpr std::uint8_t kSof0 = 0xC0;
constexpr std::uint8_t kSof2 = 0xC2;
constexpr std::uint8_t kDqt = 0xDB;

const Segment* Find(const std::vector<Segment>& segments, std::uint8_t code) {
  // Gives the first segment with the code, or null; later ones of the same code are never seen.
  for (const Segment& s : segments)
    if (s.code == code) return &s;
  return nullptr;
}

int Count(const std::vector<Segment>& segments, std::uint8_t code) {
  int n = 0;
  // Each matching segment adds 1.
  for (const Segment& s : segments) n += s.code == code;
  return n;
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A file written with the defaults and extra markers.
Bytes FileWith(TPxMarkerList markers, int width = 24, int height = 16) {
  // The abort flag is not checked; a failed write gives whatever bytes reached the stream.
  auto bitmap = PhotoImage(width, height);
  TPxIOParams params;
  params.JpegMarkers = std::move(markers);
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TPxMemoryStream stream;
  WriteJpegStream(stream, *bitmap, params, progress);
  return stream.Data();
}

// The JFIF header of our files starts right after SOI.
void SetJfifDensity(Bytes& file, std::uint8_t units, std::uint16_t x, std::uint16_t y) {
  // After FF D8 FF E0 and two length bytes the payload starts at 6, so units sit at 13 (payload
  // byte 7) and the densities at 14 and 16.
  ASSERT_EQ(file[3], 0xE0);
  file[13] = units;
  StoreBE16(&file[14], x);
  StoreBE16(&file[16], y);
}

TEST(JpegWriter, DefaultsGiveBaselineYCbCrAtQuality80With2x2Sampling) {
  auto bitmap = PhotoImage(40, 30);
  TPxIOParams params;
  const Bytes file = SaveJpeg(*bitmap, params);
  const std::vector<Segment> segments = SegmentsOf(file);
  const Segment* jfif = Find(segments, 0xE0);
  ASSERT_NE(jfif, nullptr);
  EXPECT_EQ(Bytes(jfif->payload.begin(), jfif->payload.begin() + 5),
            Text(std::string("JFIF") + '\0'));
  EXPECT_EQ(jfif->payload[7], 1);  // dots per inch
  EXPECT_EQ(LoadBE16(&jfif->payload[8]), 300);
  EXPECT_EQ(LoadBE16(&jfif->payload[10]), 300);
  EXPECT_EQ(Count(segments, 0xE0), 1);
  const Segment* frame = Find(segments, kSof0);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(Find(segments, kSof2), nullptr);
  // Frame payload: precision, height, width, the component count at 5, then three bytes per
  // component, so the sampling bytes fall at 7, 10 and 13.
  ASSERT_EQ(frame->payload[5], 3);
  EXPECT_EQ(frame->payload[7], 0x22);   // luminance 2x2
  EXPECT_EQ(frame->payload[10], 0x11);  // chrominance 1x1
  EXPECT_EQ(frame->payload[13], 0x11);
  // The standard luminance table's first entry 16 at quality 80.
  const Segment* tables = Find(segments, kDqt);
  ASSERT_NE(tables, nullptr);
  // Payload byte 0 holds precision and table number, and byte 1 is the first entry. Quality 80
  // scales by 200 - 2 x 80 = 40 percent, so 16 becomes (16 x 40 + 50) / 100 = 6.
  EXPECT_EQ(tables->payload[1], (16 * 40 + 50) / 100);
}

struct SettingCase {
  const char* name;
  std::function<void(TPxIOParams&)> set;
  std::uint8_t frame;
  std::uint8_t lumaSampling;
};

class JpegWriterSettings : public testing::TestWithParam<SettingCase> {};

TEST_P(JpegWriterSettings, ShowInTheFrameHeader) {
  auto bitmap = PhotoImage(17, 9);
  TPxIOParams params;
  GetParam().set(params);
  const std::vector<Segment> segments = SegmentsOf(SaveJpeg(*bitmap, params));
  // Only the first component's sampling byte is checked, in the frame whose code the case names;
  // if no such frame exists, the case fails.
  const Segment* frame = Find(segments, GetParam().frame);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->payload[7], GetParam().lumaSampling);
}

// Gray and RGB write 1x1 for the first component; progressive keeps the default 2x2 but uses SOF2.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegWriterSettings,
    testing::Values(
        SettingCase{"Sampling2x1", [](TPxIOParams& p) { p.JpegSubsampling = 0; }, kSof0, 0x21},
        SettingCase{"Sampling1x1", [](TPxIOParams& p) { p.JpegSubsampling = 2; }, kSof0, 0x11},
        SettingCase{"Progressive", [](TPxIOParams& p) { p.JpegProgressive = true; }, kSof2, 0x22},
        SettingCase{"Gray", [](TPxIOParams& p) { p.JpegColorSpace = jcsGray; }, kSof0, 0x11},
        SettingCase{"Rgb", [](TPxIOParams& p) { p.JpegColorSpace = jcsRgb; }, kSof0, 0x11}),
    [](const auto& info) { return std::string(info.param.name); });

struct SpaceCase {
  const char* name;
  std::uint8_t space;
  int samples;
  bool native;
  TPxPixelFormat format;
  int tolerance;
};

class JpegColourSpaces : public testing::TestWithParam<SpaceCase> {};

TEST_P(JpegColourSpaces, RoundTripKeepsTheColours) {
  const SpaceCase& c = GetParam();
  auto bitmap = PhotoImage(32, 24);
  // The gray case starts from a gray original, so the comparison does not count colour a gray file
  // cannot hold.
  if (c.space == jcsGray) bitmap->SetPixelFormat(px8g);
  TPxIOParams params;
  params.JpegColorSpace = c.space;
  params.JpegQuality = 100;
  // Quality 100 with no subsampling keeps the round trip within these small tolerances.
  params.JpegSubsampling = 2;
  const Bytes original = RgbDump(*bitmap);
  const Bytes file = SaveJpeg(*bitmap, params);
  const auto loaded = LoadJpeg(file, [&](TPxIOParams& p) { p.NativePixelFormat = c.native; });
  ASSERT_FALSE(loaded->aborting);
  // rows counts the lines the reader delivered, and all 24 must arrive.
  EXPECT_EQ(loaded->rows, 24);
  EXPECT_EQ(loaded->params.JpegColorSpace, c.space);
  EXPECT_EQ(loaded->params.SamplesPerPixel, c.samples);
  EXPECT_EQ(loaded->bitmap.PixelFormat(), c.format);
  EXPECT_LE(MaxDifference(RgbDump(loaded->bitmap), original), c.tolerance);
}

// Without NativePixelFormat every space loads as 24-bit RGB; read natively, gray stays px8g and
// CMYK stays pxCMYK. The four-sample spaces allow a difference of 8.
INSTANTIATE_TEST_SUITE_P(Cases, JpegColourSpaces,
                         testing::Values(SpaceCase{"YCbCr", jcsYCbCr, 3, false, px24RGB, 4},
                                         SpaceCase{"Rgb", jcsRgb, 3, false, px24RGB, 4},
                                         SpaceCase{"Gray", jcsGray, 1, false, px24RGB, 2},
                                         SpaceCase{"GrayNative", jcsGray, 1, true, px8g, 2},
                                         SpaceCase{"Cmyk", jcsCmyk, 4, false, px24RGB, 8},
                                         SpaceCase{"CmykNative", jcsCmyk, 4, true, pxCMYK, 8},
                                         SpaceCase{"YCbCrK", jcsYCbCrK, 4, false, px24RGB, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JpegReader, GrayLoadsWithEqualChannels) {
  auto bitmap = PhotoImage(16, 8);
  TPxIOParams params;
  params.JpegColorSpace = jcsGray;
  const auto loaded = LoadJpeg(SaveJpeg(*bitmap, params));
  const Bytes rgb = RgbDump(loaded->bitmap);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    ASSERT_EQ(rgb[i], rgb[i + 1]);
    ASSERT_EQ(rgb[i], rgb[i + 2]);
  }
}

struct DensityCase {
  std::uint8_t units;
  std::uint16_t density;
  int dpi;
};

class JpegDensity : public testing::TestWithParam<DensityCase> {};

TEST_P(JpegDensity, GivesTheResolution) {
  Bytes file = FileWith({});
  // Only the JFIF density of a file written with the defaults is patched.
  SetJfifDensity(file, GetParam().units, GetParam().density, GetParam().density);
  const auto loaded = LoadJpeg(file);
  EXPECT_EQ(loaded->params.DpiX, GetParam().dpi);
  EXPECT_EQ(loaded->params.DpiY, GetParam().dpi);
}

// Units 2 are dots per centimetre: 118 x 2.54 = 299.72, reported as 299. Units 1 are dots per
// inch, and units 0 give the density as it stands.
INSTANTIATE_TEST_SUITE_P(Cases, JpegDensity,
                         testing::Values(DensityCase{2, 118, 299}, DensityCase{1, 72, 72},
                                         DensityCase{0, 1, 1}));

TEST(JpegReader, AspectRatioHeaderTakesTheExifResolution) {
  TPxIOParams exif;
  exif.ExifHasData = true;
  exif.SetDpiX(72);
  exif.SetDpiY(72);
  // PrepareJpegMarkers builds the Exif segment into JpegMarkers, which FileWith then writes.
  PrepareJpegMarkers(exif);
  Bytes file = FileWith(exif.JpegMarkers);
  // A JFIF header with units 0 and a 1:1 density gives way to the 72 dpi stored in the Exif
  // segment.
  SetJfifDensity(file, 0, 1, 1);
  const auto loaded = LoadJpeg(file);
  EXPECT_EQ(loaded->params.DpiX, 72);
  EXPECT_EQ(loaded->params.DpiY, 72);
  EXPECT_TRUE(loaded->params.ExifHasData);
}

struct ScaleCase {
  std::uint8_t scale;
  int wanted;
  int width;
  int height;
  int used;
};

class JpegScaling : public testing::TestWithParam<ScaleCase> {};

TEST_P(JpegScaling, DecodesAtTheChosenSize) {
  const ScaleCase& c = GetParam();
  const Bytes file = FileWith({}, 1600, 1200);
  const auto loaded = LoadJpeg(file, [&](TPxIOParams& p) {
    p.JpegScale = c.scale;
    p.Width = p.Height = c.wanted;
  });
  EXPECT_EQ(loaded->bitmap.Width(), c.width);
  EXPECT_EQ(loaded->bitmap.Height(), c.height);
  EXPECT_EQ(loaded->params.Width, c.width);
  // StoredWidth keeps the file's 1600 while Width follows the decoded size.
  EXPECT_EQ(loaded->params.StoredWidth, 1600);
  EXPECT_EQ(loaded->params.JpegScaleUsed, c.used);
}

// With JpegScale 0 the scale comes from the wanted size: for 1600 x 1200, wanting 100 gives 1/8
// (200 x 150), wanting 300 gives 1/4 (400 x 300), and 0 gives full size. Settings 2, 3 and 4 force
// 1/2, 1/4 and 1/8.
INSTANTIATE_TEST_SUITE_P(Cases, JpegScaling,
                         testing::Values(ScaleCase{0, 100, 200, 150, 8},
                                         ScaleCase{0, 300, 400, 300, 4},
                                         ScaleCase{0, 0, 1600, 1200, 1},
                                         ScaleCase{2, 0, 800, 600, 2}, ScaleCase{3, 0, 400, 300, 4},
                                         ScaleCase{4, 0, 200, 150, 8}));

TEST(JpegReader, HeaderOnlyFillsTheRecord) {
  TPxIOParams settings;
  settings.JpegProgressive = true;
  auto bitmap = PhotoImage(30, 20);
  // The third argument asks for the header only: no pixels are decoded, but the record is filled
  // in.
  const auto loaded = LoadJpeg(SaveJpeg(*bitmap, settings), {}, true);
  EXPECT_FALSE(loaded->aborting);
  EXPECT_TRUE(loaded->bitmap.IsEmpty());
  EXPECT_EQ(loaded->params.Width, 30);
  EXPECT_EQ(loaded->params.Height, 20);
  EXPECT_TRUE(loaded->params.JpegProgressive);
  EXPECT_EQ(loaded->params.ImageCount, 1);
}

TEST(JpegMarkers, KeptInFileOrderWithoutTheJfifHeader) {
  // Given out of order; the loaded list must also leave out the APP0 header the writer adds
  // itself.
  const TPxMarkerList written = {
      {kJpegComment, Text("hello")}, {0xE3, Text("three")}, {kJpegApp1, Text("other")}};
  const auto loaded = LoadJpeg(FileWith(written));
  // Written sorted by code.
  EXPECT_EQ(loaded->params.JpegMarkers,
            (TPxMarkerList{
                {kJpegApp1, Text("other")}, {0xE3, Text("three")}, {kJpegComment, Text("hello")}}));
}

TEST(JpegMarkers, SortedForWritingWithExifFirstAndNoApp14) {
  const TPxMarker exif{kJpegApp1, Text(std::string("Exif\0\0x", 7))};
  const TPxMarker xmp{kJpegApp1, Text("xmp")};
  const TPxMarker comment{kJpegComment, Text("c")};
  const TPxMarker adobe{kJpegApp14, Text("Adobe")};
  const TPxMarker iptc{kJpegApp13, Text("p")};
  // The Exif APP1, known by its Exif prefix, goes ahead of the other APP1, APP14 is dropped, and
  // the comment comes last.
  EXPECT_EQ(JpegMarkersToWrite({comment, xmp, adobe, iptc, exif}),
            (TPxMarkerList{exif, xmp, iptc, comment}));
}

TEST(JpegMarkers, LoadAndSaveKeepIptcAndCommentAndRebuildExif) {
  TPxIOParams first;
  first.ExifHasData = true;
  first.ExifMake = "Maker";
  first.IPTC.Add(2, 5, Text("title"));
  first.JpegMarkers.push_back({kJpegComment, Text("note")});
  auto bitmap = PhotoImage(20, 10);
  const Bytes file = SaveJpeg(*bitmap, first);

  const auto loaded = LoadJpeg(file);
  ASSERT_FALSE(loaded->aborting);
  EXPECT_EQ(loaded->params.ExifMake, "Maker");
  ASSERT_EQ(loaded->params.IPTC.Count(), 1u);
  EXPECT_EQ(loaded->params.IPTC[0].Data, Text("title"));
  // IPTC just read from the file counts as unchanged.
  EXPECT_FALSE(loaded->params.IPTC.Changed());
  // Changing an Exif field makes the second save rebuild Exif, which must still be the only APP1
  // and carry the new model.
  loaded->params.ExifModel = "Model";
  const std::vector<Segment> again = SegmentsOf(SaveJpeg(loaded->bitmap, loaded->params));
  EXPECT_EQ(Count(again, 0xE0), 1);
  EXPECT_EQ(Count(again, kJpegApp1), 1);
  EXPECT_EQ(Find(again, kJpegApp13)->payload, first.IPTC.BuildIptcBlock(true));
  EXPECT_EQ(Find(again, kJpegComment)->payload, Text("note"));
  // The rebuilt APP1 alone is put into a fresh file and read back to find the new model.
  const auto reread = LoadJpeg(FileWith({{kJpegApp1, Find(again, kJpegApp1)->payload}}));
  EXPECT_EQ(reread->params.ExifModel, "Model");
}

// A Photoshop APP13 segment with a resolution resource, then the IPTC one.
Bytes PhotoshopSegment() {
  Bytes data = Text(std::string("Photoshop 3.0\0", 14));
  // Resource 0x03ED has an empty padded name and a 16-byte body of zeros; resource 0x0404 then
  // holds the 6-byte IPTC dataset 2:5 with the one byte 'x'.
  const Bytes resolution = {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0, 0, 0, 16};
  data.insert(data.end(), resolution.begin(), resolution.end());
  data.insert(data.end(), 16, 0);
  const Bytes iptc = {'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0, 0, 0, 0, 6, 0x1C, 2, 5, 0, 1, 'x'};
  data.insert(data.end(), iptc.begin(), iptc.end());
  return data;
}

TEST(JpegMarkers, ResolutionResourceTakesTheRecordsResolution) {
  TPxIOParams params;
  params.JpegMarkers = {{kJpegApp13, PhotoshopSegment()}};
  params.DpiX = 150;
  params.DpiY = 75;
  PrepareJpegMarkers(params);
  const Bytes& data = params.JpegMarkers[0].Data;
  const Bytes expected = {0, 150, 0, 0, 0, 1, 0, 1, 0, 75, 0, 0, 0, 1, 0, 1};
  // The resolution body starts at 14 + 12 = 26 and spans 16 bytes: 150 and 75 as 16.16 fixed
  // point, each followed by two unit words of 1.
  EXPECT_EQ(Bytes(data.begin() + 26, data.begin() + 42), expected);
  // The resolution is patched in place, and the segment keeps its length.
  EXPECT_EQ(data.size(), PhotoshopSegment().size());
}

TEST(JpegMarkers, ChangedIptcReplacesTheWholeFirstApp13) {
  // Loading takes the one IPTC dataset out of the Photoshop segment.
  const auto loaded = LoadJpeg(FileWith({{kJpegApp13, PhotoshopSegment()}}));
  ASSERT_EQ(loaded->params.IPTC.Count(), 1u);
  loaded->params.IPTC.Add(2, 25, Text("key"));
  PrepareJpegMarkers(loaded->params);
  ASSERT_EQ(loaded->params.JpegMarkers.size(), 1u);
  // Once the IPTC has changed, the whole segment, resolution resource included, is replaced by the
  // rebuilt IPTC block.
  EXPECT_EQ(loaded->params.JpegMarkers[0].Data, loaded->params.IPTC.BuildIptcBlock(true));
  loaded->params.IPTC.Clear();
  PrepareJpegMarkers(loaded->params);
  // With no IPTC left, the APP13 is removed outright.
  EXPECT_TRUE(loaded->params.JpegMarkers.empty());
}

TEST(JpegMarkers, XmpTravelsAsItsOwnSegment) {
  TPxIOParams params;
  params.XmpData = "<x:xmpmeta>packet</x:xmpmeta>";
  auto bitmap = PhotoImage(8, 8);
  const Bytes file = SaveJpeg(*bitmap, params);
  const std::vector<Segment> segments = SegmentsOf(file);
  const Segment* xmp = Find(segments, kJpegApp1);
  ASSERT_NE(xmp, nullptr);
  // The payload is the packet preceded by a fixed 29-byte header.
  EXPECT_EQ(xmp->payload.size(), 29 + params.XmpData.size());
  EXPECT_EQ(LoadJpeg(file)->params.XmpData, params.XmpData);
}

TEST(JpegSave, PreparationConvertsPaletteImagesButKeepsOneBit) {
  TPxIOParams params;
  auto palette = PhotoImage(8, 8);
  palette->SetPixelFormat(px8p);
  // Saving converts the caller's palette bitmap itself to 24-bit RGB.
  SaveJpeg(*palette, params);
  EXPECT_EQ(palette->PixelFormat(), px24RGB);
  TPxBitmap mono(9, 5, px1g);
  mono.Fill(1);
  const auto loaded = LoadJpeg(SaveJpeg(mono, params));
  // A one-bit bitmap keeps its format, and filled with 1 it loads as near white.
  EXPECT_EQ(mono.PixelFormat(), px1g);
  EXPECT_EQ(loaded->bitmap.Width(), 9);
  EXPECT_GE(RgbDump(loaded->bitmap)[0], 250);
}

TEST(JpegReader, IccProfileInPiecesIsJoinedInSequenceOrder) {
  // Each piece holds the tag with its terminator, the piece's sequence number, the total of 2,
  // then its share of the profile.
  const auto piece = [](std::uint8_t sequence, const std::string& text) {
    Bytes data = Text(std::string("ICC_PROFILE\0", 12));
    data.push_back(sequence);
    data.push_back(2);
    data.insert(data.end(), text.begin(), text.end());
    return TPxMarker{kJpegApp2, data};
  };
  const auto loaded = LoadJpeg(FileWith({piece(2, "world"), piece(1, "hello ")}));
  EXPECT_EQ(loaded->params.InputIccProfile.Data, Text("hello world"));
  // With piece 1 of 2 missing, no profile is loaded at all.
  const auto incomplete = LoadJpeg(FileWith({piece(2, "world")}));
  EXPECT_FALSE(incomplete->params.InputIccProfile.IsLoaded());
}

TEST(JpegReader, AutoRotateTurnsByTheExifOrientation) {
  TPxIOParams exif;
  exif.ExifHasData = true;
  // orRightTop needs a quarter turn, so 32 x 16 becomes 16 x 32 once turned.
  exif.SetOrientation(orRightTop);
  PrepareJpegMarkers(exif);
  const Bytes file = FileWith(exif.JpegMarkers, 32, 16);
  const auto kept = LoadJpeg(file);
  EXPECT_EQ(kept->bitmap.Width(), 32);
  // Without JpegAutoRotate the pixels stay as stored and the orientation is only reported.
  EXPECT_EQ(kept->params.TiffOrientation, orRightTop);
  const auto turned = LoadJpeg(file, [](TPxIOParams& p) { p.JpegAutoRotate = true; });
  EXPECT_EQ(turned->bitmap.Width(), 16);
  EXPECT_EQ(turned->bitmap.Height(), 32);
  // After the turn, the orientation is reported as top-left.
  EXPECT_EQ(turned->params.ExifOrientation, orTopLeft);
}

TEST(JpegReader, LoadThumbnailGivesTheExifThumbnail) {
  TPxIOParams exif;
  exif.ExifHasData = true;
  exif.ExifThumbnail = PhotoImage(12, 8);
  PrepareJpegMarkers(exif);
  const Bytes file = FileWith(exif.JpegMarkers, 64, 48);
  const auto thumbnail = LoadJpeg(file, [](TPxIOParams& p) { p.JpegLoadThumbnail = true; });
  EXPECT_FALSE(thumbnail->aborting);
  EXPECT_EQ(thumbnail->bitmap.Width(), 12);
  EXPECT_EQ(thumbnail->bitmap.Height(), 8);
  // A file with no thumbnail loads its main picture instead, without failing.
  const auto none =
      LoadJpeg(FileWith({}, 64, 48), [](TPxIOParams& p) { p.JpegLoadThumbnail = true; });
  EXPECT_FALSE(none->aborting);
  EXPECT_EQ(none->bitmap.Width(), 64);
}

TEST(JpegReader, TruncatedFileIsPaddedWithAWarning) {
  Bytes file = FileWith({}, 64, 64);
  // Cutting the file in half loses later scan data; the reader still delivers all 64 rows and
  // records a warning instead of aborting.
  file.resize(file.size() / 2);
  const auto loaded = LoadJpeg(file);
  EXPECT_FALSE(loaded->aborting);
  EXPECT_EQ(loaded->rows, 64);
  EXPECT_GT(loaded->params.JpegWarningCount, 0);
  EXPECT_NE(loaded->params.JpegWarningCode, 0);
}

TEST(JpegReader, DamageAfterTheLastRowIsIgnored) {
  const Bytes good = FileWith({}, 16, 16);
  // A second frame header between the scan and the end of the image is a
  // fatal error of the library, met only once every row is out.
  const std::vector<Segment> segments = SegmentsOf(good);
  const auto sof = std::find_if(segments.begin(), segments.end(),
                                [](const Segment& s) { return s.code == kSof0; });
  ASSERT_NE(sof, segments.end());
  // Drop the closing FF D9, append a copy of the SOF0 segment whose length counts its own two
  // bytes, then close the file again.
  Bytes trailing(good.begin(), good.end() - 2);
  trailing.insert(trailing.end(), {0xFF, kSof0, 0, 0});
  StoreBE16(&trailing[trailing.size() - 2], static_cast<std::uint16_t>(sof->payload.size() + 2));
  trailing.insert(trailing.end(), sof->payload.begin(), sof->payload.end());
  trailing.insert(trailing.end(), {0xFF, 0xD9});
  const auto loaded = LoadJpeg(trailing);
  EXPECT_FALSE(loaded->aborting);
  EXPECT_EQ(loaded->rows, 16);
  // The pixels must match the undamaged file's exactly.
  EXPECT_EQ(PixelBytes(loaded->bitmap), PixelBytes(LoadJpeg(good)->bitmap));
}

TEST(JpegReader, DamagedFilesAbortCleanly) {
  const Bytes good = FileWith({}, 16, 16);
  // Starting 200 bytes in loses the SOI marker.
  Bytes noStart(good.begin() + 200, good.end());
  // A file that stops after 20 bytes, long before any frame or scan.
  Bytes headerOnly(good.begin(), good.begin() + 20);
  Bytes huge = good;
  // At the first SOF0, the bytes 5 and 7 past the marker start the height and width, both set to
  // 65000.
  for (std::size_t p = 2; p + 9 < huge.size(); ++p) {
    if (huge[p] == 0xFF && huge[p + 1] == kSof0) {
      StoreBE16(&huge[p + 5], 65000);
      StoreBE16(&huge[p + 7], 65000);
      break;
    }
  }
  Bytes badTables = good;
  for (std::size_t p = 2; p + 4 < badTables.size(); ++p) {
    if (badTables[p] == 0xFF && badTables[p + 1] == kDqt) {
      // Byte 4 past the DQT marker is the first table's precision and number byte.
      badTables[p + 4] = 0x7F;  // precision and table number out of range
      break;
    }
  }
  // Empty input must abort as well.
  Bytes empty;
  for (const Bytes* file : {&noStart, &headerOnly, &huge, &badTables, &empty}) {
    const auto loaded = LoadJpeg(*file);
    EXPECT_TRUE(loaded->aborting);
  }
}

TEST(JpegWriter, ShortWriteSetsAborting) {
  auto bitmap = PhotoImage(300, 300);
  TPxIOParams params;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  // The stream is given a limit of 1000 bytes, and writing a 300 x 300 picture into it must end
  // with aborting set.
  ShortStream stream(1000);
  WriteJpegStream(stream, *bitmap, params, progress);
  EXPECT_TRUE(aborting);
}

TEST(JpegWriter, LibraryErrorIsRaisedWithItsMessage) {
  auto bitmap = PhotoImage(8, 8);
  TPxIOParams params;
  // A 70000-byte comment cannot fit one segment, whose 16-bit length stops at 65535, so libjpeg
  // raises its error; it comes out as EJpegError with aborting set.
  params.JpegMarkers = {{kJpegComment, Bytes(70000, 'x')}};
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TPxMemoryStream stream;
  EXPECT_THROW(WriteJpegStream(stream, *bitmap, params, progress), EJpegError);
  EXPECT_TRUE(aborting);
  TPxBitmap empty;
  aborting = false;
  // An empty bitmap sets aborting without throwing, or the test would fail here.
  WriteJpegStream(stream, empty, params, progress);
  EXPECT_TRUE(aborting);
}

struct OrientationCase {
  int orientation;
  Bytes expected;  // upright pixels of the 3x2 picture 1 2 3 / 4 5 6
  int width;
};

class BitmapOrientation : public testing::TestWithParam<OrientationCase> {};

TEST_P(BitmapOrientation, TurnsUpright) {
  TPxBitmap bitmap(3, 2, px8g);
  // Pixels 1 to 6 go in row by row: index i lands in row i / 3, column i % 3.
  for (int i = 0; i < 6; ++i) bitmap.Scanline(i / 3)[i % 3] = static_cast<std::uint8_t>(i + 1);
  ASSERT_TRUE(ApplyOrientation(bitmap, GetParam().orientation));
  ASSERT_EQ(bitmap.Width(), GetParam().width);
  Bytes pixels;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) pixels.push_back(bitmap.Scanline(y)[x]);
  EXPECT_EQ(pixels, GetParam().expected);
}

// Orientations 1 to 4 keep 3 x 2, and 5 to 8 swap the sides to 2 x 3. For 6, each new row reads a
// column bottom up, so the first row is 4 1.
INSTANTIATE_TEST_SUITE_P(Cases, BitmapOrientation,
                         testing::Values(OrientationCase{1, {1, 2, 3, 4, 5, 6}, 3},
                                         OrientationCase{2, {3, 2, 1, 6, 5, 4}, 3},
                                         OrientationCase{3, {6, 5, 4, 3, 2, 1}, 3},
                                         OrientationCase{4, {4, 5, 6, 1, 2, 3}, 3},
                                         OrientationCase{5, {1, 4, 2, 5, 3, 6}, 2},
                                         OrientationCase{6, {4, 1, 5, 2, 6, 3}, 2},
                                         OrientationCase{7, {6, 3, 5, 2, 4, 1}, 2},
                                         OrientationCase{8, {3, 6, 2, 5, 1, 4}, 2}));

}  // namespace
