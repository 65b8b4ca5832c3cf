// Camera raw reading: DNG files built here develop as LibRaw's own
// dcraw_emu develops them with the same settings, carry their camera facts
// into the EXIF fields, give their preview on request, and damaged or
// lying files fail with a reason.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "Oracle.h"
#include "codecs/SampleImage.h"
#include "codecs/raw/CameraRaw.h"
#include "codecs/raw/DngFile.h"
#include "support/CommandOutput.h"

namespace {

namespace fs = std::filesystem;
using raw_test::MakeDng;
using raw_test::TDngOptions;

// Reference developer; the oracle tests are skipped when it is not executable.
constexpr const char* kDcrawEmu = "/usr/bin/dcraw_emu";

// One load's result: the bitmap, the params as the reader left them, the abort flag and the
// reason.
struct TRawLoaded {
  TPxBitmap bitmap;
  TPxIOParams params;
  bool aborting = false;
  std::string reason;
};

// Each setting is copied into one reader param: NativePixelFormat, RawHalfSize or RawPreview.
struct TRawSettings {
  bool native = false;
  bool halfSize = false;
  bool preview = false;
};

std::unique_ptr<TRawLoaded> LoadRaw(const std::vector<std::uint8_t>& file,
                                    const TRawSettings& settings = {}) {
  auto loaded = std::make_unique<TRawLoaded>();
  loaded->params.NativePixelFormat = settings.native;
  loaded->params.RawHalfSize = settings.halfSize;
  loaded->params.RawPreview = settings.preview;
  TPxMemoryStream stream(file);
  TPxIOProgress progress(loaded->aborting);
  // The progress object is built on loaded->aborting; its reason is copied out once the reader
  // returns.
  ReadCameraRawStream(stream, loaded->bitmap, loaded->params, 0, progress);
  loaded->reason = progress.Reason();
  return loaded;
}

// Reader settings paired with the dcraw_emu options meant to develop the same way.
struct OracleCase {
  const char* name;
  TRawSettings settings;
  const char* toolOptions;
};

// dcraw_emu's -6 keeps its default gamma and brightening, as 16-bit
// development does here.
constexpr OracleCase kOracleCases[] = {
    {"8-bit", {}, "-w"},
    {"16-bit", {.native = true}, "-w -6"},
    {"half size", {.halfSize = true}, "-w -h"},
};

class CameraRawOracle : public testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp skips the test body; dir_ then stays empty, so TearDown removes nothing.
    if (access(kDcrawEmu, X_OK) != 0) GTEST_SKIP() << "LibRaw's tools are missing";
    std::string pattern = "/tmp/veilpix-raw-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place, which needs the writable buffer that
    // std::string::data gives.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // The anymap dcraw_emu writes beside the file it develops.
  std::vector<std::uint8_t> ToolDevelop(const std::vector<std::uint8_t>& file,
                                        const char* options) {
    const fs::path in = dir_ / "camera.dng";
    WriteFile(in, file);
    const std::string command = std::string(kDcrawEmu) + " " + options + " " + in.string();
    EXPECT_EQ(RunCommand(command + " >/dev/null 2>&1").status, 0) << command;
    // dcraw_emu names its output by appending .ppm to the input path.
    return ReadFile(in.string() + ".ppm");
  }

  fs::path dir_;
};

TEST_F(CameraRawOracle, DevelopsAsTheLibrarysToolWithTheSameSettings) {
  const auto file = MakeDng();
  for (const OracleCase& c : kOracleCases) {
    SCOPED_TRACE(c.name);
    auto loaded = LoadRaw(file, c.settings);
    ASSERT_FALSE(loaded->aborting) << loaded->reason;
    // Native development gives 16-bit pxRGB48, otherwise 8-bit px24RGB, and params.BitsPerSample
    // must agree.
    const int depth = c.settings.native ? 16 : 8;
    EXPECT_EQ(loaded->bitmap.PixelFormat(), c.settings.native ? pxRGB48 : px24RGB);
    // The layout takes the bitmap's size, three samples per pixel and the depth used to read the
    // tool's anymap.
    const TSampleImage layout{loaded->bitmap.Width(), loaded->bitmap.Height(), 3, false, depth, {}};
    const auto tool = SamplesOfAnymap(ToolDevelop(file, c.toolOptions), layout);
    ASSERT_FALSE(tool.empty());
    // Samples must match exactly, with no tolerance.
    EXPECT_EQ(SamplesOfBitmap(loaded->bitmap, 3), tool);
    EXPECT_EQ(loaded->params.BitsPerSample, depth);
  }
}

// MakeDng's default sensor is 64 x 48, so half size must give 32 x 24.
TEST(CameraRaw, SizeFollowsTheSensorAndHalfSizeHalvesIt) {
  auto full = LoadRaw(MakeDng());
  ASSERT_FALSE(full->aborting) << full->reason;
  EXPECT_EQ(full->bitmap.Width(), 64);
  EXPECT_EQ(full->bitmap.Height(), 48);
  EXPECT_EQ(full->params.Width, 64);
  EXPECT_EQ(full->params.ImageCount, 1);
  auto half = LoadRaw(MakeDng(), {.halfSize = true});
  ASSERT_FALSE(half->aborting) << half->reason;
  EXPECT_EQ(half->bitmap.Width(), 32);
  EXPECT_EQ(half->bitmap.Height(), 24);
}

