// Colour-managed loads against LittleCMS's own appliers, tificc and jpgicc,
// on files ImageMagick tags with profiles that Debian packages ship, and on
// files the WebP, HEIF and JPEG XL tools make of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Oracle.h"
#include "codecs/bmp/BmpTestSupport.h"
#include "formats/ImageIO.h"
#include "io/ColorManagement.h"
#include "io/MarkerList.h"

namespace {

namespace fs = std::filesystem;

// Gives 40 × 24 pixels, so PatternRgb yields 40 · 24 · 3 = 2880 bytes.
constexpr int kWidth = 40;
constexpr int kHeight = 24;
// Profiles and tools read from fixed system paths. SetUp skips the test when any of these is
// unreadable, except kCmykProfile, which only the CMYK test checks.
constexpr const char* kAdobeRgb = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
constexpr const char* kCmykProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
constexpr const char* kTificc = "/usr/bin/tificc";
constexpr const char* kJpgicc = "/usr/bin/jpgicc";
constexpr const char* kDjpeg = "/usr/bin/djpeg";

// Saturated and mid colours, where a wide-gamut profile moves pixels most.
Bytes PatternRgb() {
  Bytes rgb;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Red runs 0 to 255 across the row and green down the column. For example, x = 20 gives 20 ·
      // 255 / 39 = 130.
      rgb.push_back(static_cast<std::uint8_t>(x * 255 / (kWidth - 1)));
      rgb.push_back(static_cast<std::uint8_t>(y * 255 / (kHeight - 1)));
      // Blue mixes both coordinates modulo 256; for example, x = 3, y = 2 gives 21 + 26 = 47.
      rgb.push_back(static_cast<std::uint8_t>((x * 7 + y * 13) % 256));
    }
  }
  return rgb;
}

// Colour management on for one test.
class ColorManagedScope {
 public:
  // Switches the global colour-management setting for the scope's lifetime. The destructor always
  // sets it back to off, so a load later in the same test sees stored bytes again.
  ColorManagedScope() { SetColorManagement(true); }
  ~ColorManagedScope() { SetColorManagement(false); }
  ColorManagedScope(const ColorManagedScope&) = delete;
  ColorManagedScope& operator=(const ColorManagedScope&) = delete;
};

struct Loaded {
  Bytes rgb;
  bool profileApplied = false;
  bool hasApp2 = false;
};

