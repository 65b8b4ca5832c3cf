/*
 * Drives the built veilpix command-line tool end to end and checks its exit codes, standard
 * output, standard error and the files it writes. RunCli spawns the tool directly, sends its three
 * standard streams to scratch files in the test's TempDirectory, waits for it, and reads those
 * files back before deleting them. The CliTest fixture writes a 24 by 10 24-bit pattern as in.bmp
 * before each test and keeps the same bitmap in memory, so any result can be compared pixel for
 * pixel. ExpectFailure sets the shape every failure must have. Tests that need Python, heif-enc,
 * ffmpeg or ImageMagick skip themselves when the tool is absent.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Oracle.h"
#include "bitmap/PixelRows.h"
#include "codecs/dicom/DicomFileBuilder.h"
#include "codecs/gif/GifTestSupport.h"
#include "codecs/raw/DngFile.h"
#include "io/FileTypes.h"
#include "io/TestImages.h"

// POSIX requires this declaration; passing it to posix_spawn gives the child this process's
// current environment, which is how the LD_DEBUG test reaches the loader.
extern char** environ;

namespace {

// What one run of the tool produced; exitCode stays -1 when the spawn fails or the child does not
// exit normally, for example when a signal kills it.
struct CliResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Reads the whole file as bytes; a missing or unreadable file yields an empty string rather than
// an error, so a run that never started reads back as empty output.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the built tool without a shell; standard input is empty, or the
// given bytes.
CliResult RunCli(const TempDirectory& dir, const std::vector<std::string>& arguments,
                 const std::optional<std::string>& input = std::nullopt) {
  // The three stream files sit in the test directory under fixed dot names; they are removed again
  // at the end so tests that list the directory only see their own files.
  const std::string outPath = dir.File(".stdout");
  const std::string errPath = dir.File(".stderr");
  const std::string inPath = dir.File(".stdin");
  // The input file is only written when bytes are given; otherwise standard input is /dev/null,
  // which the tool sees as immediate end of file and not as a terminal.
  if (input) std::ofstream(inPath, std::ios::binary) << *input;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The file actions run in the child before exec, so descriptors 0, 1 and 2 are replaced there
  // without touching this process's streams.
  posix_spawn_file_actions_addopen(&actions, 0, input ? inPath.c_str() : "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // The tool's own path becomes argv[0]; the strings are copied into a local vector because
  // posix_spawn wants non-const char pointers, and this vector must outlive the spawn call.
  std::vector<std::string> all{VEILPIX_CLI};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  // argv must end with a null pointer.
  argv.push_back(nullptr);
  CliResult result;
  pid_t pid = 0;
  // A failed spawn leaves exitCode at -1 and the stream files empty or absent, which ReadFile
  // turns into empty strings.
  if (posix_spawn(&pid, VEILPIX_CLI, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // Only a normal exit counts; death by a signal, such as SIGXFSZ when it is not ignored,
    // reports -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  std::filesystem::remove(outPath);
  std::filesystem::remove(errPath);
  // Removing a file that was never created, as inPath is without input, is not an error.
  std::filesystem::remove(inPath);
  return result;
}

// A failure is one error line naming what failed.
void ExpectFailure(const CliResult& result, int exitCode, const std::string& named) {
  EXPECT_EQ(result.exitCode, exitCode) << result.err;
  // rfind with position 0 only matches at the start, so this is a starts-with check.
  EXPECT_EQ(result.err.rfind("veilpix-cli: error: ", 0), 0u) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_NE(result.err.find(named), std::string::npos) << result.err;
}

// Every test gets a fresh TempDirectory plus in.bmp and its in-memory original.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // in.bmp is written before the test body, so tests that list the directory expect it to be
    // there.
    input_ = dir_.File("in.bmp");
    original_ = PatternBitmap(24, 10, px24RGB);
    SaveImage(*original_, input_);
  }

  // Runs the tool with the fixture's directory holding the scratch stream files.
  CliResult Run(const std::vector<std::string>& arguments,
                const std::optional<std::string>& input = std::nullopt) {
    return RunCli(dir_, arguments, input);
  }

  TempDirectory dir_;
  std::string input_;
  std::unique_ptr<TPxBitmap> original_;
};

// Encryption without a seal has no check: a wrong keyword still decrypts with exit 0, only to
// wrong pixels.
TEST_F(CliTest, EncryptThenDecryptRestoresThePixels) {
  const std::string encrypted = dir_.File("enc.bmp");
  const std::string decrypted = dir_.File("dec.bmp");
  ASSERT_EQ(Run({"encrypt", "-k", "secret", input_, encrypted}).exitCode, 0);
  EXPECT_NE(PixelBytes(*LoadImage(encrypted)), PixelBytes(*original_));

  const std::string wrong = dir_.File("wrong.bmp");
  ASSERT_EQ(Run({"decrypt", "-k", "other", encrypted, wrong}).exitCode, 0);
  EXPECT_NE(PixelBytes(*LoadImage(wrong)), PixelBytes(*original_));

  const std::string keyFile = dir_.File("key.txt");
  // The key file holds the right keyword on its first line with a CRLF ending and another line
  // after it; decrypting correctly shows that only the first line is used and the CR is dropped.
  std::ofstream(keyFile, std::ios::binary) << "secret\r\nnot the key\r\n";
  ASSERT_EQ(Run({"decrypt", "--key-file", keyFile, encrypted, decrypted}).exitCode, 0);
  EXPECT_EQ(PixelBytes(*LoadImage(decrypted)), PixelBytes(*original_));
}

// With no -k and a non-terminal standard input, the keyword is read from the first line of input;
// each case is checked by encrypting once with stdin and once with -k set to the expected keyword
// and comparing the two outputs.
TEST_F(CliTest, KeywordFromStandardInputWhenNotATerminal) {
  const std::string prompted = dir_.File("prompted.bmp");
  const std::string given = dir_.File("given.bmp");
  const struct {
    const char* input;
    const char* keyword;
  } cases[] = {
      {"\n", ""}, {"\r\n", ""}, {"line\nsecond\n", "line"}, {"no line end", "no line end"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    ASSERT_EQ(Run({"encrypt", input_, prompted}, std::string(c.input)).exitCode, 0);
    ASSERT_EQ(Run({"encrypt", "-k", c.keyword, input_, given}).exitCode, 0);
    EXPECT_EQ(PixelBytes(*LoadImage(prompted)), PixelBytes(*LoadImage(given)));
  }
}

// Both /dev/null (no input given) and an empty input file offer no line at all, which is a usage
// error with exit 2, not an empty keyword.
TEST_F(CliTest, StandardInputWithoutALineIsNoKeyword) {
  const std::string output = dir_.File("out.bmp");
  ExpectFailure(Run({"encrypt", input_, output}), 2, "no keyword");
  ExpectFailure(Run({"decrypt", input_, output}, std::string()), 2, "no keyword");
  EXPECT_FALSE(std::filesystem::exists(output));
}

// A sealed image grows taller than the 10-row input, info reports the seal, and a keyword
// differing only in case is refused with exit 1 and no output file.
TEST_F(CliTest, SealedImagesOpenOnlyWithTheKeyword) {
  const std::string sealed = dir_.File("sealed.png");
  const std::string opened = dir_.File("opened.tif");
  ASSERT_EQ(Run({"encrypt", "--seal", "-k", "secret", input_, sealed}).exitCode, 0);
  const std::unique_ptr<TPxBitmap> image = LoadImage(sealed);
  EXPECT_GT(image->Height(), 10);
  EXPECT_NE(Run({"info", sealed}).out.find("Sealed=true\n"), std::string::npos);
  EXPECT_NE(Run({"info", input_}).out.find("Sealed=false\n"), std::string::npos);

  ExpectFailure(Run({"decrypt", "-k", "Secret", sealed, opened}), 1,
                "wrong keyword, or the image was changed");
  EXPECT_FALSE(std::filesystem::exists(opened));

  ASSERT_EQ(Run({"decrypt", "-k", "secret", sealed, opened}).exitCode, 0);
  const std::unique_ptr<TPxBitmap> plain = LoadImage(opened);
  // Opening the seal brings back the original 10 rows and exact pixels, and the opened file is no
  // longer sealed.
  EXPECT_EQ(plain->Height(), 10);
  EXPECT_EQ(PixelBytes(*plain), PixelBytes(*original_));
  EXPECT_NE(Run({"info", opened}).out.find("Sealed=false\n"), std::string::npos);
}

// Encrypted, sealed or hidden-text pixels must not go to a lossy save unless --allow-lossy is
// given; each refused case is run again with the flag and must then succeed.
TEST_F(CliTest, ALossySaveOfProtectedImagesNeedsAllowLossy) {
  const std::string sealed = dir_.File("sealed.bmp");
  // The sealed file is used afterwards to show that decrypted pixels may be saved lossily without
  // the flag.
  ASSERT_EQ(Run({"encrypt", "--seal", "-k", "k", input_, sealed}).exitCode, 0);
  const struct {
    std::vector<std::string> arguments;
  } refused[] = {
      {{"encrypt", "-k", "k", input_, dir_.File("out.jpg")}},
      {{"encrypt", "--seal", "-k", "k", input_, dir_.File("out.gif")}},
      {{"hide", "-t", "x", input_, dir_.File("out.pcx"), "--set", "BitsPerSample=8", "--set",
        "SamplesPerPixel=1"}},
      {{"erase", input_, dir_.File("out.tif"), "--set", "TiffCompression=7"}},
      {{"decrypt", "-k", "k", input_, dir_.File("out.jpg")}},
      {{"encrypt", "-k", "k", input_, dir_.File("out.jp2"), "--set", "Jpeg2000Rate=20"}},
      {{"encrypt", "-k", "k", input_, dir_.File("out.webp"), "--set", "WebpLossless=false"}},
      {{"hide", "-t", "x", input_, dir_.File("out.jxl"), "--set", "JxlLossless=false"}},
      {{"hide", "-t", "x", input_, dir_.File("out.wdp"), "--set", "HdpQuantization=30"}},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.arguments.back());
    ExpectFailure(Run(c.arguments), 1, "--allow-lossy");
    std::vector<std::string> arguments = c.arguments;
    // The flag goes right after the command name, in front of all other arguments.
    arguments.insert(arguments.begin() + 1, "--allow-lossy");
    // The streamed rerun is only evaluated when the expectation fails, to show the error text.
    EXPECT_EQ(Run(arguments).exitCode, 0) << Run(arguments).err;
  }
  // Plain pixels may go anywhere: an opened seal, and convert.
  EXPECT_EQ(Run({"decrypt", "-k", "k", sealed, dir_.File("plain.jpg")}).exitCode, 0);
  EXPECT_EQ(Run({"convert", sealed, dir_.File("converted.jpg")}).exitCode, 0);
  // These formats are written losslessly by default, so encrypting into them needs no flag.
  for (const char* kept : {"kept.png", "kept.j2k", "kept.webp", "kept.jxl", "kept.wdp"})
    EXPECT_EQ(Run({"encrypt", "-k", "k", input_, dir_.File(kept)}).exitCode, 0) << kept;
}

// Each file is converted from the BMP, its info must show the expected file type and the format's
// default setting, and converting back must restore the exact pixels.
TEST_F(CliTest, ConvertsToAndFromJpegTwoThousandAndHdPhoto) {
  const struct {
    const char* name;
    const char* fileType;
    const char* field;
  } cases[] = {
      {"p.jp2", "FileType=13\n", "Jpeg2000Rate=0\n"},
      {"p.j2k", "FileType=14\n", "Jpeg2000Rate=0\n"},
      {"p.wdp", "FileType=29\n", "HdpQuantization=1\n"},
  };
  for (const auto& c : cases) {
    const std::string converted = dir_.File(c.name);
    const std::string back = dir_.File(std::string(c.name) + ".bmp");
    ASSERT_EQ(Run({"convert", input_, converted}).exitCode, 0) << c.name;
    const std::string info = Run({"info", converted}).out;
    EXPECT_NE(info.find(c.fileType), std::string::npos) << info;
    EXPECT_NE(info.find(c.field), std::string::npos) << info;
    ASSERT_EQ(Run({"convert", converted, back}).exitCode, 0) << c.name;
    EXPECT_EQ(PixelBytes(*LoadImage(back)), PixelBytes(*original_)) << c.name;
  }
}

// WebP and JPEG XL are written losslessly by default and read back; files
// of libheif's tool are read.
TEST_F(CliTest, ConvertsToAndFromTheFormatsReadThroughLibraries) {
  const struct {
    const char* file;
    const char* fileType;
    const char* setting;
  } written[] = {{"out.webp", "FileType=30\n", "WebpLossless=true\n"},
                 {"out.jxl", "FileType=33\n", "JxlLossless=true\n"}};
  // After the lossless write, info must report the lossless setting and converting back must give
  // the original pixels.
  for (const auto& c : written) {
    SCOPED_TRACE(c.file);
    const std::string path = dir_.File(c.file);
    ASSERT_EQ(Run({"convert", input_, path}).exitCode, 0);
    const CliResult info = Run({"info", path});
    EXPECT_NE(info.out.find(c.fileType), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(c.setting), std::string::npos) << info.out;
    const std::string back = dir_.File("back.bmp");
    ASSERT_EQ(Run({"convert", path, back}).exitCode, 0);
    EXPECT_EQ(PixelBytes(*LoadImage(back)), PixelBytes(*original_));
  }
  // The skip happens after the WebP and JPEG XL checks have already run; only reading HEIC and
  // AVIF needs heif-enc.
  if (std::system("command -v heif-enc > /dev/null") != 0) GTEST_SKIP() << "heif-enc is missing";
  const std::string png = dir_.File("in.png");
  ASSERT_EQ(Run({"convert", input_, png}).exitCode, 0);
  for (const char* name : {"in.heic", "in.avif"}) {
    SCOPED_TRACE(name);
    const std::string heif = dir_.File(name);
    // heif-enc reads a PNG made by the tool; -A asks it for AVIF, and its output is discarded so
    // only the exit status matters.
    const std::string command = std::string("heif-enc ") +
                                (std::string(name).ends_with("avif") ? "-A " : "") + png + " -o " +
                                heif + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string back = dir_.File("heif.bmp");
    ASSERT_EQ(Run({"convert", heif, back}).exitCode, 0);
    // Only the width is checked, since the HEIF encodings are lossy.
    EXPECT_EQ(LoadImage(back)->Width(), 24);
  }
}

// A small DNG and a two-frame 12-bit DICOM file with a window of centre 100 and width 50 are
// written; 16 values fill 4 columns by 2 rows by 2 frames.
TEST_F(CliTest, ConvertsFromCameraRawAndEveryDicomFrame) {
  const std::string camera = dir_.File("camera.dng");
  const std::string scan = dir_.File("scan.dcm");
  WriteFile(camera, raw_test::MakeDng());
  WriteFile(scan, dicom_test::ImageFile({.columns = 4,
                                         .rows = 2,
                                         .frames = 2,
                                         .bitsStored = 12,
                                         .windowCenter = "100",
                                         .windowWidth = "50",
                                         .values = std::vector<int>(16, 90)}));
  // The camera file must not be read through an embedded preview, and the DICOM file must count as
  // two images with its window fields shown.
  const std::string cameraInfo = Run({"info", camera}).out;
  for (const char* line : {"FileType=20\n", "Width=64\n", "RawPreview=false\n"})
    EXPECT_NE(cameraInfo.find(line), std::string::npos) << cameraInfo;
  const std::string scanInfo = Run({"info", scan}).out;
  for (const char* line :
       {"Frame=2\n", "FileType=28\n", "ImageCount=2\n", "DicomWindowCenter=100\n",
        "DicomWindowWidth=50\n", "DicomFrameCount=2\n"})
    EXPECT_NE(scanInfo.find(line), std::string::npos) << scanInfo;

  ASSERT_EQ(Run({"convert", camera, dir_.File("camera.png")}).exitCode, 0);
  EXPECT_EQ(LoadImage(dir_.File("camera.png"))->Width(), 64);
  // A multi-frame input produces one output per frame, numbered from 1 in front of the output
  // name.
  const CliResult frames = Run({"convert", scan, dir_.File("scan.png")});
  ASSERT_EQ(frames.exitCode, 0) << frames.err;
  for (const char* name : {"1_scan.png", "2_scan.png"}) {
    auto frame = LoadImage(dir_.File(name));
    ASSERT_EQ(frame->Width(), 4) << name;
    // The standard DICOM linear window gives ((90 - 99.5) / 49 + 0.5) * 255, about 78.06, which
    // rounds to 78.
    EXPECT_EQ(frame->Scanline(0)[0], 78) << name;  // 90 in the window 75..125
  }
  // Format settings are accepted on convert; a DICOM setting on a camera file still exits 0.
  EXPECT_EQ(Run({"convert", camera, dir_.File("x.png"), "--set", "RawHalfSize=true"}).exitCode, 0);
  EXPECT_EQ(Run({"convert", camera, dir_.File("y.png"), "--set", "DicomWindowWidth=7"}).exitCode,
            0);
}

// The large image libraries load with the first file of their format, not
// with the tool (the loader lists each file it opens under LD_DEBUG=files).
TEST_F(CliTest, ImageLibrariesLoadOnlyForTheirFormat) {
  const std::string scan = dir_.File("scan.dcm");
  WriteFile(scan, dicom_test::ImageFile({.columns = 2, .rows = 2, .values = {1, 2, 3, 4}}));
  // The child inherits LD_DEBUG through environ, so the loader's file list lands in the captured
  // standard error; the variable is cleared at once so later runs are not flooded.
  setenv("LD_DEBUG", "files", 1);
  const CliResult plain = Run({"info", input_});
  const CliResult dicom = Run({"info", scan});
  unsetenv("LD_DEBUG");
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  ASSERT_EQ(dicom.exitCode, 0) << dicom.err;
  // Reading the BMP must load none of the format libraries.
  for (const char* library : {"libveilpix-dicom", "libveilpix-video", "libgdcm", "libraw", "libjxl",
                              "libheif", "libopenjp2", "libjxr", "libwebp", "libavcodec", "libwmf"})
    EXPECT_EQ(plain.err.find(library), std::string::npos) << library;
  // Reading DICOM loads the DICOM plug-in and GDCM but still not the JPEG XL library.
  for (const char* library : {"libveilpix-dicom.so", "libgdcmMSFF"})
    EXPECT_NE(dicom.err.find(library), std::string::npos) << library;
  EXPECT_EQ(dicom.err.find("libjxl"), std::string::npos);
}

TEST_F(CliTest, DamagedDicomFailsNamingTheFile) {
  const std::string scan = dir_.File("bad.dcm");
  // The built DICOM file is damaged; the tool must fail with exit 1, name the file, use the DICOM
  // error prefix, and leave no output.
  WriteFile(scan, dicom_test::DicomFile(dicom_test::Header(0x0010, 0x0010, "OB", 0x7FFFFFF0)));
  const CliResult result = Run({"convert", scan, dir_.File("bad.png")});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("bad.dcm"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("DICOM: "), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(dir_.File("bad.png")));
}

// reveal prints the hidden text and a newline, and only the newline for an image without text;
// erase removes text so the erased copy reveals nothing.
TEST_F(CliTest, HideRevealAndErase) {
  const std::string hidden = dir_.File("hidden.bmp");
  const std::string erased = dir_.File("erased.bmp");
  ASSERT_EQ(Run({"hide", "-t", "meet at noon", input_, hidden}).exitCode, 0);
  EXPECT_EQ(Run({"reveal", hidden}).out, "meet at noon\n");
  EXPECT_EQ(Run({"reveal", input_}).out, "\n");

  const std::string textFile = dir_.File("text.txt");
  std::ofstream(textFile, std::ios::binary) << "from a file\n";
  ASSERT_EQ(Run({"hide", "--text-file", textFile, input_, hidden}).exitCode, 0);
  EXPECT_EQ(Run({"reveal", hidden}).out, "from a file\n");

  ASSERT_EQ(Run({"erase", hidden, erased}).exitCode, 0);
  EXPECT_EQ(Run({"reveal", erased}).out, "\n");
}

// Pillow writes the input and reads the output; the carrier bytes must be
// those the independent layout script expects.
TEST_F(CliTest, HiddenTextLayoutMatchesAnIndependentImplementation) {
  // Needs the Python that runs the oracle scripts; the image is written and read back by Pillow,
  // so the tool is checked against a reader and writer other than its own.
  if (!std::filesystem::exists(VEILPIX_PYTHON)) GTEST_SKIP() << "no Python";
  const int width = 16;
  const int height = 6;
  // PixelBytes gives blue, green, red order; swapping the first and third byte of every triple
  // gives the RGB order Pillow's script takes.
  const std::vector<std::uint8_t> bgr = PixelBytes(*PatternBitmap(width, height, px24RGB, 7));
  std::vector<std::uint8_t> rgb(bgr);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
  const std::string pillowInput = dir_.File("pillow.bmp");
  RunOracle("rgb_pixels.py", "encode RGB " + std::to_string(width) + " " + std::to_string(height) +
                                 " " + ToHex(rgb) + " " + pillowInput);
  const std::string hidden = dir_.File("hidden.bmp");
  const std::string text = "layout";
  // The tool hides the text in the BMP that Pillow wrote, not in one of its own.
  ASSERT_EQ(Run({"hide", "-t", text, pillowInput, hidden}).exitCode, 0);

  // The layout script gets the size, the text length, the BGR pixels and the text bytes, and
  // returns the pixels the tool should write in BGR order.
  std::vector<std::uint8_t> expected = FromHex(RunOracle(
      "hidden_layout.py", std::to_string(width) + " " + std::to_string(height) + " " +
                              std::to_string(text.size()) + " " + ToHex(bgr) + " " +
                              ToHex(std::vector<std::uint8_t>(text.begin(), text.end()))));
  // Turned to RGB again so it can be compared with what Pillow decodes from the tool's output.
  for (std::size_t i = 0; i + 2 < expected.size(); i += 3) std::swap(expected[i], expected[i + 2]);
  EXPECT_EQ(RunOracle("rgb_pixels.py", "decode " + hidden),
            std::to_string(width) + " " + std::to_string(height) + " " + ToHex(expected) + "\n");
}

// Encrypting scrambles the carrier so the text cannot be revealed, and decrypting with the same
// keyword restores the carrier bits exactly, so the text comes back.
TEST_F(CliTest, TextHiddenBeforeEncryptingIsReadableAfterDecrypting) {
  const std::string hidden = dir_.File("hidden.bmp");
  const std::string encrypted = dir_.File("enc.bmp");
  const std::string decrypted = dir_.File("dec.bmp");
  ASSERT_EQ(Run({"hide", "-t", "inside", input_, hidden}).exitCode, 0);
  ASSERT_EQ(Run({"encrypt", "-k", "k", hidden, encrypted}).exitCode, 0);
  EXPECT_NE(Run({"reveal", encrypted}).out, "inside\n");
  ASSERT_EQ(Run({"decrypt", "-k", "k", encrypted, decrypted}).exitCode, 0);
  EXPECT_EQ(Run({"reveal", decrypted}).out, "inside\n");
}

// A 1-bit image reaches the processing object as 24-bit, like the view's copy.
TEST_F(CliTest, OneBitImagesAreProcessedAsTwentyFourBit) {
  const std::string mono = dir_.File("mono.bmp");
  SaveImage(*PatternBitmap(40, 8, px1g), mono);
  const std::string hidden = dir_.File("hidden.bmp");
  // Capacity uses the 24-bit layout: 40 * 8 pixels * 3 bytes / 8 bits is 120, less 8 is 112 bytes.
  EXPECT_EQ(Run({"capacity", mono}).out, std::to_string(40 * 8 * 3 / 8 - 8) + "\n");
  ASSERT_EQ(Run({"hide", "-t", "mono", mono, hidden}).exitCode, 0);
  EXPECT_EQ(Run({"reveal", hidden}).out, "mono\n");
  // The hidden output is saved as 24-bit, not back as 1-bit.
  EXPECT_EQ(LoadImage(hidden)->PixelFormat(), px24RGB);
}

TEST_F(CliTest, InfoAndCapacity) {
  const CliResult info = Run({"info", input_});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  // Lines without a value after the equals sign only need to exist, since their values depend on
  // how the bitmap was saved.
  for (const char* line : {"Frame=1\n", "FileType=5\n", "PixelFormat=px24RGB\n", "Width=24\n",
                           "Height=10\n", "BitsPerSample=8\n", "SamplesPerPixel=3\n", "DpiX=",
                           "DpiY=", "ImageCount=", "HasAlpha=false\n", "BmpCompression=0\n"}) {
    EXPECT_NE(info.out.find(line), std::string::npos) << line;
  }
  // 24 * 10 pixels * 3 bytes / 8 bits is 90, less 8 is 82 bytes.
  EXPECT_EQ(Run({"capacity", input_}).out, std::to_string(24 * 10 * 3 / 8 - 8) + "\n");
}

// Three one-pixel frames at different left offsets on a 4 by 3 screen with a four-colour table;
// each frame must count as one image the full screen size.
TEST_F(CliTest, EveryGifFrameIsOneImage) {
  GifFile file;
  file.screenWidth = 4;
  file.screenHeight = 3;
  file.globalTable = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  for (int i = 0; i < 3; ++i) {
    file.frames.push_back(
        GifFrame{.left = i, .delay = 10 * i, .indices = {static_cast<std::uint8_t>(i)}});
  }
  const std::string gif = dir_.File("anim.gif");
  WriteFile(gif, file.Build());
  const CliResult info = Run({"info", gif});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  for (const char* line : {"Frame=3\n", "Width=4\n", "Height=3\n", "GifImageCount=3\n"}) {
    EXPECT_NE(info.out.find(line), std::string::npos) << line;
  }
  // Frame lines count up to the image count, so no fourth frame may appear.
  EXPECT_EQ(info.out.find("Frame=4\n"), std::string::npos);
  ASSERT_EQ(Run({"convert", gif, dir_.File("frame.png")}).exitCode, 0);
  for (const char* name : {"1_frame.png", "2_frame.png", "3_frame.png"}) {
    EXPECT_EQ(LoadImage(dir_.File(name))->Width(), 4) << name;
  }
}

// A video made by ffmpeg: one image a frame, its budget set on the command
// line, the frames left out told on standard error.
TEST_F(CliTest, EveryVideoFrameIsOneImageWithinTheBudget) {
  // The clip is made with ffmpeg's test source at 10 frames a second, three frames, FFV1 coded; 10
  // frames a second matches the reported delay of 100.
  if (access("/usr/bin/ffmpeg", X_OK) != 0) GTEST_SKIP() << "ffmpeg is missing";
  const std::string video = dir_.File("clip.avi");
  ASSERT_EQ(RunCommand("/usr/bin/ffmpeg -hide_banner -loglevel error -f lavfi -i "
                       "testsrc=size=8x6:rate=10 -frames:v 3 -c:v ffv1 " +
                       video + " 2>&1")
                .status,
            0);
  const CliResult info = Run({"info", video});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  for (const char* line :
       {"Frame=3\n", "FileType=15\n", "Width=8\n", "AviDelay=100\n", "AviCodec=ffv1\n"}) {
    EXPECT_NE(info.out.find(line), std::string::npos) << line;
  }
  const CliResult budget =
      Run({"convert", video, dir_.File("frame.png"), "--set", "AviMaxFrames=2"});
  ASSERT_EQ(budget.exitCode, 0) << budget.err;
  EXPECT_NE(budget.err.find("1 frames past the frame budget"), std::string::npos) << budget.err;
  EXPECT_EQ(LoadImage(dir_.File("2_frame.png"))->Width(), 8);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("3_frame.png")));
}

// Counts matches that may overlap, because each search restarts one byte past the last match.
std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

// PDF and PostScript outputs put every image of the input into one file, one page each, instead of
// numbered files.
TEST_F(CliTest, PdfAndPostScriptNamesGetOnePagePerImageInOneFile) {
  GifFile file;
  file.screenWidth = 4;
  file.screenHeight = 3;
  file.globalTable = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  for (int i = 0; i < 3; ++i)
    file.frames.push_back(GifFrame{.indices = {static_cast<std::uint8_t>(i)}});
  const std::string gif = dir_.File("anim.gif");
  WriteFile(gif, file.Build());
  ASSERT_EQ(Run({"convert", gif, dir_.File("list.pdf")}).exitCode, 0);
  ASSERT_EQ(Run({"convert", gif, dir_.File("list.ps")}).exitCode, 0);
  ASSERT_EQ(Run({"convert", input_, dir_.File("one.pdf")}).exitCode, 0);
  // The trailing space keeps "/Type /Pages" out of the count, leaving only the page objects.
  EXPECT_EQ(Count(ReadFile(dir_.File("list.pdf")), "/Type /Page "), 3u);
  EXPECT_NE(ReadFile(dir_.File("list.pdf")).find("/Count 3 >>"), std::string::npos);
  EXPECT_NE(ReadFile(dir_.File("list.ps")).find("%%Pages: 3\n"), std::string::npos);
  EXPECT_NE(ReadFile(dir_.File("one.pdf")).find("/Count 1 >>"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("1_list.pdf")));
}

// An encrypted page is stored losslessly by default; setting a lossy compression is refused,
// naming the file, unless --allow-lossy is given.
TEST_F(CliTest, ProtectedPagesMustBeLosslessUnlessLossIsAllowed) {
  EXPECT_EQ(Run({"encrypt", "-k", "k", input_, dir_.File("enc.pdf")}).exitCode, 0);
  ExpectFailure(
      Run({"encrypt", "-k", "k", "--set", "PdfCompression=1", input_, dir_.File("dct.pdf")}), 1,
      "dct.pdf");
  EXPECT_FALSE(std::filesystem::exists(dir_.File("dct.pdf")));
  const CliResult allowed = Run({"encrypt", "-k", "k", "--allow-lossy", "--set", "PsCompression=1",
                                 input_, dir_.File("dct.ps")});
  EXPECT_EQ(allowed.exitCode, 0) << allowed.err;
  // With the flag the PostScript keeps the asked-for setting and carries a DCTDecode image.
  EXPECT_NE(ReadFile(dir_.File("dct.ps")).find("/DCTDecode VeilpixImage"), std::string::npos);
}

// Each format is written from the BMP, info must print its fields in this order, and converting
// back must give the original pixels.
TEST_F(CliTest, IconPhotoshopAndMultiPagePcxFilesRoundTripThroughInfoAndConvert) {
  const struct {
    const char* name;
    const char* fields;  // lines info prints for the file
  } cases[] = {
      {"out.ico", "FileType=6\nPixelFormat=px24RGB\nWidth=24\nHeight=10\n"},
      {"out.psd", "FileType=24\nPixelFormat=px24RGB\nWidth=24\nHeight=10\n"},
      {"out.dcx", "FileType=19\nPixelFormat=px24RGB\nWidth=24\nHeight=10\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir_.File(c.name);
    ASSERT_EQ(Run({"convert", input_, file}).exitCode, 0);
    const CliResult info = Run({"info", file});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find(c.fields), std::string::npos) << info.out;
    const std::string back = dir_.File("back.bmp");
    ASSERT_EQ(Run({"convert", file, back}).exitCode, 0);
    EXPECT_EQ(PixelBytes(*LoadImage(back)), PixelBytes(*original_));
  }
  // A cursor is read like an icon and keeps its hot spot.
  std::string cursor = ReadFile(dir_.File("out.ico"));
  // In the ICO header the 2-byte type at offset 2 set to 2 marks a cursor, and in a cursor the
  // first directory entry's field at offset 10 holds the hot spot's X.
  cursor[2] = 2;
  cursor[10] = 5;
  std::ofstream(dir_.File("arrow.cur"), std::ios::binary) << cursor;
  const CliResult info = Run({"info", dir_.File("arrow.cur")});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  for (const char* line : {"FileType=7\n", "IcoImageCount=1\n", "CurHotSpotX=5\n"}) {
    EXPECT_NE(info.out.find(line), std::string::npos) << line;
  }
}

TEST_F(CliTest, EveryImageGoesToOneMultiPagePcxFileAndComesBackAsPages) {
  GifFile file;
  file.screenWidth = 4;
  file.screenHeight = 3;
  file.globalTable = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  for (int i = 0; i < 3; ++i) {
    file.frames.push_back(GifFrame{.left = i, .indices = {static_cast<std::uint8_t>(i)}});
  }
  const std::string gif = dir_.File("anim.gif");
  WriteFile(gif, file.Build());
  // Three GIF frames written to one DCX file must come back as three pages.
  const std::string dcx = dir_.File("pages.dcx");
  // The GIF's record says 2 bits, a depth PCX pages do not have.
  const CliResult saved = Run({"convert", "--set", "BitsPerSample=8", gif, dcx});
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  const CliResult info = Run({"info", dcx});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  for (const char* line : {"Frame=3\n", "DcxImageCount=3\n", "BitsPerSample=8\n"}) {
    EXPECT_NE(info.out.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(info.out.find("Frame=4\n"), std::string::npos);
}

// --set fields change the record used to save, and info reads the same values back from the file,
// in this order.
TEST_F(CliTest, SetChangesTheSavedRecord) {
  const std::string rle = dir_.File("rle.bmp");
  ASSERT_EQ(Run({"convert", "--set", "BmpCompression=1", "--set", "BitsPerSample=8", "--set",
                 "SamplesPerPixel=1", input_, rle})
                .exitCode,
            0);
  const std::string info = Run({"info", rle}).out;
  EXPECT_NE(info.find("BmpCompression=1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("BitsPerSample=8\nSamplesPerPixel=1\n"), std::string::npos) << info;
}

TEST_F(CliTest, ColorManagedLoadsTurnAnEmbeddedProfileIntoSrgb) {
  const std::string profile = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
  // ImageMagick embeds a wide-gamut profile in a PNG copy of the input; a plain load ignores the
  // profile and keeps the exact pixels, while --color-managed converts them to sRGB so they
  // change.
  if (!HaveImageMagick() || !std::filesystem::exists(profile)) GTEST_SKIP() << "no tools";
  const std::string tagged = dir_.File("tagged.png");
  const std::string command =
      std::string(kImageMagick) + " " + input_ + " -profile " + profile + " " + tagged;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string plain = dir_.File("plain.bmp");
  const std::string managed = dir_.File("managed.bmp");
  ASSERT_EQ(Run({"convert", tagged, plain}).exitCode, 0);
  const CliResult result = Run({"convert", "--color-managed", tagged, managed});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(PixelBytes(*LoadImage(plain)), PixelBytes(*original_));
  EXPECT_NE(PixelBytes(*LoadImage(managed)), PixelBytes(*original_));
  // The help text must list the option.
  EXPECT_NE(Run({"--help"}).out.find("--color-managed"), std::string::npos);
}

TEST_F(CliTest, EveryTargaPixmapAndWirelessBitmapExtensionConvertsAndShowsInfo) {
  // A wireless bitmap keeps one bit per pixel; the others keep every byte.
  // WIN and PAM are names to save under only: their files are read as TGA and PPM.
  const struct {
    const char* extension;
    const char* readAs;
    int fileType;
    // An empty field always matches, so WBMP checks no own fields.
    const char* field;  // a line of the format's own fields, or ""
    bool keepsColour;
  } cases[] = {
      {"tga", "tga", ftTGA, "TgaRle=true\n", true},
      {"targa", "targa", ftTGA, "TgaRle=true\n", true},
      {"vda", "vda", ftTGA, "TgaRle=true\n", true},
      {"icb", "icb", ftTGA, "TgaRle=true\n", true},
      {"vst", "vst", ftTGA, "TgaRle=true\n", true},
      {"pix", "pix", ftTGA, "TgaRle=true\n", true},
      {"win", "tga", ftTGA, "TgaRle=true\n", true},
      {"pxm", "pxm", ftPXM, "PxmPlain=false\n", true},
      {"ppm", "ppm", ftPXM, "PxmPlain=false\n", true},
      {"pgm", "pgm", ftPXM, "PxmPlain=false\n", true},
      {"pbm", "pbm", ftPXM, "PxmPlain=false\n", true},
      {"pam", "ppm", ftPXM, "PxmPlain=false\n", true},
      {"wbmp", "wbmp", ftWBMP, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    const std::string converted = dir_.File(std::string("out.") + c.extension);
    const CliResult convert = Run({"convert", input_, converted});
    ASSERT_EQ(convert.exitCode, 0) << convert.err;
    const std::string read = dir_.File(std::string("read_") + c.extension + "." + c.readAs);
    std::filesystem::copy_file(converted, read);
    const CliResult info = Run({"info", read});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("FileType=" + std::to_string(c.fileType) + "\n"), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("Width=24\nHeight=10\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(c.field), std::string::npos) << info.out;
    const std::string back = dir_.File(std::string("back_") + c.extension + ".bmp");
    ASSERT_EQ(Run({"convert", read, back}).exitCode, 0);
    // WBMP keeps one bit per pixel, so its pixels cannot match the colour original.
    if (c.keepsColour) {
      EXPECT_EQ(PixelBytes(*LoadImage(back)), PixelBytes(*original_));
    }
  }
}

// genkey prints a 16-character key and a newline, and writes the same key with a CRLF ending to a
// file only the owner can read or write.
TEST_F(CliTest, GenkeyPrintsAndWritesAPrivateKeyFile) {
  const std::string keyFile = dir_.File("key.txt");
  const CliResult result = Run({"genkey", "--out", keyFile});
  ASSERT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.out.size(), 17u);
  EXPECT_EQ(ReadFile(keyFile), result.out.substr(0, 16) + "\r\n");
  struct stat info {};
  ASSERT_EQ(stat(keyFile.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Each usage error exits 2 with one error line naming the bad command, option, field or missing
// part; --help exits 0.
TEST_F(CliTest, UsageErrorsExitWithTwo) {
  const struct {
    std::vector<std::string> arguments;
    std::string named;
  } cases[] = {
      {{}, "no command"},
      {{"scramble", "a", "b"}, "scramble"},
      {{"encrypt", "-k", "a", "in.bmp"}, "encrypt"},
      {{"reveal", "a", "b"}, "reveal"},
      {{"hide", "in.bmp", "out.bmp"}, "-t"},
      {{"encrypt", "-k", "a", "--key-file", "k", "i", "o"}, "--key-file"},
      {{"reveal", "--set", "JpegQuality=5", "i"}, "--set"},
      {{"convert", "--set", "NoSuchField=1", "i", "o"}, "NoSuchField"},
      {{"convert", "--set", "JpegQuality=high", "i", "o"}, "JpegQuality"},
      {{"convert", "--set", "JpegQuality", "i", "o"}, "JpegQuality"},
      {{"genkey", "--out"}, "--out"},
      {{"decrypt", "--seal", "-k", "a", "i", "o"}, "--seal"},
      {{"convert", "--allow-lossy", "i", "o"}, "--allow-lossy"},
      {{"--version", "x"}, "--version"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    ExpectFailure(Run(c.arguments), 2, c.named);
  }
  EXPECT_EQ(Run({"--help"}).exitCode, 0);
}

// Each runtime failure exits 1, names the file or reason, and leaves the directory holding only
// the three files set up here, so no output or scratch file is left behind.
TEST_F(CliTest, FailuresExitWithOneAndLeaveNoOutput) {
  const std::string missing = dir_.File("missing.bmp");
  const std::string damaged = dir_.File("damaged.bmp");
  std::ofstream(damaged, std::ios::binary) << "BM but nothing after";
  const std::string tiny = dir_.File("tiny.bmp");
  SaveImage(*PatternBitmap(1, 1, px24RGB), tiny);
  const std::string tooLong(200, 'x');
  const struct {
    std::vector<std::string> arguments;
    std::string named;
  } cases[] = {
      {{"info", missing}, "missing.bmp"},
      {{"encrypt", "-k", "a", missing, dir_.File("out.bmp")}, "missing.bmp"},
      {{"encrypt", "-k", "a", damaged, dir_.File("out.bmp")}, "damaged.bmp"},
      {{"encrypt", "--key-file", missing, input_, dir_.File("out.bmp")}, "missing.bmp"},
      {{"hide", "-t", tooLong, input_, dir_.File("out.bmp")}, "capacity"},
      {{"encrypt", "-k", "a", tiny, dir_.File("out.bmp")}, "tiny.bmp"},  // nothing to add
      {{"convert", input_, dir_.File("out.xyz")}, "out.xyz"},
      {{"convert", input_, dir_.File("no_dir/out.bmp")}, "out.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    ExpectFailure(Run(c.arguments), 1, c.named);
    // The stream files RunCli made are already gone, so only files the tool might have written
    // could show up here.
    std::vector<std::string> names = dir_.Names();
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"damaged.bmp", "in.bmp", "tiny.bmp"}));
  }
}

// The unknown extension makes the save fail, and the existing file keeps its old content.
TEST_F(CliTest, AFailedSaveKeepsTheOldOutput) {
  const std::string output = dir_.File("keep.xyz");
  std::ofstream(output, std::ios::binary) << "previous";
  ExpectFailure(Run({"erase", input_, output}), 1, "keep.xyz");
  EXPECT_EQ(ReadFile(output), "previous");
}

// A file size limit stands in for a full disk: the write fails and the
// system's own reason ends the error line.
TEST_F(CliTest, AWriteThatFailsPrintsTheSystemsReason) {
  const std::string output = dir_.File("out.bmp");
  // The lowered limit is inherited by the spawned tool and is restored at once so this test
  // process can write freely again.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // The 24 by 10 BMP needs a 54-byte header plus 10 rows of 72 bytes, 774 bytes, well over 300;
  // the error line fits under it, since standard error also goes to a file under the same limit.
  small.rlim_cur = 300;  // less than the image, more than the error line
  // Ignoring SIGXFSZ is inherited across exec, so the tool's write fails with EFBIG instead of the
  // tool being killed.
  const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const CliResult result = Run({"encrypt", "-k", "k", input_, output});
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldSignal);
  EXPECT_EQ(result.exitCode, 1);
  // The whole error line is fixed: the prefix, the path, and the system's text for EFBIG.
  EXPECT_EQ(result.err,
            "veilpix-cli: error: cannot write " + output + ": " + std::strerror(EFBIG) + "\n");
  EXPECT_FALSE(std::filesystem::exists(output));
}

}  // namespace
