// Sealed images and the lossy-save warning in the application.

#include <gtest/gtest.h>

#include <QSettings>

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <filesystem>
#include <string>

#include "Oracle.h"
#include "app/AppFakes.h"
#include "app/AppSettings.h"
#include "app/AppTestImages.h"
#include "proc/ImageSeal.h"
#include "widgets/FlatSpeedButton.h"
#include "widgets/ImageMView.h"
#include "widgets/ImageView.h"

namespace {

const QString kKeyword = QStringLiteral("Ox Tide");
const std::string kHiddenText = "meet at noon";
constexpr int kJpegFilter = 0;
constexpr int kPngFilter = 4;

// Every test starts and ends with cleared QSettings, because the seal choice is stored between
// runs and would otherwise preset the check box. SetUp writes a 37 x 23 input image that carries
// the hidden text.
class SealTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings().clear();
    input = dir.File("input.bmp");
    SaveImage(*HiddenTextImage(37, 23, 5, kHiddenText), input);
  }
  void TearDown() override { QSettings().clear(); }

  static void Open(AppHarness& app, const std::string& path) {
    app.dialogs.Answer(QString::fromStdString(path));
    app.form().bt_OpenImage->click();
  }
  static TPxBitmap& View(AppHarness& app) { return app.form().ImageView1->ViewBitmap(); }
  static void SaveAs(AppHarness& app, const std::string& path, int filter) {
    app.dialogs.Answer(QString::fromStdString(path), filter);
    app.form().bt_SaveAs->click();
  }
  // Opens the input, encrypts it (sealed or not) and adds it to the output.
  void EncryptAndAdd(AppHarness& app, bool seal) {
    Open(app, input);
    // click() toggles the box, so this depends on the unchecked start that SetUp guarantees.
    if (seal) app.keyForm().CheckBox1->click();
    app.keyForm().Edit2->setText(kKeyword);
    app.form().bt_Crypt->click();
    app.form().bt_AddToOutput->click();
  }

  TempDirectory dir;
  std::string input;
};

TEST_F(SealTest, ASealedImageSavedLosslesslyDecryptsAfterARestart) {
  // Three lossless formats with their filter indices: PNG 4, BMP 5 and TIFF 2.
  for (const auto& [extension, filter] : {std::pair{"png", kPngFilter}, {"bmp", 5}, {"tif", 2}}) {
    SCOPED_TRACE(extension);
    const std::string saved = dir.File(std::string("sealed.") + extension);
    Bytes before;
    {
      AppHarness app;
      Open(app, input);
      before = PixelBytes(View(app));
      // setChecked(true) sets the box regardless of its current state, unlike the toggling click.
      app.keyForm().CheckBox1->setChecked(true);
      app.keyForm().Edit2->setText(kKeyword);
      app.form().bt_Crypt->click();
      ASSERT_TRUE(ReadSealHeader(View(app)).has_value());
      // Sealing makes the image taller than its original 23 rows. After decryption, the height
      // returns to 23.
      EXPECT_GT(View(app).Height(), 23);
      app.form().bt_AddToOutput->click();
      SaveAs(app, dir.File("sealed"), filter);
      ASSERT_TRUE(app.messages.shown.empty()) << app.messages.shown[0].text.toStdString();
      // A lossless format must not trigger the lossy-save question.
      EXPECT_TRUE(app.messages.asked.empty());
    }
    AppHarness restarted;
    Open(restarted, saved);
    restarted.keyForm().Edit2->setText(kKeyword);
    restarted.form().bt_DecryptImage->click();
    EXPECT_TRUE(restarted.messages.shown.empty());
    EXPECT_EQ(View(restarted).Height(), 23);
    EXPECT_EQ(PixelBytes(View(restarted)), before);
    EXPECT_EQ(restarted.form().Edit1->text().toStdString(), kHiddenText);
  }
}

TEST_F(SealTest, AWrongKeywordIsRefusedWithAMessageAndTheViewKept) {
  AppHarness app;
  EncryptAndAdd(app, true);
  const Bytes sealed = PixelBytes(View(app));
  app.form().Edit1->setText(QStringLiteral("kept"));
  // The keyword differs only in letter case and must still be refused.
  app.keyForm().Edit2->setText(QStringLiteral("ox tide"));
  app.form().bt_DecryptImage->click();
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_TRUE(app.messages.shown[0].text.contains(QStringLiteral("wrong keyword, or the image was changed")));
  // A refused decryption leaves both the sealed pixels and the text box unchanged.
  EXPECT_EQ(PixelBytes(View(app)), sealed);
  EXPECT_EQ(app.form().Edit1->text(), QStringLiteral("kept"));
}

TEST_F(SealTest, SavingProtectedImagesLossilyAsksFirst) {
  const std::string jpeg = dir.File("out.jpg");
  for (bool seal : {false, true}) {
    SCOPED_TRACE(seal ? "sealed" : "compatible");
    std::filesystem::remove(jpeg);
    AppHarness app;
    EncryptAndAdd(app, seal);
    SaveAs(app, jpeg, kJpegFilter);  // the fake user cancels
    ASSERT_EQ(app.messages.asked.size(), 1u);
    EXPECT_TRUE(app.messages.asked[0].text.contains(QStringLiteral("JPEG")));
    EXPECT_FALSE(std::filesystem::exists(jpeg));
    // After the cancelled question, no file exists and the progress bar is hidden again.
    EXPECT_TRUE(app.form().ProgressBar2->isHidden());

    // Queuing a yes answer lets the second save go ahead, after the question is asked once more.
    app.messages.answers.push_back(true);
    SaveAs(app, jpeg, kJpegFilter);
    EXPECT_EQ(app.messages.asked.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(jpeg));
  }
}

TEST_F(SealTest, HiddenTextAndPlainImagesAreToldApart) {
  AppHarness app;
  const std::string plain = dir.File("plain.bmp");
  // An image with empty hidden text counts as plain, so saving it as JPEG asks nothing.
  SaveImage(*HiddenTextImage(20, 10, 3, ""), plain);
  Open(app, plain);
  app.form().bt_AddToOutput->click();
  SaveAs(app, dir.File("plain.jpg"), kJpegFilter);
  EXPECT_TRUE(app.messages.asked.empty());  // nothing to protect
  EXPECT_TRUE(std::filesystem::exists(dir.File("plain.jpg")));

  Open(app, input);  // carries hidden text
  app.form().bt_AddToOutput->click();
  // Filter 1 (GIF) is treated as lossy for an image carrying hidden text, so it asks. The PNG save
  // after it does not.
  SaveAs(app, dir.File("hidden.gif"), 1);
  EXPECT_EQ(app.messages.asked.size(), 1u);
  SaveAs(app, dir.File("hidden.png"), kPngFilter);
  EXPECT_EQ(app.messages.asked.size(), 1u);  // lossless: no question
}

}  // namespace
