#pragma once

#include <cstdint>

// Payload bytes that a record can hold in a bitmap of width x height pixels
// (3 carrier bytes a pixel, 8 a record byte, less the 8-byte header);
// negative when not even the header fits. Needs no bitmap, so a window can
// show it while the user types.
std::int32_t HiddenDataRoom(std::int32_t width, std::int32_t height);
