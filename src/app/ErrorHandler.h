#pragma once

#include <exception>
#include <functional>

class QWidget;
class TMessageBoxes;

// The default error handler: the error's text in a message box.
void ShowError(TMessageBoxes& messages, QWidget* parent, const std::exception& error);

// Runs an event handler; an exception that leaves it is shown in a message
// box with its text, as the application's default error handler does, and
// the event loop goes on.
void RunHandler(TMessageBoxes& messages, QWidget* parent, const std::function<void()>& handler);
