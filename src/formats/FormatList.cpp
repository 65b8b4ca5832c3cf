/*
 * Holds the static table of format declarations, built from one X-macro list. The extern
 * declarations and the pointer array therefore come from the same names in the same order. Every
 * lookup scans the table in that order and returns the first match. Extension matching ignores
 * ASCII case and drops one leading dot.
 */
#include "formats/FormatList.h"

#include <algorithm>

// One line per format, in registry order; each declaration lives beside its
// codec (formats without one in FormatsWithoutCodec.cpp).
#define VEILPIX_FORMATS(X)     \
  X(kTiffFormat)               \
  X(kGifFormat)                \
  X(kJpegFormat)               \
  X(kPcxFormat)                \
  X(kBmpFormat)                \
  X(kRawBitmapFormat)          \
  X(kIconFormat)               \
  X(kCursorFormat)             \
  X(kPngFormat)                \
  X(kDicomFormat)              \
  X(kMetafileFormat)           \
  X(kEnhancedMetafileFormat)   \
  X(kTargaFormat)              \
  X(kPortablePixmapFormat)     \
  X(kWirelessBitmapFormat)     \
  X(kJpeg2000FileFormat)       \
  X(kJpeg2000CodeStreamFormat) \
  X(kPostScriptFormat)         \
  X(kPdfFormat)                \
  X(kMultiPagePcxFormat)       \
  X(kCameraRawFormat)          \
  X(kPhotoshopFormat)          \
  X(kVectorObjectsFormat)      \
  X(kLayersFormat)             \
  X(kLayersAndObjectsFormat)   \
  X(kHdPhotoFormat)            \
  X(kVideoFormat)              \
  X(kWebpFormat)               \
  X(kHeifFormat)               \
  X(kAvifFormat)               \
  X(kJxlFormat)

// Expanded over the list, this declares each format's extern object, defined beside its codec or
// in FormatsWithoutCodec.cpp.
#define VEILPIX_DECLARE_FORMAT(name) extern const TPxFormatDeclaration name;
// Expanded over the list, this gives one address per format for kFormats, in list order.
#define VEILPIX_LIST_FORMAT(name) &name,
VEILPIX_FORMATS(VEILPIX_DECLARE_FORMAT)

namespace {

constexpr const TPxFormatDeclaration* kFormats[] = {VEILPIX_FORMATS(VEILPIX_LIST_FORMAT)};

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameExtension(std::string_view a, std::string_view b) {
  // The comparison also requires equal length, so "TIF" does not match "TIFF".
  return std::ranges::equal(a, b, [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace

std::span<const TPxFormatDeclaration* const> FormatDeclarations() { return kFormats; }

const TPxFormatDeclaration* DeclarationFor(TPxFileType id) {
  for (const TPxFormatDeclaration* format : kFormats) {
    if (format->id == id) return format;
  }
  return nullptr;
}

// Example: list "JPG;JPEG" and extension ".jpeg": the dot is dropped, "JPG" fails and "JPEG"
// matches. Empty parts such as those from ";;" never match, because the extension is not empty by
// then.
bool ExtensionListHas(std::string_view list, std::string_view extension) {
  if (extension.starts_with('.')) extension.remove_prefix(1);
  if (extension.empty()) return false;
  while (!list.empty()) {
    // Without a ";" left, find gives npos, so end becomes the list's size and the prefix removal
    // below empties the list.
    const std::size_t end = std::min(list.find(';'), list.size());
    if (SameExtension(list.substr(0, end), extension)) return true;
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return false;
}

const TPxFormatDeclaration* DeclarationForExtension(std::string_view extension) {
  for (const TPxFormatDeclaration* format : kFormats) {
    if (ExtensionListHas(format->extensions, extension)) return format;
  }
  return nullptr;
}

const TPxFormatDeclaration* DeclarationForSaveExtension(std::string_view extension) {
  // Reading extensions are tried first, so an extension in both lists picks the format through its
  // reading list.
  if (const TPxFormatDeclaration* format = DeclarationForExtension(extension)) return format;
  for (const TPxFormatDeclaration* format : kFormats) {
    if (ExtensionListHas(format->saveExtensions, extension)) return format;
  }
  return nullptr;
}
