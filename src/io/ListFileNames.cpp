/*
 * Builds the output names for saving an image list, and tells from a path's extension whether it
 * names a multi-page TIFF.
 */
#include "io/ListFileNames.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr char kMultiPageExtension[] = ".tif";

}  // namespace

std::vector<std::string> NumberedOutputNames(const std::string& path, int count) {
  // A count of 1 keeps the path unchanged. A count of 0 or less gives no names.
  if (count == 1) return {path};
  const fs::path target(path);
  const fs::path directory = target.parent_path();
  std::vector<std::string> names;
  for (int n = 1; n <= count; ++n) {
    // Example: "out/a.png" with a count of 2 gives out/1_a.png and out/2_a.png.
    const std::string name = std::to_string(n) + "_" + target.filename().string();
    names.push_back(directory.empty() ? name : (directory / name).string());
  }
  return names;
}

bool IsMultiPageTiffName(const std::string& path) {
  return fs::path(path).extension() == kMultiPageExtension;
}
