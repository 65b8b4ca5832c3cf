/*
 * Shows a caught exception's what() text, read as UTF-8, in an error box with the application
 * title. RunHandler catches from a single handler call.
 */
#include "app/ErrorHandler.h"

#include "app/AppTitle.h"
#include "platform/MessageBoxes.h"

void ShowError(TMessageBoxes& messages, QWidget* parent, const std::exception& error) {
  messages.Show(parent, QString::fromUtf8(error.what()), kAppTitle, TMessageIcon::Error);
}

void RunHandler(TMessageBoxes& messages, QWidget* parent, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowError(messages, parent, error);
  }
}
