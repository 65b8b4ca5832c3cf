#include "app/AboutBox.h"

#include <QLabel>
#include <QPixmap>

#include "app/ClickLabel.h"
#include "app/ErrorHandler.h"
#include "app/WindowPlacement.h"
#include "platform/UiServices.h"
#include "widgets/FlatSpeedButton.h"
#include "widgets/FontsAndColors.h"
#include "widgets/FormFill.h"
#include "widgets/Panel.h"

namespace {

constexpr TColor kFormColor = 0xEAEAEA;
constexpr TColor kLinkColor = 0xFF0000;   // blue
constexpr TColor kOkCaptionColor = 0x808080;
const QString kMakerText = QStringLiteral("Veilpix developers veilpix.example.org");
const QString kCopyrightText = QStringLiteral("Copyright \u00A9 2026 Veilpix developers");

// Creates a label owned by parent, so it needs no delete; rect is its geometry in the parent's
// coordinates.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, const QRect& rect) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(rect);
  return label;
}

// The product picture scaled proportionally into the box.
QPixmap FittedPicture(const QSize& box) {
  // If the resource cannot be loaded, the pixmap is null and scaled returns a null pixmap, so the
  // label shows no picture.
  return QPixmap(QStringLiteral(":/images/product.png")).scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

TAboutBox::TAboutBox(TUiServices& services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                          Qt::WindowTitleHint),
      services_(services) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About"));
  setFixedSize(317, 224);
  setFont(PointFont(QStringLiteral("MS Sans Serif"), 8));
  FormFill1 = new TFormFill(this, kFormColor);

  Panel1 = new TPanel(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->SetBevels(TBevelCut::bvLowered, TBevelCut::bvRaised);
  Panel1->SetSeeThrough(true);
  Panel1->setGeometry(7, 8, 304, 165);

  ProgramIcon = MakeLabel(Panel1, QStringLiteral("ProgramIcon"), {}, QRect(6, 6, 114, 150));
  ProgramIcon->setAlignment(Qt::AlignCenter);
  // The label's 114 x 150 size was set on the line above, so the picture is fitted inside that box
  // and keeps its proportions.
  ProgramIcon->setPixmap(FittedPicture(ProgramIcon->size()));
  ProductName = MakeLabel(Panel1, QStringLiteral("ProductName"), QStringLiteral("Veilpix Free"), QRect(128, 29, 169, 14));
  Version = MakeLabel(Panel1, QStringLiteral("Version"), QStringLiteral("Version 1.11"), QRect(128, 47, 169, 14));

  // The link label shows kMakerText but opens kMakerUrl, which also serves as its tooltip; a
  // change to the address belongs in both.
  Label4 = new TClickLabel(kMakerText, Panel1);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->setGeometry(128, 77, 169, 26);
  Label4->setWordWrap(true);
  Label4->setCursor(Qt::PointingHandCursor);
  // font() and palette() return copies, so each is changed and then set back on the label.
  QFont linkFont = Label4->font();
  linkFont.setUnderline(true);
  Label4->setFont(linkFont);
  QPalette linkPalette = Label4->palette();
  linkPalette.setColor(QPalette::WindowText, ToQColor(kLinkColor));
  Label4->setPalette(linkPalette);
  Label4->setToolTip(kMakerUrl);

  Copyright = MakeLabel(Panel1, QStringLiteral("Copyright"), kCopyrightText, QRect(128, 109, 129, 26));
  Copyright->setWordWrap(true);

  SpeedButton1 = new TFlatSpeedButton(this);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->SetGlyph(LoadGlyphStrip(QStringLiteral(":/icons/ok.png")));
  SpeedButton1->SetCaption(QStringLiteral("Ok"));
  SpeedButton1->SetCaptionColor(kOkCaptionColor);
  SpeedButton1->SetGlyphLayout(TButtonLayout::blGlyphLeft);
  SpeedButton1->setGeometry(116, 180, 85, 37);

  connect(SpeedButton1, &TFlatSpeedButton::clicked, this, [this] { SpeedButton1Click(); });
  connect(Label4, &TClickLabel::clicked, this,
          [this] { RunHandler(services_.messages, this, [this] { Label4Click(); }); });
  // Called last, after setFixedSize, so the centring uses the dialog's final size.
  CenterOnScreen(*this);
}

void TAboutBox::SpeedButton1Click() { accept(); }

void TAboutBox::Label4Click() { services_.shell.OpenUrl(QUrl(kMakerUrl)); }
