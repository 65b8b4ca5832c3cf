#pragma once

#include <string>
#include <vector>

struct TPxFormatDeclaration;

// The names a list's save gives `count` images for `path`: the path itself
// for one image, else DIR/1_NAME, DIR/2_NAME, ... (NAME alone when the path
// has no directory).
std::vector<std::string> NumberedOutputNames(const std::string& path, int count);

// The format whose file receives every image of a list as its pages when
// the path's extension is exactly the format's first extension in lower case
// (".tif"), compared case-sensitively; null for one file per image.
const TPxFormatDeclaration* MultiPageFormatOfName(const std::string& path);
