#pragma once

#include <span>

// One piece of a help text: a new line or the rest of the current one, in
// one of the help panel's text styles.
struct THelpPiece {
  bool sameLine;
  int style;
  const char* text;
};

inline constexpr int kHelpBodyStyle = 0;
inline constexpr int kHelpHeadingStyle = 1;
inline constexpr int kHelpNameStyle = 2;

// The texts of the help panel: the default one and one per control.
enum class THelpTopic {
  Default,
  bt_OpenImage,
  bt_PasteToInputPalette,
  bt_DeleteInputImages,
  ImageMView1,
  ImageView1,
  bt_Key,
  bt_AddHidden,
  bt_RemoveHiddenText,
  bt_Crypt,
  bt_DecryptImage,
  bt_Help,
  bt_About,
  bt_Exit,
  bt_AddToOutput,
  ImageMView2,
  bt_SaveAs,
  bt_CopyFromOutputPalette,
  SpeedButton5,
};

std::span<const THelpPiece> HelpText(THelpTopic topic);
