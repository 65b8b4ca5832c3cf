#pragma once

#include <QString>

class QWidget;

// What the application remembers between runs, in the user's QSettings of
// organisation "Veilpix", application "veilpix".

// Names the application for QSettings; called once at start-up.
void SetUpSettings();

// The folders the open and save dialogs start in.
enum class TDialogFolder { Open, Save };
// The folder last used by that dialog; empty when none was used yet.
QString LastFolder(TDialogFolder which);
// Remembers the folder of the file just chosen.
void RememberFolder(TDialogFolder which, const QString& chosenFile);

// The main window's size: kept when it closes, given back at the next start.
void SaveWindowSize(const QWidget& window);
void RestoreWindowSize(QWidget& window);

// Whether the key dialog's seal box was ticked when it was last changed.
bool SealChosen();
void RememberSealChoice(bool on);
