#pragma once

#include <functional>

class QWidget;
class TMessageBoxes;

// Runs an event handler; an exception that leaves it is shown in a message
// box with its text, as the application's default error handler does, and
// the event loop goes on.
void RunHandler(TMessageBoxes& messages, QWidget* parent, const std::function<void()>& handler);
