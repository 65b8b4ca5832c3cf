/*
 * Tests the start-up path. SplashDelay waits on a tick counter that can wrap until the
 * whole-second boundary four seconds on. CreateAppWindows keeps the splash visible during that
 * wait and hides it once the windows are made. The main form starts with an empty view, empties
 * its input list on exit without asking, and reports handler errors in a message box. Fake ticks,
 * shell, clipboard, dialogs and messages are passed in as the user interface services, so each
 * effect can be read back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>

#include "app/AppFakes.h"
#include "app/SplashDelay.h"
#include "app/StartUp.h"
#include "io/TestImages.h"
#include "widgets/FlatSpeedButton.h"
#include "widgets/ImageMView.h"
#include "widgets/ImageView.h"

namespace {

// One start tick and the tick SplashDelay must return. The end is the start rounded down to a
// whole 1000 plus 4000, taken modulo 2^32: 12999 gives 12000 + 4000 = 16000.
struct DelayCase {
  std::uint32_t start;
  std::uint32_t end;  // first tick of the fourth second after the start's
};

class SplashDelayTest : public ::testing::TestWithParam<DelayCase> {};

TEST_P(SplashDelayTest, EndsAtTheFourthWholeSecondThenSleepsOneMillisecond) {
  FakeTicks ticks;
  ticks.now = GetParam().start;
  ticks.step = 1;
  EXPECT_EQ(SplashDelay(ticks), GetParam().end);
  // Whatever the start, exactly one sleep of 1 ms is recorded.
  EXPECT_EQ(ticks.sleeps, std::vector<std::uint32_t>{1});
}

// Across the wrap: from 4294967000 the end is 4294971000 - 2^32 = 3704. From 4294967295 the same
// end is reached one tick past the wrap plus 3704, so 3705 ms.
INSTANTIATE_TEST_SUITE_P(
    Starts, SplashDelayTest,
    ::testing::Values(DelayCase{12000, 16000},            // 4 seconds
                      DelayCase{12999, 16000},            // 3.001 seconds
                      DelayCase{0, 4000},
                      // The counter wraps: same length as everywhere else.
                      DelayCase{4294967000u, 3704},       // 4000 ms, across the wrap
                      DelayCase{4294967295u, 3704},       // 3705 ms
                      DelayCase{4294963999u, 4294967000u}));  // last second before the wrap

TEST(SplashDelayTest, ReadsTheCounterWithoutPausing) {
  FakeTicks ticks;
  ticks.now = 500;
  ticks.step = 250;
  // Start 500 rounds down to 0, so the end is 4000; only one sleep is recorded, however often the
  // counter is read.
  EXPECT_EQ(SplashDelay(ticks), 4000u);
  EXPECT_EQ(ticks.sleeps.size(), 1u);
}

TEST(StartUpTest, SplashStaysUpDuringTheDelayAndGoesAfterTheWindowsAreMade) {
  FakeTicks ticks;
  bool splashSeenDuringDelay = false;
  FakeShell shell;
  FakeClipboard clipboard;
  FakeDialogs dialogs;
  FakeMessages messages;
  TUiServices services{ticks, shell, clipboard, dialogs, messages};
  // The hook runs on each counter read inside the delay, so it sees whether the splash is visible
  // while the delay is running.
  ticks.onRead = [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->objectName() == QStringLiteral("SplashForm") && top->isVisible()) splashSeenDuringDelay = true;
    }
  };
  TAppWindows windows = CreateAppWindows(services, QDir::tempPath());
  // Cleared so that later counter reads no longer run the check.
  ticks.onRead = nullptr;
  EXPECT_TRUE(splashSeenDuringDelay);
  EXPECT_EQ(ticks.sleeps, std::vector<std::uint32_t>{1});
  ASSERT_TRUE(windows.SplashForm && windows.SecretForm && windows.AboutBox && windows.KeyForm);
  EXPECT_FALSE(windows.SplashForm->isVisible());
  EXPECT_FALSE(windows.AboutBox->isVisible());
  EXPECT_FALSE(windows.KeyForm->isVisible());
  EXPECT_EQ(windows.SplashForm->size(), QSize(305, 400));
  EXPECT_TRUE(windows.SplashForm->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(windows.SecretForm->windowTitle(), QStringLiteral("Veilpix Free"));
}

TEST(StartUpTest, FirstShowLeavesTheViewEmpty) {
  AppHarness app;
  // An empty view still holds a 1 x 1 bitmap rather than none.
  EXPECT_TRUE(app.form().ImageView1->IsViewEmpty());
  EXPECT_EQ(app.form().ImageView1->ViewBitmap().Width(), 1);
  EXPECT_EQ(app.form().ImageView1->ViewBitmap().Height(), 1);
}

TEST(StartUpTest, ClosingEmptiesTheInputListWithoutAQuestion) {
  AppHarness app;
  TSecretForm& form = app.form();
  TPxBitmap image;
  image.SetLocation(pxMemory);
  image.Allocate(4, 4, px24RGB);
  image.Fill(0x336699);
  // One entry in each list. The input entry gets its image through AppendEntry and SetEntryImage,
  // the output entry through AppendBitmapEntry.
  form.ImageMView1->SetEntryImage(form.ImageMView1->AppendEntry(), image);
  form.ImageMView2->AppendBitmapEntry(image);
  form.bt_ExitClick();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.ImageMView1->EntryCount(), 0);
  EXPECT_EQ(form.ImageMView2->EntryCount(), 1);  // goes with the window
  // No message shown means exit did not ask before dropping the input images.
  EXPECT_TRUE(app.messages.shown.empty());
}

TEST(StartUpTest, HandlerErrorsAreShownInAMessageBox) {
  AppHarness app;
  // The fake dialog answers the key form's open with a path that cannot be opened, so the handler
  // fails.
  app.dialogs.Answer(QStringLiteral("/nonexistent/dir/key.txt"));
  app.keyForm().bt_Open->click();
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_TRUE(app.messages.shown[0].text.contains(QStringLiteral("/nonexistent/dir/key.txt")));
  EXPECT_EQ(app.messages.shown[0].caption, QStringLiteral("Veilpix Free"));
}

}  // namespace
