/*
 * Drives the main form by key presses to check that Ctrl+V, Ctrl+E, Ctrl+D, Ctrl+O and Ctrl+S run
 * their toolbar commands, and that Delete removes entries only from the list that has the focus.
 * Each test gets its own AppHarness, whose fake clipboard and fake dialogs record what the
 * commands did.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "app/AppFakes.h"
#include "app/AppTestImages.h"
#include "widgets/ImageMView.h"
#include "widgets/ImageView.h"

namespace {

class ShortcutTest : public ::testing::Test {
 protected:
  // Shortcuts reach the form only while its window is active, so each test waits for activation
  // before pressing any key.
  void SetUp() override {
    QApplication::setActiveWindow(&form());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
  }
  TSecretForm& form() { return app.form(); }
  // Only puts a 40 x 30 image in the fake clipboard; nothing is pasted until a paste command runs.
  void Paste() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    app.clipboard.image = image;
  }
  // Takes the key as int so that Qt::Key_* values pass straight in; QTest wants it as Qt::Key.
  void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
  }
  AppHarness app;
};

TEST_F(ShortcutTest, ToolbarCommandsRunFromTheKeyboard) {
  // Ctrl+V pastes into the input list.
  Paste();
  Press(&form(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(form().ImageMView1->EntryCount(), 1);
  const auto plain = PixelBytes(form().ImageView1->ViewBitmap());

  // Ctrl+E encrypts the view's image, Ctrl+D decrypts it again.
  Press(&form(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_NE(PixelBytes(form().ImageView1->ViewBitmap()), plain);
  Press(&form(), Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(PixelBytes(form().ImageView1->ViewBitmap()), plain);

  // Ctrl+O runs the open dialog, Ctrl+S the save dialog (with an output entry).
  Press(&form(), Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(app.dialogs.requests.size(), 1u);
  EXPECT_EQ(app.dialogs.requests[0].kind, TFileDialogRequest::Kind::Open);
  form().bt_AddToOutputClick();
  Press(&form(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(app.dialogs.requests.size(), 2u);
  EXPECT_EQ(app.dialogs.requests[1].kind, TFileDialogRequest::Kind::Save);
}

TEST_F(ShortcutTest, DeleteRemovesTheSelectedEntriesOfTheListWithTheFocus) {
  // Two pastes give two input entries, and adding to output copies one, so both lists hold
  // something before Delete is pressed.
  Paste();
  form().bt_PasteToInputPaletteClick();
  form().bt_PasteToInputPaletteClick();
  form().bt_AddToOutputClick();
  ASSERT_EQ(form().ImageMView1->EntryCount(), 2);
  ASSERT_EQ(form().ImageMView2->EntryCount(), 1);

  form().ImageMView2->setFocus();
  Press(form().ImageMView2, Qt::Key_Delete);
  EXPECT_EQ(form().ImageMView2->EntryCount(), 0);
  EXPECT_EQ(form().ImageMView1->EntryCount(), 2);

  form().ImageMView1->setFocus();
  Press(form().ImageMView1, Qt::Key_Delete);
  EXPECT_EQ(form().ImageMView1->EntryCount(), 1);

  // Elsewhere Delete removes nothing.
  form().Edit1->setFocus();
  Press(form().Edit1, Qt::Key_Delete);
  EXPECT_EQ(form().ImageMView1->EntryCount(), 1);
}

}  // namespace
