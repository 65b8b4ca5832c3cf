// The main window's controls with the settings of its stored design, the
// wiring of their events, and the settings its creation handler applies.

#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QShortcut>
#include <limits>

#include "app/AppTitle.h"
#include "app/ErrorHandler.h"
#include "app/SecretForm.h"
#include "app/WindowPlacement.h"
#include "platform/UiServices.h"
#include "widgets/FlatSpeedButton.h"
#include "widgets/FontsAndColors.h"
#include "widgets/FormFill.h"
#include "widgets/ImageMView.h"
#include "widgets/ImageView.h"
#include "widgets/Panel.h"
#include "widgets/RichTextView.h"
#include "widgets/RotatedLabel.h"
#include "widgets/TextStyleTable.h"


namespace {

// Client size of the window in the stored design; resize applies it directly.
constexpr int kClientWidth = 834;
constexpr int kClientHeight = 519;
// Minimum outer size of the window, frame included.
constexpr int kMinOuterWidth = 842;
constexpr int kMinOuterHeight = 500;
constexpr int kFrameWidth = 8;    // outer minus client size of the window
constexpr int kFrameHeight = 34;
// Each side column is 194 wide, of which 16 go to the strip holding its rotated caption.
constexpr int kSideWidth = 194;
constexpr int kLabelColumnWidth = 16;
// Height shared by the input, output and command toolbars.
constexpr int kToolbarHeight = 50;
// Toolbar buttons and separators are laid side by side at these widths; the command toolbar's
// eight buttons and four separators take 8 * 54 + 4 * 3 = 444.
constexpr int kButtonWidth = 54;
constexpr int kSeparatorWidth = 3;
constexpr int kHelpStripHeight = 51;
constexpr int kMagicHelpWidth = 80;
constexpr int kStatusHeight = 21;
// The progress bar sits at the right of the status line; at the initial client width it leaves 834
// - 687 = 147 for the status text on the left.
constexpr int kProgressWidth = 687;
constexpr int kTextPanelHeight = 46;
// Width of the column beside the central view that holds the Add button.
constexpr int kAddColumnWidth = 40;
// Space to the left of the right-aligned output toolbar buttons; the static_assert in
// CreateOutputSide ties it to the other widths.
constexpr int kOutputGap = 9;

// Colour handed to TFormFill for the window's background.
constexpr TColor kFormColor = 0xEAEAEA;
constexpr TColor kBlack = 0x000000;
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kGray = 0x808080;
constexpr TColor kSilver = 0xC0C0C0;
// Captions drawn on the light gradient of the window: dark enough for a
// contrast of 4.5:1 on its lightest part (white). The emphasised caption
// above the text box is the darker one, as white was the brighter one on a
// dark background.
constexpr TColor kStrongCaption = 0x333333;
constexpr TColor kSoftCaption = 0x595959;
// Background of all three image views, each drawn as a gradient that ApplyCreationSettings ends in
// black.
constexpr TColor kViewBackground = 0xDFDFDF;
constexpr TColor kInputSelection = 0xFF0000;   // blue
constexpr TColor kOutputSelection = 0x800000;  // navy
// Font height that SetCaptionFont gives the thumbnail captions of both lists.
constexpr int kCaptionFontHeight = 12;

const QString kFormFont = QStringLiteral("MS Sans Serif");
const QString kArial = QStringLiteral("Arial");

TPanel* MakePanel(QWidget* parent, const QString& name) {
  auto* panel = new TPanel(parent);
  panel->setObjectName(name);
  return panel;
}

// Each helper changes the panel and returns it, so they chain, as in
// SeeThrough(NoBevel(MakePanel(...))).
TPanel* SeeThrough(TPanel* panel) {
  panel->SetSeeThrough(true);
  return panel;
}

TPanel* NoBevel(TPanel* panel) {
  panel->SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
  return panel;
}

TPanel* SunkenInner(TPanel* panel) {
  panel->SetBevels(TBevelCut::bvRaised, TBevelCut::bvLowered);
  return panel;
}

// Creates the vertical caption of a side column; the input side turns it by 90 and the output side
// by 270, and it fills its parent's client area.
TRotatedLabel* MakeSideLabel(TPanel* parent, const QString& name, const QString& caption, int angle) {
  auto* label = new TRotatedLabel(parent);
  label->setObjectName(name);
  label->SetCaption(caption);
  label->SetAngle(angle);
  label->setFont(PointFont(kArial, 8, true));
  label->SetFontColor(kSoftCaption);
  parent->Controls().AddControl(label, TAlign::alClient);
  return label;
}

// Builds one entry of the help strip's style table, always in Arial.
TFontInfo TextStyle(int points, TColor color, bool bold) {
  TFontInfo style;
  style.FontName = kArial;
  style.Size = points;
  style.Color = color;
  style.Bold = bold;
  return style;
}

void SetCaptionFont(TFontSpec& font, TColor color) {
  font.Color = color;
  font.Height = kCaptionFontHeight;
  font.Name = kArial;
}

}  // namespace

