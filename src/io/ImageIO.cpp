/*
 * Sends image loads and saves for the attached bitmap either to a built-in codec from the codec
 * table or to a registered reader or writer. Loading first tries to detect the format from the
 * file's content. When detection finds nothing, it falls back to the file's lowercase extension.
 * Saving picks a writer from a fixed extension table, and otherwise uses the registry's record for
 * that extension. Failures are reported with Fail after Begin has been called.
 */
#include "io/ImageIO.h"

#include <array>
#include <string_view>

#include "bitmap/Bitmap.h"
#include "io/CodecTable.h"
#include "io/FormatDetection.h"

namespace {

using namespace std::string_view_literals;

constexpr std::array kInternetPrefixes = {"http://"sv, "https://"sv, "ftp://"sv};
constexpr auto kVideoExtension = ".avi"sv;

// One row of the save table: an extension in lowercase with its dot, and the writer it selects.
struct SaveExtension {
  std::string_view extension;
  TPxFileType id;
};

// Extensions that choose a writer directly; others go through the registry.
constexpr SaveExtension kSaveExtensions[] = {
    {".jpg", ftJPEG}, {".jpeg", ftJPEG}, {".jpe", ftJPEG},  {".jif", ftJPEG}, {".jp2", ftJP2},
    {".j2k", ftJ2K},  {".jpc", ftJ2K},   {".j2c", ftJ2K},   {".pcx", ftPCX},  {".dcx", ftDCX},
    {".gif", ftGIF},  {".tif", ftTIFF},  {".tiff", ftTIFF}, {".fax", ftTIFF}, {".g3f", ftTIFF},
    {".g3n", ftTIFF}, {".png", ftPNG},   {".bmp", ftBMP},   {".dib", ftBMP},  {".rle", ftBMP},
    {".tga", ftTGA},  {".targa", ftTGA}, {".vda", ftTGA},   {".icb", ftTGA},  {".vst", ftTGA},
    {".win", ftTGA},  {".pxm", ftPXM},   {".pbm", ftPXM},   {".pgm", ftPXM},  {".ppm", ftPXM},
    {".ico", ftICO},  {".wbmp", ftWBMP}, {".ps", ftPS},     {".eps", ftPS},   {".pdf", ftPDF},
    {".psd", ftPSD},  {".hdp", ftHDP},   {".wdp", ftHDP},
};

// True for a name that starts with any of the three prefixes, in any letter case.
bool IsInternetAddress(const std::string& fileName) {
  const std::string lower = LowerCase(fileName);
  for (std::string_view prefix : kInternetPrefixes) {
    if (lower.starts_with(prefix)) return true;
  }
  return false;
}

// This is a linear search of the table. Returning ftUnknown tells SaveToFile to ask the registry
// instead.
TPxFileType WriterForExtension(std::string_view extension) {
  for (const SaveExtension& entry : kSaveExtensions) {
    if (entry.extension == extension) return entry.id;
  }
  return ftUnknown;
}

}  // namespace

// The parameter record is built with a pointer back to this object.
TImageIO::TImageIO(TPxBitmap* bitmap) : bitmap_(bitmap), params_(this) {}

TImageIO::~TImageIO() = default;

// A view's bitmap takes precedence over the bitmap given at construction.
TPxBitmap* TImageIO::AttachedBitmap() const {
  return view_ != nullptr ? view_->IOBitmap() : bitmap_;
}

// Returns false and leaves width and height untouched when no bitmap is attached.
bool TImageIO::OwnerBitmapSize(int& width, int& height) const {
  const TPxBitmap* bitmap = AttachedBitmap();
  if (bitmap == nullptr) return false;
  width = bitmap->Width();
  height = bitmap->Height();
  return true;
}

// The change is forwarded only to a view; without one it is dropped.
void TImageIO::ResolutionChanged(int dpiX, int dpiY) {
  if (view_ != nullptr) view_->IOResolutionChanged(dpiX, dpiY);
}

// The detected format wins, whatever the extension says. The extension is used only when detection
// returns ftUnknown.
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
  // An id with no format record fails inside its own Begin and FinishWork pair.
  if (record == nullptr) {
    Begin();
    Fail(fileName + ": unsupported file format");
    FinishWork();
  } else if (!record->Internal) {
    // Records not marked internal always go to a registered reader.
    LoadWithRegisteredReader(fileName, *record);
  } else if (const TPxCodecEntry* codec = CodecEntryFor(id)) {
    LoadFormatFile(fileName, *codec);
  } else {
    // A built-in format with no codec entry gets one more try by extension.
    LoadByExtension(fileName);
  }
}

void TImageIO::LoadByExtension(const std::string& fileName) {
  Begin();
  if (AttachedBitmap() == nullptr) return Fail(fileName + ": no bitmap to load into");
  if (fileName.empty()) {
    Fail("no file name given");
    return FinishWork();
  }
  const std::string extension = ExtractLowerExt(fileName, true);
  const TPxFileFormatInfo* record = FormatInfoByExtension(extension);
  // The address and video checks come before the record check, so each gives its own message even
  // when some format record matches the extension.
  if (IsInternetAddress(fileName)) {
    Fail(fileName + ": internet addresses are not loaded");
  } else if (extension == kVideoExtension) {
    Fail(fileName + ": video files are not supported");
  } else if (record == nullptr) {
    Fail(fileName + ": unknown file format");
  } else if (const TPxCodecEntry* codec =
                 record->Internal ? CodecEntryFor(record->FileType) : nullptr) {
    return LoadFormatFile(fileName, *codec);
  } else {
    // Reached for external records, and for internal records that have no codec entry.
    return LoadWithRegisteredReader(fileName, *record);
  }
  FinishWork();
}

void TImageIO::SaveToFile(const std::string& fileName) {
  Begin();
  if (fileName.empty()) return Fail("no file name given");
  const std::string extension = ExtractLowerExt(fileName, true);
  // The fixed table wins over any registry record for the same extension.
  if (const TPxFileType id = WriterForExtension(extension); id != ftUnknown) {
    return SaveToFileFormat(fileName, id);
  }
  const TPxFileFormatInfo* record = FormatInfoByExtension(extension);
  // Nothing is written for an extension that neither table knows.
  if (record == nullptr) return Fail(fileName + ": unknown file extension, nothing written");
  SaveWithRegisteredWriter(fileName, *record);
}
