/*
 * Derives the output names a list save uses: either one name per image with a number prefix, or
 * the format whose page writer takes every image into one file.
 */
#include "formats/ListFileNames.h"

#include <filesystem>

#include "formats/FileFormats.h"
#include "formats/FormatList.h"

namespace fs = std::filesystem;

std::vector<std::string> NumberedOutputNames(const std::string& path, int count) {
  // A count of 0 or less gives an empty list; "out/a.png" with 2 gives "out/1_a.png" and
  // "out/2_a.png".
  if (count == 1) return {path};
  const fs::path target(path);
  const fs::path directory = target.parent_path();
  std::vector<std::string> names;
  for (int n = 1; n <= count; ++n) {
    const std::string name = std::to_string(n) + "_" + target.filename().string();
    names.push_back(directory.empty() ? name : (directory / name).string());
  }
  return names;
}

const TPxFormatDeclaration* MultiPageFormatOfName(const std::string& path) {
  const std::string extension = fs::path(path).extension().string();
  for (const TPxFormatDeclaration* format : FormatDeclarations()) {
    if (format->writePage == nullptr) continue;
    const std::string_view list = format->extensions;
    // Only the first entry of the semicolon list is compared, so "x.TIF" or a later extension
    // matches nothing, and the first declaration that matches wins.
    if (extension == "." + LowerCase(list.substr(0, list.find(';')))) return format;
  }
  return nullptr;
}
