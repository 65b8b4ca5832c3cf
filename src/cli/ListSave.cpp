/*
 * Saves every entry of an image list after selecting all of them. When the output name maps to a
 * multi-page format it writes one file; otherwise it writes one numbered file per entry. In the
 * per-file path, TWrittenFiles deletes what was written unless Keep is reached.
 */
#include "cli/ListSave.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "cli/CliError.h"
#include "formats/ListFileNames.h"

namespace fs = std::filesystem;

namespace {

void SelectAllInOrder(TImageList& list) {
  // Clearing first makes the selection exactly indices 0 to EntryCount-1, picked in ascending
  // order.
  list.ClearSelection();
  for (int i = 0; i < list.EntryCount(); ++i) list.Select(i);
}

// Files written so far; removed again unless the whole save succeeds.
class TWrittenFiles {
 public:
  TWrittenFiles() = default;
  TWrittenFiles(const TWrittenFiles&) = delete;
  TWrittenFiles& operator=(const TWrittenFiles&) = delete;
  ~TWrittenFiles() {
    if (kept_) return;
    // The error_code overload keeps the destructor from throwing; a file that cannot be removed
    // stays.
    std::error_code ignored;
    for (const std::string& name : names_) fs::remove(name, ignored);
  }
  void Add(const std::string& name) { names_.push_back(name); }
  void Keep() { kept_ = true; }

 private:
  std::vector<std::string> names_;
  bool kept_ = false;
};

void SaveMultiPage(TImageMIO& mio, const std::string& path, const TPxFormatDeclaration& format) {
  try {
    mio.SavePagesFile(path, true, format);
  } catch (const std::runtime_error& error) {
    throw WorkError(error.what());
  }
  // A save may signal failure through Aborting instead of throwing, so both are checked.
  if (mio.Aborting) throw WorkError(mio.LastError());
}

void SaveOnePerFile(TImageList& list, TImageMIO& mio, const std::string& path) {
  const std::vector<std::string> names = NumberedOutputNames(path, list.EntryCount());
  TWrittenFiles written;
  for (int i = 0; i < list.EntryCount(); ++i) {
    const std::string& name = names[static_cast<std::size_t>(i)];
    std::string error;
    if (!SaveEntryToFile(mio, i, name, &error, mio.OnProgress)) {
      // If entry 2 fails, the files of entries 0 and 1 are removed when `written` is destroyed,
      // since Keep was never reached.
      throw WorkError(error.empty() ? "cannot write " + name : error);
    }
    written.Add(name);
  }
  written.Keep();
}

}  // namespace

void SaveAllAs(TImageList& list, TImageMIO& mio, const std::string& path) {
  SelectAllInOrder(list);
  if (const TPxFormatDeclaration* format = MultiPageFormatOfName(path)) {
    SaveMultiPage(mio, path, *format);
  } else {
    SaveOnePerFile(list, mio, path);
  }
}
