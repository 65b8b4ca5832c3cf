/*
 * Loads an image into the attached bitmap by choosing, from the detected content and then from the
 * lowercased extension, either a format declaration's codec or a registered reader, and saves by
 * extension through a save declaration or a registered writer. The bitmap used is the attached
 * view's when a view is set, else the one attached directly. Each path ends in FinishWork, either
 * here after an early failure or inside the load and save frames that take over.
 */
#include "formats/ImageIO.h"

#include <array>
#include <string_view>

#include "bitmap/Bitmap.h"
#include "formats/FormatDetection.h"
#include "formats/FormatList.h"

namespace {

using namespace std::string_view_literals;

constexpr std::array kInternetPrefixes = {"http://"sv, "https://"sv, "ftp://"sv};

bool IsInternetAddress(const std::string& fileName) {
  const std::string lower = LowerCase(fileName);
  for (std::string_view prefix : kInternetPrefixes) {
    if (lower.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace

TImageIO::TImageIO(TPxBitmap* bitmap) : bitmap_(bitmap), params_(this) {}

TImageIO::~TImageIO() = default;

TPxBitmap* TImageIO::AttachedBitmap() const {
  // An attached view takes precedence even when a bitmap was attached directly.
  return view_ != nullptr ? view_->IOBitmap() : bitmap_;
}

bool TImageIO::OwnerBitmapSize(int& width, int& height) const {
  const TPxBitmap* bitmap = AttachedBitmap();
  // Leaves width and height untouched when there is no bitmap.
  if (bitmap == nullptr) return false;
  width = bitmap->Width();
  height = bitmap->Height();
  return true;
}

void TImageIO::ResolutionChanged(int dpiX, int dpiY) {
  if (view_ != nullptr) view_->IOResolutionChanged(dpiX, dpiY);
}

void TImageIO::LoadFromFile(const std::string& fileName) {
  const TPxFileType id = DetectFileFormat(fileName, false);
  if (id != ftUnknown) {
    LoadFromFileFormat(fileName, id);
  } else {
    LoadByExtension(fileName);
  }
}

void TImageIO::LoadFromFileFormat(const std::string& fileName, TPxFileType id) {
  const TPxFileFormatInfo* record = FormatInfoById(id);
  // A declaration is looked up here only when the format has no registry record.
  const TPxFormatDeclaration* unregistered = record == nullptr ? DeclarationFor(id) : nullptr;
  if (unregistered != nullptr && unregistered->load != nullptr) {
    LoadFormatFile(fileName, *unregistered);  // video: detected, not registered
  } else if (record == nullptr) {
    // Begin comes first so an error left from an earlier operation cannot shadow this one, since
    // Fail keeps the first reason.
    Begin();
    Fail(fileName + ": unsupported file format");
    FinishWork();
  } else if (!record->Internal) {
    LoadWithRegisteredReader(fileName, *record);
  } else if (const TPxFormatDeclaration* codec = DeclarationFor(id)) {
    LoadFormatFile(fileName, *codec);
  } else {
    // Reached for an internal record whose id has no declaration.
    LoadByExtension(fileName);
  }
}

void TImageIO::LoadByExtension(const std::string& fileName) {
  Begin();
  if (AttachedBitmap() == nullptr) {
    Fail(fileName + ": no bitmap to load into");
    return FinishWork();
  }
  if (fileName.empty()) {
    Fail("no file name given");
    return FinishWork();
  }
  const std::string extension = ExtractLowerExt(fileName, true);
  const TPxFileFormatInfo* record = FormatInfoByExtension(extension);
  const TPxFormatDeclaration* unregistered =
      record == nullptr ? DeclarationForExtension(extension) : nullptr;
  // An internet address is refused even when its extension names a known format.
  if (IsInternetAddress(fileName)) {
    Fail(fileName + ": internet addresses are not loaded");
  } else if (unregistered != nullptr && unregistered->load != nullptr) {
    // The frame finishes the work itself, so these branches return instead of falling through to
    // FinishWork below.
    return LoadFormatFile(fileName, *unregistered);  // video files
  } else if (record == nullptr) {
    Fail(fileName + ": unknown file format");
  } else if (const TPxFormatDeclaration* codec =
                 record->Internal ? DeclarationFor(record->FileType) : nullptr) {
    return LoadFormatFile(fileName, *codec);
  } else {
    return LoadWithRegisteredReader(fileName, *record);
  }
  FinishWork();
}

void TImageIO::SaveToFile(const std::string& fileName) {
  Begin();
  const std::string extension = ExtractLowerExt(fileName, true);
  const TPxFileFormatInfo* record = FormatInfoByExtension(extension);
  // A save declaration wins over a registry record for the same extension; the record is used only
  // with a non-empty file name.
  if (const TPxFormatDeclaration* format = DeclarationForSaveExtension(extension)) {
    SaveToFileFormat(fileName, format->id);
  } else if (record != nullptr && !fileName.empty()) {
    SaveWithRegisteredWriter(fileName, *record);
  } else {
    Fail(fileName.empty() ? "no file name given" : fileName + ": unknown file extension, nothing written");
    FinishWork();
  }
}
