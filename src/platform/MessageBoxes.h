#pragma once

#include <QString>

class QWidget;

enum class TMessageIcon { Warning, Error };

// Message boxes with an OK button.
class TMessageBoxes {
 public:
  virtual ~TMessageBoxes() = default;
  virtual void Show(QWidget* parent, const QString& text, const QString& caption, TMessageIcon icon) = 0;
};

class TQtMessageBoxes : public TMessageBoxes {
 public:
  void Show(QWidget* parent, const QString& text, const QString& caption, TMessageIcon icon) override;
};
