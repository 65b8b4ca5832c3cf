/*
 * Keeps a few user choices in QSettings under fixed keys. Each function builds a temporary
 * QSettings, which reads the organisation and application names set by SetUpSettings, so that
 * function must run before any other here.
 */
#include "app/AppSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QWidget>

namespace {

const QString kOrganisation = QStringLiteral("Veilpix");
const QString kApplication = QStringLiteral("veilpix");
const QString kWindowSizeKey = QStringLiteral("window/size");
const QString kSealKey = QStringLiteral("key/seal");

QString FolderKey(TDialogFolder which) {
  // Each dialog kind has its own key, so the open and save folders are remembered separately.
  return which == TDialogFolder::Open ? QStringLiteral("dialogs/openFolder") : QStringLiteral("dialogs/saveFolder");
}

}  // namespace

void SetUpSettings() {
  QCoreApplication::setOrganizationName(kOrganisation);
  QCoreApplication::setApplicationName(kApplication);
}

QString LastFolder(TDialogFolder which) { return QSettings().value(FolderKey(which)).toString(); }

void RememberFolder(TDialogFolder which, const QString& chosenFile) {
  // Only the absolute folder of the chosen file is stored, never the file name.
  QSettings().setValue(FolderKey(which), QFileInfo(chosenFile).absolutePath());
}

void SaveWindowSize(const QWidget& window) { QSettings().setValue(kWindowSizeKey, window.size()); }

void RestoreWindowSize(QWidget& window) {
  const QSize size = QSettings().value(kWindowSizeKey).toSize();
  // A missing value gives an invalid size and leaves the window as it is. A stored size below the
  // minimum is grown to it: 300 x 900 with a 400 x 300 minimum gives 400 x 900.
  if (size.isValid()) window.resize(size.expandedTo(window.minimumSize()));
}

// False until a choice has been stored.
bool SealChosen() { return QSettings().value(kSealKey, false).toBool(); }

void RememberSealChoice(bool on) { QSettings().setValue(kSealKey, on); }
