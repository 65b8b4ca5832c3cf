#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "TouchRows.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

// Feeds one input to a reader twice, into 24-bit and into native pixel
// formats, and touches every row and alpha row of what it gives.
template <typename Reader>
void ReadBothWays(const std::uint8_t* data, std::size_t size, Reader read) {
  for (const bool native : {false, true}) {
    TPxMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
    TPxBitmap bitmap;
    TPxIOParams params;
    params.NativePixelFormat = native;
    bool aborting = false;
    TPxIOProgress progress(aborting);
    read(stream, bitmap, params, progress);
    TouchEveryRow(bitmap);
    if (bitmap.HasAlphaChannel()) TouchEveryRow(*bitmap.AlphaChannel());
  }
}
