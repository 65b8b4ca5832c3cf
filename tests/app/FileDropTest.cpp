/*
 * Tests dropping file URLs on the input list and on the central view. Each drop is compared with
 * loading the same files through the Open command. The tests check entries, captions, selection,
 * hidden text and error messages. SetUp writes a two-page TIFF and a BMP into a temporary
 * directory.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include "app/AppFakes.h"
#include "app/AppTestImages.h"
#include "widgets/FlatSpeedButton.h"
#include "widgets/ImageMView.h"
#include "widgets/ImageView.h"

namespace {

QMimeData* UrlData(const QList<QUrl>& urls) {
  // The caller owns the returned data.
  auto* data = new QMimeData;
  data->setUrls(urls);
  return data;
}

// Sends a drag-enter and, when it was accepted, the drop; true when the
// target took the drag.
bool DragAndDrop(QWidget& target, const QList<QUrl>& urls) {
  const std::unique_ptr<QMimeData> data(UrlData(urls));
  const QPoint at = target.rect().center();
  // A drop is sent only when the enter event was accepted.
  QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &drop);
  // Reports whether the target accepted the drop itself, not just the enter.
  return drop.isAccepted();
}

std::vector<std::string> TopCaptions(TImageMView& list) {
  std::vector<std::string> captions;
  for (int i = 0; i < list.EntryCount(); ++i) captions.push_back(list.TopCaption(i).Text);
  return captions;
}

class FileDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first page carries no hidden text; the second carries "page two".
    WriteTiffPages({HiddenTextImage(30, 20, 1, "").get(), HiddenTextImage(31, 21, 2, "page two").get()},
                   dir.File("pages.tif"));
    SaveImage(*HiddenTextImage(12, 10, 3, "last one"), dir.File("single.bmp"));
  }
  QUrl Local(const std::string& name) const { return QUrl::fromLocalFile(QString::fromStdString(dir.File(name))); }

  TempDirectory dir;
};

TEST_F(FileDropTest, DroppedFilesLoadAsTheOpenCommandLoadsThem) {
  AppHarness dropped;
  ASSERT_TRUE(DragAndDrop(*dropped.form().ImageMView1->viewport(), {Local("pages.tif"), Local("single.bmp")}));

  AppHarness opened;
  // One dialog answer is queued per click, so each Open command loads one file.
  for (const char* name : {"pages.tif", "single.bmp"}) {
    opened.dialogs.Answer(QString::fromStdString(dir.File(name)));
    opened.form().bt_OpenImageClick();
  }
  TImageMView& list = *dropped.form().ImageMView1;
  EXPECT_EQ(TopCaptions(list), TopCaptions(*opened.form().ImageMView1));
  // Two TIFF pages and the BMP give 3 entries.
  ASSERT_EQ(list.EntryCount(), 3);
  EXPECT_EQ(list.TopCaption(1).Text, "pages.tif - frame 2");
  EXPECT_EQ(list.BottomCaption(2).Text, "12 x 10");
  // The last loaded entry is selected, and its hidden text is shown in Edit1.
  EXPECT_EQ(list.SelectedIndex(), 2);
  EXPECT_EQ(dropped.form().Edit1->text(), QStringLiteral("last one"));
  EXPECT_TRUE(dropped.messages.shown.empty());
}

TEST_F(FileDropTest, TheCentralViewTakesDropsToo) {
  AppHarness app;
  // Loading pages.tif alone selects its second page, whose hidden text is "page two".
  ASSERT_TRUE(DragAndDrop(*app.form().ImageView1, {Local("pages.tif")}));
  EXPECT_EQ(app.form().ImageMView1->EntryCount(), 2);
  EXPECT_EQ(app.form().Edit1->text(), QStringLiteral("page two"));
}

TEST_F(FileDropTest, OnlyLocalFilesAreTaken) {
  AppHarness app;
  TImageMView& list = *app.form().ImageMView1;
  const QUrl remote(QStringLiteral("https://example.org/picture.png"));
  const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(dir.File("")));
  EXPECT_FALSE(DragAndDrop(*list.viewport(), {remote}));
  // A local URL naming a folder is refused like a remote one.
  EXPECT_FALSE(DragAndDrop(*list.viewport(), {folder}));
  EXPECT_EQ(list.EntryCount(), 0);
  // Mixed with a local file, the others are left out.
  EXPECT_TRUE(DragAndDrop(*list.viewport(), {remote, folder, Local("single.bmp")}));
  EXPECT_EQ(TopCaptions(list), std::vector<std::string>{"single.bmp"});
  EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(FileDropTest, AFileThatFailsIsReportedAsTheOpenCommandReportsIt) {
  AppHarness dropped;
  // Whether the drop was accepted is not checked; only the messages and entries are compared.
  DragAndDrop(*dropped.form().ImageMView1->viewport(), {Local("missing.tif")});
  AppHarness opened;
  opened.dialogs.Answer(QString::fromStdString(dir.File("missing.tif")));
  opened.form().bt_OpenImage->click();
  ASSERT_FALSE(opened.messages.shown.empty());
  // The drop must give as many messages as the Open command, and the same first text.
  ASSERT_EQ(dropped.messages.shown.size(), opened.messages.shown.size());
  EXPECT_EQ(dropped.messages.shown[0].text, opened.messages.shown[0].text);
  EXPECT_EQ(dropped.form().ImageMView1->EntryCount(), opened.form().ImageMView1->EntryCount());
}

}  // namespace
