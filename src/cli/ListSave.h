#pragma once

#include <string>

#include "formats/ImageList.h"
#include "formats/ImageMIO.h"

// Saves every image of the list as the output list saves its selected
// entries. On failure throws a work error naming the file, and removes
// every file this call wrote.
void SaveAllAs(TImageList& list, TImageMIO& mio, const std::string& path);
