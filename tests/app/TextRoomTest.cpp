/*
 * Checks the room for hidden text shown in the text box's tooltip and in the status panel. It sets
 * the bytes the image in the view can hold against the byte length of the text, and adds a note
 * when the text does not fit. The room follows the image in the view, and hiding a text that is
 * too long is refused with a message giving both figures.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "app/AppFakes.h"
#include "widgets/ImageView.h"
#include "widgets/Panel.h"

namespace {

// Types the text into the box key by key, as a user would.
void Type(QLineEdit& box, const QString& text) {
  // Each character goes in as a KeyPress carrying its text, so the box edits itself through its
  // own key handling, as it would for a user.
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&box, &press);
  }
}

class TextRoomTest : public ::testing::Test {
 protected:
  TSecretForm& form() { return app.form(); }
  // Fills the fake clipboard with a plain gray image and pastes it into the input list; the room
  // shown then follows that image.
  void Paste(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::gray);
    app.clipboard.image = image;
    form().bt_PasteToInputPaletteClick();
  }
  AppHarness app;
};

TEST_F(TextRoomTest, TooltipAndStatusLineGiveRoomAndTextInBytes) {
  struct Case {
    int width, height;
    QString typed;
    QString room;
  };
  // Worked figures: 100 x 100 gives 3 x 10000 / 8 = 3750 bytes, less 8 header bytes is 3742. 10 x
  // 10 gives 300 / 8 = 37 whole bytes, less 8 is 29. 4 x 4 gives 6 bytes, below the header, so the
  // room shows 0.
  const Case cases[] = {
      // 3 x 100 x 100 / 8 - 8 header bytes.
      {100, 100, QStringLiteral("abc"), QStringLiteral("Room for hidden text: 3742 bytes; this text takes 3")},
      // Two bytes a character outside ASCII.
      {100, 100, QStringLiteral("\u00e9t\u00e9"), QStringLiteral("Room for hidden text: 3742 bytes; this text takes 5")},
      {10, 10, QString(30, QLatin1Char('x')),
       QStringLiteral("Room for hidden text: 29 bytes; this text takes 30 - too long for this image")},
      // A 4 x 4 image holds not even the header.
      {4, 4, QStringLiteral("a"), QStringLiteral("Room for hidden text: 0 bytes; this text takes 1 - too long for this image")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.room.toStdString());
    // Each case pastes a new image, so the room comes from that image, not from the one of the
    // case before.
    Paste(c.width, c.height);
    form().Edit1->clear();
    Type(*form().Edit1, c.typed);
    EXPECT_EQ(form().Edit1->toolTip(), QStringLiteral("Write or Read Hidden Text\n") + c.room);
    EXPECT_EQ(form().Panel5->Caption(), c.room);
  }
}

TEST_F(TextRoomTest, TheRoomFollowsTheImageInTheView) {
  Paste(100, 100);
  form().Edit1->setText(QStringLiteral("ab"));
  EXPECT_TRUE(form().Edit1->toolTip().endsWith(QStringLiteral("3742 bytes; this text takes 2")));
  form().bt_DeleteInputImagesClick();  // the view is empty now
  EXPECT_TRUE(form().Edit1->toolTip().endsWith(QStringLiteral("0 bytes; this text takes 2 - too long for this image")));
}

TEST_F(TextRoomTest, AHideThatDoesNotFitIsRefusedWithTheFigures) {
  Paste(10, 10);
  form().Edit1->setText(QString(30, QLatin1Char('x')));
  // 30 bytes against 29 of room: the hide is refused and the image keeps no hidden text.
  form().bt_AddHiddenClick();
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_EQ(app.messages.shown[0].text,
            QStringLiteral("The text is too long for this image: it holds at most 29 bytes of text, the text takes 30. "
                           "Nothing was hidden."));
  EXPECT_EQ(form().ImageView1->ViewProc().ReadHiddenText(), "");
  // 29 bytes fit.
  form().Edit1->setText(QString(29, QLatin1Char('x')));
  form().bt_AddHiddenClick();
  // Still one message: the 29-byte text fits exactly and is hidden without a warning.
  EXPECT_EQ(app.messages.shown.size(), 1u);
  EXPECT_EQ(form().ImageView1->ViewProc().ReadHiddenText(), std::string(29, 'x'));
}

}  // namespace
