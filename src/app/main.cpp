#include <QApplication>

#include "app/StartUp.h"
#include "platform/UiServices.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TMonotonicTicks ticks;
  TDesktopShell shell;
  TSystemClipboard clipboard;
  TQtFileDialogs dialogs;
  TQtMessageBoxes messages;
  TUiServices services{ticks, shell, clipboard, dialogs, messages};
  return RunApplication(app, services);
}
