/*
 * Checks the file-format registry against a fixed table: the records present at start-up and their
 * order, lookups by id, position and extension, how an extension list splits at semicolons, how
 * later records are added and removed, and how ExtractLowerExt takes a path's extension. Tests
 * that register records under kLaterId unregister them again, so the record count returns to the
 * start-up size that the first test asserts.
 */
#include <gtest/gtest.h>

#include <string>

#include "codecs/heif/Heif.h"
#include "codecs/jxl/Jxl.h"
#include "codecs/webp/Webp.h"
#include "formats/FileFormats.h"

namespace {

// Expected contents of one start-up record; reads and writes say whether its read and write
// functions are set.
struct RecordCase {
  TPxFileType id;
  const char* fullName;
  const char* extensions;
  std::uint16_t paramsPages;
  bool reads;
  bool writes;
};

// Listed in registry order, because the first test compares by position; every record must also
// have a probe function, even those with no reader, such as PostScript and PDF.
constexpr RecordCase kStartUpRecords[] = {
    {ftTIFF, "TIFF Bitmap", "TIF;TIFF;FAX;G3N;G3F;XIF", 8, true, true},
    {ftGIF, "CompuServe Bitmap", "GIF", 16, true, true},
    {ftJPEG, "JPEG Bitmap", "JPG;JPEG;JPE;JIF", 4, true, true},
    {ftPCX, "PaintBrush", "PCX", 64, true, true},
    {ftBMP, "Windows Bitmap", "BMP;DIB;RLE", 32, true, true},
    {ftRawBitmap, "Raw Bitmap", "", 0, true, true},
    {ftICO, "Windows Icon", "ICO", 0, true, true},
    {ftCUR, "Windows Cursor", "CUR", 0, true, false},
    {ftPNG, "Portable Network Graphics", "PNG", 128, true, true},
    {ftDICOM, "DICOM Bitmap", "DCM;DIC;DICOM;V2", 0, true, false},
    {ftWMF, "Windows Metafile", "WMF", 0, true, false},
    {ftEMF, "Enhanced Windows Metafile", "EMF", 0, true, false},
    {ftTGA, "Targa Bitmap", "TGA;TARGA;VDA;ICB;VST;PIX", 256, true, true},
    {ftPXM, "Portable Pixmap, GrayMap, BitMap", "PXM;PPM;PGM;PBM", 0, true, true},
    {ftWBMP, "Wireless Bitmap", "WBMP", 0, true, true},
    {ftJP2, "JPEG2000", "JP2", 512, true, true},
    {ftJ2K, "JPEG2000 Code Stream", "J2K;JPC;J2C", 512, true, true},
    {ftPS, "PostScript Level 2", "PS;EPS", 0, false, true},
    {ftPDF, "Adobe PDF", "PDF", 0, false, true},
    {ftDCX, "Multipage PCX", "DCX", 0, true, true},
    // DNG files are TIFF-structured raw files that the raw reader takes too.
    {ftRAW, "Camera RAW", "CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2;DNG", 0, true, false},
    {ftPSD, "Photoshop PSD", "PSD", 0, true, true},
    {ftVEC, "Vectorial objects", "VEC", 0, true, true},
    {ftLYR, "Layers", "LYR", 0, true, true},
    {ftALL, "Layers and objects", "ALL", 0, true, true},
    {ftHDP, "Microsoft HD Photo", "WDP;HDP", 0, true, true},
    // Appended after the registry's records.
    {ftWEBP, "WebP", "WEBP", 0, true, true},
    {ftHEIF, "HEIF Image", "HEIC;HEIF;HIF", 0, true, false},
    {ftAVIF, "AV1 Image File", "AVIF", 0, true, false},
    {ftJXL, "JPEG XL", "JXL", 0, true, true},
};

// Both later records share this id, so the tests can show which duplicate the lookups and
// unregistering pick.
constexpr TPxFileType kLaterId = 1000;

std::unique_ptr<TPxFileFormatInfo> LaterRecord(const char* extensions, const char* name = "Later") {
  // The record carries no read, write or probe function.
  auto record = std::make_unique<TPxFileFormatInfo>();
  record->FileType = kLaterId;
  record->FullName = name;
  record->Extensions = extensions;
  return record;
}

}  // namespace

TEST(FileFormatRegistry, StartUpRecordsComeInOrderWithPlaceholders) {
  ASSERT_EQ(FormatInfoCount(), static_cast<int>(std::size(kStartUpRecords)));
  for (int i = 0; i < FormatInfoCount(); ++i) {
    const RecordCase& want = kStartUpRecords[i];
    const TPxFileFormatInfo* record = FormatInfoAt(i);
    SCOPED_TRACE(want.fullName);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->FileType, want.id);
    EXPECT_EQ(record->FullName, want.fullName);
    EXPECT_EQ(record->Extensions, want.extensions);
    EXPECT_EQ(record->ParamsPages, want.paramsPages);
    EXPECT_TRUE(record->Internal);
    EXPECT_EQ(static_cast<bool>(record->ReadFunction), want.reads);
    EXPECT_EQ(static_cast<bool>(record->WriteFunction), want.writes);
    ASSERT_TRUE(record->TryFunction);
    EXPECT_EQ(FormatInfoById(want.id), record);
  }
  // AVI has no record, even though detection can answer ftAVI.
  EXPECT_EQ(FormatInfoById(ftAVI), nullptr);
  EXPECT_EQ(FormatInfoById(ftUnknown), nullptr);
  // An index equal to the count gives null rather than failing.
  EXPECT_EQ(FormatInfoAt(FormatInfoCount()), nullptr);
}

