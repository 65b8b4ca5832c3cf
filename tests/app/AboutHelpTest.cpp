/*
 * Tests the about box and the help button on an AppHarness over fake services. They cover the
 * box's contents and modality, and the link that opens the maker's address. They also cover how
 * the help document is found, and the warning given when the shell cannot open it.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>
#include <filesystem>

#include "Oracle.h"
#include "app/AppFakes.h"
#include "app/ClickLabel.h"
#include "app/HelpDocument.h"
#include "io/TestImages.h"
#include "widgets/FlatSpeedButton.h"

namespace {

const QString kNoViewer = QStringLiteral(
    "Sorry, but there is no Adobe Acrobat or Adobe Acrobat Reader is installed on your system.");

TEST(AboutBoxTest, ShowsModallyAndClosesWithOk) {
  AppHarness app;
  TAboutBox& box = app.aboutBox();
  EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
  EXPECT_EQ(box.size(), QSize(317, 224));
  EXPECT_EQ(box.ProductName->text(), QStringLiteral("Veilpix Free"));
  EXPECT_EQ(box.Version->text(), QStringLiteral("Version 1.11"));
  EXPECT_EQ(box.ProgramIcon->geometry(), QRect(6, 6, 114, 150));
  EXPECT_EQ(box.SpeedButton1->Caption(), QStringLiteral("Ok"));
  bool wasModal = false;
  // If the about button shows the box modally, the click returns only after the box closes. The
  // zero-delay timer fires inside that loop, records whether the box is visible and modal, and
  // then presses Ok.
  QTimer::singleShot(0, [&] {
    wasModal = box.isVisible() && box.isModal();
    box.SpeedButton1->click();
  });
  app.form().bt_About->click();
  EXPECT_TRUE(wasModal);
  EXPECT_FALSE(box.isVisible());
}

TEST(AboutBoxTest, TheLinkOpensTheMakersAddress) {
  AppHarness app;
  // Even a failed open must not show a message.
  app.shell.succeeds = false;  // a failure shows nothing
  emit app.aboutBox().Label4->clicked();
  ASSERT_EQ(app.shell.opened.size(), 1u);
  EXPECT_EQ(app.shell.opened[0], QUrl(kMakerUrl));
  EXPECT_TRUE(app.messages.shown.empty());
}

class HelpButtonTest : public ::testing::Test {
 protected:
  void Click() { app->form().bt_Help->click(); }
  TempDirectory dir;
  // Created inside each test, after the files are written, because the harness takes the directory
  // at construction.
  std::unique_ptr<AppHarness> app;
};

TEST_F(HelpButtonTest, OpensTheDocumentBesideTheExecutable) {
  // Only the header bytes are written; the fake shell never reads the file.
  WriteFile(dir.File("veilpix_help.pdf"), {'%', 'P', 'D', 'F'});
  app = std::make_unique<AppHarness>(QString::fromStdString(dir.File("")));
  Click();
  ASSERT_EQ(app->shell.opened.size(), 1u);
  EXPECT_EQ(app->shell.opened[0], QUrl::fromLocalFile(QString::fromStdString(dir.File("veilpix_help.pdf"))));
  EXPECT_TRUE(app->messages.shown.empty());
}

TEST_F(HelpButtonTest, NoViewerGivesTheWarningOncePerClick) {
  WriteFile(dir.File("veilpix_help.pdf"), {'%', 'P', 'D', 'F'});
  app = std::make_unique<AppHarness>(QString::fromStdString(dir.File("")));
  app->shell.succeeds = false;
  Click();
  // Each click warns again; nothing suppresses repeats.
  Click();
  ASSERT_EQ(app->messages.shown.size(), 2u);
  EXPECT_EQ(app->messages.shown[0].text, kNoViewer);
  EXPECT_EQ(app->messages.shown[0].caption, QStringLiteral("Warning"));
  EXPECT_EQ(app->messages.shown[0].icon, TMessageIcon::Warning);
}

TEST_F(HelpButtonTest, AMissingDocumentDoesNothingVisible) {
  app = std::make_unique<AppHarness>(QString::fromStdString(dir.File("")));
  // With no document found the shell is never asked, so the failure setting has no effect.
  app->shell.succeeds = false;
  Click();
  EXPECT_TRUE(app->shell.opened.empty());
  EXPECT_TRUE(app->messages.shown.empty());
}

TEST_F(HelpButtonTest, AnInstalledDocumentIsFoundBesideTheBinDirectory) {
  // The installed layout keeps the document under share/doc/veilpix beside the bin directory. Once
  // a copy sits in bin itself, that copy is chosen instead.
  std::filesystem::create_directories(dir.File("bin"));
  std::filesystem::create_directories(dir.File("share/doc/veilpix"));
  WriteFile(dir.File("share/doc/veilpix/veilpix_help.pdf"), {'%', 'P', 'D', 'F'});
  EXPECT_EQ(HelpDocumentPath(QString::fromStdString(dir.File("bin"))),
            QString::fromStdString(dir.File("share/doc/veilpix/veilpix_help.pdf")));
  WriteFile(dir.File("bin/veilpix_help.pdf"), {'%', 'P', 'D', 'F'});
  EXPECT_EQ(HelpDocumentPath(QString::fromStdString(dir.File("bin"))),
            QString::fromStdString(dir.File("bin/veilpix_help.pdf")));
}

}  // namespace
