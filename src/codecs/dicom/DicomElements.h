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

// The image's size as the data set's own Rows and Columns elements state
// it (outside any sequence); 0 for one the data set lacks.
struct TPxDicomImageSize {
  unsigned columns = 0;
  unsigned rows = 0;
};

// The same walk, also noting the image's size into `size`.
std::string CheckDicomElements(std::span<const std::uint8_t> file, TPxDicomImageSize& size);
