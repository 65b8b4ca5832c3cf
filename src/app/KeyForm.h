#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class TFlatSpeedButton;
class TFormFill;
struct TUiServices;

// The "New Key" dialog: it holds the keyword for the whole run. The keyword
// is typed, generated, or read from a key file, and can be saved to one.
class TKeyForm : public QDialog {
  Q_OBJECT
 public:
  TKeyForm(TUiServices& services, QWidget* parent = nullptr);

  // The keyword box's text as 8-bit text, read by every image command.
  std::string Keyword() const;
  // Whether encrypting seals the image (strong encryption).
  bool Seal() const;

  void bt_GenerateKeyClick();
  void bt_OpenClick();
  void bt_SaveClick();
  void bt_OKClick();

  TFormFill* FormFill1;
  QLabel* Label1;
  QLineEdit* Edit2;
  TFlatSpeedButton* bt_GenerateKey;
  TFlatSpeedButton* bt_Open;
  TFlatSpeedButton* bt_Save;
  QCheckBox* CheckBox1;  // "Seal (strong encryption)", remembered between runs
  QFrame* Bevel1;
  TFlatSpeedButton* bt_OK;

 private:
  TFlatSpeedButton* MakeButton(const QString& name, const QString& icon, const QString& caption,
                               const QString& tooltip, const QRect& rect);
  void Connect(TFlatSpeedButton* button, void (TKeyForm::*handler)());

  TUiServices& services_;
};
