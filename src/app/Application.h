#pragma once

#include <QApplication>

class TMessageBoxes;

// The application object: an exception that leaves an event handler not
// run through RunHandler is shown by the default error handler too.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  void SetMessages(TMessageBoxes* messages) { messages_ = messages; }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  TMessageBoxes* messages_ = nullptr;
};
