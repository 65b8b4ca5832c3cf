/*
 * Builds the platform services as locals that live until main returns, gives the application the
 * message boxes, and runs start-up with the services bundled.
 */
#include "app/Application.h"
#include "app/StartUp.h"
#include "platform/UiServices.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  TMonotonicTicks ticks;
  TDesktopShell shell;
  TSystemClipboard clipboard;
  TQtFileDialogs dialogs;
  TQtMessageBoxes messages;
  app.SetMessages(&messages);
  TUiServices services{ticks, shell, clipboard, dialogs, messages};
  return RunApplication(app, services);
}
