/*
 * Exercises the output image list: adding the view's image, numbering, deleting, copying to the
 * clipboard, and the Save As command. Saving covers multi-page TIF, PDF and PS files, numbered
 * single files, extensions taken from the chosen filter, and empty selections. Failure cases check
 * that an existing file keeps its bytes and that one message names the file. Entries are told
 * apart by width, and PageWidths reloads a saved file to read those widths back.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QLineEdit>
#include <QProgressBar>
#include <csignal>
#include <filesystem>

#include "Oracle.h"
#include "app/AppFakes.h"
#include "app/AppTestImages.h"
#include "widgets/BitmapImage.h"
#include "widgets/FlatSpeedButton.h"
#include "widgets/ImageMView.h"
#include "widgets/ImageView.h"

namespace {

// Indexes into the save dialog's filter list; index 2 is confirmed as TIFF further down. The
// dialog preselects index 0.
constexpr int kTiffFilter = 2;
constexpr int kJpegFilter = 0;

class OutputListTest : public ::testing::Test {
 protected:
  TSecretForm& form() { return app.form(); }
  TImageMView& output() { return *app.form().ImageMView2; }

  // Adds an image of `width` x 10 pixels, so that entries can be told apart.
  void AddImage(int width) {
    TImageView& view = *form().ImageView1;
    view.ViewBitmap().Assign(*PatternBitmap(width, 10, px24RGB, width));
    view.Update();
    // Calls the click handler directly, so the add uses whatever bitmap was just assigned to the
    // view.
    form().bt_AddToOutputClick();
  }
  // Selection order matters: multi-page saves write pages in the order the entries were selected.
  void SelectInOrder(std::initializer_list<int> indexes) {
    output().ClearSelection();
    for (int i : indexes) output().List().Select(i);
  }
  void SaveAs(const std::string& name, int filter = kJpegFilter) {
    app.dialogs.Answer(QString::fromStdString(name), filter);
    form().bt_SaveAs->click();
  }
  // Loads the file into a fresh list through TImageMIO and returns each entry's width. A false
  // Aborting means the load succeeded; otherwise LastError is reported.
  std::vector<int> PageWidths(const std::string& path) {
    TImageList list;
    TImageMIO io(&list);
    io.LoadFile(path);
    EXPECT_FALSE(io.Aborting) << io.LastError();
    std::vector<int> widths;
    for (int i = 0; i < list.EntryCount(); ++i) widths.push_back(list.EntryWidth(i));
    return widths;
  }

  AppHarness app;
  TempDirectory dir;
};

// Worked numbering: two adds give "Output Image 1" and "2". Deleting entry 0 leaves "Output Image
// 2" alone, and the next add renumbers every entry to 1 and 2.
TEST_F(OutputListTest, AddNumbersEveryEntryAndDeleteLeavesGapsUntilTheNextAdd) {
  AddImage(11);
  AddImage(11);
  ASSERT_EQ(output().EntryCount(), 2);
  EXPECT_EQ(output().BottomCaption(0).Text, "Output Image 1");
  EXPECT_EQ(output().BottomCaption(1).Text, "Output Image 2");
  EXPECT_TRUE(output().BottomCaption(1).Transparent);
  EXPECT_TRUE(output().TopCaption(1).Text.empty());
  // The entry just added becomes the single selected entry.
  EXPECT_EQ(output().SelectedIndex(), 1);
  EXPECT_EQ(output().SelectedCount(), 1);
  SelectInOrder({0});
  form().SpeedButton5Click();
  ASSERT_EQ(output().EntryCount(), 1);
  EXPECT_EQ(output().BottomCaption(0).Text, "Output Image 2");
  AddImage(12);
  EXPECT_EQ(output().BottomCaption(0).Text, "Output Image 1");
  EXPECT_EQ(output().BottomCaption(1).Text, "Output Image 2");
}

TEST_F(OutputListTest, AddDoesNothingOnTheEmptyViewOfStartUp) {
  form().bt_AddToOutputClick();
  EXPECT_EQ(output().EntryCount(), 0);
}

TEST_F(OutputListTest, CopyPutsTheCurrentEntryOnTheClipboard) {
  // With an empty list, the copy leaves the clipboard image null.
  form().bt_CopyFromOutputPaletteClick();
  EXPECT_TRUE(app.clipboard.image.isNull());
  AddImage(11);
  AddImage(13);
  // Selecting 1 and then 0 makes entry 0, of width 11, the current entry, and that is the one
  // copied.
  SelectInOrder({1, 0});
  form().bt_CopyFromOutputPaletteClick();
  EXPECT_EQ(app.clipboard.image.size(), QSize(11, 10));
  EXPECT_EQ(app.clipboard.image, BitmapToImage(*output().EntryBitmap(0)));
}

TEST_F(OutputListTest, TifNameSavesTheSelectedEntriesAsPagesInSelectionOrder) {
  AddImage(11);
  AddImage(12);
  AddImage(13);
  SelectInOrder({2, 0, 1});
  SaveAs(dir.File("out.tif"));
  // The selection 2, 0, 1 maps to widths 13, 11, 12, so the pages follow the selection order, not
  // the list order.
  EXPECT_EQ(PageWidths(dir.File("out.tif")), (std::vector<int>{13, 11, 12}));
  EXPECT_FALSE(form().ProgressBar2->isVisible());
  EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(OutputListTest, PdfAndPsNamesSaveTheSelectedEntriesAsPagesOfOneFile) {
  AddImage(11);
  AddImage(12);
  AddImage(13);
  SelectInOrder({2, 0, 1});
  for (const char* name : {"out.pdf", "out.ps"}) {
    SCOPED_TRACE(name);
    SaveAs(dir.File(name));
    const std::vector<std::uint8_t> bytes = ReadFile(dir.File(name));
    const std::string file(bytes.begin(), bytes.end());
    // One image per page, in the order of selection.
    const std::size_t first = file.find("/Width 13 ");
    const std::size_t second = file.find("/Width 11 ");
    const std::size_t third = file.find("/Width 12 ");
    EXPECT_TRUE(first < second && second < third && third != std::string::npos);
  }
  std::vector<std::string> names = dir.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"out.pdf", "out.ps"}));
  const std::vector<std::uint8_t> pdf = ReadFile(dir.File("out.pdf"));
  // Each file also declares three pages: the PDF page tree counts 3, and the PS header lists 3
  // pages.
  EXPECT_NE(std::string(pdf.begin(), pdf.end()).find("/Count 3 >>"), std::string::npos);
  const std::vector<std::uint8_t> ps = ReadFile(dir.File("out.ps"));
  EXPECT_NE(std::string(ps.begin(), ps.end()).find("%%Pages: 3\n"), std::string::npos);
  EXPECT_TRUE(app.messages.shown.empty());
}

// Files follow list order, not selection order. Entry 1 (width 12) becomes 1_img.png and entry 4
// (width 15) becomes 2_img.png.
TEST_F(OutputListTest, SeveralSelectedEntriesGoToNumberedFilesInListOrder) {
  for (int width = 11; width <= 15; ++width) AddImage(width);
  SelectInOrder({4, 1});
  SaveAs(dir.File("img.png"));
  std::vector<std::string> names = dir.Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"1_img.png", "2_img.png"}));
  EXPECT_EQ(PageWidths(dir.File("1_img.png")), std::vector<int>{12});
  EXPECT_EQ(PageWidths(dir.File("2_img.png")), std::vector<int>{15});
}

// Only the last added entry is selected, so even a TIF name takes the single-image path. The
// upper-case extension is kept as typed.
TEST_F(OutputListTest, OneSelectedEntryWithACapitalTifGoesThroughTheSingleImageSave) {
  AddImage(11);
  AddImage(12);
  SaveAs(dir.File("img.TIF"));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"img.TIF"});
  EXPECT_EQ(PageWidths(dir.File("img.TIF")), std::vector<int>{12});
}

TEST_F(OutputListTest, ATypedNameTakesTheSelectedFiltersExtension) {
  AddImage(11);
  // The typed name has no extension, so ".tif" is taken from filter 2.
  SaveAs(dir.File("result"), kTiffFilter);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"result.tif"});
  ASSERT_EQ(app.dialogs.requests.size(), 1u);
  const TFileDialogRequest& request = app.dialogs.requests[0];
  EXPECT_EQ(request.kind, TFileDialogRequest::Kind::Save);
  // The dialog still preselects JPEG; the filter chosen in the previous answer does not change
  // this.
  EXPECT_EQ(request.filterIndex, kJpegFilter);
  ASSERT_EQ(request.filters.size(), 12u);
  EXPECT_EQ(request.filters[kTiffFilter].text, QStringLiteral("TIFF Bitmap (TIF)"));
  EXPECT_EQ(request.filters[6].text, QStringLiteral("OS/2 Bitmap (BMP)"));
  EXPECT_EQ(request.filters[7].text, QStringLiteral("JPEG2000 (JP2)"));
  EXPECT_EQ(request.filters[8].text, QStringLiteral("JPEG2000 Code Stream (J2K)"));
  EXPECT_EQ(request.filters[9].text, QStringLiteral("WebP (WEBP)"));
  EXPECT_EQ(request.filters[10].text, QStringLiteral("JPEG XL (JXL)"));
  EXPECT_EQ(request.filters[11].text, QStringLiteral("HD Photo (WDP)"));
  // With the preselected JPEG filter the name becomes result.jpg.
  SaveAs(dir.File("result"));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"result.jpg", "result.tif"}));
  EXPECT_TRUE(app.messages.shown.empty());
}

// With no selection, a PNG name writes nothing, while a TIF name creates a zero-byte file.
TEST_F(OutputListTest, NothingSelectedGivesAnEmptyTifAndNoOtherFile) {
  AddImage(11);
  output().ClearSelection();
  SaveAs(dir.File("none.png"));
  EXPECT_TRUE(dir.Names().empty());
  SaveAs(dir.File("none.tif"));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"none.tif"});
  EXPECT_EQ(std::filesystem::file_size(dir.File("none.tif")), 0u);
}

TEST_F(OutputListTest, CancelledOrEmptySavesDoNothing) {
  // The list is empty, so the save returns before opening a dialog.
  form().bt_SaveAsClick();
  EXPECT_TRUE(app.dialogs.requests.empty());  // no dialog for an empty list
  AddImage(11);
  app.dialogs.Cancel();
  form().bt_SaveAsClick();
  EXPECT_FALSE(form().ProgressBar2->isVisible());
  EXPECT_TRUE(dir.Names().empty());
}

TEST_F(OutputListTest, AFailedSaveNamesTheFileAndKeepsTheOldOne) {
  // Root ignores directory permissions, so the save would succeed and the test would prove
  // nothing.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  AddImage(11);
  const std::string target = dir.File("keep.bmp");
  WriteFile(target, {1, 2, 3});
  const std::string folder = std::filesystem::path(target).parent_path().string();
  // Mode 0500 lets the owner read and enter the folder but not create files in it.
  chmod(folder.c_str(), 0500);  // the folder cannot be written
  SaveAs(target);
  // Write permission is restored before any assertion, so an early return still leaves a folder
  // that can be cleaned up.
  chmod(folder.c_str(), 0700);
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_TRUE(app.messages.shown[0].text.contains(QStringLiteral("keep.bmp")));
  EXPECT_EQ(ReadFile(target), (std::vector<std::uint8_t>{1, 2, 3}));
}

// A file size limit makes the write fail half-way, as a full disk does; it
// holds for root too.
TEST_F(OutputListTest, AWriteThatFailsHalfWayKeepsTheOldFileAndSaysSo) {
  AddImage(11);
  const std::string target = dir.File("full.bmp");
  WriteFile(target, {1, 2, 3});
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 100;  // less than the bitmap's 414 bytes
  // Ignoring SIGXFSZ turns an oversized write into a write error instead of killing the test
  // process.
  const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  SaveAs(target);
  // The old limit and signal handler are restored before the assertions, so a failure cannot leave
  // them in place.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldSignal);
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_TRUE(app.messages.shown[0].text.contains(QStringLiteral("full.bmp")))
      << app.messages.shown[0].text.toStdString();
  EXPECT_EQ(ReadFile(target), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"full.bmp"});  // no temporary file left
}

TEST_F(OutputListTest, ASaveIntoAMissingFolderNamesTheFile) {
  AddImage(11);
  SaveAs(dir.File("no/such/folder/lost.bmp"));
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_TRUE(app.messages.shown[0].text.contains(QStringLiteral("lost.bmp")));
}

TEST_F(OutputListTest, AWriterThatFailsLeavesTheOldFileAndSaysSo) {
  AddImage(11);
  const std::string target = dir.File("photo.dcm");  // no DICOM writer is built
  WriteFile(target, {1, 2, 3});
  SaveAs(target);
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_TRUE(app.messages.shown[0].text.contains(QStringLiteral("photo.dcm")));
  EXPECT_EQ(ReadFile(target), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(OutputListTest, AnExtensionNoFormatKnowsWritesNothingAndSaysNothing) {
  AddImage(11);
  // An unknown extension must be skipped without a file and without a message.
  SaveAs(dir.File("out.xyz"));
  EXPECT_TRUE(dir.Names().empty());
  EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(OutputListTest, AMultiPageFileThatCannotBeCreatedIsReported) {
  AddImage(11);
  // The multi-page path must also report a file it cannot create, naming it.
  SaveAs(dir.File("no/such/dir/out.tif"));
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_TRUE(app.messages.shown[0].text.contains(QStringLiteral("out.tif")));
}

TEST_F(OutputListTest, SaveProgressMovesTheBar) {
  AddImage(11);
  std::vector<int> seen;
  // Records every value the bar takes during the save. The last recorded value must be 100.
  QObject::connect(form().ProgressBar2, &QProgressBar::valueChanged, [&](int value) { seen.push_back(value); });
  SaveAs(dir.File("p.tif"));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 100);
}

}  // namespace
