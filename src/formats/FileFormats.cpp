/*
 * Keeps the process-wide format registry, a vector of records built on first use. The build
 * installs the LZW codecs and then adds one record for each declared format marked as registered.
 * Lookups by identifier, extension or position walk the registry in order and return the first
 * match. RegisterFileFormat appends a record, and UnregisterFileFormat removes the first record
 * with a given identifier. Extension helpers split a record's ";"-separated list and lower-case
 * the extension of a file name.
 */
#include "formats/FileFormats.h"

#include <algorithm>
#include <vector>

#include "codecs/gif/GifLzw.h"
#include "codecs/tiff/TiffLzw.h"
#include "formats/FormatList.h"
#include "io/LzwFunctions.h"

namespace {

constexpr char kExtensionSeparator = ';';

// The start-up records only need their functions to be present: the
// built-in dispatch of TImageIO does the real work.
void PlaceholderRead(TPxStream&, TPxBitmap&, TPxIOParams&, bool, TPxIOProgress&) {}
void PlaceholderWrite(TPxStream&, TPxBitmap&, TPxIOParams&, TPxIOProgress&) {}
// Always false, so the registered-formats step of detection never picks a built-in record.
bool PlaceholderTry(TPxStream&, TPxFileType) { return false; }

// Read and write functions are set only when the declaration says the format reads or writes, so
// an empty function still marks a missing capability.
std::unique_ptr<TPxFileFormatInfo> MakeBuiltInRecord(const TPxFormatDeclaration& format) {
  auto record = std::make_unique<TPxFileFormatInfo>();
  record->FileType = format.id;
  record->FullName = format.fullName;
  record->Extensions = format.extensions;
  record->Internal = true;
  record->ParamsPages = format.paramsPages;
  if (format.reads) record->ReadFunction = PlaceholderRead;
  if (format.writes) record->WriteFunction = PlaceholderWrite;
  record->TryFunction = PlaceholderTry;
  return record;
}

using Registry = std::vector<std::unique_ptr<TPxFileFormatInfo>>;

// Our LZW codecs become the process-wide ones before the registry exists.
void InstallLzwCodecs() {
  TPxLzwCodecs& codecs = LzwCodecs();
  codecs.tiffDecompress = TiffLzwDecode;
  codecs.tiffCompress = TiffLzwEncode;
  codecs.gifDecompress = DecodeGifLzw;
  codecs.gifCompress = EncodeGifLzw;
}

Registry& TheRegistry() {
  // A function-local static is built once, on the first call to any registry function, so the LZW
  // codecs are installed before any record exists.
  static Registry registry = [] {
    InstallLzwCodecs();
    Registry built;
    for (const TPxFormatDeclaration* format : FormatDeclarations()) {
      if (format->registered) built.push_back(MakeBuiltInRecord(*format));
    }
    return built;
  }();
  return registry;
}

// Example: "TIF;TIFF" gives {"TIF", "TIFF"}; "A;;B" gives {"A", "", "B"}; "A;" gives {"A", ""}; an
// empty string gives no parts.
std::vector<std::string> SplitExtensions(const std::string& extensions) {
  std::vector<std::string> parts;
  if (extensions.empty()) return parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = extensions.find(kExtensionSeparator, start);
    // At the last part, end is npos, so end - start wraps around to a large count and substr takes
    // the rest of the string.
    parts.push_back(extensions.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    // Changes only ASCII A-Z; every other byte passes through unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lower;
}

const TPxFileFormatInfo* FormatInfoById(TPxFileType id) {
  for (const auto& record : TheRegistry()) {
    if (record->FileType == id) return record.get();
  }
  return nullptr;
}

const TPxFileFormatInfo* FormatInfoByExtension(std::string_view ext) {
  for (const auto& record : TheRegistry()) {
    if (ExtensionListHas(record->Extensions, ext)) return record.get();
  }
  return nullptr;
}

int ExtensionCount(TPxFileType id) {
  const TPxFileFormatInfo* record = FormatInfoById(id);
  // Counts empty parts too, as SplitExtensions keeps them; ExtensionAt indexes the same parts.
  return record == nullptr ? 0 : static_cast<int>(SplitExtensions(record->Extensions).size());
}

std::string ExtensionAt(TPxFileType id, int index) {
  const TPxFileFormatInfo* record = FormatInfoById(id);
  if (record == nullptr || index < 0) return {};
  const std::vector<std::string> parts = SplitExtensions(record->Extensions);
  return index < static_cast<int>(parts.size()) ? parts[index] : std::string();
}

int FormatInfoCount() { return static_cast<int>(TheRegistry().size()); }

const TPxFileFormatInfo* FormatInfoAt(int index) {
  const Registry& registry = TheRegistry();
  return index >= 0 && index < static_cast<int>(registry.size()) ? registry[index].get() : nullptr;
}

void RegisterFileFormat(std::unique_ptr<TPxFileFormatInfo> record) {
  // Appended records come after the built-in ones, so a record that reuses an identifier or
  // extension is found only after an earlier match is unregistered.
  if (record != nullptr) TheRegistry().push_back(std::move(record));
}

void UnregisterFileFormat(TPxFileType id) {
  Registry& registry = TheRegistry();
  const auto found = std::find_if(registry.begin(), registry.end(),
                                  [id](const auto& record) { return record->FileType == id; });
  // Removes only the first record with this identifier.
  if (found != registry.end()) registry.erase(found);
}

std::string ExtractLowerExt(std::string_view fileName, bool withDot) {
  // Finds the last dot or slash. When a slash comes last, the last path component has no dot:
  // "dir.v2/file" gives "", and "a/b.TIF" gives ".tif" with the dot.
  const std::size_t dot = fileName.find_last_of("./");
  if (dot == std::string_view::npos || fileName[dot] != '.') return {};
  return LowerCase(fileName.substr(withDot ? dot : dot + 1));
}
