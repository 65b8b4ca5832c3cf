// DICOM reading from hand-made files: deep gray through the file's window
// (after the rescale) or the frame's range, inverted MONOCHROME1, stored
// values kept on request, colour order, frames by index, and bad files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "Oracle.h"
#include "codecs/dicom/Dicom.h"
#include "codecs/dicom/DicomFileBuilder.h"
#include "codecs/dicom/DicomTestSupport.h"
#include "formats/FormatDetection.h"

namespace {

using namespace dicom_test;

// One gray case: an image description, whether stored samples are requested, and the format,
// first-row levels and window width expected back.
struct GrayCase {
  const char* name;
  TDicomImage image;
  bool native;
  TPxPixelFormat format;
  std::vector<int> expected;
  double windowWidth;  // filled into the record; 0 when none applied
};

TEST(DicomReader, GrayLevelsFollowTheWindowRescaleAndPhotometry) {
  // Traces: with center 2048 and width 4096, 0, 2048 and 4095 map to 0, 128 and 255. In the
  // rescale case, -20 (stored as 0xFFEC) gives 2·(-20) - 10 = -50, the window's bottom; 5 gives 0,
  // the centre (129); and 30 gives 50, the top. Without a window, 100..500 gives a width of 500 -
  // 100 + 1 = 401. When kept signed, 0xF800 is -2048 and maps to 0, and 0xFFFF is -1 and maps to
  // 2047.
  const GrayCase cases[] = {
      {"16-bit through the file's window",
       {.windowCenter = "2048", .windowWidth = "4096", .values = {0, 2048, 4095}},
       false, px24RGB, {0, 128, 255}, 4096},
      {"the first of several windows",
       {.windowCenter = "2048\\100", .windowWidth = "4096\\10", .values = {0, 2048, 4095}},
       false, px24RGB, {0, 128, 255}, 4096},
      {"MONOCHROME1 inverts",
       {.photometric = "MONOCHROME1", .windowCenter = "2048", .windowWidth = "4096",
        .values = {0, 2048, 4095}},
       false, px24RGB, {255, 127, 0}, 4096},
      {"rescaled signed values",
       {.bitsStored = 12, .isSigned = true, .windowCenter = "0", .windowWidth = "100",
        .intercept = "-10", .slope = "2", .values = {-20 & 0xFFFF, 5, 30}},
       false, px24RGB, {0, 129, 255}, 100},
      {"no window: the frame's range",
       {.values = {100, 300, 500}}, false, px24RGB, {0, 128, 255}, 401},
      {"8-bit as stored", {.bitsAllocated = 8, .bitsStored = 8, .values = {0, 77, 255}},
       false, px24RGB, {0, 77, 255}, 0},
      {"8-bit kept gray", {.bitsAllocated = 8, .bitsStored = 8, .values = {0, 77, 255}},
       true, px8g, {0, 77, 255}, 0},
      {"12-bit signed kept, moved up by half",
       {.bitsStored = 12, .isSigned = true, .values = {0xF800, 0, 2047}},
       true, px16g, {0, 2048, 4095}, 4096},
      {"bits above the stored ones are ignored",
       {.bitsStored = 12, .windowCenter = "2048", .windowWidth = "4096",
        .values = {0xF000, 0xF000 | 2048, 4095}},
       false, px24RGB, {0, 128, 255}, 4096},
      // Rows wider than the words worked at once, and a tail.
      {"a wide row of signed values kept",
       {.columns = 9, .bitsStored = 12, .isSigned = true,
        .values = {0xF800, 0, 2047, 0xF801, 1, 2046, 0xFFFF, 0x07FF, 5}},
       true, px16g, {0, 2048, 4095, 1, 2049, 4094, 2047, 4095, 2053}, 4096},
      {"a wide row of values stored above the low bits",
       {.columns = 9, .bitsStored = 12, .highBit = 13,
        .values = {0x0003, 0x4000 | 100 << 2, 4095 << 2 | 1, 0xC000 | 7 << 2 | 2, 2048 << 2,
                   1 << 2 | 3, 0x8000, 4094 << 2, 5 << 2}},
       true, px16g, {0, 100, 4095, 7, 2048, 1, 0, 4094, 5}, 4096},
  };
  // Images not overridden are the default 3×1, 16-bit, unsigned MONOCHROME2 of TDicomImage.
  for (const GrayCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto loaded = LoadDicom(ImageFile(c.image), c.native);
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    EXPECT_EQ(loaded->bitmap.PixelFormat(), c.format);
    // With high bit 13 and 12 stored bits, a level is the stored word shifted right by 2 and kept
    // to 12 bits. So 0x4000 | 100 << 2 gives 100 (bit 14 is above the high bit), and 0x0003 and
    // 0x8000 both give 0.
    EXPECT_EQ(GrayLevels(loaded->bitmap, 1), c.expected);
    EXPECT_DOUBLE_EQ(loaded->params.DicomWindowWidth, c.windowWidth);
    // BitsPerSample reports the stored bits, 12 in the signed cases, not the 16 allocated.
    EXPECT_EQ(loaded->params.BitsPerSample, c.image.bitsStored);
  }
}

TEST(DicomReader, ColourPixelsKeepTheirChannels) {
  // Two interleaved 8-bit RGB pixels in one row; ImageFile adds the planar configuration element
  // because samples is 3.
  auto loaded = LoadDicom(ImageFile({.columns = 2, .samples = 3, .bitsAllocated = 8,
                                     .bitsStored = 8, .photometric = "RGB",
                                     .values = {10, 20, 30, 200, 150, 100}}));
  ASSERT_FALSE(loaded->aborting) << loaded->reason;
  ASSERT_EQ(loaded->bitmap.PixelFormat(), px24RGB);
  const std::uint8_t* row = loaded->bitmap.Scanline(0);
  // The 24-bit bitmap holds each pixel's channels in reverse: 10, 20, 30 read back as 30, 20, 10.
  EXPECT_EQ(std::vector<int>(row, row + 6), (std::vector<int>{30, 20, 10, 100, 150, 200}));
  EXPECT_EQ(loaded->params.SamplesPerPixel, 3);
}

TEST(DicomReader, EveryFrameIsReachedByItsIndex) {
  // Three 2×1 frames stored back to back, so frame f holds 2f+1 and 2f+2.
  const Bytes file = ImageFile({.columns = 2, .frames = 3, .bitsAllocated = 8, .bitsStored = 8,
                                .values = {1, 2, 3, 4, 5, 6}});
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    auto loaded = LoadDicom(file, true, frame);
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    EXPECT_EQ(loaded->frames, 3);
    EXPECT_EQ(loaded->params.DicomFrameCount, 3);
    EXPECT_EQ(GrayLevels(loaded->bitmap, 1), (std::vector<int>{2 * frame + 1, 2 * frame + 2}));
  }
  // Index 3 is one past the last frame. The load aborts but still reports 3 frames, and the reason
  // numbers frames from one.
  auto past = LoadDicom(file, true, 3);
  EXPECT_TRUE(past->aborting);
  EXPECT_EQ(past->frames, 3);
  EXPECT_NE(past->reason.find("no frame 4"), std::string::npos) << past->reason;
}

