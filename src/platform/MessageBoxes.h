#pragma once

#include <QString>

class QWidget;

enum class TMessageIcon { Warning, Error };

// Message boxes with an OK button, and warnings that ask whether to go on.
class TMessageBoxes {
 public:
  virtual ~TMessageBoxes() = default;
  virtual void Show(QWidget* parent, const QString& text, const QString& caption, TMessageIcon icon) = 0;
  // True when the user chooses `goOn`, false when the user cancels.
  virtual bool Confirm(QWidget* parent, const QString& text, const QString& caption, const QString& goOn) = 0;
};

class TQtMessageBoxes : public TMessageBoxes {
 public:
  void Show(QWidget* parent, const QString& text, const QString& caption, TMessageIcon icon) override;
  bool Confirm(QWidget* parent, const QString& text, const QString& caption, const QString& goOn) override;
};
