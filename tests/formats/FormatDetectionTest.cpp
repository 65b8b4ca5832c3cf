/*
 * Tests format detection by content: small helpers build the fewest bytes each probe accepts, and
 * DetectStreamFormat runs on them at and just past each size or value boundary. Further tests
 * check that detection starts at the stream's current position and restores it, that the TIFF
 * probes cope with broken directories, and that probes of records registered later are consulted
 * and may throw. Others check that files written by an external Python script are recognised, and
 * that DetectFileFormat joins the content with the file's extension, with either value of its
 * second argument.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Oracle.h"
#include "base/Endian.h"
#include "codecs/heif/Heif.h"
#include "codecs/jxl/Jxl.h"
#include "codecs/tiff/TiffProbe.h"
#include "codecs/webp/Webp.h"
#include "formats/FormatDetection.h"
#include "io/Stream.h"
#include "io/TestImages.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// `text` followed by zero bytes up to `size`.
Bytes Padded(const std::string& text, std::size_t size, std::uint8_t fill = 0) {
  // Never truncates: text longer than size is kept whole. Padded("BM", 15) gives "BM" followed by
  // 13 zero bytes.
  Bytes bytes = Text(text);
  bytes.resize(std::max(size, bytes.size()), fill);
  return bytes;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// These overwrite bytes already in b; at must leave room for the whole value.
void PutLE16(Bytes& b, std::size_t at, std::uint16_t v) { StoreLE16(&b[at], v); }
void PutLE32(Bytes& b, std::size_t at, std::uint32_t v) { StoreLE32(&b[at], v); }

struct IfdTag {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::uint32_t value;
};

// A TIFF header with its first IFD at offset 8; values are stored as the
// byte order's 32-bit value field (SHORT values in the first half).
Bytes TiffWith(const std::vector<IfdTag>& tags, bool bigEndian = false) {
  // 8 header bytes, a 2-byte entry count, 12 bytes per entry, a 4-byte next-directory offset left
  // at 0, and 16 spare zero bytes: two tags give 54 bytes.
  Bytes b(8 + 2 + 12 * tags.size() + 4 + 16, 0);
  auto put16 = [&](std::size_t at, std::uint16_t v) {
    bigEndian ? StoreBE16(&b[at], v) : StoreLE16(&b[at], v);
  };
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    bigEndian ? StoreBE32(&b[at], v) : StoreLE32(&b[at], v);
  };
  b[0] = b[1] = bigEndian ? 'M' : 'I';
  put16(2, 42);
  put32(4, 8);
  put16(8, static_cast<std::uint16_t>(tags.size()));
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const std::size_t at = 10 + 12 * i;
    put16(at, tags[i].tag);
    put16(at + 2, tags[i].type);
    put32(at + 4, tags[i].count);
    // A single SHORT goes in the first two bytes of the value field in either byte order; written
    // as 32 bits in big-endian, it would land in the last two.
    if (tags[i].type == 3 && tags[i].count == 1) {
      put16(at + 8, static_cast<std::uint16_t>(tags[i].value));
    } else {
      put32(at + 8, tags[i].value);
    }
  }
  return b;
}

constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
// Width and length of 16 as single SHORTs; per the cases below, the plain TIFF probe needs both.
const IfdTag kWidth{256, kShort, 1, 16};
const IfdTag kLength{257, kShort, 1, 16};

// An icon or cursor directory of one entry whose image data starts at
// `dataOffset`; planes and bit count are 0.
Bytes IconFile(std::uint16_t type, std::uint32_t dataOffset) {
  // 6 bytes of directory header, one 16-byte entry and 8 bytes of image data, 30 bytes in all; the
  // directory ends at 22, so an offset of 21 points inside it.
  Bytes b(6 + 16 + 8, 0);
  PutLE16(b, 2, type);
  PutLE16(b, 4, 1);
  b[6] = b[7] = 16;
  PutLE32(b, 6 + 8, 8);
  PutLE32(b, 6 + 12, dataOffset);
  return b;
}

Bytes TargaHeader(std::uint8_t depth) {
  Bytes b(18 + 12, 0);
  // Image type 2, uncompressed true colour, with a 2 x 2 size; the depth byte is what the cases
  // vary.
  b[2] = 2;
  PutLE16(b, 12, 2);
  PutLE16(b, 14, 2);
  b[16] = depth;
  return b;
}

Bytes DcxFile(std::uint32_t pageOffset) {
  Bytes b(64, 0);
  PutLE32(b, 0, 0x3ADE68B1);
  // 64 equals the file length, so a page at that offset would start past the data.
  PutLE32(b, 4, pageOffset);
  return b;
}

// A header size of 9 words matches the 18 header bytes, and 8 is refused; the placeable form puts
// a 22-byte block starting with its key before the header.
Bytes Metafile(bool placeable, std::uint16_t headerWords) {
  Bytes header(18, 0);
  PutLE16(header, 0, 1);
  PutLE16(header, 2, headerWords);
  if (!placeable) return Cat(header, Bytes(8, 0));
  Bytes b(22, 0);
  PutLE32(b, 0, 0x9AC6CDD7);
  return Cat(Cat(b, header), Bytes(8, 0));
}

Bytes EnhancedMetafile() {
  Bytes b(88, 0);
  PutLE32(b, 0, 1);
  // The signature sits at byte 40 of the 88-byte header, after a record type of 1 at byte 0.
  PutLE32(b, 40, 0x464D4520);
  return b;
}

Bytes PsdHeader(std::uint16_t channels) {
  // Version 1, the channel count at byte 12, depth 8 at byte 22 and colour mode 3 at byte 24;
  // width and height stay 0. 3 channels pass and 25 are refused.
  Bytes b = Padded("8BPS", 26 + 8);
  StoreBE16(&b[4], 1);
  StoreBE16(&b[12], channels);
  StoreBE16(&b[22], 8);
  StoreBE16(&b[24], 3);
  return b;
}

Bytes JpegAfter(std::size_t prefix) {
  // The start-of-image and APP0 markers come after `prefix` filler bytes: they are found after 149
  // bytes but not after 150.
  return Cat(Bytes(prefix, 'x'), Padded("\xFF\xD8\xFF\xE0", 64));
}

std::string CommentLines(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "# c\n";
  return text;
}

TPxFileType Detect(const Bytes& bytes) {
  TPxMemoryStream stream(bytes);
  return DetectStreamFormat(stream);
}

// "BM" and 62 zero bytes, past the 15-byte minimum of the BMP probe.
const Bytes kBmpContent = Padded("BM", 64);

}  // namespace

TEST(DetectStreamFormat, EachProbeAndItsBoundary) {
  // Most cases come in pairs on either side of a boundary. Strings with embedded zero bytes go
  // through std::string with an explicit length, because a plain literal would stop at the first
  // zero.
  const struct {
    const char* name;
    // The HD Photo tags give ftHDP in little-endian order but nothing in big-endian. A DNG version
    // tag, a CFA photometric value, or TIFF/EP tags on a 16-pixel-wide page give ftUnknown, while
    // the same TIFF/EP tags at 200 pixels wide give ftTIFF.
    Bytes bytes;
    // For ISO base media files, an avif brand, major or compatible, gives ftAVIF even beside mif1;
    // heic or mif1 alone gives ftHEIF, and other brands such as isom give ftUnknown.
    TPxFileType want;
  } cases[] = {
      {"JFIF stream header", Padded("JFIF", 13), ftJPEG},
      {"JFIF stream header of 12 bytes", Padded("JFIF", 12), ftUnknown},
      {"GIF of 14 bytes", Padded("GIF89a", 14), ftGIF},
      {"GIF of 13 bytes", Padded("GIF89a", 13), ftUnknown},
      {"PCX2 stream header", Padded("PCX2", 13), ftPCX},
      {"PCX signature", Padded("PCX", 5), ftPCX},
      {"PCX signature of 4 bytes", Padded("PCX", 4), ftUnknown},
      {"BM of 15 bytes", Padded("BM", 15), ftBMP},
      {"BM of 14 bytes", Padded("BM", 14), ftUnknown},
      {"PCX header", Padded("\x0A\x05", 129), ftPCX},
      {"PCX header of 128 bytes", Padded("\x0A\x05", 128), ftUnknown},
      {"PCX header version 6", Padded("\x0A\x06", 129), ftUnknown},
      {"TIFF stream header", Padded("TIFF", 13), ftTIFF},
      {"HD Photo",
       TiffWith({{48129, kLong, 1, 0},
                 {48256, kLong, 1, 0},
                 {48257, kLong, 1, 0},
                 {48320, kLong, 1, 0},
                 {48321, kLong, 1, 0}}),
       ftHDP},
      {"HD Photo big-endian",
       TiffWith({{48129, kLong, 1, 0},
                 {48256, kLong, 1, 0},
                 {48257, kLong, 1, 0},
                 {48320, kLong, 1, 0},
                 {48321, kLong, 1, 0}},
                true),
       ftUnknown},
      {"TIFF little-endian", TiffWith({kWidth, kLength}), ftTIFF},
      {"TIFF big-endian", TiffWith({kWidth, kLength}, true), ftTIFF},
      {"TIFF without ImageLength", TiffWith({kWidth}), ftUnknown},
      {"TIFF DNG", TiffWith({kWidth, kLength, {50706, 1, 4, 0x01040000}}), ftUnknown},
      {"TIFF CFA photometric", TiffWith({kWidth, kLength, {262, kShort, 1, 32803}}), ftUnknown},
      {"TIFF CFA photometric big-endian",
       TiffWith({kWidth, kLength, {262, kShort, 1, 32803}}, true), ftUnknown},
      {"TIFF RGB photometric", TiffWith({kWidth, kLength, {262, kShort, 1, 2}}), ftTIFF},
      {"TIFF/EP small", TiffWith({kWidth, kLength, {330, kLong, 1, 0}, {37398, 1, 4, 0}}),
       ftUnknown},
      {"TIFF/EP 200 wide",
       TiffWith({{256, kShort, 1, 200}, kLength, {330, kLong, 1, 0}, {37398, 1, 4, 0}}), ftTIFF},
      {"PNG of 9 bytes", Padded("\x89PNG", 9), ftPNG},
      {"PNG of 8 bytes", Padded("\x89PNG", 8), ftUnknown},
      {"DICOM", Cat(Bytes(128, 0), Padded("DICM", 16)), ftDICOM},
      {"icon", IconFile(1, 22), ftICO},
      {"icon data inside its directory", IconFile(1, 21), ftUnknown},
      {"cursor", IconFile(2, 22), ftCUR},
      {"Targa", TargaHeader(24), ftTGA},
      {"Targa of depth 7", TargaHeader(7), ftUnknown},
      {"pixmap with comment", Text("P6\n# made by hand\n4 3\n255\n"), ftPXM},
      {"ASCII bitmap", Text("P1 4 3 0101"), ftPXM},
      {"pixmap P7", Text("P7\n4 3\n255\n"), ftUnknown},
      {"arbitrary map", Text("P7\n# made by hand\nWIDTH 4\nHEIGHT 3\n"), ftPXM},
      {"pixmap of zero width", Text("P6\n0 3\n255\n"), ftUnknown},
      {"pixmap size on line 500", Text("P6\n" + CommentLines(498) + "4 3\n"), ftPXM},
      {"pixmap size on line 502", Text("P6\n" + CommentLines(500) + "4 3\n"), ftUnknown},
      {"JPEG 2000 file", Padded(std::string("\0\0\0\x0CjP  \x0D\x0A\x87\x0A", 12), 40), ftJP2},
      {"JPEG 2000 code stream", Padded("\xFF\x4F\xFF\x51", 40), ftJ2K},
      {"AVI", Cat(Padded("RIFF", 8), Padded("AVI ", 32)), ftAVI},
      {"multi-page PCX", DcxFile(8), ftDCX},
      {"multi-page PCX page past the end", DcxFile(64), ftUnknown},
      {"placeable metafile", Metafile(true, 9), ftWMF},
      {"metafile", Metafile(false, 9), ftWMF},
      {"metafile of header size 8", Metafile(false, 8), ftUnknown},
      {"enhanced metafile", EnhancedMetafile(), ftEMF},
      {"Photoshop", PsdHeader(3), ftPSD},
      {"Photoshop of 25 channels", PsdHeader(25), ftUnknown},
      {"JPEG at start", JpegAfter(0), ftJPEG},
      {"JPEG after 149 bytes", JpegAfter(149), ftJPEG},
      {"JPEG after 150 bytes", JpegAfter(150), ftUnknown},
      {"Fuji raw", Padded("FUJIFILMCCD-RAW 0201", 64), ftRAW},
      {"Canon CRW", Cat(Padded("II\x1A", 6), Padded("HEAPCCDR", 16)), ftRAW},
      {"WebP", Cat(Padded("RIFF", 8), Padded("WEBPVP8L", 12)), ftWEBP},
      {"WebP of 19 bytes", Cat(Padded("RIFF", 8), Padded("WEBPVP8L", 11)), ftUnknown},
      {"HEIC", Padded(std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24), 40), ftHEIF},
      {"HEIF by its generic brand", Padded(std::string("\0\0\0\x14" "ftypmif1\0\0\0\0mif1", 20), 40), ftHEIF},
      {"AVIF", Padded(std::string("\0\0\0\x1C" "ftypavif\0\0\0\0avifmif1miaf", 28), 40), ftAVIF},
      {"AVIF by a compatible brand",
       Padded(std::string("\0\0\0\x18" "ftypmif1\0\0\0\0mif1avif", 24), 40), ftAVIF},
      {"ISO file of another brand", Padded(std::string("\0\0\0\x14" "ftypisom\0\0\0\0mp41", 20), 40),
       ftUnknown},
      {"JPEG XL code stream", Padded("\xFF\x0A", 12), ftJXL},
      {"JPEG XL code stream of 11 bytes", Padded("\xFF\x0A", 11), ftUnknown},
      {"JPEG XL container", Padded(std::string("\0\0\0\x0CJXL \x0D\x0A\x87\x0A", 12), 40), ftJXL},
      {"empty", Bytes(), ftUnknown},
      {"zeros", Bytes(300, 0), ftUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(Detect(c.bytes), c.want) << c.name;
}

TEST(DetectStreamFormat, ReadsFromThePositionAndPutsItBack) {
  for (const Bytes& content :
       {kBmpContent, JpegAfter(149), TiffWith({kWidth, kLength}), IconFile(1, 22)}) {
    // Seven filler bytes come first; detection must read from position 7 and leave the stream
    // there, for matches and garbage alike.
    TPxMemoryStream stream(Cat(Bytes(7, 0xEE), content));
    ASSERT_TRUE(stream.Seek(7));
    EXPECT_NE(DetectStreamFormat(stream), ftUnknown);
    EXPECT_EQ(stream.Position(), 7);
  }
  TPxMemoryStream garbage(Bytes(40, 0xEE));
  garbage.Seek(3);
  EXPECT_EQ(DetectStreamFormat(garbage), ftUnknown);
  EXPECT_EQ(garbage.Position(), 3);
}

TEST(DetectStreamFormat, TiffProbesRestoreThePositionAndSurviveBrokenIfds) {
  Bytes file = TiffWith({kWidth, kLength});
  PutLE16(file, 8, 0xFFFF);  // more entries than the file holds
  TPxMemoryStream stream(Cat(Bytes(5, 0), file));
  stream.Seek(5);
  // 0xFFFF entries would need 786420 bytes against a 59-byte stream; each probe must answer false
  // and put the position back to 5.
  EXPECT_FALSE(IsTiffStream(stream));
  EXPECT_FALSE(IsCameraRawTiff(stream));
  EXPECT_FALSE(IsHdPhotoStream(stream));
  EXPECT_EQ(stream.Position(), 5);

  Bytes farOffset = TiffWith({kWidth, kLength});
  // The first-directory offset now lies far past the end of the 54-byte file.
  PutLE32(farOffset, 4, 0x7FFFFFF0);
  EXPECT_EQ(Detect(farOffset), ftUnknown);
}

TEST(DetectStreamFormat, AsksLaterRecordsAtTheStartAndSurvivesTheirExceptions) {
  constexpr TPxFileType kZed = 1001;
  constexpr TPxFileType kThrows = 1002;
  auto zed = std::make_unique<TPxFileFormatInfo>();
  zed->FileType = kZed;
  // Probes get the stream at the caller's position along with their own type: the Z sits at index
  // 2, where the stream is placed.
  zed->TryFunction = [](TPxStream& stream, TPxFileType type) {
    std::uint8_t first = 0;
    return type == kZed && stream.Read(&first, 1) == 1 && first == 'Z';
  };
  auto throws = std::make_unique<TPxFileFormatInfo>();
  throws->FileType = kThrows;
  // Moves the stream and then throws; detection must absorb the exception, give ftUnknown and
  // restore the position, as the Other stream checks.
  throws->TryFunction = [](TPxStream& stream, TPxFileType) -> bool {
    stream.Seek(3);
    throw std::runtime_error("probe failed");
  };
  RegisterFileFormat(std::move(zed));
  RegisterFileFormat(std::move(throws));

  TPxMemoryStream stream(Cat(Bytes(2, 0xEE), Padded("Zed", 32)));
  stream.Seek(2);
  EXPECT_EQ(DetectStreamFormat(stream), kZed);
  EXPECT_EQ(stream.Position(), 2);
  TPxMemoryStream other(Padded("Other", 32));
  EXPECT_EQ(DetectStreamFormat(other), ftUnknown);
  EXPECT_EQ(other.Position(), 0);

  // Removing both records by id leaves later tests only the start-up registry; a failed EXPECT
  // above does not skip this.
  UnregisterFileFormat(kZed);
  UnregisterFileFormat(kThrows);
}

TEST(DetectStreamFormat, RecognisesFilesWrittenByOtherPrograms) {
  // Skipped when the interpreter path VEILPIX_PYTHON does not exist.
  if (!std::filesystem::exists(VEILPIX_PYTHON)) GTEST_SKIP() << "no Python";
  TempDirectory dir;
  // The script writes its samples into the directory and prints one file name per line; every name
  // must be in the table, and each file is detected from its bytes alone, without its extension.
  std::istringstream written(RunOracle("format_samples.py", dir.File("")));
  const std::map<std::string, TPxFileType> expected = {
      {"sample.jpg", ftJPEG}, {"sample.gif", ftGIF},  {"sample.pcx", ftPCX},
      {"sample.bmp", ftBMP},  {"sample.tif", ftTIFF}, {"sample.png", ftPNG},
      {"sample.ico", ftICO},  {"sample.tga", ftTGA},  {"sample.ppm", ftPXM},
      {"sample.jp2", ftJP2},  {"sample.j2k", ftJ2K},  {"sample_be.tif", ftTIFF},
      {"sample.cur", ftICO},  {"sample.dcx", ftDCX},  {"sample.psd", ftPSD},
      {"sample.wdp", ftHDP},
  };
  int seen = 0;
  for (std::string name; std::getline(written, name);) {
    ASSERT_TRUE(expected.contains(name)) << name;
    EXPECT_EQ(Detect(ReadFile(dir.File(name))), expected.at(name)) << name;
    ++seen;
  }
  EXPECT_GE(seen, 8);  // at least Pillow's own writers
}

class DetectFileFormatTest : public ::testing::Test {
 protected:
  std::string Put(const std::string& name, const Bytes& bytes) {
    const std::string path = dir_.File(name);
    WriteFile(path, bytes);
    return path;
  }
  TempDirectory dir_;
};

TEST_F(DetectFileFormatTest, ExtensionRulesAfterTheContent) {
  const Bytes tiff = TiffWith({kWidth, kLength});
  const struct {
    const char* name;
    Bytes bytes;
    TPxFileType plain;
    TPxFileType verified;
  } cases[] = {
      {"icon.cur", IconFile(1, 22), ftICO, ftCUR},
      {"icon.PNG", IconFile(1, 22), ftICO, ftPNG},
      {"cursor.ico", IconFile(2, 22), ftCUR, ftICO},
      {"camera.nef", tiff, ftRAW, ftRAW},
      {"camera.NEF", tiff, ftRAW, ftRAW},
      {"scan.tif", tiff, ftTIFF, ftTIFF},
      {"picture.png", kBmpContent, ftBMP, ftUnknown},
      {"picture.bmp", kBmpContent, ftBMP, ftBMP},
      {"picture.xyz", kBmpContent, ftBMP, ftUnknown},
      {"picture", kBmpContent, ftBMP, ftUnknown},
      {"garbage.bmp", Bytes(40, 0xEE), ftUnknown, ftUnknown},
      {"empty.bmp", Bytes(), ftUnknown, ftUnknown},
  };
  // plain is the answer with false and verified the answer with true. Content decides the plain
  // answer, except that TIFF content named .nef, in either case, gives ftRAW. With true, BMP
  // content under .png, under .xyz or with no extension gives ftUnknown, and icon or cursor
  // content takes the type its extension names.
  for (const auto& c : cases) {
    const std::string path = Put(c.name, c.bytes);
    EXPECT_EQ(DetectFileFormat(path, false), c.plain) << c.name;
    EXPECT_EQ(DetectFileFormat(path, true), c.verified) << c.name;
  }
}

TEST_F(DetectFileFormatTest, LaterRecordsExtensionWinsOverTheContent) {
  constexpr TPxFileType kLater = 1003;
  auto record = std::make_unique<TPxFileFormatInfo>();
  record->FileType = kLater;
  record->Extensions = "LTR";
  RegisterFileFormat(std::move(record));
  // A later record's extension decides even over BMP content, and with either argument even when
  // the content is garbage.
  EXPECT_EQ(DetectFileFormat(Put("picture.ltr", kBmpContent), true), kLater);
  EXPECT_EQ(DetectFileFormat(Put("nothing.ltr", Bytes(20, 0xEE)), false), kLater);
  UnregisterFileFormat(kLater);
}

TEST_F(DetectFileFormatTest, MissingFilesAndDirectoriesGiveUnknown) {
  // An empty path, a missing file and a directory all give ftUnknown, even though .bmp names a
  // known format.
  EXPECT_EQ(DetectFileFormat("", false), ftUnknown);
  EXPECT_EQ(DetectFileFormat(dir_.File("absent.bmp"), false), ftUnknown);
  const std::string folder = dir_.File("folder.bmp");
  std::filesystem::create_directory(folder);
  EXPECT_EQ(DetectFileFormat(folder, false), ftUnknown);
}
