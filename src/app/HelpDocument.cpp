/*
 * Finds the help PDF and opens it with the desktop's associated program. HelpDocumentPath prefers
 * the executable's folder, then the installation's share/doc folder, and OpenHelpDocument warns
 * only when an existing file cannot be opened.
 */
#include "app/HelpDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "platform/MessageBoxes.h"
#include "platform/Shell.h"

namespace {
const QString kInstalledDocDir = QStringLiteral("../share/doc/veilpix");
const QString kNoViewerText = QStringLiteral(
    "Sorry, but there is no Adobe Acrobat or Adobe Acrobat Reader is installed on your system.");
const QString kNoViewerCaption = QStringLiteral("Warning");
}  // namespace

QString HelpDocumentPath(const QString& executableDir) {
  const QDir dir(executableDir);
  const QString beside = dir.filePath(kHelpFileName);
  if (QFileInfo::exists(beside)) return beside;
  // cleanPath folds the "..": with an executable folder of /opt/app/bin, the candidate becomes
  // /opt/app/share/doc/veilpix/veilpix_help.pdf.
  const QString installed = QDir::cleanPath(dir.filePath(kInstalledDocDir + QLatin1Char('/') + kHelpFileName));
  return QFileInfo::exists(installed) ? installed : beside;
}

void OpenHelpDocument(TShell& shell, TMessageBoxes& messages, QWidget* parent, const QString& path) {
  if (!QFileInfo::exists(path)) return;  // a missing file shows nothing
  if (!shell.OpenUrl(QUrl::fromLocalFile(path))) {
    messages.Show(parent, kNoViewerText, kNoViewerCaption, TMessageIcon::Warning);
  }
}