TEST(FileFormatRegistry, ExtensionLookupIgnoresCaseAndOneLeadingDot) {
  const struct {
    const char* ext;
    TPxFileType want;
  } cases[] = {
      {".TIF", ftTIFF},   {"tif", ftTIFF},  {"Jpeg", ftJPEG},    {".jpe", ftJPEG},
      {"pix", ftTGA},     {"NEF", ftRAW},   {"v2", ftDICOM},     {"..tif", ftUnknown},
      {"", ftUnknown},    {".", ftUnknown}, {"tif2", ftUnknown}, {"wdp", ftHDP},
      {"avi", ftUnknown},
  };
  // One leading dot is dropped and case is ignored, but ".." is not stripped twice, empty or
  // dot-only names match nothing, and an extension must match whole, so "tif2" is unknown.
  for (const auto& c : cases) {
    const TPxFileFormatInfo* record = FormatInfoByExtension(c.ext);
    EXPECT_EQ(record == nullptr ? ftUnknown : record->FileType, c.want) << c.ext;
  }
}

TEST(FileFormatRegistry, ExtensionsSplitAtSemicolons) {
  EXPECT_EQ(ExtensionCount(ftTIFF), 6);
  EXPECT_EQ(ExtensionAt(ftTIFF, 0), "TIF");
  EXPECT_EQ(ExtensionAt(ftTIFF, 5), "XIF");
  // Indexes past either end give an empty string, not an error.
  EXPECT_EQ(ExtensionAt(ftTIFF, 6), "");
  EXPECT_EQ(ExtensionAt(ftTIFF, -1), "");
  EXPECT_EQ(ExtensionCount(ftGIF), 1);
  // An empty extension list counts as zero extensions.
  EXPECT_EQ(ExtensionCount(ftRawBitmap), 0);
  EXPECT_EQ(ExtensionAt(ftRawBitmap, 0), "");
  EXPECT_EQ(ExtensionCount(ftHDP), 2);
  EXPECT_EQ(ExtensionAt(ftHDP, 1), "HDP");
}

TEST(FileFormatRegistry, LaterRecordsAppendAndUnregisterRemovesTheFirst) {
  RegisterFileFormat(LaterRecord("ZZA;ZZB", "First"));
  RegisterFileFormat(LaterRecord("ZZC", "Second"));
  ASSERT_NE(FormatInfoByExtension("zzb"), nullptr);
  // Records registered later are not Internal and are appended after the start-up ones.
  EXPECT_FALSE(FormatInfoByExtension("zzb")->Internal);
  // With a duplicate id, lookup by id returns the record registered first.
  EXPECT_EQ(FormatInfoById(kLaterId)->FullName, "First");
  EXPECT_EQ(FormatInfoAt(FormatInfoCount() - 1)->FullName, "Second");

  // Unregistering removes only the first record with that id, and its extensions go with it; a
  // second call removes the other.
  UnregisterFileFormat(kLaterId);
  EXPECT_EQ(FormatInfoById(kLaterId)->FullName, "Second");
  EXPECT_EQ(FormatInfoByExtension("zza"), nullptr);
  UnregisterFileFormat(kLaterId);
  EXPECT_EQ(FormatInfoById(kLaterId), nullptr);
  EXPECT_EQ(FormatInfoCount(), static_cast<int>(std::size(kStartUpRecords)));
}

TEST(FileFormatRegistry, ExtractLowerExtTakesTheLastComponentsExtension) {
  const struct {
    const char* name;
    const char* withDot;
    const char* withoutDot;
  } cases[] = {
      {"/a/PHOTO.TIF", ".tif", "tif"},
      {"a.tar.GZ", ".gz", "gz"},
      {"noext", "", ""},
      {"/dir.d/file", "", ""},
      {"trailing.", ".", ""},
      {"", "", ""},
      {"/x/.Hidden", ".hidden", "hidden"},
  };
  for (const auto& c : cases) {
    // Only the last path component's extension counts, in lower case: "/dir.d/file" has none,
    // "trailing." gives "." with the dot and "" without, and a leading-dot name such as ".Hidden"
    // counts as all extension.
    EXPECT_EQ(ExtractLowerExt(c.name, true), c.withDot) << c.name;
    EXPECT_EQ(ExtractLowerExt(c.name, false), c.withoutDot) << c.name;
  }
}
