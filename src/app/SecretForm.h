#pragma once

#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

#include "app/HelpTexts.h"

class QLabel;
class TPxBitmap;
class QKeySequence;
class QLineEdit;
class QProgressBar;
class TAboutBox;
class TAlignLayout;
class TFlatSpeedButton;
class TFormFill;
class TImageMView;
class TImageView;
class TKeyForm;
class TPanel;
class TRichTextView;
class TRotatedLabel;
class TTextStyleTable;
struct TUiServices;

// The main window: the input list on the left, the central view with its
// command toolbar, hidden-text box and "Add" button, the output list on the
// right, the status line and the "Magic Help" strip.
class TSecretForm : public QWidget {
  Q_OBJECT
 public:
  // Runs the creation handler: the splash delay, then the settings.
  TSecretForm(TUiServices& services, QString executableDir, QWidget* parent = nullptr);
  ~TSecretForm() override;

  // The dialogs, created after the main window.
  void SetAboutBox(TAboutBox* box) { aboutBox_ = box; }
  void SetKeyForm(TKeyForm* form) { keyForm_ = form; }

  // Life cycle.
  void FormCreate();
  void FormShow();
  void FormCloseQuery(bool& canClose);

  // Input list.
  void bt_OpenImageClick();
  void bt_PasteToInputPaletteClick();
  void bt_DeleteInputImagesClick();
  void ImageMView1ImageSelect(int index);
  // Loads every frame of the files into the input list; the open command
  // and files dropped on the input list or the central view come here.
  void LoadInputFiles(const QStringList& files);

  // Image commands.
  void bt_CryptClick();
  void bt_DecryptImageClick();
  void bt_AddHiddenClick();
  void bt_RemoveHiddenTextClick();
  void bt_KeyClick();
  // How many bytes of text the view's image holds and the box's text takes.
  QString TextRoomText() const;

  // Output list.
  void bt_AddToOutputClick();
  void SpeedButton5Click();
  void bt_CopyFromOutputPaletteClick();
  void bt_SaveAsClick();
  void ImageMView2Progress(int percent);

  // About, help, exit.
  void bt_AboutClick();
  void bt_HelpClick();
  void bt_ExitClick();

  // Help panel.
  void ShowDefaultHelp();
  void ShowHelp(THelpTopic topic);
  // The mouse-exit and mouse-leave events of every button and image view.
  void bt_OpenImageMouseExit() { ShowDefaultHelp(); }
  void bt_OpenImageMouseEnter() { ShowHelp(THelpTopic::bt_OpenImage); }
  void bt_PasteToInputPaletteMouseEnter() { ShowHelp(THelpTopic::bt_PasteToInputPalette); }
  void bt_DeleteInputImagesMouseEnter() { ShowHelp(THelpTopic::bt_DeleteInputImages); }
  void ImageMView1MouseEnter() { ShowHelp(THelpTopic::ImageMView1); }
  void ImageView1MouseEnter() { ShowHelp(THelpTopic::ImageView1); }
  void bt_KeyMouseEnter() { ShowHelp(THelpTopic::bt_Key); }
  void bt_AddHiddenMouseEnter() { ShowHelp(THelpTopic::bt_AddHidden); }
  void bt_RemoveHiddenTextMouseEnter() { ShowHelp(THelpTopic::bt_RemoveHiddenText); }
  void bt_CryptMouseEnter() { ShowHelp(THelpTopic::bt_Crypt); }
  void bt_DecryptImageMouseEnter() { ShowHelp(THelpTopic::bt_DecryptImage); }
  void bt_HelpMouseEnter() { ShowHelp(THelpTopic::bt_Help); }
  void bt_AboutMouseEnter() { ShowHelp(THelpTopic::bt_About); }
  void bt_ExitMouseEnter() { ShowHelp(THelpTopic::bt_Exit); }
  void bt_AddToOutputMouseEnter() { ShowHelp(THelpTopic::bt_AddToOutput); }
  void ImageMView2MouseEnter() { ShowHelp(THelpTopic::ImageMView2); }
  void bt_SaveAsMouseEnter() { ShowHelp(THelpTopic::bt_SaveAs); }
  void bt_CopyFromOutputPaletteMouseEnter() { ShowHelp(THelpTopic::bt_CopyFromOutputPalette); }
  void SpeedButton5MouseEnter() { ShowHelp(THelpTopic::SpeedButton5); }

