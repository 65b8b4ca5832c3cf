#pragma once

#include <QString>

class QWidget;
class TMessageBoxes;
class TShell;

inline const QString kHelpFileName = QStringLiteral("veilpix_help.pdf");

// The help document beside the executable, else where an installation puts
// it (<exe dir>/../share/doc/veilpix/); the first path when neither exists.
QString HelpDocumentPath(const QString& executableDir);

// Opens the document with the associated program. Only "no program for
// this type" (an existing file that nothing opens) is reported, with the
// warning box; anything else shows nothing.
void OpenHelpDocument(TShell& shell, TMessageBoxes& messages, QWidget* parent, const QString& path);