class IccOracle : public testing::Test {
 protected:
  // GTEST_SKIP here skips the test body, and TearDown still runs.
  void SetUp() override {
    for (const char* needed : {kAdobeRgb, kTificc, kJpgicc, kDjpeg, kImageMagick}) {
      if (access(needed, R_OK) != 0) GTEST_SKIP() << "missing " << needed;
    }
    // mkdtemp replaces the XXXXXX in place, so each test gets its own directory and the names
    // below never collide between tests.
    std::string pattern = "/tmp/veilpix-icc-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // A binary PPM (P6) with maxval 255, followed by the raw pattern. This is the source every
    // tagged file is made from.
    const std::string header =
        "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    Bytes ppm(header.begin(), header.end());
    const Bytes rgb = PatternRgb();
    ppm.insert(ppm.end(), rgb.begin(), rgb.end());
    WriteFile(dir_ / "in.ppm", ppm);
  }
  void TearDown() override {
    // dir_ stays empty when SetUp skipped before mkdtemp, so there is nothing to remove.
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  static void Run(const std::string& command) {
    // A nonzero exit is a fatal failure of this helper and reports the command. Callers that build
    // on the output should not go on after it.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // ImageMagick writes `source` with `profile` attached (not applied).
  std::string Tagged(const std::string& source, const std::string& profile,
                     const std::string& options, const std::string& name) {
    // The options come before -profile, so they shape the written file while the profile is only
    // attached.
    Run(std::string(kImageMagick) + " " + Path(source) + " " + options + " -profile " + profile +
        " " + Path(name));
    return Path(name);
  }

  // The red, green, blue bytes ImageMagick reads from a file.
  Bytes MagickRgb(const std::string& path) {
    const std::string out = Path("dump.rgb");
    // Writes raw 8-bit interleaved samples with no header, in the same layout RgbDump gives for
    // our bitmap.
    Run(std::string(kImageMagick) + " " + path + " -depth 8 rgb:" + out);
    return ReadFile(out);
  }

  // tificc's sRGB pixels of a tagged TIFF.
  Bytes TificcRgb(const std::string& tiff) {
    const std::string out = Path("tificc.tif");
    // tificc writes a TIFF, so its pixels go through MagickRgb to become comparable bytes.
    Run(std::string(kTificc) + " " + tiff + " " + out);
    return MagickRgb(out);
  }

  // Loads under whatever colour-management state is current. A failed load is recorded but still
  // returns the dump. hasApp2 reports whether any kept JPEG marker is APP2.
  static Loaded Load(const std::string& path) {
    TPxBitmap bitmap;
    TImageIO io(&bitmap);
    io.LoadFromFile(path);
    EXPECT_FALSE(io.Aborting()) << io.LastError();
    const TPxMarkerList& markers = io.Params().JpegMarkers;
    return {RgbDump(bitmap), io.Params().InputIccProfile.Applied,
            std::any_of(markers.begin(), markers.end(),
                        [](const TPxMarker& m) { return m.Marker == kJpegApp2; })};
  }

  fs::path dir_;
};

TEST_F(IccOracle, TiffAndPngGiveTificcPixels) {
  const std::string tiff = Tagged("in.ppm", kAdobeRgb, "-compress none", "tagged.tif");
  const std::string png = Tagged("in.ppm", kAdobeRgb, "", "tagged.png");
  const Bytes expected = TificcRgb(tiff);
  // Guards the comparison below: if the profile left colours unchanged, managed and unmanaged
  // loads could not be told apart.
  ASSERT_NE(expected, PatternRgb());  // the profile moves colours
  for (const std::string& path : {tiff, png}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Load(path).rgb, PatternRgb());  // off: the stored bytes
    // The scope lives until the end of this iteration, so the next path's first load is unmanaged
    // again.
    const ColorManagedScope managed;
    const Loaded loaded = Load(path);
    EXPECT_EQ(loaded.rgb, expected);
    EXPECT_TRUE(loaded.profileApplied);
  }
}

// Saving after a managed load must write the converted pixels without the profile. A later
// unmanaged load then finds no profile and still gets tificc's pixels.
TEST_F(IccOracle, AppliedProfileIsNotWrittenAgain) {
  const std::string tiff = Tagged("in.ppm", kAdobeRgb, "-compress none", "tagged.tif");
  const std::string saved = Path("saved.tif");
  {
    const ColorManagedScope managed;
    TPxBitmap bitmap;
    TImageIO io(&bitmap);
    io.LoadFromFile(tiff);
    io.SaveToFile(saved);
    ASSERT_FALSE(io.Aborting()) << io.LastError();
  }
  TPxBitmap bitmap;
  TImageIO io(&bitmap);
  io.LoadFromFile(saved);
  EXPECT_FALSE(io.Params().InputIccProfile.IsLoaded());
  EXPECT_EQ(RgbDump(bitmap), TificcRgb(tiff));
}

TEST_F(IccOracle, CmykTiffGivesTificcPixels) {
  if (access(kCmykProfile, R_OK) != 0) GTEST_SKIP() << "missing " << kCmykProfile;
  const std::string tiff =
      Tagged("in.ppm", kCmykProfile, "-colorspace CMYK -compress none", "cmyk.tif");
  // The unmanaged CMYK load uses the reader's own conversion. The managed one must match tificc
  // and differ from it, which shows the profile was actually used.
  const Bytes formula = Load(tiff).rgb;
  const ColorManagedScope managed;
  const Loaded loaded = Load(tiff);
  EXPECT_EQ(loaded.rgb, TificcRgb(tiff));
  EXPECT_NE(loaded.rgb, formula);
  EXPECT_TRUE(loaded.profileApplied);
}

// jpgicc writes JPEG again, so its pixels carry a second compression:
// exact pixels come from tificc on djpeg's decoding, jpgicc's only near.
TEST_F(IccOracle, JpegGivesTificcPixelsOfItsDecodingAndNearlyJpgiccs) {
  const std::string jpeg = Tagged("in.ppm", kAdobeRgb, "-quality 95", "tagged.jpg");
  // djpeg's decoding of the same JPEG, tagged again and run through tificc, gives the pixels our
  // managed JPEG load must match exactly.
  Run(std::string(kDjpeg) + " -outfile " + Path("decoded.ppm") + " " + jpeg);
  const Bytes exact =
      TificcRgb(Tagged("decoded.ppm", kAdobeRgb, "-compress none", "decoded.tif"));
  // jpgicc's output is re-encoded at quality 100 and then decoded, so its pixels are only near
  // ours.
  Run(std::string(kJpgicc) + " -q 100 " + jpeg + " " + Path("jpgicc.jpg"));
  Run(std::string(kDjpeg) + " -outfile " + Path("jpgicc.ppm") + " " + Path("jpgicc.jpg"));
  const Bytes near = MagickRgb(Path("jpgicc.ppm"));

  // Unmanaged, the profile's APP2 marker stays among the markers. Once the profile is applied, it
  // is gone.
  EXPECT_TRUE(Load(jpeg).hasApp2);
  const ColorManagedScope managed;
  const Loaded loaded = Load(jpeg);
  EXPECT_EQ(loaded.rgb, exact);
  EXPECT_TRUE(loaded.profileApplied);
  EXPECT_FALSE(loaded.hasApp2);
  ASSERT_EQ(loaded.rgb.size(), near.size());
  int worst = 0;
  for (std::size_t i = 0; i < near.size(); ++i)
    worst = std::max(worst, std::abs(loaded.rgb[i] - near[i]));
  // 12 is the largest per-sample distance allowed from jpgicc's pixels.
  EXPECT_LE(worst, 12);
}

// Command templates whose %in and %out are filled in by WithFiles. The program name is the text
// before the first space.
struct LibraryCase {
  const char* name;
  const char* encode;  // makes %out from the tagged PNG %in
  const char* decode;  // makes the picture %out of %in, as stored
  const char* decoded;  // the name of that picture
};

// The tools keep the profile in the file and decode without applying it.
const LibraryCase kLibraryCases[] = {
    {"webp", "cwebp -quiet -lossless -metadata icc %in -o %out", "dwebp -quiet %in -ppm -o %out",
     "webp.ppm"},
    {"heic", "heif-enc -q 90 %in -o %out", "heif-convert %in %out", "heic.png"},
    {"avif", "heif-enc -A -q 90 %in -o %out", "heif-convert %in %out", "avif.png"},
    {"jxl", "cjxl %in %out -d 0", "djxl %in %out", "jxl.ppm"},
};

std::string WithFiles(std::string command, const std::string& in, const std::string& out) {
  // Replaces only the first %in and first %out. For example, "djxl %in %out" with a, b becomes
  // "djxl a b > /dev/null 2>&1".
  command.replace(command.find("%in"), 3, in);
  command.replace(command.find("%out"), 4, out);
  return command + " > /dev/null 2>&1";
}

// Colour-managed loads give tificc's pixels of what the tool decodes.
TEST_F(IccOracle, LibraryFormatsGiveTificcPixelsOfTheirToolsDecoding) {
  const std::string png = Tagged("in.ppm", kAdobeRgb, "", "tagged.png");
  for (const LibraryCase& c : kLibraryCases) {
    SCOPED_TRACE(c.name);
    // For example, "heif-enc -A -q 90 ..." gives "heif-enc".
    const std::string program(c.encode, std::string(c.encode).find(' '));
    // A missing tool counts as a failure rather than a skip, and the loop moves on to the next
    // format.
    if (std::system(("command -v " + program + " > /dev/null").c_str()) != 0) {
      ADD_FAILURE() << "missing " << program;
      continue;
    }
    const std::string file = Path(std::string("tagged.") + c.name);
    Run(WithFiles(c.encode, png, file));
    Run(WithFiles(c.decode, file, Path(c.decoded)));
    const Bytes stored = MagickRgb(Path(c.decoded));
    const Bytes expected =
        TificcRgb(Tagged(c.decoded, kAdobeRgb, "-strip -compress none", "decoded.tif"));
    ASSERT_NE(expected, stored);
    EXPECT_EQ(Load(file).rgb, stored);  // off: the stored bytes
    const ColorManagedScope managed;
    const Loaded loaded = Load(file);
    EXPECT_EQ(loaded.rgb, expected);
    EXPECT_TRUE(loaded.profileApplied);
  }
}

}  // namespace
