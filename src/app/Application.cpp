/*
 * Catches a std::exception thrown during any event delivery and shows it through ShowError if
 * messages were set. The event is then reported as not handled.
 */
#include "app/Application.h"

#include "app/ErrorHandler.h"

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    if (messages_ != nullptr) ShowError(*messages_, activeWindow(), error);
    return false;
  }
}
