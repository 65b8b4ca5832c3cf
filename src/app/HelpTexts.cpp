/*
 * Holds the help panel's texts as constant arrays of styled pieces and maps each help topic to its
 * array. Each piece either starts a new line or continues the current one, and carries one of
 * three styles: body, heading, or the name style used for quoted control names. HelpText returns a
 * span over a static array, so a caller can keep it for the whole run without copying anything.
 */
#include "app/HelpTexts.h"

namespace {

// These fill THelpPiece::sameLine. N (false) breaks the line before its piece, and S (true)
// appends the piece to the line being built.
constexpr bool N = false;  // starts a new line
constexpr bool S = true;   // continues the line
// Short aliases keep each table row on one line; they are the header's style numbers 0, 1 and 2.
constexpr int kBody = kHelpBodyStyle;
constexpr int kHeading = kHelpHeadingStyle;
constexpr int kName = kHelpNameStyle;

// The text shown when no control-specific topic applies. HelpText also falls back to it.
constexpr THelpPiece kDefaultHelp[] = {
    {N, kHeading, "Veilpix"},
    {N, kBody, "Hide your valuable information from unauthorized access. "},
    {S, kBody, "Use this easy software for encoding images and hiding valuable textual info into the image (steganographie). "},
    {S, kBody, "Several  encrypted images together with hidden text could be saved into one file."},
};
// Each per-control text opens with a heading and starts its body on a new line. Spacing between
// pieces lives inside the strings: the trailing space in "\"Input Images List\" " is what
// separates it from "from File.".
constexpr THelpPiece kbt_OpenImageHelp[] = {
    {S, kHeading, "Open Image... "},
    {N, kBody, "Click this button to add image to the "},
    {S, kName, "\"Input Images List\" "},
    {S, kBody, "from File."},
};
constexpr THelpPiece kbt_PasteToInputPaletteHelp[] = {
    {S, kHeading, "Paste Image from Clipboard"},
    {N, kBody, "Click this button to add image to the "},
    {S, kName, "\"Input Images List\" "},
    {S, kBody, "from Clipboard."},
};
constexpr THelpPiece kbt_DeleteInputImagesHelp[] = {
    {S, kHeading, "Remove Selected Image(s)"},
    {N, kBody, "Click this button to remove selected image(s) from the "},
    {S, kName, "\"Input Images List\""},
    {S, kBody, "."},
};
// Body and name pieces alternate on one line, so quoted button names appear in the name style
// inside running text.
constexpr THelpPiece kImageMView1Help[] = {
    {S, kHeading, "Input Images List"},
    {N, kBody, "Contains images for editing. "},
    {S, kBody, "Click button "},
    {S, kName, "\"Open Image... \" "},
    {S, kBody, "to add image to the "},
    {S, kName, "\"Input Images List\" "},
    {S, kBody, "from File(s). "},
    {S, kBody, "Or click button "},
    {S, kName, "\"Paste Image from Clipboard\" "},
    {S, kBody, "to add image to the "},
    {S, kName, "\"Input Images List\" "},
    {S, kBody, "from Clipboard."},
};
constexpr THelpPiece kImageView1Help[] = {
    {S, kHeading, "Preview Window"},
    {N, kBody, "Contains editing image."},
    {S, kBody, "Click image on the "},
    {S, kName, "\"Input Images List\""},
    {S, kBody, ", image will be added to the window. "},
};
constexpr THelpPiece kbt_KeyHelp[] = {
    {S, kHeading, "New Key"},
    {N, kBody, "Click on this button. In dialog window "},
    {S, kName, "\"New Key\" "},
    {S, kBody, "enter keyword in \"Enter Password for Decrypt and Encrypt Image (<=16 letters)\" (for example \"Ox Tide\"). "},
    {S, kBody, "You can generate keyword automatically. To do this, click "},
    {S, kName, "\"Generate Key\""},
    {S, kBody, "."},
};
constexpr THelpPiece kbt_AddHiddenHelp[] = {
    {S, kHeading, "Add Hidden Text"},
    {N, kBody, "Input text in text input are ("},
    {S, kName, "\"Write or Read Hidden Text\" "},
    {S, kBody, "panel). Click "},
    {S, kName, "\"Add Hidden Text\""},
    {S, kBody, ". Text will be hidden into image."},
};
constexpr THelpPiece kbt_RemoveHiddenTextHelp[] = {
    {S, kHeading, "Remove Hidden Text"},
    {N, kBody, "To remove hidden text, click "},
    {S, kName, "\"Remove Hidden Text\""},
    {S, kBody, "."},
};
// This text repeats the key steps of the New Key topic, so it reads on its own.
constexpr THelpPiece kbt_CryptHelp[] = {
    {S, kHeading, "Encrypt Image"},
    {N, kBody, "In dialog window "},
    {S, kName, "\"New Key\" "},
    {S, kBody, "(click "},
    {S, kName, "\"New Key\" "},
    {S, kBody, "button) enter keyword (for example \"Ox Tide\"). "},
    {S, kBody, "You can generate keyword automatically. To do this, click "},
    {S, kName, "\"Generate Key\""},
    {S, kBody, ". "},
    {S, kBody, "Click "},
    {S, kName, "\"Encrypt Image\""},
    {S, kBody, ". Image will be encrypted."},
};
constexpr THelpPiece kbt_DecryptImageHelp[] = {
    {S, kHeading, "Decrypt Image"},
    {N, kBody, "In dialog window "},
    {S, kName, "\"New Key\" "},
    {S, kBody, "(click "},
    {S, kName, "\"New Key\" "},
    {S, kBody, "button) input proper keyword (for example \"Ox Tide\"). "},
    {S, kBody, "Click "},
    {S, kName, "\"Decrypt Image\""},
    {S, kBody, ". Image will be decrypted."},
};
constexpr THelpPiece kbt_HelpHelp[] = {
    {S, kHeading, "Help"},
    {N, kBody, "Click this button to see help documentation in PDF format."},
};
constexpr THelpPiece kbt_AboutHelp[] = {
    {S, kHeading, "About"},
    {N, kBody, "Click this button to view information about this program."},
};
// The second N piece puts the data-loss warning on its own line below the first sentence.
constexpr THelpPiece kbt_ExitHelp[] = {
    {S, kHeading, "Exit"},
    {N, kBody, "Click this button to exit program. "},
    {N, kBody, "All not saved data will be lost!"},
};
constexpr THelpPiece kbt_AddToOutputHelp[] = {
    {S, kHeading, "Add Image to Output Images List"},
    {N, kBody, "Click this button. Image will be added to "},
    {S, kName, "\"Output Images List\""},
    {S, kBody, "."},
};
constexpr THelpPiece kImageMView2Help[] = {
    {S, kHeading, "Output Images List"},
    {N, kBody, "Contains images for saving to the file. "},
    {S, kBody, "Click  "},
    {S, kName, "\"Add Image to Output Image List\" "},
    {S, kBody, "button. Image will be added to "},
    {S, kName, "\"Output Images List\""},
    {S, kBody, "."},
};
// The last piece starts a new line in the name style, which here carries a warning rather than a
// control name.
constexpr THelpPiece kbt_SaveAsHelp[] = {
    {S, kHeading, "Save Images As..."},
    {N, kBody, "Click this button. In dialog window specify file name, set image format and click "},
    {S, kName, "\"Save\""},
    {S, kBody, ". "},
    {N, kName, "Important! Encrypted images need to be saved only to BMP, TIFF, PNG!"},
};
constexpr THelpPiece kbt_CopyFromOutputPaletteHelp[] = {
    {S, kHeading, "Copy Selected Image"},
    {N, kBody, "Click this button to Copy selected image from the "},
    {S, kName, "\"Output Images List\" "},
    {S, kBody, "to Clipboard."},
};
// Same wording as the input list's remove text, but it names the output list.
constexpr THelpPiece kSpeedButton5Help[] = {
    {S, kHeading, "Remove Selected Image(s)"},
    {N, kBody, "Click this button to remove selected image(s) from the "},
    {S, kName, "\"Output Images List\""},
    {S, kBody, "."},
};

}  // namespace

