#pragma once

#include "platform/FileDialogs.h"

// The image open dialog: one file, its filter list as it stands, the first
// entry preselected.
TFileDialogRequest OpenImageRequest();
// The image save dialog: JPEG preselected; a name without an extension
// takes the selected filter's.
TFileDialogRequest SaveImageRequest();
// The key dialog's text-file dialogs.
TFileDialogRequest KeyFileRequest(TFileDialogRequest::Kind kind);
