#include "platform/MessageBoxes.h"

#include <QMessageBox>

void TQtMessageBoxes::Show(QWidget* parent, const QString& text, const QString& caption, TMessageIcon icon) {
  QMessageBox box(icon == TMessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Critical, caption, text,
                  QMessageBox::Ok, parent);
  box.exec();
}