// Valid only once CreateControls has created the TAlignLayout on this form; every Create step that
// adds to the form goes through it.
TAlignLayout& TSecretForm::FormLayout() { return *static_cast<TAlignLayout*>(layout()); }

TFlatSpeedButton* TSecretForm::MakeButton(QWidget* parent, const QString& name, const QString& icon,
                                          const QString& tooltip) {
  auto* button = new TFlatSpeedButton(parent);
  button->setObjectName(name);
  // The icon name picks a resource, so "open" loads ":/icons/open.png" as the button's glyph
  // strip.
  button->SetGlyph(LoadGlyphStrip(QStringLiteral(":/icons/") + icon + QStringLiteral(".png")));
  // AddShortcut later appends the key to this tooltip, so the buttons must exist before
  // CreateShortcuts runs.
  button->setToolTip(tooltip);
  return button;
}

TPanel* TSecretForm::MakeSeparator(TPanel* toolbar, const QString& name) {
  TPanel* separator = MakePanel(toolbar, name);
  // Both bevels are lowered; the caller sets the width to kSeparatorWidth when adding it.
  separator->SetBevels(TBevelCut::bvLowered, TBevelCut::bvLowered);
  return separator;
}

void TSecretForm::CreateControls() {
  setObjectName(QStringLiteral("SecretForm"));
  setWindowTitle(kAppTitle);
  setWindowIcon(QIcon(QStringLiteral(":/images/veilpix.png")));
  setFont(PointFont(kFormFont, 8));
  resize(kClientWidth, kClientHeight);
  // Qt's minimum size is the client size, so the frame is taken off the outer minimum: 842 - 8 =
  // 834 by 500 - 34 = 466, letting the window get shorter than its initial 519 but never narrower
  // than its initial 834.
  setMinimumSize(kMinOuterWidth - kFrameWidth, kMinOuterHeight - kFrameHeight);
  FormFill1 = new TFormFill(this, kFormColor);
  // The layout must exist before the Create calls below, which add to it through FormLayout().
  new TAlignLayout(this);
  // The order of these calls is the order controls enter the form layout: the two bottom strips,
  // then the left and right columns, and the alClient centre last, taking what remains.
  CreateHelpStrip();
  CreateStatusLine();
  CreateInputSide();
  CreateOutputSide();
  CreateCentre();
  // Centred after resize, so the centring uses the final size.
  CenterOnScreen(*this);
}

void TSecretForm::CreateHelpStrip() {
  Panel21 = MakePanel(this, QStringLiteral("Panel21"));
  // The help strip runs along the bottom, with the fixed Magic Help caption on its left and the
  // rich text view filling the rest.
  FormLayout().AddControl(Panel21, TAlign::alBottom, kHelpStripHeight);

  Panel22 = MakePanel(Panel21, QStringLiteral("Panel22"));
  Panel22->SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
  Panel22->SetCaption(QStringLiteral("Magic Help"));
  Panel22->SetAlignment(TTextAlignment::taCenter);
  Panel22->SetColor(kBlack);
  Panel22->setFont(PointFont(kFormFont, 8, true));
  Panel22->SetFontColor(kGray);
  Panel21->Controls().AddControl(Panel22, TAlign::alLeft, kMagicHelpWidth);

  TextStyles1 = new TTextStyleTable(this);
  TextStyles1->setObjectName(QStringLiteral("TextStyles1"));
  TextStyles1->Color = kBlack;
  // Three styles, in order: 8-pt silver plain, 9-pt white bold and 8-pt white bold, all on black.
  TextStyles1->TextStyles = {TextStyle(8, kSilver, false), TextStyle(9, kWhite, true), TextStyle(8, kWhite, true)};
  HelpTextView = new TRichTextView(Panel21);
  HelpTextView->setObjectName(QStringLiteral("HelpTextView"));
  HelpTextView->SetStyle(TextStyles1);
  // StrongFocus lets the help view take focus by click or by Tab.
  HelpTextView->setFocusPolicy(Qt::StrongFocus);
  Panel21->Controls().AddControl(HelpTextView, TAlign::alClient);
}

