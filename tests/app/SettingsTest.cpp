/*
 * Checks that the last folder used in an open or save dialog, and the window size at closing, are
 * kept in QSettings and come back in a fresh AppHarness, which plays the next run. Settings are
 * cleared before and after each test, so stored values never carry over from one test to the next.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>

#include "app/AppFakes.h"
#include "app/AppSettings.h"
#include "app/AppTestImages.h"
#include "widgets/ImageMView.h"

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { QSettings().clear(); }
  void TearDown() override { QSettings().clear(); }
  TempDirectory dir;
};

TEST_F(SettingsTest, DialogsStartInTheFolderLastUsedEvenInTheNextRun) {
  SaveImage(*HiddenTextImage(8, 8, 1, ""), dir.File("in.bmp"));
  // The folder both dialogs of the next run must start in, as an absolute path, which is the form
  // the stored value is compared in.
  const QString folder = QDir(QString::fromStdString(dir.File(""))).absolutePath();
  {
    AppHarness app;
    app.dialogs.Answer(QString::fromStdString(dir.File("in.bmp")));
    app.form().bt_OpenImageClick();
    app.form().bt_AddToOutputClick();
    app.dialogs.Answer(QString::fromStdString(dir.File("out.bmp")));
    app.form().bt_SaveAsClick();
    ASSERT_EQ(app.dialogs.requests.size(), 2u);
    EXPECT_TRUE(app.dialogs.requests[0].directory.isEmpty());  // nothing used yet
  }
  // A second harness reads what the first one stored; its dialogs are cancelled, because only the
  // start folder of each request matters.
  AppHarness next;
  next.dialogs.Cancel();
  next.form().bt_OpenImageClick();
  // Save As needs an output entry to have something to save, so one is appended straight to the
  // output list.
  next.form().ImageMView2->AppendBitmapEntry(*HiddenTextImage(8, 8, 1, ""));
  next.dialogs.Cancel();
  next.form().bt_SaveAsClick();
  ASSERT_EQ(next.dialogs.requests.size(), 2u);
  EXPECT_EQ(next.dialogs.requests[0].directory, folder);
  EXPECT_EQ(next.dialogs.requests[1].directory, folder);
}

TEST_F(SettingsTest, TheWindowComesBackAtTheSizeItClosedWith) {
  {
    AppHarness app;
    app.form().resize(1000, 640);
    app.form().close();
  }
  AppHarness next;
  EXPECT_EQ(next.form().size(), QSize(834, 519));  // windows are made at the design size
  RestoreWindowSize(next.form());
  EXPECT_EQ(next.form().size(), QSize(1000, 640));
  // A stored size below the smallest window gives the smallest.
  QSettings().setValue(QStringLiteral("window/size"), QSize(300, 200));
  RestoreWindowSize(next.form());
  EXPECT_EQ(next.form().size(), next.form().minimumSize());
}

}  // namespace
