#include "app/Application.h"

#include <exception>

#include "app/AppTitle.h"
#include "platform/MessageBoxes.h"

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    if (messages_ != nullptr) {
      messages_->Show(activeWindow(), QString::fromUtf8(error.what()), kAppTitle, TMessageIcon::Error);
    }
    return false;
  }
}