void TSecretForm::CreateStatusLine() {
  Panel5 = SeeThrough(NoBevel(MakePanel(this, QStringLiteral("Panel5"))));
  Panel5->SetAlignment(TTextAlignment::taLeftJustify);
  Panel5->setFont(PointFont(kFormFont, 8, true));
  Panel5->SetFontColor(kSoftCaption);
  FormLayout().AddControl(Panel5, TAlign::alBottom, kStatusHeight);

  ProgressBar2 = new QProgressBar(Panel5);
  ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
  // ImageMView2Progress takes a percent, hence the range of 0 to 100.
  ProgressBar2->setRange(0, 100);
  ProgressBar2->setTextVisible(false);
  Panel5->Controls().AddControl(ProgressBar2, TAlign::alRight, kProgressWidth);
  // The bar starts hidden, leaving the status line to the caption.
  ProgressBar2->hide();
}

void TSecretForm::CreateInputSide() {
  Panel2 = SeeThrough(NoBevel(MakePanel(this, QStringLiteral("Panel2"))));
  // Input column on the left: the rotated caption in a 16-px strip, then a sunken panel with the
  // toolbar on top and the thumbnail list below.
  FormLayout().AddControl(Panel2, TAlign::alLeft, kSideWidth);
  Panel4 = SeeThrough(MakePanel(Panel2, QStringLiteral("Panel4")));
  Panel2->Controls().AddControl(Panel4, TAlign::alLeft, kLabelColumnWidth);
  RotatedLabel1 = MakeSideLabel(Panel4, QStringLiteral("RotatedLabel1"), QStringLiteral("      Input Images List"), 90);

  Panel17 = SunkenInner(MakePanel(Panel2, QStringLiteral("Panel17")));
  Panel2->Controls().AddControl(Panel17, TAlign::alClient);
  Panel8 = SeeThrough(NoBevel(MakePanel(Panel17, QStringLiteral("Panel8"))));
  Panel17->Controls().AddControl(Panel8, TAlign::alTop, kToolbarHeight);
  bt_OpenImage = MakeButton(Panel8, QStringLiteral("bt_OpenImage"), QStringLiteral("open"), QStringLiteral("Open Image..."));
  bt_PasteToInputPalette = MakeButton(Panel8, QStringLiteral("bt_PasteToInputPalette"), QStringLiteral("paste"),
                                      QStringLiteral("Paste Image from Clipboard"));
  Panel16 = MakeSeparator(Panel8, QStringLiteral("Panel16"));
  bt_DeleteInputImages = MakeButton(Panel8, QStringLiteral("bt_DeleteInputImages"), QStringLiteral("delete_input"),
                                    QStringLiteral("Remove Selected Image(s)"));
  // Added left to right: open, paste, a separator, then delete, taking 3 * 54 + 3 = 165 of the
  // column's width.
  Panel8->Controls().AddControl(bt_OpenImage, TAlign::alLeft, kButtonWidth);
  Panel8->Controls().AddControl(bt_PasteToInputPalette, TAlign::alLeft, kButtonWidth);
  Panel8->Controls().AddControl(Panel16, TAlign::alLeft, kSeparatorWidth);
  Panel8->Controls().AddControl(bt_DeleteInputImages, TAlign::alLeft, kButtonWidth);

  ImageMView1 = new TImageMView(Panel17);
  ImageMView1->setObjectName(QStringLiteral("ImageMView1"));
  TImageMViewSettings& input = ImageMView1->Settings();
  input.Background = kViewBackground;
  input.BackgroundStyle = pxbsGradient;
  // Input thumbnails are 148 square, larger than the output list's 128.
  input.ThumbWidth = 148;
  input.ThumbHeight = 148;
  input.VertBorder = 8;
  input.GridWidth = 1;
  input.SelectionColor = kInputSelection;
  input.Style = pxmsFlat;
  input.ThumbnailsBackground = kWhite;
  input.ThumbnailsBorderColor = kGray;
  input.EnableMultiSelect = true;
  // Several images can be selected; selection happens on mouse release, and the mouse both scrolls
  // and selects.
  input.MultiSelectionOptions = pxmoSelectOnMouseUp;
  input.MouseInteract = mmiScroll | mmiSelect;
  ImageMView1->Update();
  Panel17->Controls().AddControl(ImageMView1, TAlign::alClient);
}

