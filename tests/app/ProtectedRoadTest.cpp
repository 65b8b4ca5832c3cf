// The road of a protected image through the application: open, hide text,
// encrypt, add, save losslessly, open again after a restart, decrypt.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <memory>
#include <string>
#include <tuple>

#include "Oracle.h"
#include "app/AppFakes.h"
#include "app/AppTestImages.h"
#include "widgets/FlatSpeedButton.h"
#include "widgets/ImageMView.h"
#include "widgets/ImageView.h"

namespace {

// The same keyword and hidden text are used before and after the restart.
const QString kKeyword = QStringLiteral("Ox Tide");
const QString kHiddenText = QStringLiteral("meet at noon");

// Input files written by road_inputs.py.
const char* const kInputs[] = {
    "mono.png",       "mono.tif",         "mono.bmp",          "palette.png", "palette.tif",
    "palette.bmp",    "gray.png",         "gray.tif",          "gray.bmp",    "gray16.png",
    "gray16.tif",     "rgb.png",          "rgb.tif",           "rgb.bmp",     "rgba.png",
    "rgba.tif",       "gray_alpha.png",   "gray_alpha.tif",    "palette_alpha.png",
};


// When filter is −1, the full name is typed and the dialog's filter is ignored. When keepsAlpha is
// false, the alpha channel is not compared after the round trip.
struct SavedAs {
  const char* extension;
  int filter;  // of the save dialog; -1: the name is typed with its extension
  bool keepsAlpha;
};
const SavedAs kOutputs[] = {{"bmp", 5, false}, {"tif", 2, true}, {"png", 4, true},
                            {"tga", -1, true}, {"ppm", -1, true}, {"jp2", 7, true},
                            {"j2k", 8, true},  {"webp", 9, true}, {"jxl", 10, true},
                            {"wdp", 11, true}, {"ico", -1, true}, {"psd", -1, true},
                            {"dcx", -1, false}};

struct ViewState {
  Bytes pixels;
  Bytes alpha;  // empty without an alpha channel
};

// Captures the pixel bytes and, only when an alpha channel exists, its bytes. Images without alpha
// therefore compare as empty alpha.
ViewState StateOf(TPxBitmap& view) {
  return {PixelBytes(view), view.HasAlphaChannel() ? PixelBytes(*view.AlphaChannel()) : Bytes{}};
}

// The dialog reply must be queued before the click that opens the dialog.
void Open(AppHarness& app, const std::string& path) {
  app.dialogs.Answer(QString::fromStdString(path));
  app.form().bt_OpenImage->click();
}

class ProtectedRoadTest : public ::testing::TestWithParam<std::tuple<const char*, SavedAs>> {
 protected:
  // Runs once for the whole suite. Without Pillow, inputs_ stays null and every case skips,
  // instead of generating the inputs again per case.
  static void SetUpTestSuite() {
    if (!HavePillow()) return;
    inputs_ = std::make_unique<TempDirectory>();
    RunOracle("road_inputs.py", inputs_->File(""));
  }
  static void TearDownTestSuite() { inputs_.reset(); }

  static std::unique_ptr<TempDirectory> inputs_;
  TempDirectory dir;
};

std::unique_ptr<TempDirectory> ProtectedRoadTest::inputs_;

TEST_P(ProtectedRoadTest, DecryptingTheSavedFileGivesBackPixelsAlphaAndText) {
  if (!inputs_) GTEST_SKIP() << "Pillow is missing";
  // Each case pairs one input file name with one output format.
  const auto& [input, output] = GetParam();
  const std::string saved = dir.File(std::string("protected.") + output.extension);
  ViewState before;
  {
    AppHarness app;
    Open(app, inputs_->File(input));
    ASSERT_EQ(app.form().ImageMView1->EntryCount(), 1);
    app.form().Edit1->setText(kHiddenText);
    app.form().bt_AddHidden->click();
    // The state is captured after the text is hidden but before encryption, so decryption must
    // restore the image that carries the text.
    before = StateOf(app.form().ImageView1->ViewBitmap());
    app.keyForm().Edit2->setText(kKeyword);
    app.form().bt_Crypt->click();
    // Encryption must change the pixels, or the final comparison would prove nothing.
    ASSERT_NE(PixelBytes(app.form().ImageView1->ViewBitmap()), before.pixels);
    app.form().bt_AddToOutput->click();
    // A typed name carries its extension. Otherwise, the base name and the filter together produce
    // the same file name as saved.
    if (output.filter < 0) {
      app.dialogs.Answer(QString::fromStdString(saved));
    } else {
      app.dialogs.Answer(QString::fromStdString(dir.File("protected")), output.filter);
    }
    app.form().bt_SaveAs->click();
    ASSERT_TRUE(app.messages.shown.empty()) << app.messages.shown[0].text.toStdString();
  }
  // The first harness was destroyed at the end of the scope, so this one starts like a new run
  // with only the saved file.
  AppHarness restarted;
  Open(restarted, saved);
  ASSERT_EQ(restarted.form().ImageMView1->EntryCount(), 1);
  restarted.keyForm().Edit2->setText(kKeyword);
  restarted.form().bt_DecryptImage->click();
  const ViewState after = StateOf(restarted.form().ImageView1->ViewBitmap());
  EXPECT_EQ(after.pixels, before.pixels);
  if (output.keepsAlpha) {
    EXPECT_EQ(after.alpha, before.alpha);
  }
  EXPECT_EQ(restarted.form().Edit1->text(), kHiddenText);
}

// Builds names such as "rgb_png_to_tif" by joining the input, "_to_" and the extension, then
// turning each dot into an underscore.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<const char*, SavedAs>>& info) {
  std::string name = std::string(std::get<0>(info.param)) + "_to_" + std::get<1>(info.param).extension;
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProtectedRoadTest,
                         ::testing::Combine(::testing::ValuesIn(kInputs), ::testing::ValuesIn(kOutputs)), CaseName);

}  // namespace
