#pragma once

#include <QString>
#include <optional>
#include <vector>

class QWidget;

// One entry of a dialog's filter list: the text shown and its patterns,
// separated by semicolons ("*.tif;*.tiff").
struct TFileFilter {
  QString text;
  QString patterns;
};

struct TFileDialogRequest {
  enum class Kind { Open, Save };
  Kind kind = Kind::Open;
  std::vector<TFileFilter> filters;
  int filterIndex = 0;      // preselected entry
  QString defaultSuffix;    // without the dot; used when the filter names no extension
  QString initialFileName;
  QString directory;        // where the dialog starts; empty: the platform's choice
  bool multiSelect = false;  // an open dialog lets several files be chosen
};

// What the user chose: the name as typed or picked, and the filter selected.
struct TFileDialogAnswer {
  QString fileName;  // the first file chosen
  int filterIndex = 0;
  std::vector<QString> moreFileNames;  // the others, with multiSelect
};

// The platform's file open and save dialogs.
class TFileDialogs {
 public:
  virtual ~TFileDialogs() = default;
  // Nothing when the user cancels.
  virtual std::optional<TFileDialogAnswer> Run(QWidget* parent, const TFileDialogRequest& request) = 0;
};

class TQtFileDialogs : public TFileDialogs {
 public:
  std::optional<TFileDialogAnswer> Run(QWidget* parent, const TFileDialogRequest& request) override;
};

// Runs the dialog; a save name typed without an extension gets the one of
// the selected filter's first pattern (else the default suffix).
std::optional<QString> ChooseFile(TFileDialogs& dialogs, QWidget* parent, const TFileDialogRequest& request);
// Every file an open dialog chose, in its order; empty when cancelled.
std::vector<QString> ChooseFiles(TFileDialogs& dialogs, QWidget* parent, const TFileDialogRequest& request);
