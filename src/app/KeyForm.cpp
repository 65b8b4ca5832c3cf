/*
 * Builds the fixed-size "New Key" dialog by hand and wires its four buttons to member handlers.
 * Every click runs inside RunHandler with the message boxes, and the key-file handlers signal
 * failure by throwing. The keyword lives only in the line edit and is converted to 8-bit text each
 * time Keyword is called. The seal box starts from the remembered choice and saves each toggle at
 * once.
 */
#include "app/KeyForm.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <limits>
#include <optional>
#include <stdexcept>

#include "app/AppSettings.h"
#include "app/ErrorHandler.h"
#include "app/FileFilters.h"
#include "app/SystemText.h"
#include "app/WindowPlacement.h"
#include "key/KeyFile.h"
#include "key/KeyGenerator.h"
#include "platform/UiServices.h"
#include "widgets/FlatSpeedButton.h"
#include "widgets/FontsAndColors.h"
#include "widgets/FormFill.h"

namespace {
constexpr int kClientWidth = 274;
// The seal check box adds one row above the rule and the Ok button.
constexpr int kSealRow = 26;
// 187 + 26 = 213 pixels. The rule and the Ok button below are moved down by the same kSealRow.
constexpr int kClientHeight = 187 + kSealRow;
constexpr TColor kOkCaptionColor = 0x808080;
}  // namespace

TKeyForm::TKeyForm(TUiServices& services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                          Qt::WindowTitleHint),
      services_(services) {
  setObjectName(QStringLiteral("KeyForm"));
  setWindowTitle(QStringLiteral("New Key"));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(PointFont(QStringLiteral("MS Sans Serif"), 8));
  // Paints the dialog background in the palette's button colour.
  FormFill1 = new TFormFill(this, FromQColor(palette().color(QPalette::Button)));

  Label1 = new QLabel(QStringLiteral("Enter Key for Decrypt and Encrypt Image"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setGeometry(0, 0, kClientWidth, 21);

  Edit2 = new QLineEdit(this);
  Edit2->setObjectName(QStringLiteral("Edit2"));
  // Lifts QLineEdit's default 32767-character limit, so a long keyword read from a file is not
  // cut.
  Edit2->setMaxLength(std::numeric_limits<int>::max());
  Edit2->setGeometry(12, 41, 127, 21);

  bt_GenerateKey = MakeButton(QStringLiteral("bt_GenerateKey"), QStringLiteral("generate_key"),
                              QStringLiteral("Generate Key"), QStringLiteral("Generate New Key"), {147, 27, 94, 48});
  bt_Open = MakeButton(QStringLiteral("bt_Open"), QStringLiteral("open_key"), QStringLiteral("Open Key"),
                       QStringLiteral("Open Key from File"), {31, 79, 94, 48});
  bt_Save = MakeButton(QStringLiteral("bt_Save"), QStringLiteral("save_key"), QStringLiteral("Save Key"),
                       QStringLiteral("Save Key to File"), {147, 79, 94, 48});
  // Office style goes to the three action buttons only; Ok keeps its own grey caption and left
  // glyph.
  for (TFlatSpeedButton* button : {bt_GenerateKey, bt_Open, bt_Save}) button->SetOfficeStyle(true);

  CheckBox1 = new QCheckBox(QStringLiteral("Seal (strong encryption)"), this);
  CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
  CheckBox1->setToolTip(QStringLiteral("Encrypt with a strong cipher that refuses a wrong keyword"));
  CheckBox1->setGeometry(31, 134, 210, 21);
  // The lambda saves every toggle immediately, so the choice is kept even if the dialog is closed
  // without Ok.
  CheckBox1->setChecked(SealChosen());
  connect(CheckBox1, &QCheckBox::toggled, this, [](bool on) { RememberSealChoice(on); });

  Bevel1 = new QFrame(this);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  Bevel1->setGeometry(-4, 136 + kSealRow, 333, 2);

  bt_OK = MakeButton(QStringLiteral("bt_OK"), QStringLiteral("ok"), QStringLiteral("Ok"), {},
                     {95, 144 + kSealRow, 85, 37});
  bt_OK->SetCaptionColor(kOkCaptionColor);
  bt_OK->SetGlyphLayout(TButtonLayout::blGlyphLeft);

  Connect(bt_GenerateKey, &TKeyForm::bt_GenerateKeyClick);
  Connect(bt_Open, &TKeyForm::bt_OpenClick);
  Connect(bt_Save, &TKeyForm::bt_SaveClick);
  Connect(bt_OK, &TKeyForm::bt_OKClick);
  // Tab moves from the keyword box straight to the generate button.
  setTabOrder(Edit2, bt_GenerateKey);
  CenterOnScreen(*this);
}

// Glyphs load from :/icons/<icon>.png. A resource that cannot be loaded gives a null pixmap, so
// the button has no glyph.
TFlatSpeedButton* TKeyForm::MakeButton(const QString& name, const QString& icon, const QString& caption,
                                       const QString& tooltip, const QRect& rect) {
  auto* button = new TFlatSpeedButton(this);
  button->setObjectName(name);
  button->SetGlyph(QPixmap(QStringLiteral(":/icons/") + icon + QStringLiteral(".png")));
  button->SetCaption(caption);
  button->setToolTip(tooltip);
  button->setGeometry(rect);
  return button;
}

void TKeyForm::Connect(TFlatSpeedButton* button, void (TKeyForm::*handler)()) {
  connect(button, &TFlatSpeedButton::clicked, this,
          [this, handler] { RunHandler(services_.messages, this, [this, handler] { (this->*handler)(); }); });
}

std::string TKeyForm::Keyword() const { return ToSystemText(Edit2->text()); }

bool TKeyForm::Seal() const { return CheckBox1->isChecked(); }

void TKeyForm::bt_GenerateKeyClick() {
  Edit2->setText(FromSystemText(GenerateKey(KeyAlphabet, KeyLength)));
}

void TKeyForm::bt_SaveClick() {
  // An empty keyword is never written, and no dialog opens for it.
  if (Edit2->text().isEmpty()) return;
  const auto path = ChooseFile(services_.dialogs, this, KeyFileRequest(TFileDialogRequest::Kind::Save));
  if (!path) return;
  std::string error;
  // The error string is thrown rather than shown here; the RunHandler wrapper set up in Connect
  // receives it.
  if (!WriteKeyFile(path->toStdString(), Keyword(), &error)) throw std::runtime_error(error);
}

void TKeyForm::bt_OpenClick() {
  const auto path = ChooseFile(services_.dialogs, this, KeyFileRequest(TFileDialogRequest::Kind::Open));
  if (!path) return;
  std::string error;
  const std::optional<std::string> line = ReadKeyFile(path->toStdString(), &error);
  // A read failure leaves the keyword box unchanged, because the throw comes before the clear.
  if (!line) throw std::runtime_error(error);
  Edit2->clear();
  Edit2->setText(FromSystemText(*line));
}

// Ok only closes the dialog; the keyword stays in the edit for later reads.
void TKeyForm::bt_OKClick() { accept(); }