// Each case returns a span over a namespace-scope array with static storage, so the span stays
// valid for the program's lifetime.
std::span<const THelpPiece> HelpText(THelpTopic topic) {
  switch (topic) {
    case THelpTopic::Default:
      return kDefaultHelp;
    case THelpTopic::bt_OpenImage:
      return kbt_OpenImageHelp;
    case THelpTopic::bt_PasteToInputPalette:
      return kbt_PasteToInputPaletteHelp;
    case THelpTopic::bt_DeleteInputImages:
      return kbt_DeleteInputImagesHelp;
    case THelpTopic::ImageMView1:
      return kImageMView1Help;
    case THelpTopic::ImageView1:
      return kImageView1Help;
    case THelpTopic::bt_Key:
      return kbt_KeyHelp;
    case THelpTopic::bt_AddHidden:
      return kbt_AddHiddenHelp;
    case THelpTopic::bt_RemoveHiddenText:
      return kbt_RemoveHiddenTextHelp;
    case THelpTopic::bt_Crypt:
      return kbt_CryptHelp;
    case THelpTopic::bt_DecryptImage:
      return kbt_DecryptImageHelp;
    case THelpTopic::bt_Help:
      return kbt_HelpHelp;
    case THelpTopic::bt_About:
      return kbt_AboutHelp;
    case THelpTopic::bt_Exit:
      return kbt_ExitHelp;
    case THelpTopic::bt_AddToOutput:
      return kbt_AddToOutputHelp;
    case THelpTopic::ImageMView2:
      return kImageMView2Help;
    case THelpTopic::bt_SaveAs:
      return kbt_SaveAsHelp;
    case THelpTopic::bt_CopyFromOutputPalette:
      return kbt_CopyFromOutputPaletteHelp;
    case THelpTopic::SpeedButton5:
      return kSpeedButton5Help;
  }
  // Reached only for a value outside the enumerators, such as a cast integer; that value then gets
  // the default text.
  return kDefaultHelp;
}