void TSecretForm::CreateOutputSide() {
  Panel6 = SeeThrough(NoBevel(MakePanel(this, QStringLiteral("Panel6"))));
  FormLayout().AddControl(Panel6, TAlign::alRight, kSideWidth);
  Panel7 = SeeThrough(MakePanel(Panel6, QStringLiteral("Panel7")));
  Panel6->Controls().AddControl(Panel7, TAlign::alRight, kLabelColumnWidth);
  RotatedLabel2 = MakeSideLabel(Panel7, QStringLiteral("RotatedLabel2"), QStringLiteral("Output Images List     "), 270);

  Panel13 = SeeThrough(SunkenInner(MakePanel(Panel6, QStringLiteral("Panel13"))));
  Panel6->Controls().AddControl(Panel13, TAlign::alClient);
  Panel9 = NoBevel(MakePanel(Panel13, QStringLiteral("Panel9")));
  Panel13->Controls().AddControl(Panel9, TAlign::alTop, kToolbarHeight);
  bt_SaveAs = MakeButton(Panel9, QStringLiteral("bt_SaveAs"), QStringLiteral("save_as"), QStringLiteral("Save Images As..."));
  bt_CopyFromOutputPalette = MakeButton(Panel9, QStringLiteral("bt_CopyFromOutputPalette"), QStringLiteral("copy"),
                                        QStringLiteral("Copy Selected Image"));
  Panel18 = MakeSeparator(Panel9, QStringLiteral("Panel18"));
  SpeedButton5 = MakeButton(Panel9, QStringLiteral("SpeedButton5"), QStringLiteral("delete_output"),
                            QStringLiteral("Delete Selected Image(s)"));
  // Right-aligned: placed from the right edge, leaving the gap on the left.
  Panel9->Controls().AddControl(SpeedButton5, TAlign::alRight, kButtonWidth);
  // Each later right-aligned control goes to the left of the one before, so the row reads save,
  // copy, separator, delete from left to right.
  Panel9->Controls().AddControl(Panel18, TAlign::alRight, kSeparatorWidth);
  Panel9->Controls().AddControl(bt_CopyFromOutputPalette, TAlign::alRight, kButtonWidth);
  Panel9->Controls().AddControl(bt_SaveAs, TAlign::alRight, kButtonWidth);
  // Width check for the output toolbar: 9 + 3 * 54 + 3 = 174 = 194 - 16 - 4, the column minus its
  // label strip and 4 for bevels; changing one width without the others fails the build.
  static_assert(kOutputGap + 3 * kButtonWidth + kSeparatorWidth == kSideWidth - kLabelColumnWidth - 4);

  ImageMView2 = new TImageMView(Panel13);
  ImageMView2->setObjectName(QStringLiteral("ImageMView2"));
  TImageMViewSettings& output = ImageMView2->Settings();
  output.Background = kViewBackground;
  output.BackgroundStyle = pxbsGradient;
  output.ThumbWidth = 128;
  output.ThumbHeight = 128;
  output.HorizBorder = 2;
  output.GridWidth = 1;
  output.SelectionWidth = 3;
  output.SelectionColor = kOutputSelection;
  output.Style = pxmsFlat;
  output.ThumbnailsBackground = kWhite;
  output.ThumbnailsBorderWidth = 1;
  output.ThumbnailsBorderColor = kGray;
  output.ThumbnailsInternalBorder = true;
  output.EnableMultiSelect = true;
  // Multi-select is on, but without the input list's select-on-release option.
  output.MultiSelectionOptions = pxmoNone;
  ImageMView2->Update();
  Panel13->Controls().AddControl(ImageMView2, TAlign::alClient);
}

