#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Bytes a JPEG start must be found in: FF D8 FF at one of the first 150
// positions.
constexpr std::size_t kJpegStartSearchBytes = 152;
// Offset of the first FF D8 FF that starts within the first 150 positions.
std::optional<std::size_t> FindJpegStart(const std::uint8_t* bytes, std::size_t size);
