// Build-time tool: turns the help document's HTML source into the PDF file
// that the Help button opens. Usage: veilpix_helpdoc <source.html> <output.pdf>
// Images are named in the source as "icon:<name>" (the first, normal state of
// the button strip :/icons/<name>.png) and "image:<name>" (:/images/<name>.png).
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>

namespace {

constexpr int kResolution = 300;  // dots per inch of the PDF's layout
constexpr qreal kMarginMm = 18.0;
const char* const kTitle = "Veilpix Free Help";

// A strip holds its states side by side as squares; the first is "normal".
QImage NormalState(const QImage& strip) { return strip.copy(0, 0, strip.height(), strip.height()); }

void AddPictures(QTextDocument& doc, const QString& dir, const QString& scheme, bool strips) {
  const auto entries = QDir(dir).entryInfoList({QStringLiteral("*.png")}, QDir::Files);
  for (const QFileInfo& file : entries) {
    const QImage image(file.filePath());
    doc.addResource(QTextDocument::ImageResource, QUrl(scheme + ':' + file.completeBaseName()),
                    strips ? NormalState(image) : image);
  }
}

bool ReadSource(const QString& path, QString& html) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  html = QString::fromUtf8(file.readAll());
  return true;
}

bool WritePdf(QTextDocument& doc, const QString& path) {
  QPdfWriter writer(path);
  writer.setResolution(kResolution);
  writer.setTitle(QString::fromLatin1(kTitle));
  writer.setCreator(QStringLiteral("Veilpix"));
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                   QPageLayout::Millimeter));
  doc.print(&writer);
  return QFileInfo(path).size() > 0;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <source.html> <output.pdf>\n", argv[0]);
    return 2;
  }
  const QString source = QString::fromLocal8Bit(argv[1]);
  const QString output = QString::fromLocal8Bit(argv[2]);
  QString html;
  if (!ReadSource(source, html)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  QTextDocument doc;
  AddPictures(doc, QStringLiteral(":/icons"), QStringLiteral("icon"), true);
  AddPictures(doc, QStringLiteral(":/images"), QStringLiteral("image"), false);
  doc.setHtml(html);
  if (!WritePdf(doc, output)) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