// The rows are first mapped for the Rows element last seen; the library
// keeps the first of two, a larger image, which a second child decodes.
TEST(DicomReader, AnImageLargerThanItsElementsSayIsDecodedStill) {
  // Rows appears twice, 2 then 1, with 3 columns of 8-bit samples; the six pixel bytes are exactly
  // enough for 2 rows.
  const Bytes file = DicomFile(Join({Text(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.7"),
                                     Short(0x0028, 0x0002, 1),
                                     Text(0x0028, 0x0004, "CS", "MONOCHROME2"),
                                     Short(0x0028, 0x0010, 2), Short(0x0028, 0x0010, 1),
                                     Short(0x0028, 0x0011, 3), Short(0x0028, 0x0100, 8),
                                     Short(0x0028, 0x0101, 8), Short(0x0028, 0x0102, 7),
                                     Short(0x0028, 0x0103, 0),
                                     Element(0x7FE0, 0x0010, "OB", {1, 2, 3, 4, 5, 6})}));
  auto loaded = LoadDicom(file, true);
  ASSERT_FALSE(loaded->aborting) << loaded->reason;
  // A height of 2 shows that the first Rows value sizes the bitmap; the second row must then hold
  // bytes 4, 5 and 6.
  ASSERT_EQ(loaded->bitmap.Height(), 2);
  EXPECT_EQ(GrayLevels(loaded->bitmap, 1), (std::vector<int>{1, 2, 3}));
  const std::uint8_t* second = loaded->bitmap.Scanline(1);
  EXPECT_EQ(std::vector<int>(second, second + 3), (std::vector<int>{4, 5, 6}));
}

// reasonPart must appear somewhere in the abort reason; "DICOM: " checks only that the failure
// carries the reader's prefix.
struct BadCase {
  const char* name;
  Bytes file;
  const char* reasonPart;
};

TEST(DicomReader, BadFilesFailWithAReason) {
  // Sizes: three 16-bit samples are 6 bytes, and 2 are cut. The huge image asks for 65535² × 100
  // two-byte samples from a file of a few hundred bytes. The damaged element declares 0x7FFFFFF0
  // bytes and is followed by 2.
  const BadCase cases[] = {
      {"empty", {}, "DICOM: "},
      {"pixel data cut short", ImageFile({.values = {1, 2, 3}, .pixelBytesMissing = 2}),
       "DICOM: "},
      {"32-bit samples", ImageFile({.bitsAllocated = 32, .bitsStored = 32, .values = {}}),
       "32-bit samples"},
      {"more stored bits than allocated", ImageFile({.bitsAllocated = 8, .bitsStored = 12, .values = {1, 2, 3}}),
       "DICOM: "},
      {"a huge image in a small file",
       ImageFile({.columns = 65535, .rows = 65535, .frames = 100, .values = {1, 2, 3}}),
       "needs more data than the file holds"},
      {"an element claiming too much",
       DicomFile(Join({Header(0x0010, 0x0010, "OB", 0x7FFFFFF0), {1, 2}})), "damaged"},
      {"no image", DicomFile(Text(0x0010, 0x0010, "PN", "Doe^John")), "DICOM: "},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Default arguments: 8-bit output, frame 0.
    auto loaded = LoadDicom(c.file);
    // EXPECT rather than ASSERT, so each case reports both the abort flag and its reason.
    EXPECT_TRUE(loaded->aborting);
    EXPECT_NE(loaded->reason.find(c.reasonPart), std::string::npos) << loaded->reason;
  }
}

TEST(DicomReader, DetectedByItsSignature) {
  // Detection gets only the stream, beginning with the builder's zero preamble and signature.
  TPxMemoryStream stream(ImageFile({.values = {1, 2, 3}}));
  EXPECT_EQ(DetectStreamFormat(stream), ftDICOM);
}

// A damaged JPEG frame on which the library stops the process.
TEST(DicomReader, TheLibrarysCrashIsAReason) {
  // The corpus directory macro and the file name are joined by string-literal concatenation at
  // compile time.
  const std::filesystem::path crash = VEILPIX_FUZZ_CORPUS_DIR
      "/dicom_read_fuzz/crash-582dd2c1e2a23ded09bca142d257835202c38459";
  auto loaded = LoadDicom(ReadFile(crash.string()));
  EXPECT_TRUE(loaded->aborting);
  // The whole reason is compared exactly, not just its prefix.
  EXPECT_EQ(loaded->reason, "DICOM: the library crashed on damaged data");
}

}  // namespace