void TSecretForm::CreateCentre() {
  // The centre takes all the space between the side columns, 834 - 2 * 194 = 446 at the initial
  // width; its toolbar, text box and Add column are docked first, and the image view fills the
  // rest.
  Panel1 = SeeThrough(SunkenInner(MakePanel(this, QStringLiteral("Panel1"))));
  FormLayout().AddControl(Panel1, TAlign::alClient);
  CreateCommandToolbar();
  CreateTextBox();

  Panel10 = SeeThrough(SunkenInner(MakePanel(Panel1, QStringLiteral("Panel10"))));
  Panel1->Controls().AddControl(Panel10, TAlign::alRight, kAddColumnWidth);
  bt_AddToOutput = MakeButton(Panel10, QStringLiteral("bt_AddToOutput"), QStringLiteral("add"),
                              QStringLiteral("Add Image to Output Image List"));
  // Unlike the toolbar buttons, it also shows the word Add.
  bt_AddToOutput->SetCaption(QStringLiteral("Add"));
  Panel10->Controls().AddControl(bt_AddToOutput, TAlign::alClient);

  Panel19 = SunkenInner(MakePanel(Panel1, QStringLiteral("Panel19")));
  Panel1->Controls().AddControl(Panel19, TAlign::alClient);
  ImageView1 = new TImageView(Panel19);
  ImageView1->setObjectName(QStringLiteral("ImageView1"));
  ImageView1->SetBackground(kViewBackground);
  ImageView1->SetBackgroundStyle(pxbsGradient);
  ImageView1->SetAutoFit(true);
  Panel19->Controls().AddControl(ImageView1, TAlign::alClient);
}

void TSecretForm::CreateCommandToolbar() {
  Panel11 = SeeThrough(NoBevel(MakePanel(Panel1, QStringLiteral("Panel11"))));
  Panel1->Controls().AddControl(Panel11, TAlign::alTop, kToolbarHeight);
  bt_Key = MakeButton(Panel11, QStringLiteral("bt_Key"), QStringLiteral("key"), QStringLiteral("New Key"));
  Panel14 = MakeSeparator(Panel11, QStringLiteral("Panel14"));
  bt_AddHidden = MakeButton(Panel11, QStringLiteral("bt_AddHidden"), QStringLiteral("add_hidden"), QStringLiteral("Add Hidden Text"));
  bt_RemoveHiddenText = MakeButton(Panel11, QStringLiteral("bt_RemoveHiddenText"), QStringLiteral("remove_hidden"),
                                   QStringLiteral("Remove Hidden Text"));
  Panel12 = MakeSeparator(Panel11, QStringLiteral("Panel12"));
  bt_Crypt = MakeButton(Panel11, QStringLiteral("bt_Crypt"), QStringLiteral("encrypt"), QStringLiteral("Encrypt Image"));
  bt_DecryptImage = MakeButton(Panel11, QStringLiteral("bt_DecryptImage"), QStringLiteral("decrypt"), QStringLiteral("Decrypt Image"));
  Panel25 = MakeSeparator(Panel11, QStringLiteral("Panel25"));
  bt_Help = MakeButton(Panel11, QStringLiteral("bt_Help"), QStringLiteral("help"), QStringLiteral("Help"));
  bt_About = MakeButton(Panel11, QStringLiteral("bt_About"), QStringLiteral("about"), QStringLiteral("About"));
  Panel15 = MakeSeparator(Panel11, QStringLiteral("Panel15"));
  bt_Exit = MakeButton(Panel11, QStringLiteral("bt_Exit"), QStringLiteral("exit"), QStringLiteral("Exit"));
  // One list keeps the command toolbar's left-to-right order; a control that casts to TPanel
  // counts as a separator and gets the separator width, and any other control gets the button
  // width.
  for (QWidget* control : std::initializer_list<QWidget*>{bt_Key, Panel14, bt_AddHidden, bt_RemoveHiddenText, Panel12, bt_Crypt,
                                                          bt_DecryptImage, Panel25, bt_Help, bt_About, Panel15, bt_Exit}) {
    const bool separator = qobject_cast<TPanel*>(control) != nullptr;
    Panel11->Controls().AddControl(control, TAlign::alLeft, separator ? kSeparatorWidth : kButtonWidth);
  }
}

