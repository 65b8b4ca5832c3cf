#pragma once

#include <QDialog>

class QLabel;
class TClickLabel;
class TFlatSpeedButton;
class TFormFill;
class TPanel;
struct TUiServices;

// The maker's address that the About box shows and opens.
inline const QString kMakerUrl = QStringLiteral("https://veilpix.example.org/");

// The About box: product picture, name, version, the maker's address (a
// link) and the copyright line, closed with "Ok".
class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  TAboutBox(TUiServices& services, QWidget* parent = nullptr);

  void SpeedButton1Click();
  void Label4Click();

  TFormFill* FormFill1;
  TPanel* Panel1;
  QLabel* ProgramIcon;
  QLabel* ProductName;
  QLabel* Version;
  TClickLabel* Label4;
  QLabel* Copyright;
  TFlatSpeedButton* SpeedButton1;

 private:
  TUiServices& services_;
};
