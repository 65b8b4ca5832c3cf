// The open command on files of the formats read through libraries: each
// made by the format's own tool gives one entry of the picture's size.

#include <gtest/gtest.h>

#include <string>

#include "Oracle.h"
#include "app/AppFakes.h"
#include "app/AppTestImages.h"
#include "widgets/FlatSpeedButton.h"
#include "widgets/ImageMView.h"

namespace {

// One case per file. The tool is probed first, and the command builds the file from in.png in the
// test directory.
struct MadeByTool {
  const char* file;
  const char* tool;     // the program that must be installed
  const char* command;  // makes `file` from in.png (%s: the directory)
};

const MadeByTool kFiles[] = {
    {"lossless.webp", "cwebp", "cwebp -quiet -lossless %s/in.png -o %s/lossless.webp"},
    {"lossy.webp", "cwebp", "cwebp -quiet %s/in.png -o %s/lossy.webp"},
    {"picture.heic", "heif-enc", "heif-enc %s/in.png -o %s/picture.heic"},
    {"picture.heif", "heif-enc", "heif-enc %s/in.png -o %s/picture.heif"},
    {"picture.avif", "heif-enc", "heif-enc -A %s/in.png -o %s/picture.avif"},
    {"picture.jxl", "cjxl", "cjxl %s/in.png %s/picture.jxl"},
};

// Replaces every "%s" with dir, searching again from the start after each replacement.
std::string Expand(std::string command, const std::string& dir) {
  for (std::size_t at; (at = command.find("%s")) != std::string::npos;) command.replace(at, 2, dir);
  return command;
}

class OpenFormatsTest : public ::testing::TestWithParam<MadeByTool> {};

TEST_P(OpenFormatsTest, OpenGivesOneEntryOfThePicturesSize) {
  const MadeByTool& made = GetParam();
  // `command -v` exits with a non-zero status when the tool is not found, so the case is skipped
  // instead of failed.
  if (RunCommand(std::string("command -v ") + made.tool + " > /dev/null").status != 0)
    GTEST_SKIP() << made.tool << " is missing";
  TempDirectory dir;
  SaveImage(*PatternBitmap(24, 16, px24RGB), dir.File("in.png"));
  // Drops the final character of the empty-name path before it is substituted, because the command
  // adds its own "/" before each file name.
  const std::string command = Expand(made.command, dir.File("").substr(0, dir.File("").size() - 1));
  ASSERT_EQ(RunCommand(command + " > /dev/null 2>&1").status, 0) << command;
  AppHarness app;
  app.dialogs.Answer(QString::fromStdString(dir.File(made.file)));
  app.form().bt_OpenImage->click();
  // The streamed message is evaluated only when the assertion fails, so shown[0] is read only when
  // it exists.
  ASSERT_TRUE(app.messages.shown.empty()) << app.messages.shown[0].text.toStdString();
  ASSERT_EQ(app.form().ImageMView1->EntryCount(), 1);
  EXPECT_EQ(app.form().ImageMView1->TopCaption(0).Text, made.file);
  // The caption must give the 24 x 16 size of the pattern written to in.png.
  EXPECT_EQ(app.form().ImageMView1->BottomCaption(0).Text, "24 x 16");
}

// Test names may hold only letters, digits and underscores, so each dot in the file name becomes
// an underscore.
INSTANTIATE_TEST_SUITE_P(Files, OpenFormatsTest, ::testing::ValuesIn(kFiles),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           for (char& c : name) c = c == '.' ? '_' : c;
                           return name;
                         });

}  // namespace
