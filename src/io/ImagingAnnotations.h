#pragma once

#include <cstdint>
#include <vector>

// Imaging (Wang) annotations, kept as their stored block.
struct TPxImagingAnnotations {
  std::vector<std::uint8_t> Data;
  friend bool operator==(const TPxImagingAnnotations&, const TPxImagingAnnotations&) = default;
};
