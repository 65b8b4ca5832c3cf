/*
 * Tests the main form's image commands on one loaded image: encrypting and decrypting with the
 * keyword, writing and removing hidden text, the capacity warning, silence on an empty view, and
 * the New Key dialog. SetUp writes a 40 by 30 image hiding "secret" into a temporary folder. It
 * answers the scripted open dialog with that path, opens the file, and keeps the shown pixel bytes
 * in shown for later comparison. The keyword is typed into the key form's Edit2, and each command
 * reads it when clicked.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTimer>

#include "app/AppFakes.h"
#include "app/AppTestImages.h"
#include "widgets/FlatSpeedButton.h"
#include "widgets/ImageMView.h"
#include "widgets/ImageView.h"

namespace {

class ImageCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SaveImage(*HiddenTextImage(40, 30, 7, "secret"), dir.File("in.bmp"));
    // The scripted dialog answers the next open request with this path, so the answer must be
    // queued before bt_OpenImageClick.
    app.dialogs.Answer(QString::fromStdString(dir.File("in.bmp")));
    form().bt_OpenImageClick();
    // Baseline pixels after loading; every restore check compares against them.
    shown = PixelBytes(view());
  }
  TSecretForm& form() { return app.form(); }
  TPxBitmap& view() { return app.form().ImageView1->ViewBitmap(); }
  void SetKeyword(const QString& keyword) { app.keyForm().Edit2->setText(keyword); }

  AppHarness app;
  TempDirectory dir;
  Bytes shown;
};

TEST_F(ImageCommandsTest, EncryptThenDecryptWithTheSameKeywordRestoresPixelsAndText) {
  SetKeyword(QStringLiteral("Ox Tide"));
  form().bt_CryptClick();
  EXPECT_NE(PixelBytes(view()), shown);
  EXPECT_EQ(form().Edit1->text(), QStringLiteral("secret"));  // encrypt leaves the box alone
  // The box is cleared, so text seen after decrypting must come from the image itself.
  form().Edit1->clear();
  form().bt_DecryptImageClick();
  EXPECT_EQ(PixelBytes(view()), shown);
  EXPECT_EQ(form().Edit1->text(), QStringLiteral("secret"));
}

TEST_F(ImageCommandsTest, AnotherKeywordLeavesNoiseAndTheKeywordIsReadAtEachCommand) {
  SetKeyword(QStringLiteral("first"));
  // Encrypting with "first" and decrypting with "second" leaves different pixels and no readable
  // "secret". The second half then expects that encrypting with "second" and decrypting with
  // "first" restores the original pixels.
  form().bt_CryptClick();
  SetKeyword(QStringLiteral("second"));
  form().bt_DecryptImageClick();
  EXPECT_NE(PixelBytes(view()), shown);
  EXPECT_NE(form().Edit1->text(), QStringLiteral("secret"));
  SetKeyword(QStringLiteral("second"));
  form().bt_CryptClick();
  SetKeyword(QStringLiteral("first"));
  form().bt_DecryptImageClick();
  EXPECT_EQ(PixelBytes(view()), shown);
}

TEST_F(ImageCommandsTest, HiddenTextIsWrittenRemovedAndKeptWithAnEmptyBox) {
  form().Edit1->setText(QStringLiteral("new text \u00e9"));
  form().bt_AddHiddenClick();
  // The é comes back as its two UTF-8 bytes, so the text is written into the image as UTF-8.
  EXPECT_EQ(form().ImageView1->ViewProc().ReadHiddenText(), "new text \xc3\xa9");
  form().Edit1->clear();
  form().bt_AddHiddenClick();  // nothing happens with an empty box
  EXPECT_EQ(form().ImageView1->ViewProc().ReadHiddenText(), "new text \xc3\xa9");
  form().Edit1->setText(QStringLiteral("x"));
  // Removing clears the box as well as the image's text, even though the box held "x".
  form().bt_RemoveHiddenTextClick();
  EXPECT_TRUE(form().Edit1->text().isEmpty());
  EXPECT_EQ(form().ImageView1->ViewProc().ReadHiddenText(), "");
  EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(ImageCommandsTest, TooLongTextIsRefusedWithAWarningThatSaysWhatFits) {
  const int room = form().ImageView1->ViewProc().HiddenDataCapacity();  // 40 x 30 x 3 / 8 - 8
  ASSERT_EQ(room, 442);
  // A text of 443 characters, one over the 442 that fit, is refused with a single warning that
  // names the limit.
  form().Edit1->setText(QString(room + 1, QLatin1Char('a')));
  form().bt_AddHiddenClick();
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_TRUE(app.messages.shown[0].text.contains(QStringLiteral("442")));
  EXPECT_EQ(app.messages.shown[0].icon, TMessageIcon::Warning);
  // After the refusal neither the pixels nor the hidden text have changed.
  EXPECT_EQ(PixelBytes(view()), shown);
  EXPECT_EQ(form().ImageView1->ViewProc().ReadHiddenText(), "secret");

  // Exactly room characters fit: no further message, and the whole text is read back.
  form().Edit1->setText(QString(room, QLatin1Char('a')));
  form().bt_AddHiddenClick();
  EXPECT_EQ(app.messages.shown.size(), 1u);
  EXPECT_EQ(form().ImageView1->ViewProc().ReadHiddenText(), std::string(room, 'a'));
}

TEST_F(ImageCommandsTest, CommandsOnTheEmptyViewSayNothing) {
  // Selecting and deleting the only entry leaves the view empty before the commands run.
  app.form().ImageMView1->List().SelectOnly(0);
  form().bt_DeleteInputImagesClick();
  ASSERT_TRUE(form().ImageView1->IsViewEmpty());
  form().Edit1->setText(QStringLiteral("text"));
  form().bt_CryptClick();
  form().bt_DecryptImageClick();
  form().Edit1->setText(QStringLiteral("text"));
  form().bt_AddHiddenClick();
  form().bt_RemoveHiddenTextClick();
  form().bt_AddToOutputClick();
  EXPECT_TRUE(app.messages.shown.empty());
  EXPECT_EQ(form().ImageMView2->EntryCount(), 0);
}

TEST_F(ImageCommandsTest, NewKeyShowsTheKeyDialogModallyAndKeepsItsKeyword) {
  SetKeyword(QStringLiteral("kept"));
  bool wasModal = false;
  // The key dialog runs modally, so the check and the OK click are queued to run inside its event
  // loop and let bt_Key->click() return.
  QTimer::singleShot(0, [&] {
    wasModal = app.keyForm().isVisible() && app.keyForm().isModal();
    app.keyForm().bt_OK->click();
  });
  form().bt_Key->click();
  EXPECT_TRUE(wasModal);
  EXPECT_FALSE(app.keyForm().isVisible());
  // Closed by its close box the second time: the keyword stays in force.
  QTimer::singleShot(0, [&] {
    app.keyForm().Edit2->setText(QStringLiteral("typed"));
    app.keyForm().close();
  });
  form().bt_KeyClick();
  // Closing the dialog without OK keeps the typed keyword, and the encrypt and decrypt below, both
  // with "typed", must restore the pixels.
  EXPECT_EQ(app.keyForm().Keyword(), "typed");
  form().bt_CryptClick();
  SetKeyword(QStringLiteral("typed"));
  form().bt_DecryptImageClick();
  EXPECT_EQ(PixelBytes(view()), shown);
}

}  // namespace