void TSecretForm::CreateTextBox() {
  Panel3 = SeeThrough(NoBevel(MakePanel(Panel1, QStringLiteral("Panel3"))));
  Panel1->Controls().AddControl(Panel3, TAlign::alBottom, kTextPanelHeight);
  Panel20 = SeeThrough(MakePanel(Panel3, QStringLiteral("Panel20")));
  Panel3->Controls().AddControl(Panel20, TAlign::alClient);

  // Leading spaces indent the caption within the panel.
  Label1 = new QLabel(QStringLiteral("     Write or Read Hidden Text"), Panel20);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  Label1->setAttribute(Qt::WA_TranslucentBackground);
  QPalette labelPalette = Label1->palette();
  // The caption colour goes through the palette's WindowText role, which QLabel draws its text
  // with.
  labelPalette.setColor(QPalette::WindowText, ToQColor(kStrongCaption));
  Label1->setPalette(labelPalette);
  Panel20->Controls().AddControl(Label1, TAlign::alTop, 16);

  Edit1 = new QLineEdit(Panel20);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setToolTip(QStringLiteral("Write or Read Hidden Text"));
  // The largest int lifts QLineEdit's default length limit, so long hidden text is not cut when
  // the box is filled or typed into.
  Edit1->setMaxLength(std::numeric_limits<int>::max());
  // Panel20's client width in the stored design: the centre column minus
  // the bevels of Panel1 and Panel20.
  constexpr int kDesignClientWidth = kClientWidth - 2 * kSideWidth - 4 - 2;
  // kDesignClientWidth is 834 - 388 - 4 - 2 = 440; the box at x 4 and width 433 leaves 3 on the
  // right, and the design width is passed so the placement can be related to Panel20's actual
  // width.
  Panel20->Controls().AddPlaced(Edit1, QRect(4, 22, 433, 21), true, kDesignClientWidth);
}

// ---- Events -------------------------------------------------------------------

void TSecretForm::WireButton(TFlatSpeedButton* button, void (TSecretForm::*click)(),
                             void (TSecretForm::*mouseEnter)()) {
  // Clicks go through Run, so every button handler passes through the error handler; hovering only
  // refills the help strip.
  connect(button, &TFlatSpeedButton::clicked, this, [this, click] { Run(click); });
  connect(button, &TFlatSpeedButton::mouseEnter, this, mouseEnter);
  // Leaving any button restores the default help through bt_OpenImageMouseExit.
  connect(button, &TFlatSpeedButton::mouseExit, this, &TSecretForm::bt_OpenImageMouseExit);
}

void TSecretForm::WireEvents() {
  WireButton(bt_OpenImage, &TSecretForm::bt_OpenImageClick, &TSecretForm::bt_OpenImageMouseEnter);
  WireButton(bt_PasteToInputPalette, &TSecretForm::bt_PasteToInputPaletteClick, &TSecretForm::bt_PasteToInputPaletteMouseEnter);
  WireButton(bt_DeleteInputImages, &TSecretForm::bt_DeleteInputImagesClick, &TSecretForm::bt_DeleteInputImagesMouseEnter);
  WireButton(bt_Key, &TSecretForm::bt_KeyClick, &TSecretForm::bt_KeyMouseEnter);
  WireButton(bt_AddHidden, &TSecretForm::bt_AddHiddenClick, &TSecretForm::bt_AddHiddenMouseEnter);
  WireButton(bt_RemoveHiddenText, &TSecretForm::bt_RemoveHiddenTextClick, &TSecretForm::bt_RemoveHiddenTextMouseEnter);
  WireButton(bt_Crypt, &TSecretForm::bt_CryptClick, &TSecretForm::bt_CryptMouseEnter);
  WireButton(bt_DecryptImage, &TSecretForm::bt_DecryptImageClick, &TSecretForm::bt_DecryptImageMouseEnter);
  WireButton(bt_Help, &TSecretForm::bt_HelpClick, &TSecretForm::bt_HelpMouseEnter);
  WireButton(bt_About, &TSecretForm::bt_AboutClick, &TSecretForm::bt_AboutMouseEnter);
  WireButton(bt_Exit, &TSecretForm::bt_ExitClick, &TSecretForm::bt_ExitMouseEnter);
  WireButton(bt_AddToOutput, &TSecretForm::bt_AddToOutputClick, &TSecretForm::bt_AddToOutputMouseEnter);
  WireButton(bt_SaveAs, &TSecretForm::bt_SaveAsClick, &TSecretForm::bt_SaveAsMouseEnter);
  WireButton(bt_CopyFromOutputPalette, &TSecretForm::bt_CopyFromOutputPaletteClick, &TSecretForm::bt_CopyFromOutputPaletteMouseEnter);
  WireButton(SpeedButton5, &TSecretForm::SpeedButton5Click, &TSecretForm::SpeedButton5MouseEnter);

  connect(ImageMView1, &TImageMView::ImageSelect, this,
          [this](int index) { RunHandler(services_.messages, this, [this, index] { ImageMView1ImageSelect(index); }); });
  // Progress is connected directly, outside RunHandler.
  connect(ImageMView2, &TImageMView::Progress, this, &TSecretForm::ImageMView2Progress);
  connect(ImageMView1, &TImageMView::mouseEnter, this, &TSecretForm::ImageMView1MouseEnter);
  connect(ImageMView2, &TImageMView::mouseEnter, this, &TSecretForm::ImageMView2MouseEnter);
  connect(ImageView1, &TImageView::mouseEnter, this, &TSecretForm::ImageView1MouseEnter);
  for (auto* list : {ImageMView1, ImageMView2}) {
    connect(list, &TImageMView::mouseLeave, this, &TSecretForm::bt_OpenImageMouseExit);
  }
  connect(ImageView1, &TImageView::mouseLeave, this, &TSecretForm::bt_OpenImageMouseExit);

  // textChanged fires for changes by the program or the user and updates only the tooltip;
  // textEdited fires only for typing and also puts the room on the status line.
  connect(Edit1, &QLineEdit::textChanged, this, [this] { ShowTextRoom(false); });
  connect(Edit1, &QLineEdit::textEdited, this, [this] { ShowTextRoom(true); });
  // The list's viewport, not the list itself, receives the drag and drop events, so the filter
  // goes there.
  AcceptFileDrops(ImageMView1->viewport());
  AcceptFileDrops(ImageView1);
}

