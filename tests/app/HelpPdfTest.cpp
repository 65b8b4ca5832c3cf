// The help document: its source explains every command under the name the
// window shows, carries the lossless-format warning and names only pictures
// that exist; the build turns it into a PDF file of several pages.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>

namespace {

QByteArray ReadAll(const char* path) {
  QFile file(QString::fromUtf8(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString Source() { return QString::fromUtf8(ReadAll(VEILPIX_HELP_SOURCE)); }

// Tooltips and captions of every command of the main window and the key dialog.
const char* const kCommands[] = {
    "Open Image...",        "Paste Image from Clipboard", "Remove Selected Image(s)",
    "New Key",              "Add Hidden Text",            "Remove Hidden Text",
    "Encrypt Image",        "Decrypt Image",              "Help",
    "About",                "Exit",                       "Add Image to Output Image List",
    "Save Images As...",    "Copy Selected Image",        "Delete Selected Image(s)",
    "Generate Key",         "Open Key",                   "Save Key",
    "Ok",                   "Write or Read Hidden Text",  "Input Images List",
    "Output Images List",   "Magic Help",
};

TEST(HelpPdfTest, SourceExplainsEveryCommand) {
  const QString html = Source();
  ASSERT_FALSE(html.isEmpty());
  for (const char* command : kCommands) {
    EXPECT_TRUE(html.contains(QLatin1String("<span class=\"name\">") + QLatin1String(command)))
        << command;
  }
}

TEST(HelpPdfTest, SourceWarnsToKeepProtectedImagesLossless) {
  const QString text = Source().simplified();
  EXPECT_TRUE(text.contains(QLatin1String("must be saved only as BMP, TIFF or PNG")));
  EXPECT_TRUE(text.contains(QLatin1String("Save encrypted images and images with hidden text only as BMP, TIFF or PNG.")));
}

TEST(HelpPdfTest, SourceNamesOnlyExistingPictures) {
  static const QRegularExpression picture(QStringLiteral("src=\"(icon|image):([a-z_0-9]+)\""));
  int pictures = 0;
  for (const auto& match : picture.globalMatch(Source())) {
    const QString dir = match.captured(1) == QLatin1String("icon") ? QStringLiteral(":/icons/")
                                                                   : QStringLiteral(":/images/");
    EXPECT_TRUE(QFile::exists(dir + match.captured(2) + QStringLiteral(".png"))) << match.captured(0).toStdString();
    ++pictures;
  }
  EXPECT_GT(pictures, 15);
}

TEST(HelpPdfTest, BuildWritesACompletePdf) {
  const QByteArray pdf = ReadAll(VEILPIX_HELP_PDF);
  ASSERT_FALSE(pdf.isEmpty()) << VEILPIX_HELP_PDF;
  EXPECT_TRUE(pdf.startsWith("%PDF-1."));
  EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
  EXPECT_GE(pdf.count("/Type /Page\n"), 2);
}

}  // namespace
