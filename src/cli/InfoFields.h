#pragma once

#include <string>
#include <utility>
#include <vector>

#include "bitmap/Bitmap.h"
#include "io/IOParams.h"

// The name=value pairs `info` prints for one image: the general facts,
// then the fields of the group of the format it was read from.
std::vector<std::pair<std::string, std::string>> InfoFields(int frame, const TPxBitmap& image,
                                                            const TPxIOParams& params);