// Each fact comes from an entry MakeDng writes: exposure from the rational 1/125, f-number from
// 28/10, ISO 400 from the EXIF IFD.
TEST(CameraRaw, CameraFactsFillTheExifFields) {
  auto loaded = LoadRaw(MakeDng());
  ASSERT_FALSE(loaded->aborting) << loaded->reason;
  const TPxIOParams& p = loaded->params;
  EXPECT_TRUE(p.ExifHasData);
  EXPECT_EQ(p.ExifMake, "Veilpix");
  EXPECT_EQ(p.ExifModel, "Test Camera");
  EXPECT_NEAR(p.ExifExposureTime, 1.0 / 125.0, 1e-6);
  EXPECT_NEAR(p.ExifFNumber, 2.8, 1e-6);
  EXPECT_EQ(p.ExifISOSpeedRatings[0], 400);
  EXPECT_EQ(p.ExifDateTimeOriginal, "2024:05:06 07:08:09");
  EXPECT_TRUE(p.IsExifTagPresent(exifExposureTime));
  EXPECT_TRUE(p.IsExifTagPresent(exifISOSpeedRatings));
}

// With a preview requested, the bitmap is the 16 x 12 picture of the main IFD, while the EXIF
// facts are still filled.
TEST(CameraRaw, PreviewIsTheEmbeddedPictureWhenAsked) {
  auto loaded = LoadRaw(MakeDng(), {.preview = true});
  ASSERT_FALSE(loaded->aborting) << loaded->reason;
  ASSERT_EQ(loaded->bitmap.Width(), raw_test::kPreviewWidth);
  ASSERT_EQ(loaded->bitmap.Height(), raw_test::kPreviewHeight);
  std::vector<std::uint16_t> expected;
  for (int i = 0; i < raw_test::kPreviewWidth * raw_test::kPreviewHeight * 3; ++i)
    expected.push_back(raw_test::PreviewSample(i));
  EXPECT_EQ(SamplesOfBitmap(loaded->bitmap, 3), expected);
  EXPECT_EQ(loaded->params.ExifMake, "Veilpix");
}

TEST(CameraRaw, LoadThumbnailAsksForThePreview) {
  TPxIOParams params;
  params.SetLoadThumbnail(true);
  EXPECT_TRUE(params.RawPreview);
}

// Takes the file by value and cuts the copy; only called here with smaller sizes.
std::vector<std::uint8_t> Truncated(std::vector<std::uint8_t> file, std::size_t size) {
  file.resize(size);
  return file;
}

struct BadCase {
  const char* name;
  std::vector<std::uint8_t> file;
  TRawSettings settings;
  const char* reasonPart;
};

// The claimed 60000 x 60000 sensor at two bytes a sample would need 7.2e9 bytes, while the file
// stores only 64 x 48 samples; asking for a preview from a file without one must also fail.
TEST(CameraRaw, BadFilesFailWithAReason) {
  const auto good = MakeDng();
  const BadCase cases[] = {
      {"empty", {}, {}, "empty"},
      {"not a raw file", std::vector<std::uint8_t>(4096, 0x5A), {}, "Camera RAW: "},
      {"cut in its header", Truncated(good, 12), {}, "Camera RAW: "},
      {"sensor larger than its data",
       MakeDng({.preview = false, .claimedWidth = 60000, .claimedHeight = 60000}),
       {},
       "needs more data than the file holds"},
      {"no preview", MakeDng({.preview = false}), {.preview = true}, "no preview"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto loaded = LoadRaw(c.file, c.settings);
    EXPECT_TRUE(loaded->aborting);
    EXPECT_NE(loaded->reason.find(c.reasonPart), std::string::npos) << loaded->reason;
  }
}

TEST(CameraRaw, SensorDataCutShortStillGiveAPictureOrAReason) {
  const auto good = MakeDng({.preview = false});
  // Build writes the sensor samples first and every IFD after them, so cutting to half the file or
  // dropping the last 1000 bytes can remove directories as well as samples; either a reason or a
  // picture of the full 64-pixel width is accepted.
  for (std::size_t keep : {good.size() / 2, good.size() - 1000}) {
    SCOPED_TRACE(keep);
    auto loaded = LoadRaw(Truncated(good, keep));
    if (loaded->aborting)
      EXPECT_FALSE(loaded->reason.empty());
    else
      EXPECT_EQ(loaded->bitmap.Width(), 64);
  }
}

// A damaged file on which the library crashes while reading its header.
TEST(CameraRaw, TheLibrarysCrashIsAReason) {
  const std::filesystem::path crash =
      VEILPIX_FUZZ_CORPUS_DIR "/raw_read_fuzz/crash-f49eb16ec11137c9b4a08c5b38fe9ec3cc3e0a1c";
  auto loaded = LoadRaw(ReadFile(crash.string()));
  EXPECT_TRUE(loaded->aborting);
  // The exact text is expected: a crash inside the library must come back as this reason.
  EXPECT_EQ(loaded->reason, "Camera RAW: the library crashed on damaged data");
}

}  // namespace
