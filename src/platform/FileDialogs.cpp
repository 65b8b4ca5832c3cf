/*
 * Builds a Qt file dialog from a platform-neutral request and maps the answer back: each filter
 * becomes Qt's "text (patterns)" string on the way in, and the selected string is found again
 * among them to give its index in the request. ChooseFile and ChooseFiles work through the
 * abstract TFileDialogs, and ChooseFile completes a save name that lacks an extension.
 */
#include "platform/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace {

// Qt reads the patterns from the last parenthesised group of a filter and
// hides that group with HideNameFilterDetails, so the shown text stays ours.
QString QtNameFilter(const TFileFilter& filter) {
  // For {"TIFF images", "*.tif;*.tiff"} this gives "TIFF images (*.tif *.tiff)", since Qt
  // separates patterns by spaces.
  QString patterns = filter.patterns;
  patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
  return filter.text + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

// The extension of a filter's first pattern, without the dot; empty for "*.*".
QString PatternExtension(const QString& patterns) {
  // "*.tif;*.tiff" gives "tif"; "*.*" gives "*", which holds a wildcard and so yields empty; a
  // pattern without a dot yields empty too.
  const QString first = patterns.section(QLatin1Char(';'), 0, 0);
  const qsizetype dot = first.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return {};
  const QString extension = first.mid(dot + 1);
  return extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?')) ? QString() : extension;
}

}  // namespace

std::optional<TFileDialogAnswer> TQtFileDialogs::Run(QWidget* parent, const TFileDialogRequest& request) {
  QFileDialog dialog(parent);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  const bool save = request.kind == TFileDialogRequest::Kind::Save;
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save                  ? QFileDialog::AnyFile
                     : request.multiSelect ? QFileDialog::ExistingFiles
                                           : QFileDialog::ExistingFile);
  QStringList filters;
  for (const TFileFilter& filter : request.filters) filters << QtNameFilter(filter);
  dialog.setNameFilters(filters);
  // An index outside the list leaves the dialog's own initial choice.
  if (request.filterIndex >= 0 && request.filterIndex < filters.size()) {
    dialog.selectNameFilter(filters[request.filterIndex]);
  }
  if (!request.directory.isEmpty()) dialog.setDirectory(request.directory);
  if (!request.initialFileName.isEmpty()) dialog.selectFile(request.initialFileName);
  // An accepted dialog with no selection counts as a cancel as well.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  // The strings given to Qt are the ones searched, so indexOf finds the selection's position; it
  // is -1 when nothing matches, which ChooseFile's range check passes over.
  return TFileDialogAnswer{chosen.constFirst(),
                           static_cast<int>(filters.indexOf(dialog.selectedNameFilter())),
                           std::vector<QString>(chosen.begin() + 1, chosen.end())};
}

std::vector<QString> ChooseFiles(TFileDialogs& dialogs, QWidget* parent, const TFileDialogRequest& request) {
  const std::optional<TFileDialogAnswer> answer = dialogs.Run(parent, request);
  if (!answer || answer->fileName.isEmpty()) return {};
  std::vector<QString> names{answer->fileName};
  names.insert(names.end(), answer->moreFileNames.begin(), answer->moreFileNames.end());
  return names;
}

std::optional<QString> ChooseFile(TFileDialogs& dialogs, QWidget* parent, const TFileDialogRequest& request) {
  const std::optional<TFileDialogAnswer> answer = dialogs.Run(parent, request);
  if (!answer || answer->fileName.isEmpty()) return std::nullopt;
  QString name = answer->fileName;
  // "scan" with filter "*.tif;*.tiff" becomes "scan.tif"; with "*.*" and defaultSuffix "png" it
  // becomes "scan.png"; "scan.jpg" already has a suffix and stays as typed.
  if (request.kind == TFileDialogRequest::Kind::Save && QFileInfo(name).suffix().isEmpty()) {
    QString extension;
    if (answer->filterIndex >= 0 && answer->filterIndex < static_cast<int>(request.filters.size())) {
      extension = PatternExtension(request.filters[static_cast<std::size_t>(answer->filterIndex)].patterns);
    }
    if (extension.isEmpty()) extension = request.defaultSuffix;
    if (!extension.isEmpty()) name += QLatin1Char('.') + extension;
  }
  return name;
}