  // Controls, by their designer names.
  TFormFill* FormFill1;
  TPanel* Panel21;
  TPanel* Panel22;
  TRichTextView* HelpTextView;
  TTextStyleTable* TextStyles1;
  TPanel* Panel5;
  QProgressBar* ProgressBar2;
  TPanel* Panel2;
  TPanel* Panel4;
  TRotatedLabel* RotatedLabel1;
  TPanel* Panel17;
  TPanel* Panel8;
  TFlatSpeedButton* bt_OpenImage;
  TFlatSpeedButton* bt_PasteToInputPalette;
  TPanel* Panel16;
  TFlatSpeedButton* bt_DeleteInputImages;
  TImageMView* ImageMView1;
  TPanel* Panel6;
  TPanel* Panel7;
  TRotatedLabel* RotatedLabel2;
  TPanel* Panel13;
  TPanel* Panel9;
  TFlatSpeedButton* bt_SaveAs;
  TFlatSpeedButton* bt_CopyFromOutputPalette;
  TPanel* Panel18;
  TFlatSpeedButton* SpeedButton5;
  TImageMView* ImageMView2;
  TPanel* Panel1;
  TPanel* Panel11;
  TFlatSpeedButton* bt_Key;
  TPanel* Panel14;
  TFlatSpeedButton* bt_AddHidden;
  TFlatSpeedButton* bt_RemoveHiddenText;
  TPanel* Panel12;
  TFlatSpeedButton* bt_Crypt;
  TFlatSpeedButton* bt_DecryptImage;
  TPanel* Panel25;
  TFlatSpeedButton* bt_Help;
  TFlatSpeedButton* bt_About;
  TPanel* Panel15;
  TFlatSpeedButton* bt_Exit;
  TPanel* Panel3;
  TPanel* Panel20;
  QLabel* Label1;
  QLineEdit* Edit1;
  TPanel* Panel10;
  TFlatSpeedButton* bt_AddToOutput;
  TPanel* Panel19;
  TImageView* ImageView1;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // Files dragged onto the input list or the central view.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Layout (SecretFormLayout.cpp).
  void CreateControls();
  void CreateHelpStrip();
  void CreateStatusLine();
  void CreateInputSide();
  void CreateOutputSide();
  void CreateCentre();
  void CreateCommandToolbar();
  void CreateTextBox();
  TFlatSpeedButton* MakeButton(QWidget* parent, const QString& name, const QString& icon,
                               const QString& tooltip);
  TPanel* MakeSeparator(TPanel* toolbar, const QString& name);
  void WireEvents();
  void WireButton(TFlatSpeedButton* button, void (TSecretForm::*click)(), void (TSecretForm::*mouseEnter)());
  void ApplyCreationSettings();
  void CreateShortcuts();
  void AddShortcut(TFlatSpeedButton* button, const QKeySequence& keys, QWidget* scope = nullptr);
  void AcceptFileDrops(QWidget* target);

  TAlignLayout& FormLayout();
  // The key dialog's keyword at this moment.
  std::string Keyword() const;
  // Runs a handler through the application's error handler.
  void Run(void (TSecretForm::*handler)());
  void SetStatus(const QString& text);
  void ShowInView(const TPxBitmap& bitmap);
  void ClearView();
  // The room for hidden text in the box's tooltip, and on the status line
  // while the user types.
  void ShowTextRoom(bool onStatusLine);
  void MarkUnreadEntry(int index, const QString& file);
  // Shows a message naming the file when a save failed.
  void ReportSaveFailure(const std::string& why);
  // The output entries that hold encrypted pixels or hidden text, and
  // whether the user goes on when saving them to `path` would change them.
  bool IsGuardedOutput(int index) const;
  bool ConfirmProtectionLoss(const std::string& path);

  TUiServices& services_;
  QString executableDir_;
  TAboutBox* aboutBox_ = nullptr;
  TKeyForm* keyForm_ = nullptr;
  // The view's image holds encrypted pixels or hidden text; so does each
  // output entry whose flag is set (one flag per entry, in list order).
  bool viewGuarded_ = false;
  std::vector<bool> outputGuarded_;
};
