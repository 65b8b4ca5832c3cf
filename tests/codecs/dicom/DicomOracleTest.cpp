// GDCM's own tools as the other side: multi-frame 12-bit files that gdcmimg
// makes, and the compressed forms gdcmconv turns them into, give on every
// frame the pixels gdcmraw decodes, through the same window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "Oracle.h"
#include "codecs/dicom/Dicom.h"
#include "codecs/dicom/DicomTestSupport.h"
#include "codecs/dicom/DicomWindow.h"
#include "support/CommandOutput.h"

namespace {

namespace fs = std::filesystem;

// Absolute tool paths; SetUp skips the whole fixture if any of the three is not executable.
constexpr const char* kImg = "/usr/bin/gdcmimg";
constexpr const char* kConv = "/usr/bin/gdcmconv";
constexpr const char* kRaw = "/usr/bin/gdcmraw";
// Three frames of 40×30 samples: 1200 samples per frame and 3600 in all, two bytes each in the raw
// input.
constexpr int kColumns = 40;
constexpr int kRows = 30;
constexpr int kFrames = 3;

struct Case {
  const char* name;
  const char* conversion;  // gdcmconv option; empty: as gdcmimg wrote it
};

// Each case makes one file, converted or left as gdcmimg wrote it, and then checks every frame of
// it.
constexpr Case kCases[] = {
    {"uncompressed", ""},   {"JPEG-LS", "--jpegls"},     {"RLE", "--rle"},
    {"JPEG 2000", "--j2k"}, {"lossless JPEG", "--jpeg"},
};

// Signed 12-bit samples, a different ramp on every frame.
std::vector<std::int16_t> StoredSamples() {
  std::vector<std::int16_t> samples;
  for (int f = 0; f < kFrames; ++f)
    for (int i = 0; i < kColumns * kRows; ++i)
      samples.push_back(static_cast<std::int16_t>((i * (37 + f * 11) + f * 500) % 4000 - 2000));
  return samples;
}

class DicomOracle : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {kImg, kConv, kRaw})
      if (access(tool, X_OK) != 0) GTEST_SKIP() << "GDCM's tools are missing";
    // mkdtemp rewrites the XXXXXX in place, so it needs writable storage; data() on a non-const
    // std::string provides that.
    std::string pattern = "/tmp/veilpix-dicom-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  fs::path ToolFile(const Case& c) {
    const fs::path raw = dir_ / "in.raw";
    const auto samples = StoredSamples();
    // The samples are copied in host byte order, two bytes each, into the raw file.
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    WriteFile(raw, bytes);
    const fs::path plain = dir_ / "plain.dcm";
    // The --size, --sign and --pf arguments describe the raw data to gdcmimg: 40×30 by 3 frames,
    // signed, with the 16,12,11 pixel format that fits StoredSamples.
    Run(std::string(kImg) + " -i " + raw.string() + " -o " + plain.string() + " --size " +
        std::to_string(kColumns) + "," + std::to_string(kRows) + "," + std::to_string(kFrames) +
        " --depth 16 --sign 1 --pf 16,12,11 -C 1.2.840.10008.5.1.4.1.1.7.3");
    // An empty option skips gdcmconv, so the uncompressed case reads gdcmimg's own output.
    if (std::string(c.conversion).empty()) return plain;
    const fs::path converted = dir_ / "converted.dcm";
    // Every case writes to the same names in dir_, so each case overwrites the previous case's
    // files.
    Run(std::string(kConv) + " " + c.conversion + " " + plain.string() + " " + converted.string());
    return converted;
  }

  // The stored samples of every frame as gdcmraw decodes them.
  std::vector<std::int16_t> ToolSamples(const fs::path& file) {
    const fs::path out = dir_ / "decoded.raw";
    Run(std::string(kRaw) + " -P -i " + file.string() + " -o " + out.string());
    // The decoded file is read back as two-byte samples in host order; an odd trailing byte would
    // be dropped.
    const auto bytes = ReadFile(out);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }

  static void Run(const std::string& command) {
    // Tool output is discarded. A nonzero status records a failure with the command text but does
    // not stop the test, so a later size assertion catches a missing output.
    EXPECT_EQ(RunCommand(command + " >/dev/null 2>&1").status, 0) << command;
  }

  fs::path dir_;
};

TEST_F(DicomOracle, EveryFrameGivesThePixelsTheLibraryDecodesThroughTheWindow) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path file = ToolFile(c);
    const auto bytes = ReadFile(file);
    const auto tool = ToolSamples(file);
    // Asserting the total first keeps the frame slices below inside the decoded buffer.
    ASSERT_EQ(tool.size(), std::size_t(kColumns) * kRows * kFrames);
    for (int frame = 0; frame < kFrames; ++frame) {
      SCOPED_TRACE(frame);
      // Frame n starts n × 1200 samples into gdcmraw's output.
      const auto first = tool.begin() + frame * kColumns * kRows;
      const std::vector<std::int16_t> samples(first, first + kColumns * kRows);
      const auto [low, high] = std::minmax_element(samples.begin(), samples.end());
      // The expected 8-bit levels map the frame's own low..high range through the window
      // functions, as for a file that carries no window.
      const TPxDicomWindow window = DicomWindowOfRange(*low, *high);
      std::vector<int> windowed;
      std::vector<int> stored;
      for (std::int16_t s : samples) {
        windowed.push_back(ApplyDicomWindow(s, window, 255));
        // Native output moves signed 12-bit samples up by 2048, so -2000 becomes 48 and 1999
        // becomes 4047.
        stored.push_back(s + 2048);
      }
      // false asks for the 8-bit windowed bitmap of this frame; the second load with true asks for
      // the stored samples.
      auto eight = LoadDicom(bytes, false, frame);
      ASSERT_FALSE(eight->aborting) << eight->reason;
      EXPECT_EQ(eight->frames, kFrames);
      EXPECT_EQ(GrayLevels(eight->bitmap), windowed);
      auto native = LoadDicom(bytes, true, frame);
      ASSERT_FALSE(native->aborting) << native->reason;
      EXPECT_EQ(GrayLevels(native->bitmap), stored);
    }
  }
}

// gdcmimg writes a 16-bit PGM in GE's private syntax: an implicit data set
// with big-endian pixel data.
TEST_F(DicomOracle, A16BitPgmThroughGdcmimgKeepsItsSamples) {
  // Levels above 32767 check that 16-bit samples come back unsigned, up to 65535.
  const std::vector<int> levels = {0, 1000, 2000, 3000, 40000, 50000, 60000, 65535};
  // A binary PGM header for a 4×2 image with a maximum of 65535, so each sample takes two bytes.
  std::vector<std::uint8_t> pgm = {'P', '5', '\n', '4', ' ', '2', '\n',
                                   '6', '5', '5',  '3', '5', '\n'};
  for (int level : levels) {
    // High byte first, the order PGM uses for two-byte samples.
    pgm.push_back(static_cast<std::uint8_t>(level >> 8));
    pgm.push_back(static_cast<std::uint8_t>(level));
  }
  WriteFile(dir_ / "in.pgm", pgm);
  // Unlike ToolFile, no size or pixel format is given; gdcmimg reads them from the PGM header.
  Run(std::string(kImg) + " " + (dir_ / "in.pgm").string() + " " + (dir_ / "out.dcm").string());
  auto native = LoadDicom(ReadFile(dir_ / "out.dcm"), true, 0);
  ASSERT_FALSE(native->aborting) << native->reason;
  // The native load must return all eight levels unchanged, in row order.
  EXPECT_EQ(GrayLevels(native->bitmap), levels);
}

}  // namespace
