/*
 * Drives the key dialog through an AppHarness and checks what the user would see: widget texts and
 * geometry, generated keywords, saving and opening key files, and the remembered seal choice. File
 * dialogs are answered by queuing a reply (Answer or Cancel) on the harness fakes before the
 * button is clicked, because the dialog consumes that reply during the click. Written files land
 * in a TempDirectory, and reported errors are read back from app.messages. The seal test clears
 * QSettings before and after it runs, so no stored choice leaks into other tests.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <sys/stat.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <set>

#include "Oracle.h"
#include "app/AppFakes.h"
#include "app/AppSettings.h"
#include "io/TestImages.h"
#include "key/KeyGenerator.h"
#include "widgets/FlatSpeedButton.h"

namespace {

// Each test gets a fresh harness and an empty temporary directory. key() always returns that
// harness's key form.
class KeyFormTest : public ::testing::Test {
 protected:
  TKeyForm& key() { return app.keyForm(); }
  AppHarness app;
  TempDirectory dir;
};

TEST_F(KeyFormTest, LayoutAndTexts) {
  EXPECT_EQ(key().windowTitle(), QStringLiteral("New Key"));
  EXPECT_EQ(key().size(), QSize(274, 213));  // one row more for the seal check box
  EXPECT_EQ(key().Label1->text(), QStringLiteral("Enter Key for Decrypt and Encrypt Image"));
  EXPECT_EQ(key().Edit2->geometry(), QRect(12, 41, 127, 21));
  const struct {
    TFlatSpeedButton* button;
    const char* caption;
    const char* tooltip;
    QRect rect;
  } buttons[] = {
      {key().bt_GenerateKey, "Generate Key", "Generate New Key", {147, 27, 94, 48}},
      {key().bt_Open, "Open Key", "Open Key from File", {31, 79, 94, 48}},
      {key().bt_Save, "Save Key", "Save Key to File", {147, 79, 94, 48}},
  };
  // The three top buttons share one style, 32-pixel glyphs and 94 x 48 sizes. The OK button is
  // checked separately because its glyph is smaller.
  for (const auto& b : buttons) {
    EXPECT_EQ(b.button->Caption(), QString::fromUtf8(b.caption));
    EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.tooltip));
    EXPECT_EQ(b.button->geometry(), b.rect);
    EXPECT_TRUE(b.button->OfficeStyle());
    EXPECT_EQ(b.button->GlyphSize(), 32);
  }
  EXPECT_EQ(key().bt_OK->Caption(), QStringLiteral("Ok"));
  EXPECT_EQ(key().bt_OK->geometry(), QRect(95, 170, 85, 37));
  EXPECT_EQ(key().CheckBox1->text(), QStringLiteral("Seal (strong encryption)"));
  EXPECT_EQ(key().CheckBox1->geometry(), QRect(31, 134, 210, 21));
  EXPECT_EQ(key().bt_OK->GlyphSize(), 24);
}

TEST_F(KeyFormTest, GeneratedKeywordsHaveSixteenDifferentCharactersOfThePool) {
  key().bt_GenerateKey->click();
  const std::string keyword = key().Keyword();
  // The length must be 16, and the set of its characters must also be 16, which proves that no
  // character repeats.
  ASSERT_EQ(keyword.size(), 16u);
  EXPECT_EQ(std::set<char>(keyword.begin(), keyword.end()).size(), 16u);
  // Streaming c into the failure message names the character that is not in KeyAlphabet.
  for (char c : keyword) EXPECT_NE(KeyAlphabet.find(c), std::string_view::npos) << c;
}

TEST_F(KeyFormTest, SavingWritesOneLineReadableByTheOwnerOnly) {
  key().Edit2->setText(QStringLiteral("abc"));
  app.dialogs.Answer(QString::fromStdString(dir.File("MyKey")));
  key().bt_Save->click();
  ASSERT_EQ(app.dialogs.requests.size(), 1u);
  // The dialog proposes "MyKey" without an extension and offers the text-file filter. The answered
  // name also has no extension, yet the file appears as MyKey.txt.
  EXPECT_EQ(app.dialogs.requests[0].initialFileName, QStringLiteral("MyKey"));
  EXPECT_EQ(app.dialogs.requests[0].filters[0].text, QStringLiteral("Text File (*.txt)"));
  // The file holds exactly five bytes, so nothing follows the single line.
  EXPECT_EQ(ReadFile(dir.File("MyKey.txt")), (std::vector<std::uint8_t>{97, 98, 99, 13, 10}));
  struct stat info {};
  ASSERT_EQ(stat(dir.File("MyKey.txt").c_str(), &info), 0);
  // The mask keeps only the permission bits: read and write for the owner, none for group or
  // others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(KeyFormTest, TheSealChoiceIsRememberedBetweenRuns) {
  // Clearing first makes the first harness start unchecked, whatever earlier runs stored.
  QSettings().clear();
  {
    // Ending each scope destroys its harness, so the next harness behaves like a new run that
    // reads the stored choice.
    AppHarness first;
    EXPECT_FALSE(first.keyForm().Seal());
    first.keyForm().CheckBox1->click();
    EXPECT_TRUE(first.keyForm().Seal());
  }
  {
    AppHarness second;
    EXPECT_TRUE(second.keyForm().CheckBox1->isChecked());
    // Unchecking in the second run is also stored, which is why the third run reads false.
    second.keyForm().CheckBox1->click();
  }
  AppHarness third;
  EXPECT_FALSE(third.keyForm().Seal());
  QSettings().clear();
}

TEST_F(KeyFormTest, SavingAnEmptyKeywordShowsNoDialog) {
  // Edit2 is empty at start-up, so the click returns before any file dialog is requested.
  key().bt_Save->click();
  EXPECT_TRUE(app.dialogs.requests.empty());
}

// The first line is kept with its spaces, a bare LF also ends it, and an empty first line or an
// empty file yields empty text.
TEST_F(KeyFormTest, OpeningTakesTheFirstLineWhole) {
  struct Case {
    std::string content;
    QString keyword;
  } cases[] = {
      {"  two spaces  \r\nsecond\r\n", QStringLiteral("  two spaces  ")},
      {"lf\nnext", QStringLiteral("lf")},
      {"\r\nsecond", QString()},
      {"", QString()},
  };
  for (const Case& c : cases) {
    // Resetting to "old" in every case makes an empty result prove that the text was replaced, not
    // left alone.
    key().Edit2->setText(QStringLiteral("old"));
    WriteFile(dir.File("k.txt"), std::vector<std::uint8_t>(c.content.begin(), c.content.end()));
    app.dialogs.Answer(QString::fromStdString(dir.File("k.txt")));
    key().bt_Open->click();
    EXPECT_EQ(key().Edit2->text(), c.keyword) << c.content;
  }
  EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(KeyFormTest, AFileThatCannotBeReadIsReportedAndTheBoxKeepsItsText) {
  key().Edit2->setText(QStringLiteral("old"));
  // The file is never created, so reading it fails.
  app.dialogs.Answer(QString::fromStdString(dir.File("absent.txt")));
  key().bt_Open->click();
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_TRUE(app.messages.shown[0].text.contains(QStringLiteral("absent.txt")));
  EXPECT_EQ(key().Edit2->text(), QStringLiteral("old"));
}

TEST_F(KeyFormTest, CancelledDialogsChangeNothing) {
  key().Edit2->setText(QStringLiteral("old"));
  // A Cancel is queued separately for each click, because each dialog consumes one reply.
  app.dialogs.Cancel();
  key().bt_Open->click();
  app.dialogs.Cancel();
  key().bt_Save->click();
  EXPECT_EQ(key().Edit2->text(), QStringLiteral("old"));
  // Neither cancelled dialog may create a file.
  EXPECT_TRUE(dir.Names().empty());
}

}  // namespace
