/*
 * Shows modal Qt message boxes that block until closed; Show maps any icon but Warning to
 * Critical.
 */
#include "platform/MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

void TQtMessageBoxes::Show(QWidget* parent, const QString& text, const QString& caption, TMessageIcon icon) {
  QMessageBox box(icon == TMessageIcon::Warning ? QMessageBox::Warning : QMessageBox::Critical, caption, text,
                  QMessageBox::Ok, parent);
  box.exec();
}

bool TQtMessageBoxes::Confirm(QWidget* parent, const QString& text, const QString& caption, const QString& goOn) {
  QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Cancel, parent);
  // Cancel stays the default button, and any way of closing other than the added button returns
  // false.
  QPushButton* go = box.addButton(goOn, QMessageBox::AcceptRole);
  box.setDefaultButton(QMessageBox::Cancel);
  box.exec();
  return box.clickedButton() == go;
}
