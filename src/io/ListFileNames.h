#pragma once

#include <string>
#include <vector>

// The names a list's save gives `count` images for `path`: the path itself
// for one image, else DIR/1_NAME, DIR/2_NAME, ... (NAME alone when the path
// has no directory).
std::vector<std::string> NumberedOutputNames(const std::string& path, int count);

// True when the path names one multi-page TIFF file: its extension is
// exactly ".tif", compared case-sensitively.
bool IsMultiPageTiffName(const std::string& path);
