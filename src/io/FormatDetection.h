#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "io/FileFormats.h"

class TPxStream;

// The format of the stream's content, ftUnknown when no probe recognises it.
// Reads from the current position and leaves the position where it was.
TPxFileType DetectStreamFormat(TPxStream& stream);

// The format of a file by content and extension (ftUnknown when neither
// tells). With verifyExtension, an extension that disagrees with the content
// gives ftUnknown.
TPxFileType DetectFileFormat(const std::string& fileName, bool verifyExtension);

// Bytes a JPEG start must be found in: FF D8 FF at one of the first 150
// positions.
constexpr std::size_t kJpegStartSearchBytes = 152;
// Offset of the first FF D8 FF that starts within the first 150 positions.
std::optional<std::size_t> FindJpegStart(const std::uint8_t* bytes, std::size_t size);
