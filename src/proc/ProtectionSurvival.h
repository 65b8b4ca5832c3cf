#pragma once

#include <string>

#include "bitmap/Bitmap.h"
#include "io/FileTypes.h"
#include "io/IOParams.h"

// Whether saving an image keeps every pixel byte, so that encrypted pixels,
// a seal and hidden text survive. The answer is the reason the bytes would
// change, or empty when every byte is kept. Only the lossless writers with
// a lossless setting deep enough for the image keep them; any other format
// counts as changing them, and so does a format without alpha for a
// sealed image with an alpha channel.
std::string ProtectionLossReason(TPxFileType type, const TPxIOParams& params, const TPxBitmap& image);

// The same for a file name, by its extension. Empty for an extension that
// no format writes (such a save writes nothing).
std::string ProtectionLossReasonForFile(const std::string& path, const TPxIOParams& params,
                                        const TPxBitmap& image);
