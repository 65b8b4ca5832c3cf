#pragma once

#include "platform/Clipboard.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "platform/TickSource.h"

// The platform services the windows use; tests pass fakes.
struct TUiServices {
  TTickSource& ticks;
  TShell& shell;
  TClipboard& clipboard;
  TFileDialogs& dialogs;
  TMessageBoxes& messages;
};
