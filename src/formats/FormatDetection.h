#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "formats/FileFormats.h"

class TPxStream;

// The format of the stream's content, ftUnknown when no probe recognises it.
// Reads from the current position and leaves the position where it was.
TPxFileType DetectStreamFormat(TPxStream& stream);

// The format of a file by content and extension (ftUnknown when neither
// tells). With verifyExtension, an extension that disagrees with the content
// gives ftUnknown.
TPxFileType DetectFileFormat(const std::string& fileName, bool verifyExtension);
