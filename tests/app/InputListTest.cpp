/*
 * Tests how images reach the input list and the preview. It covers one entry per page, frame or
 * image with its captions and size, the open dialog's filter list, and which entry is shown after
 * removal. Clicking an entry must show its stored image again, and files that fail must give
 * messages. The fixture opens files by queueing an answer in the scripted file dialog and clicking
 * bt_OpenImage. It pastes through the fake clipboard, and OpenSix fills the list with six BMP
 * files that hide numbered texts. Several tests make their input with outside tools and skip when
 * a tool cannot run.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include "Oracle.h"
#include "app/AppFakes.h"
#include "app/AppTestImages.h"
#include "codecs/dicom/DicomFileBuilder.h"
#include "codecs/metafile/EmfBuilder.h"
#include "codecs/metafile/WmfBuilder.h"
#include "codecs/raw/DngFile.h"
#include "widgets/FlatSpeedButton.h"
#include "widgets/ImageMView.h"
#include "widgets/ImageView.h"
#include "widgets/Panel.h"

namespace {

// Top caption background of frame entries; kWhite is the bottom caption background.
constexpr TColor kPaleGreen = 0xC0DCC0;
constexpr TColor kWhite = 0xFFFFFF;

class InputListTest : public ::testing::Test {
 protected:
  TSecretForm& form() { return app.form(); }
  TImageMView& list() { return *app.form().ImageMView1; }

  // Opens a file through the scripted dialog.
  void Open(const std::string& path) {
    // The click consumes this queued answer, so it is queued first.
    app.dialogs.Answer(QString::fromStdString(path));
    form().bt_OpenImage->click();
  }
  void Paste(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    app.clipboard.image = image;
    form().bt_PasteToInputPaletteClick();
  }
  // Six single-page files, image i hiding "text i".
  void OpenSix() {
    for (int i = 1; i <= 6; ++i) {
      const std::string path = dir.File("img" + std::to_string(i) + ".bmp");
      // Widths 21 to 26 tell the six images apart by width, so img5.bmp is 25 pixels wide and
      // hides "text 5".
      SaveImage(*HiddenTextImage(20 + i, 10, i, "text " + std::to_string(i)), path);
      Open(path);
    }
  }

  AppHarness app;
  TempDirectory dir;
};

TEST_F(InputListTest, MultiPageFileGivesOneEntryPerPageWithFrameCaptions) {
  auto first = HiddenTextImage(30, 20, 1, "");
  auto second = HiddenTextImage(31, 21, 2, "");
  auto third = HiddenTextImage(32, 22, 3, "page three");
  // Three pages of different sizes, and only the last one hides text.
  WriteTiffPages({first.get(), second.get(), third.get()}, dir.File("a.tif"));
  QString statusWhileLoading;
  bool barWhileLoading = false;
  // Runs when the open command lets pending events through after the file.
  QTimer::singleShot(0, [&] {
    statusWhileLoading = form().Panel5->Caption();
    barWhileLoading = form().ProgressBar2->isVisible();
  });
  Open(dir.File("a.tif"));
  // Status and progress bar are captured during loading and must be at rest afterwards.
  EXPECT_EQ(statusWhileLoading, QStringLiteral("Loading Images..."));
  EXPECT_TRUE(barWhileLoading);

  ASSERT_EQ(list().EntryCount(), 3);
  for (int i = 0; i < 3; ++i) {
    // Pages are numbered from 1 in captions, so entry 0 reads "a.tif - frame 1"; the bottom
    // caption is width x height, e.g. "30 x 20".
    EXPECT_EQ(list().TopCaption(i).Text, "a.tif - frame " + std::to_string(i + 1));
    EXPECT_EQ(list().TopCaption(i).BackColor, kPaleGreen);
    EXPECT_FALSE(list().TopCaption(i).Transparent);
    EXPECT_EQ(list().BottomCaption(i).Text, std::to_string(30 + i) + " x " + std::to_string(20 + i));
    EXPECT_EQ(list().BottomCaption(i).BackColor, kWhite);
  }
  // After loading, the last page is selected and shown, so its hidden text fills Edit1.
  EXPECT_EQ(list().SelectedIndex(), 2);
  EXPECT_EQ(PixelBytes(form().ImageView1->ViewBitmap()), PixelBytes(*third));
  EXPECT_EQ(form().Edit1->text(), QStringLiteral("page three"));
  // Status line and progress bar are back at rest; the maximum stays 1.
  EXPECT_TRUE(form().Panel5->Caption().isEmpty());
  EXPECT_FALSE(form().ProgressBar2->isVisible());
  EXPECT_EQ(form().ProgressBar2->value(), 0);
  EXPECT_EQ(form().ProgressBar2->maximum(), 1);
}

TEST_F(InputListTest, EveryExtensionOfTargaPixmapsAndWirelessBitmapsOpensWithItsPictureAndSize) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is missing";
  // ImageMagick's writer for each file; it knows the Targa names only as TGA.
  const struct {
    const char* name;
    const char* written;
  } cases[] = {
      {"a.tga", "TGA:"}, {"b.targa", "TGA:"}, {"c.vda", "TGA:"}, {"d.icb", "TGA:"},
      {"e.vst", "TGA:"}, {"f.pix", "TGA:"},   {"g.pxm", "PPM:"}, {"h.ppm", "PPM:"},
      {"i.pgm", "PGM:"}, {"j.pbm", "PBM:"},   {"k.wbmp", "WBMP:"},
  };
  int entries = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    // The writer prefix forces the format while the file keeps the extension under test, e.g.
    // "TGA:" followed by the path of c.vda.
    const std::string command = std::string(kImageMagick) + " -size 21x9 gradient:red-blue " +
                                c.written + path;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Open(path);
    // Entries accumulate in one list, so after the k-th case there are k entries and the newest
    // sits at k-1.
    ASSERT_EQ(list().EntryCount(), ++entries);
    EXPECT_EQ(list().TopCaption(entries - 1).Text, c.name);
    EXPECT_EQ(list().BottomCaption(entries - 1).Text, "21 x 9");
    EXPECT_EQ(list().EntryWidth(entries - 1), 21);
    EXPECT_EQ(app.form().ImageView1->ViewBitmap().Width(), 21);
    EXPECT_TRUE(app.messages.shown.empty());
  }
}

// Files of the container formats, written by ImageMagick: one entry per
// image or page, each with its picture and size.
TEST_F(InputListTest, ContainerFilesGiveOneEntryPerImageWithItsSize) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick is missing";
  const struct {
    const char* name;
    const char* inputs;  // ImageMagick inputs and options
    std::vector<std::pair<int, int>> sizes;
  } cases[] = {
      {"two.ico", "-size 16x16 xc:red -size 32x24 gradient:blue-yellow", {{16, 16}, {32, 24}}},
      {"big.ico", "-size 256x256 gradient:red-blue -alpha set", {{256, 256}}},
      {"arrow.cur", "-size 20x10 xc:green", {{20, 10}}},
      {"pages.dcx", "-size 17x5 xc:red -size 9x30 xc:blue -size 40x2 xc:white",
       {{17, 5}, {9, 30}, {40, 2}}},
      {"layers.psd", "-size 33x11 gradient:red-blue", {{33, 11}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory files;
    std::string name = c.name;
    // ImageMagick writes icons only: a cursor is an icon with another type word.
    const bool cursor = name.ends_with(".cur");
    const std::string written = files.File(cursor ? "arrow.ico" : name);
    const std::string command = std::string(kImageMagick) + " " + c.inputs + " " + written;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    if (cursor) {
      Bytes bytes = ReadFile(written);
      // Byte 2 is the low byte of the icon header's type word; setting it to 2 marks the file as a
      // cursor.
      bytes[2] = 2;
      WriteFile(files.File(name), bytes);
    }
    // A fresh harness per case keeps entry indices starting at 0 and keeps messages from other
    // cases out.
    AppHarness fresh;
    fresh.dialogs.Answer(QString::fromStdString(files.File(name)));
    fresh.form().bt_OpenImage->click();
    // The streamed message is built only when the check fails, so shown[0] exists whenever it is
    // read.
    EXPECT_TRUE(fresh.messages.shown.empty()) << fresh.messages.shown[0].text.toStdString();
    TImageMView& entries = *fresh.form().ImageMView1;
    ASSERT_EQ(entries.EntryCount(), static_cast<int>(c.sizes.size()));
    for (int i = 0; i < entries.EntryCount(); ++i) {
      const auto [width, height] = c.sizes[static_cast<std::size_t>(i)];
      EXPECT_EQ(entries.EntryWidth(i), width) << i;
      EXPECT_EQ(entries.BottomCaption(i).Text, std::to_string(width) + " x " + std::to_string(height));
    }
    EXPECT_FALSE(fresh.form().ImageView1->ViewBitmap().IsEmpty());
  }
}

TEST_F(InputListTest, OpenDialogOffersTheFilterListWithTheFirstEntryPreselected) {
  // With the dialog cancelled nothing is opened, so only the recorded request is examined.
  app.dialogs.Cancel();
  form().bt_OpenImageClick();
  ASSERT_EQ(app.dialogs.requests.size(), 1u);
  const TFileDialogRequest& request = app.dialogs.requests[0];
  EXPECT_EQ(request.kind, TFileDialogRequest::Kind::Open);
  // 23 filters with index 0 preselected; index 1 is All Files and the last three are PSD, HD Photo
  // and the modern formats.
  ASSERT_EQ(request.filters.size(), 23u);
  EXPECT_EQ(request.filterIndex, 0);
  EXPECT_EQ(request.filters[1].text, QStringLiteral("All Files (*.*)"));
  EXPECT_EQ(request.filters[20].text, QStringLiteral("Photoshop PSD (*.psd)"));
  EXPECT_EQ(request.filters[21].text, QStringLiteral("Microsoft HD Photo (*.wdp;*.hdp)"));
  EXPECT_EQ(request.filters[22].text,
            QStringLiteral("Modern Formats (*.webp;*.heic;*.heif;*.avif;*.jxl)"));
  EXPECT_EQ(list().EntryCount(), 0);
  EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(InputListTest, OneFrameFileNamedFrameGetsThePaleGreenCaption) {
  SaveImage(*PatternBitmap(8, 8, px24RGB), dir.File("frame.png"));
  Open(dir.File("frame.png"));
  ASSERT_EQ(list().EntryCount(), 1);
  EXPECT_EQ(list().TopCaption(0).Text, "frame.png");
  // Even a one-image file gets the pale green top caption when it is named frame.png.
  EXPECT_EQ(list().TopCaption(0).BackColor, kPaleGreen);
}

// Files of the tools of the libraries behind the JPEG 2000 and HD Photo
// codecs open with the pixels the tools were given.
TEST_F(InputListTest, JpegTwoThousandAndHdPhotoFilesOfOtherToolsOpen) {
  const struct {
    const char* tool;
    const char* name;
  } cases[] = {
      {"/usr/bin/opj_compress -i %in -o %out", "tool.jp2"},
      {"/usr/bin/opj_compress -i %in -o %out", "tool.j2k"},
      {"/usr/bin/JxrEncApp -i %in -o %out", "tool.wdp"},
  };
  constexpr int kWidth = 40;
  constexpr int kHeight = 36;
  Bytes ppm;
  // Binary PPM header for 40 by 36 pixels with 8-bit channels; the pixel bytes follow it.
  const std::string header = "P6\n40 36\n255\n";
  ppm.assign(header.begin(), header.end());
  // Each byte is i*7 + i/97 cut to 8 bits, so neighbours differ; byte 100 is 700 + 1 = 701, stored
  // as 189.
  for (int i = 0; i < kWidth * kHeight * 3; ++i) ppm.push_back(static_cast<std::uint8_t>(i * 7 + i / 97));
  WriteFile(dir.File("in.ppm"), ppm);
  for (const auto& c : cases) {
    std::string command = c.tool;
    // The placeholders are replaced with the input and output paths.
    command.replace(command.find("%in"), 3, dir.File("in.ppm"));
    command.replace(command.find("%out"), 4, dir.File(c.name));
    // A tool that cannot run skips the whole test, including the cases not yet reached.
    if (RunCommand(command + " >/dev/null 2>&1").status != 0) GTEST_SKIP() << "missing " << command;
    Open(dir.File(c.name));
    ASSERT_EQ(list().TopCaption(list().EntryCount() - 1).Text, c.name);
    TPxBitmap& view = form().ImageView1->ViewBitmap();
    ASSERT_EQ(view.Width(), kWidth) << c.name;
    ASSERT_EQ(view.Height(), kHeight) << c.name;
    Bytes rgb;
    for (int y = 0; y < kHeight; ++y) {
      const std::uint8_t* row = view.Scanline(y);
      // Each pixel's bytes are taken from offsets 2, 1, 0 of its scanline slot, giving the PPM's
      // red, green, blue order.
      for (int x = 0; x < kWidth; ++x) rgb.insert(rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    // The pixels are the last 40*36*3 bytes of ppm, so comparing with its tail skips the header
    // and requires the exact input pixels.
    EXPECT_TRUE(std::equal(rgb.begin(), rgb.end(), ppm.end() - static_cast<std::ptrdiff_t>(rgb.size())))
        << c.name;
  }
  EXPECT_TRUE(app.messages.shown.empty());
}

// Camera raw files (DNG, and the same file under a maker's extension) open
// as one developed picture; every frame of a DICOM file is an entry.
TEST_F(InputListTest, CameraRawAndDicomFilesOpenEveryFrameAnEntry) {
  const struct {
    const char* name;
    Bytes file;
    int frames;
    const char* size;
  } cases[] = {
      {"camera.dng", raw_test::MakeDng(), 1, "64 x 48"},
      {"camera.nef", raw_test::MakeDng({.preview = false}), 1, "64 x 48"},
      {"scan.dcm",
       dicom_test::ImageFile({.columns = 5, .rows = 2, .frames = 3, .bitsStored = 12,
                              .values = std::vector<int>(30, 1000)}),
       3, "5 x 2"},
      {"scan.v2", dicom_test::ImageFile({.values = {1, 2, 3}}), 1, "3 x 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = list().EntryCount();
    WriteFile(dir.File(c.name), c.file);
    Open(dir.File(c.name));
    ASSERT_EQ(list().EntryCount(), before + c.frames);
    for (int i = 0; i < c.frames; ++i) {
      // Only a file with several frames gets the " - frame n" suffix.
      const std::string caption = c.frames == 1 ? std::string(c.name)
                                                 : std::string(c.name) + " - frame " +
                                                       std::to_string(i + 1);
      EXPECT_EQ(list().TopCaption(before + i).Text, caption);
      EXPECT_EQ(list().BottomCaption(before + i).Text, c.size);
    }
  }
  EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(InputListTest, VideoFilesOpenOneEntryPerFrame) {
  const struct {
    const char* options;
    const char* name;
  } cases[] = {
      {"-c:v ffv1", "clip.avi"},
      {"-c:v mpeg1video -f mpeg", "clip.mpg"},
      {"-c:v wmv2", "clip.wmv"},
  };
  for (const auto& c : cases) {
    // Three 32 by 24 test frames, encoded with each case's codec options.
    const std::string command = std::string("/usr/bin/ffmpeg -hide_banner -loglevel error -f lavfi -i "
                                            "testsrc=size=32x24:rate=25 -frames:v 3 ") +
                                c.options + " " + dir.File(c.name);
    if (RunCommand(command + " >/dev/null 2>&1").status != 0) GTEST_SKIP() << "missing " << command;
    const int before = list().EntryCount();
    Open(dir.File(c.name));
    ASSERT_EQ(list().EntryCount(), before + 3) << c.name;
    for (int frame = 1; frame <= 3; ++frame) {
      // Captions count frames from 1, while entry indices continue from before.
      const int index = before + frame - 1;
      EXPECT_EQ(list().TopCaption(index).Text, std::string(c.name) + " - frame " + std::to_string(frame));
      EXPECT_EQ(list().EntryWidth(index), 32) << c.name;
      EXPECT_EQ(list().EntryHeight(index), 24) << c.name;
    }
  }
  EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(InputListTest, MetafilesOpenAsOneImageOfTheirSize) {
  TWmfBuilder wmf;
  wmf.Brush(0x0000FF);
  wmf.Record(TWmfBuilder::kSelectObject, {0});
  wmf.Record(TWmfBuilder::kRectangle, {40, 60, 0, 0});
  WriteFile(dir.File("drawing.wmf"), wmf.File(60, 40, 96));
  TEmfBuilder emf;
  emf.Record(TEmfBuilder::kRectangle, {2, 2, 20, 20});
  WriteFile(dir.File("drawing.emf"), emf.File(2540, 1270));
  const struct {
    const char* name;
    int width;
    int height;
  } cases[] = {{"drawing.wmf", 60, 40}, {"drawing.emf", 96, 48}};
  for (const auto& c : cases) {
    Open(dir.File(c.name));
    // Each metafile is checked as the newest entry.
    const int last = list().EntryCount() - 1;
    ASSERT_EQ(list().TopCaption(last).Text, c.name);
    EXPECT_EQ(list().EntryWidth(last), c.width) << c.name;
    EXPECT_EQ(list().EntryHeight(last), c.height) << c.name;
  }
  EXPECT_TRUE(app.messages.shown.empty());
}

TEST_F(InputListTest, PastedEntryIsNumberedAndALaterOpenGivesItItsSize) {
  Paste(5, 4, Qt::red);
  Paste(6, 4, Qt::green);
  Paste(640, 480, Qt::blue);
  ASSERT_EQ(list().EntryCount(), 3);
  // The third paste is captioned "Input Image 3", with "Clipboard" below instead of a size.
  EXPECT_EQ(list().TopCaption(2).Text, "Input Image 3");
  EXPECT_EQ(list().BottomCaption(2).Text, "Clipboard");
  EXPECT_EQ(list().SelectedIndex(), 2);
  EXPECT_EQ(form().ImageView1->ViewBitmap().Width(), 640);
  EXPECT_EQ(form().ImageView1->ViewBitmap().PixelFormat(), px24RGB);

  SaveImage(*PatternBitmap(8, 8, px24RGB), dir.File("b.bmp"));
  Open(dir.File("b.bmp"));
  EXPECT_EQ(list().TopCaption(2).Text, "Input Image 3");
  // After a later open the pasted entry's bottom caption shows its size instead of Clipboard.
  EXPECT_EQ(list().BottomCaption(2).Text, "640 x 480");
  EXPECT_EQ(list().TopCaption(3).Text, "b.bmp");
}

TEST_F(InputListTest, PasteWithoutABitmapDoesNothing) {
  // The fake clipboard holds no image, so no entry is added.
  form().bt_PasteToInputPaletteClick();
  EXPECT_EQ(list().EntryCount(), 0);
}

TEST_F(InputListTest, RemovingSelectedEntriesShowsTheEntryThatTookTheCurrentPlace) {
  OpenSix();
  list().List().SelectOnly(1);
  // Indices 1 and 3 (img2 and img4) are removed. The current index 3, less the one removed entry
  // before it, gives index 2, which now holds img5: "text 5" and width 25.
  list().List().Select(3);  // entry 4 is the current one
  form().bt_DeleteInputImagesClick();
  ASSERT_EQ(list().EntryCount(), 4);
  EXPECT_EQ(list().SelectedCount(), 1);
  EXPECT_EQ(list().TopCaption(list().SelectedIndex()).Text, "img5.bmp");
  EXPECT_EQ(form().Edit1->text(), QStringLiteral("text 5"));
  EXPECT_EQ(form().ImageView1->ViewBitmap().Width(), 25);
}

TEST_F(InputListTest, RemovingTheLastEntryEmptiesTheViewAndKeepsTheText) {
  OpenSix();
  // All six are selected, so the list ends up empty.
  for (int i = 0; i < 6; ++i) list().List().Select(i);
  form().Edit1->setText(QStringLiteral("kept"));
  form().bt_DeleteInputImagesClick();
  EXPECT_EQ(list().EntryCount(), 0);
  EXPECT_TRUE(form().ImageView1->IsViewEmpty());
  // Edit1 keeps its text when the view empties.
  EXPECT_EQ(form().Edit1->text(), QStringLiteral("kept"));
}

TEST_F(InputListTest, ClickingAnEntryShowsItsUnchangedImageAgain) {
  OpenSix();
  auto click = [this](int index) {
    // Scrolling first puts the cell centre inside the viewport, so the click lands on that entry.
    list().ScrollIntoView(index);
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, list().EntryGeometry(index).Cell.center());
  };
  click(2);
  EXPECT_EQ(form().Edit1->text(), QStringLiteral("text 3"));
  // Encrypting changes only the view; the list keeps entry 2's stored image.
  form().bt_CryptClick();
  ASSERT_NE(PixelBytes(form().ImageView1->ViewBitmap()), PixelBytes(list().List().EntryImage(2)));
  click(4);
  EXPECT_EQ(form().Edit1->text(), QStringLiteral("text 5"));
  // Selecting entry 2 again shows its stored image, so the encryption no longer shows.
  click(2);
  EXPECT_EQ(PixelBytes(form().ImageView1->ViewBitmap()), PixelBytes(list().List().EntryImage(2)));
  EXPECT_EQ(form().Edit1->text(), QStringLiteral("text 3"));
}

TEST_F(InputListTest, AMultiPageFileThatCannotBeOpenedIsReported) {
  // A file that does not exist adds no entry and gives one message that names it.
  Open(dir.File("missing.tif"));
  EXPECT_EQ(list().EntryCount(), 0);
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_TRUE(app.messages.shown[0].text.contains(QStringLiteral("missing.tif")));
}

TEST_F(InputListTest, ASingleImageFileThatCannotBeDecodedStillGivesAnEntry) {
  // Only a BMP signature and three bytes; it still gets an entry, is selected, and one message
  // names it.
  WriteFile(dir.File("broken.bmp"), {'B', 'M', 1, 2, 3});
  Open(dir.File("broken.bmp"));
  ASSERT_EQ(list().EntryCount(), 1);
  EXPECT_EQ(list().TopCaption(0).Text, "broken.bmp");
  EXPECT_EQ(list().SelectedIndex(), 0);
  ASSERT_EQ(app.messages.shown.size(), 1u);
  EXPECT_TRUE(app.messages.shown[0].text.contains(QStringLiteral("broken.bmp")));
}

TEST_F(InputListTest, OfTwoFilesOpenedTogetherTheGoodOneLoadsAndTheBadOneIsReportedWithItsIcon) {
  const std::string good = dir.File("good.bmp");
  SaveImage(*HiddenTextImage(30, 10, 1, "hi"), good);
  const std::string bad = dir.File("cat.vec");  // no vector-object reader is built
  WriteFile(bad, {0, 1, 2, 3});
  // The answer lists the bad file first and the good one second, and the entries follow that
  // order.
  app.dialogs.answers.push_back(
      TFileDialogAnswer{QString::fromStdString(bad), 0, {QString::fromStdString(good)}});
  form().bt_OpenImage->click();
  ASSERT_EQ(list().EntryCount(), 2);
  EXPECT_EQ(list().TopCaption(0).Text, "cat.vec");
  EXPECT_GT(list().EntryWidth(0), 0);  // the unreadable file's icon, not an empty picture
  EXPECT_EQ(list().TopCaption(1).Text, "good.bmp");
  EXPECT_EQ(list().EntryWidth(1), 30);
  EXPECT_EQ(form().Edit1->text(), QStringLiteral("hi"));  // the last, good file is shown
  ASSERT_EQ(app.messages.shown.size(), 1u);
  const QString& text = app.messages.shown[0].text;
  EXPECT_TRUE(text.contains(QStringLiteral("cat.vec"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("not supported"))) << text.toStdString();
  // Only the failing file is named in the message.
  EXPECT_FALSE(text.contains(QStringLiteral("good.bmp"))) << text.toStdString();
}

}  // namespace
