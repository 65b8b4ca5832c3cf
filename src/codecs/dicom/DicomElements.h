#pragma once

#include <cstdint>
#include <span>
#include <string>

// A first walk over the data elements of a DICOM file (128-byte preamble,
// "DICM", the file meta group, then the data set in its transfer syntax),
// nested sequences and items included. The parsing library sizes its
// buffers by the lengths that elements claim; this walk makes sure none
// claims more than the file holds before the library sees it.
// Returns why the file is refused, or an empty string.
std::string CheckDicomElements(std::span<const std::uint8_t> file);
