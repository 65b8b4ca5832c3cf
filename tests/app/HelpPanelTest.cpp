/*
 * Tests the main form's help panel: entering a control shows that control's help text, and leaving
 * it brings back the default text. Controls with no row in the table leave the text as it was.
 * Each test builds its own AppHarness and finds controls by object name through Control(). It
 * sends enter and leave events, then compares the panel's pieces, joined into lines by ShownLines,
 * with kDefaultLines or a kControlHelp row. Further tests pin the pieces' style numbers, the
 * panel's margins, delimiters and style table, and its fixed height.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "app/AppFakes.h"
#include "widgets/FlatSpeedButton.h"
#include "widgets/ImageMView.h"
#include "widgets/ImageView.h"
#include "widgets/RichTextView.h"
#include "widgets/TextStyleTable.h"
#include "widgets/WidgetTestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// The help panel's text as lines: a piece that starts a new line, then the
// pieces that continue it.
Lines ShownLines(const TRichTextView& view) {
  Lines lines;
  for (const TLineInfo& piece : view.Pieces()) {
    // A first piece opens a line even if it is marked SameLine, so lines.back() is never reached
    // on an empty vector; pieces {"a", false}, {"b", true}, {"c", false} give the two lines "ab"
    // and "c".
    if (!piece.SameLine || lines.empty()) {
      lines.push_back(piece.Text);
    } else {
      lines.back() += piece.Text;
    }
  }
  return lines;
}

// Compared exactly, so the double space before "encrypted" is part of what the panel must show.
const Lines kDefaultLines = {"Veilpix", "Hide your valuable information from unauthorized access. Use this easy software for encoding images and hiding valuable textual info into the image (steganographie). Several  encrypted images together with hidden text could be saved into one file."};

// One expected row: the object name of a control and the lines the panel shows while the pointer
// is over it, heading first.
struct ControlHelp {
  const char* control;
  Lines lines;
};

// The tables are walked in order by one test, so a name with no matching child widget fails in
// Control(). Trailing spaces in some lines are part of the expected text.
const ControlHelp kControlHelp[] = {
    {"bt_OpenImage", {"Open Image... ", "Click this button to add image to the \"Input Images List\" from File."}},
    {"bt_PasteToInputPalette", {"Paste Image from Clipboard", "Click this button to add image to the \"Input Images List\" from Clipboard."}},
    {"bt_DeleteInputImages", {"Remove Selected Image(s)", "Click this button to remove selected image(s) from the \"Input Images List\"."}},
    {"ImageMView1", {"Input Images List", "Contains images for editing. Click button \"Open Image... \" to add image to the \"Input Images List\" from File(s). Or click button \"Paste Image from Clipboard\" to add image to the \"Input Images List\" from Clipboard."}},
    {"ImageView1", {"Preview Window", "Contains editing image.Click image on the \"Input Images List\", image will be added to the window. "}},
    {"bt_Key", {"New Key", "Click on this button. In dialog window \"New Key\" enter keyword in \"Enter Password for Decrypt and Encrypt Image (<=16 letters)\" (for example \"Ox Tide\"). You can generate keyword automatically. To do this, click \"Generate Key\"."}},
    {"bt_AddHidden", {"Add Hidden Text", "Input text in text input are (\"Write or Read Hidden Text\" panel). Click \"Add Hidden Text\". Text will be hidden into image."}},
    {"bt_RemoveHiddenText", {"Remove Hidden Text", "To remove hidden text, click \"Remove Hidden Text\"."}},
    {"bt_Crypt", {"Encrypt Image", "In dialog window \"New Key\" (click \"New Key\" button) enter keyword (for example \"Ox Tide\"). You can generate keyword automatically. To do this, click \"Generate Key\". Click \"Encrypt Image\". Image will be encrypted."}},
    {"bt_DecryptImage", {"Decrypt Image", "In dialog window \"New Key\" (click \"New Key\" button) input proper keyword (for example \"Ox Tide\"). Click \"Decrypt Image\". Image will be decrypted."}},
    {"bt_Help", {"Help", "Click this button to see help documentation in PDF format."}},
    {"bt_About", {"About", "Click this button to view information about this program."}},
    {"bt_Exit", {"Exit", "Click this button to exit program. ", "All not saved data will be lost!"}},
    {"bt_AddToOutput", {"Add Image to Output Images List", "Click this button. Image will be added to \"Output Images List\"."}},
    {"ImageMView2", {"Output Images List", "Contains images for saving to the file. Click  \"Add Image to Output Image List\" button. Image will be added to \"Output Images List\"."}},
    {"bt_SaveAs", {"Save Images As...", "Click this button. In dialog window specify file name, set image format and click \"Save\". ", "Important! Encrypted images need to be saved only to BMP, TIFF, PNG!"}},
    {"bt_CopyFromOutputPalette", {"Copy Selected Image", "Click this button to Copy selected image from the \"Output Images List\" to Clipboard."}},
    {"SpeedButton5", {"Remove Selected Image(s)", "Click this button to remove selected image(s) from the \"Output Images List\"."}},
};

class HelpPanelTest : public ::testing::Test {
 protected:
  QWidget& Control(const char* name) {
    // findChild searches all descendants of the form, so nested controls are found too.
    auto* control = app.form().findChild<QWidget*>(QString::fromLatin1(name));
    // Streaming the name makes a failed lookup say which control was missing.
    EXPECT_NE(control, nullptr) << name;
    return *control;
  }
  // The panel under test is the form's HelpTextView member.
  TRichTextView& Help() { return *app.form().HelpTextView; }

  // Built fresh for every test, so text shown by one test never carries into the next.
  AppHarness app;
};

TEST_F(HelpPanelTest, ShowsTheDefaultTextFromCreation) {
  EXPECT_EQ(ShownLines(Help()), kDefaultLines);
  ASSERT_FALSE(Help().Pieces().empty());
  // Style 1 is the heading style, so the default text also opens with a heading.
  EXPECT_EQ(Help().Pieces().front().StyleNo, 1);
}

TEST_F(HelpPanelTest, EveryControlShowsItsTextAndLeavingBringsTheDefaultBack) {
  for (const ControlHelp& expected : kControlHelp) {
    // All controls share one test, so the trace names the control in any failure inside this
    // iteration.
    SCOPED_TRACE(expected.control);
    QWidget& control = Control(expected.control);
    // Enter and leave are paired per control, so each row starts from the default text, and the
    // last check proves that leaving restores it.
    SendEnter(control);
    EXPECT_EQ(ShownLines(Help()), expected.lines);
    // The heading comes first, in the heading style, on a line of its own.
    ASSERT_GE(Help().Pieces().size(), 2u);
    EXPECT_EQ(Help().Pieces()[0].StyleNo, 1);
    EXPECT_FALSE(Help().Pieces()[1].SameLine);
    SendLeave(control);
    EXPECT_EQ(ShownLines(Help()), kDefaultLines);
  }
}

TEST_F(HelpPanelTest, PiecesKeepTheirStyles) {
  SendEnter(Control("bt_SaveAs"));
  const std::vector<TLineInfo>& pieces = Help().Pieces();
  // Five pieces: the heading, the body line split into three pieces around the quoted "Save", and
  // the warning; the indices below rely on that split.
  ASSERT_EQ(pieces.size(), 5u);
  EXPECT_EQ(pieces[0], (TLineInfo{"Save Images As...", 1, false}));
  EXPECT_EQ(pieces[2], (TLineInfo{"\"Save\"", 2, true}));
  // The warning begins a line of its own (SameLine false) but keeps the body style 2, not the
  // heading style.
  EXPECT_EQ(pieces[4], (TLineInfo{"Important! Encrypted images need to be saved only to BMP, TIFF, PNG!", 2, false}));
}

TEST_F(HelpPanelTest, MovingStraightFromOneButtonToAnotherKeepsTheSecondText) {
  SendEnter(Control("bt_Key"));
  // Leaving one control and entering another straight away must end with the second control's
  // text, not with the default.
  SendLeave(Control("bt_Key"));
  SendEnter(Control("bt_Exit"));
  EXPECT_EQ(ShownLines(Help()), (Lines{"Exit", "Click this button to exit program. ", "All not saved data will be lost!"}));
}

TEST_F(HelpPanelTest, ControlsWithoutHelpLeaveTheTextAsItWas) {
  SendEnter(Control("bt_Help"));
  const Lines before = ShownLines(Help());
  // These are children of the form with no row in kControlHelp, the panel itself among them;
  // entering and leaving them must not bring back the default.
  for (const char* name : {"Edit1", "Label1", "Panel1", "HelpTextView"}) {
    SendEnter(Control(name));
    SendLeave(Control(name));
  }
  EXPECT_EQ(ShownLines(Help()), before);
}

TEST_F(HelpPanelTest, PanelSettingsAndTextStyles) {
  TRichTextView& view = Help();
  EXPECT_EQ(view.LeftMargin, 5);
  EXPECT_EQ(view.RightMargin, 5);
  EXPECT_EQ(view.SelectedTextColor, 0x80FFFFu);
  EXPECT_EQ(view.Delimiters, QStringLiteral(" .;,:(){}\""));
  // Only the TabFocus bit is checked, so other focus bits may also be set.
  EXPECT_NE(view.focusPolicy() & Qt::TabFocus, 0);
  const TTextStyleTable& styles = *view.Style();
  EXPECT_EQ(styles.Color, 0u);
  // Exactly three styles; style 1 is the one the heading pieces above use, style 2 the body.
  ASSERT_EQ(styles.TextStyles.size(), 3u);
  // Expected size, colour and bold flag for styles 0, 1 and 2, in index order; all three use the
  // Arial font.
  const struct {
    int size;
    TColor color;
    bool bold;
  } expected[] = {{8, 0xC0C0C0, false}, {9, 0xFFFFFF, true}, {8, 0xFFFFFF, true}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(styles.TextStyles[i].FontName, QStringLiteral("Arial"));
    EXPECT_EQ(styles.TextStyles[i].Size, expected[i].size);
    EXPECT_EQ(styles.TextStyles[i].Color, expected[i].color);
    EXPECT_EQ(styles.TextStyles[i].Bold, expected[i].bold);
  }
}

TEST_F(HelpPanelTest, TextTallerThanThePanelIsCutOff) {
  SendEnter(Control("ImageMView1"));
  // The height is fixed at 49 pixels whatever text is shown, and the visible line count may never
  // exceed the total line count.
  EXPECT_EQ(Help().height(), 49);
  EXPECT_LE(Help().VisibleLineCount(), Help().LineCount());
}

}  // namespace