void TSecretForm::AddShortcut(TFlatSpeedButton* button, const QKeySequence& keys, QWidget* scope) {
  auto* shortcut = new QShortcut(keys, scope != nullptr ? scope : this);
  // With a scope, the shortcut fires only while focus is in that widget or its children, so the
  // two Delete keys do not clash; without one, it keeps the default window-wide context.
  if (scope != nullptr) shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
  // The key is appended in the platform's own notation, turning "Save Images As..." into "Save
  // Images As... (Ctrl+S)" on Windows and Linux.
  button->setToolTip(button->toolTip() + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) +
                     QLatin1Char(')'));
}

void TSecretForm::CreateShortcuts() {
  AddShortcut(bt_OpenImage, QKeySequence(Qt::CTRL | Qt::Key_O));
  AddShortcut(bt_PasteToInputPalette, QKeySequence(Qt::CTRL | Qt::Key_V));
  AddShortcut(bt_SaveAs, QKeySequence(Qt::CTRL | Qt::Key_S));
  AddShortcut(bt_Crypt, QKeySequence(Qt::CTRL | Qt::Key_E));
  AddShortcut(bt_DecryptImage, QKeySequence(Qt::CTRL | Qt::Key_D));
  // Delete acts on the list that has the focus.
  AddShortcut(bt_DeleteInputImages, QKeySequence(Qt::Key_Delete), ImageMView1);
  AddShortcut(SpeedButton5, QKeySequence(Qt::Key_Delete), ImageMView2);
}

void TSecretForm::ApplyCreationSettings() {
  // Run from FormCreate after WireEvents and CreateShortcuts: gradients end in black, and captions
  // are switched on for both lists.
  ImageMView1->Settings().GradientEnd = kBlack;
  ImageMView2->Settings().GradientEnd = kBlack;
  ImageView1->SetGradientEnd(kBlack);
  SetCaptionFont(ImageMView1->TopFont(), kBlack);
  SetCaptionFont(ImageMView1->BottomFont(), kBlack);
  ImageMView1->SetShowCaptions(true);
  ImageMView1->Update();
  ImageView1->ResetView();
  // The output list uses a square frame preset drawn in gray and silver, with white bottom
  // captions; the input list shows black captions at top and bottom.
  ImageMView2->UseFramePreset(kFramePresetSquare, kGray, kSilver);
  SetCaptionFont(ImageMView2->BottomFont(), kWhite);
  ImageMView2->SetShowCaptions(true);
  ImageMView2->Update();
  // Fills the help strip so it is not empty before the pointer enters a control.
  ShowDefaultHelp();
}
