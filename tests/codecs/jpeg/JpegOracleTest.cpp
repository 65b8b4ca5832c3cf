/*
 * Compares the JPEG codec with libjpeg's command-line tools, ImageMagick, Pillow and exiftool.
 * Each test gets a fresh temporary directory holding a PPM of the test picture. Make runs a tool
 * on it with $in and $out filled in, and Djpeg decodes any file to RGB bytes. Decode cases keep
 * our pixels within a tolerance of djpeg's. Encode cases need djpeg to give identical pixels for
 * our file and cjpeg's with the same settings, and the metadata cases check that exiftool and our
 * reader each read what the other wrote.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "Oracle.h"
#include "codecs/jpeg/JpegTestSupport.h"
#include "support/CommandOutput.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 37;
constexpr int kHeight = 23;
constexpr const char* kCjpeg = "/usr/bin/cjpeg";
constexpr const char* kDjpeg = "/usr/bin/djpeg";
constexpr const char* kExiftool = "/usr/bin/exiftool";

// Red, green, blue bytes of the test picture.
Bytes PatternRgb() { return RgbDump(*PhotoImage(kWidth, kHeight)); }

// The pixel bytes of a binary PNM file, gray expanded to red, green, blue.
Bytes PnmPixels(const Bytes& file) {
  std::string text(file.begin(), file.end());
  std::istringstream in(text);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  in >> magic >> width >> height >> maximum;
  // The header is read as text; the pixels start one byte past the maximum value, skipping the
  // single whitespace byte after it.
  const std::size_t start = static_cast<std::size_t>(in.tellg()) + 1;
  const Bytes data(file.begin() + static_cast<std::ptrdiff_t>(start), file.end());
  // P6 is already RGB; any other magic is taken as one gray byte per pixel and tripled.
  if (magic == "P6") return data;
  Bytes rgb;
  for (std::uint8_t v : data) rgb.insert(rgb.end(), {v, v, v});
  return rgb;
}

Bytes PpmOf(const Bytes& rgb, int width, int height) {
  const std::string header =
      "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  Bytes ppm(header.begin(), header.end());
  ppm.insert(ppm.end(), rgb.begin(), rgb.end());
  return ppm;
}

class JpegOracle : public testing::Test {
 protected:
  void SetUp() override {
    // Skipped when cjpeg or djpeg is not executable at its fixed path.
    if (access(kCjpeg, X_OK) != 0 || access(kDjpeg, X_OK) != 0) GTEST_SKIP() << "no cjpeg/djpeg";
    std::string pattern = "/tmp/veilpix-jpeg-XXXXXX";
    // mkdtemp replaces the six X's in place, so the string then names the created directory.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    WriteFile(dir_ / "in.ppm", PpmOf(PatternRgb(), kWidth, kHeight));
  }
  void TearDown() override {
    // The directory is empty when SetUp was skipped before creating it, and then nothing is
    // removed.
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // A failing command is recorded, but the test goes on.
  void Run(const std::string& command) { EXPECT_EQ(std::system(command.c_str()), 0) << command; }

  // A file made by a tool; "$in" and "$out" stand for the PPM and the file.
  Bytes Make(std::string command) {
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"$in", Path("in.ppm")}, {"$out", Path("made.jpg")}}) {
      // Every occurrence of each key is replaced, so a command may name $in or $out more than
      // once.
      for (std::size_t at; (at = command.find(key)) != std::string::npos;)
        command.replace(at, key.size(), value);
    }
    Run(command);
    // The result is always read from made.jpg, whatever tool ran.
    return ReadFile(Path("made.jpg"));
  }

  Bytes Djpeg(const Bytes& file, const std::string& options = {}) {
    // The bytes go to decode.jpg for djpeg; the options, such as -scale, come before the output
    // switch.
    WriteFile(Path("decode.jpg"), file);
    Run(std::string(kDjpeg) + " " + options + " -pnm -outfile " + Path("decode.pnm") + " " +
        Path("decode.jpg"));
    return PnmPixels(ReadFile(Path("decode.pnm")));
  }

  fs::path dir_;
};

struct DecodeCase {
  const char* name;
  const char* tool;  // "$in" and "$out" are filled in
  const char* djpegOptions;
  std::function<void(TPxIOParams&)> set;
  // Largest per-byte difference allowed from djpeg's pixels; 0 asks for an exact match.
  int tolerance;
};

class JpegDecodeOracle : public JpegOracle, public testing::WithParamInterface<DecodeCase> {};

TEST_P(JpegDecodeOracle, DecodesLikeDjpeg) {
  const DecodeCase& c = GetParam();
  // ImageMagick and Pillow cases are told apart by their command text and skipped when those
  // libraries are missing.
  if (std::string(c.tool).find("/usr/bin/convert") == 0 && !HaveImageMagick())
    GTEST_SKIP() << "no ImageMagick";
  if (std::string(c.tool).find("python3") != std::string::npos && !HavePillow())
    GTEST_SKIP() << "no Pillow";
  const Bytes file = Make(c.tool);
  ASSERT_FALSE(file.empty());
  const auto loaded = LoadJpeg(file, c.set);
  ASSERT_FALSE(loaded->aborting);
  const Bytes expected = Djpeg(file, c.djpegOptions);
  const Bytes ours = RgbDump(loaded->bitmap);
  // Equal sizes also show that our scaling reached the same dimensions as djpeg's -scale.
  ASSERT_EQ(ours.size(), expected.size());
  int worst = 0;
  // The worst absolute difference over all bytes is what must meet the tolerance.
  for (std::size_t i = 0; i < ours.size(); ++i)
    worst = std::max(worst, std::abs(ours[i] - expected[i]));
  EXPECT_LE(worst, c.tolerance);
}

// Cases that need no reader or writer setting pass this lambda.
const auto kNoSetting = [](TPxIOParams&) {};

// Only the CMYK cases allow a difference of 1. JpegScale 2 is paired with 1/2 and 4 with 1/8, and
// JpegDctMethod 1 and 2 with fast and float.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegDecodeOracle,
    testing::Values(
        DecodeCase{"CjpegBaseline", "/usr/bin/cjpeg -quality 85 -outfile $out $in", "", kNoSetting,
                   0},
        DecodeCase{"CjpegProgressive", "/usr/bin/cjpeg -progressive -outfile $out $in", "",
                   kNoSetting, 0},
        DecodeCase{"CjpegGray", "/usr/bin/cjpeg -grayscale -outfile $out $in", "", kNoSetting, 0},
        DecodeCase{"CjpegRgb", "/usr/bin/cjpeg -rgb -outfile $out $in", "", kNoSetting, 0},
        DecodeCase{"Cjpeg2x1Optimised", "/usr/bin/cjpeg -sample 2x1 -optimize -outfile $out $in",
                   "", kNoSetting, 0},
        DecodeCase{"CjpegRestarts", "/usr/bin/cjpeg -restart 1 -outfile $out $in", "", kNoSetting,
                   0},
        DecodeCase{"HalfScale", "/usr/bin/cjpeg -outfile $out $in", "-scale 1/2",
                   [](TPxIOParams& p) { p.JpegScale = 2; }, 0},
        DecodeCase{"EighthScale", "/usr/bin/cjpeg -outfile $out $in", "-scale 1/8",
                   [](TPxIOParams& p) { p.JpegScale = 4; }, 0},
        DecodeCase{"FastDct", "/usr/bin/cjpeg -outfile $out $in", "-dct fast",
                   [](TPxIOParams& p) { p.JpegDctMethod = 1; }, 0},
        DecodeCase{"FloatDct", "/usr/bin/cjpeg -outfile $out $in", "-dct float",
                   [](TPxIOParams& p) { p.JpegDctMethod = 2; }, 0},
        DecodeCase{"MagickBaseline", "/usr/bin/convert $in -quality 90 $out", "", kNoSetting, 0},
        DecodeCase{"MagickProgressive", "/usr/bin/convert $in -interlace JPEG $out", "", kNoSetting,
                   0},
        DecodeCase{"MagickGray", "/usr/bin/convert $in -colorspace Gray $out", "", kNoSetting, 0},
        DecodeCase{"MagickCmyk", "/usr/bin/convert $in -colorspace CMYK $out", "", kNoSetting, 1},
        DecodeCase{"PillowCmyk",
                   "/usr/bin/python3 -c \"from PIL import Image; "
                   "Image.open('$in').convert('CMYK').save('$out', quality=90)\"",
                   "", kNoSetting, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct EncodeCase {
  const char* name;
  std::function<void(TPxIOParams&)> set;
  const char* cjpegOptions;  // the same settings for cjpeg
};

class JpegEncodeOracle : public JpegOracle, public testing::WithParamInterface<EncodeCase> {};

// Our file carries the same compressed picture as cjpeg's with the same
// settings, so djpeg decodes both to the same pixels.
TEST_P(JpegEncodeOracle, DecodesInDjpegLikeCjpegsFile) {
  auto bitmap = PhotoImage(kWidth, kHeight);
  TPxIOParams params;
  GetParam().set(params);
  // Our writer and cjpeg start from the same picture, which SetUp stored as in.ppm.
  const Bytes ours = SaveJpeg(*bitmap, params);
  const Bytes theirs =
      Make(std::string(kCjpeg) + " " + GetParam().cjpegOptions + " -outfile $out $in");
  EXPECT_EQ(Djpeg(ours), Djpeg(theirs));
}

// The Defaults row gives the writer's settings when nothing is set, quality 80 and 2x2 sampling;
// JpegSubsampling 0 goes with 2x1 and 2 with 1x1.
INSTANTIATE_TEST_SUITE_P(
    Cases, JpegEncodeOracle,
    testing::Values(EncodeCase{"Defaults", kNoSetting, "-quality 80 -sample 2x2"},
                    EncodeCase{"Quality50Sampling2x1",
                               [](TPxIOParams& p) {
                                 p.JpegQuality = 50;
                                 p.JpegSubsampling = 0;
                               },
                               "-quality 50 -sample 2x1"},
                    EncodeCase{"Sampling1x1", [](TPxIOParams& p) { p.JpegSubsampling = 2; },
                               "-quality 80 -sample 1x1"},
                    EncodeCase{"Progressive", [](TPxIOParams& p) { p.JpegProgressive = true; },
                               "-quality 80 -sample 2x2 -progressive"},
                    EncodeCase{"Optimised", [](TPxIOParams& p) { p.JpegOptimalHuffman = true; },
                               "-quality 80 -sample 2x2 -optimize"},
                    EncodeCase{"Gray", [](TPxIOParams& p) { p.JpegColorSpace = jcsGray; },
                               "-quality 80 -grayscale"},
                    EncodeCase{"Rgb", [](TPxIOParams& p) { p.JpegColorSpace = jcsRgb; },
                               "-quality 80 -rgb"},
                    EncodeCase{"FastDct", [](TPxIOParams& p) { p.JpegDctMethod = 1; },
                               "-quality 80 -sample 2x2 -dct fast"},
                    EncodeCase{"Smoothing", [](TPxIOParams& p) { p.JpegSmoothing = 30; },
                               "-quality 80 -sample 2x2 -smooth 30"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JpegOracle, OurCmykFileOpensInPillowAsCmyk) {
  if (!HavePillow()) GTEST_SKIP() << "no Pillow";
  auto bitmap = PhotoImage(kWidth, kHeight);
  TPxIOParams params;
  params.JpegColorSpace = jcsCmyk;
  WriteFile(Path("cmyk.jpg"), SaveJpeg(*bitmap, params));
  // The oracle script answers with the mode, width and height on one line.
  EXPECT_EQ(RunOracle("jpeg_pillow.py", "info " + Path("cmyk.jpg")),
            "CMYK " + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n");
}

class JpegMetadataOracle : public JpegOracle {
 protected:
  void SetUp() override {
    // Skipped before the base SetUp, so without exiftool no directory or PPM is made.
    if (access(kExiftool, X_OK) != 0) GTEST_SKIP() << "no exiftool";
    JpegOracle::SetUp();
  }
  std::string Exiftool(const std::string& arguments) {
    // stderr is merged in, so any warning also lands in the returned text.
    const CommandOutput output = RunCommand(std::string(kExiftool) + " " + arguments + " 2>&1");
    EXPECT_EQ(output.status, 0) << arguments << ": " << output.text;
    return output.text;
  }
};

TEST_F(JpegMetadataOracle, ExiftoolReadsWhatWeStore) {
  auto bitmap = PhotoImage(kWidth, kHeight);
  TPxIOParams params;
  params.ExifHasData = true;
  params.ExifMake = "Veilpix Camera";
  params.ExifModel = "Model 7";
  params.ExifArtist = "Someone";
  // Record 2, datasets 5 and 25, are what exiftool prints as ObjectName and Keywords.
  params.IPTC.Add(2, 5, Bytes{'T', 'i', 't', 'l', 'e'});
  params.IPTC.Add(2, 25, Bytes{'k', 'e', 'y'});
  params.XmpData =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
      "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
      "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>image/jpeg</dc:format>"
      "</rdf:Description></rdf:RDF></x:xmpmeta>";
  params.ExifThumbnail = PhotoImage(16, 12);
  WriteFile(Path("ours.jpg"), SaveJpeg(*bitmap, params));
  // -s3 prints bare values, one per line, in the order asked.
  EXPECT_EQ(Exiftool("-s3 -Make -Model -Artist -IPTC:ObjectName -IPTC:Keywords -XMP:Format " +
                     Path("ours.jpg")),
            "Veilpix Camera\nModel 7\nSomeone\nTitle\nkey\nimage/jpeg\n");
  // The thumbnail is an old-style JPEG page that exiftool extracts whole.
  Exiftool("-b -ThumbnailImage " + Path("ours.jpg") + " > " + Path("thumb.jpg"));
  const auto thumbnail = LoadJpeg(ReadFile(Path("thumb.jpg")));
  EXPECT_FALSE(thumbnail->aborting);
  EXPECT_EQ(thumbnail->bitmap.Width(), 16);
  EXPECT_EQ(thumbnail->bitmap.Height(), 12);
}

TEST_F(JpegMetadataOracle, WeReadWhatExiftoolStores) {
  // cjpeg's output lands in made.jpg, which exiftool then edits in place.
  Make(std::string(kCjpeg) + " -outfile $out $in");
  Exiftool(
      "-q -overwrite_original -Make=Maker -Model=Cam -Orientation#=6 -XResolution=72 "
      "-YResolution=72 -ResolutionUnit=inches -IPTC:ObjectName=Name "
      "-IPTC:Keywords=one -IPTC:Keywords=two -XMP:Title=Heading " +
      Path("made.jpg"));
  const auto loaded = LoadJpeg(ReadFile(Path("made.jpg")));
  ASSERT_FALSE(loaded->aborting);
  EXPECT_TRUE(loaded->params.ExifHasData);
  EXPECT_EQ(loaded->params.ExifMake, "Maker");
  EXPECT_EQ(loaded->params.ExifModel, "Cam");
  EXPECT_EQ(loaded->params.ExifOrientation, 6);
  std::vector<std::string> iptc;
  // Each entry becomes record:dataset=text, so the two keywords show up as separate entries.
  for (const TPxIPTCInfo& e : loaded->params.IPTC.Entries())
    iptc.push_back(std::to_string(e.Record) + ":" + std::to_string(e.Dataset) + "=" +
                   std::string(e.Data.begin(), e.Data.end()));
  EXPECT_NE(std::find(iptc.begin(), iptc.end(), "2:5=Name"), iptc.end());
  EXPECT_NE(std::find(iptc.begin(), iptc.end(), "2:25=one"), iptc.end());
  EXPECT_NE(std::find(iptc.begin(), iptc.end(), "2:25=two"), iptc.end());
  EXPECT_NE(loaded->params.XmpData.find("Heading"), std::string::npos);
  // Saved again, exiftool still finds everything.
  WriteFile(Path("again.jpg"), SaveJpeg(loaded->bitmap, loaded->params));
  EXPECT_EQ(Exiftool("-s3 -Make -Orientation# -IPTC:ObjectName -XMP:Title " + Path("again.jpg")),
            "Maker\n6\nName\nHeading\n");
}

}  // namespace
