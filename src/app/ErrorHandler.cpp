#include "app/ErrorHandler.h"

#include <exception>

#include "app/AppTitle.h"
#include "platform/MessageBoxes.h"

void RunHandler(TMessageBoxes& messages, QWidget* parent, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    messages.Show(parent, QString::fromUtf8(error.what()), kAppTitle, TMessageIcon::Error);
  }
}
