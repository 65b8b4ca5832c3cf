/*
 * Keeps the process-wide list of format records. The list is built on first use from
 * kBuiltInFormats, in that order, and is then grown or shrunk by RegisterFileFormat and
 * UnregisterFileFormat. Lookups walk it in order and return the first match. Extension lists are
 * split on ';' afresh at each lookup. Built-in records are marked Internal.
 */
#include "io/FileFormats.h"

#include <algorithm>
#include <vector>

namespace {

constexpr char kExtensionSeparator = ';';

// The start-up records only need their functions to be present: the
// built-in dispatch of TImageIO does the real work.
void PlaceholderRead(TPxStream&, TPxBitmap&, TPxIOParams&, bool, TPxIOProgress&) {}
void PlaceholderWrite(TPxStream&, TPxBitmap&, TPxIOParams&, TPxIOProgress&) {}
// Returns false for every stream and format.
bool PlaceholderTry(TPxStream&, TPxFileType) { return false; }

// reads and writes choose whether ReadFunction and WriteFunction are set.
struct BuiltInFormat {
  TPxFileType id;
  const char* fullName;
  const char* extensions;
  std::uint16_t paramsPages;
  bool reads;
  bool writes;
};

// Registry order. ftHDP is left out: its imaging component is not available.
constexpr BuiltInFormat kBuiltInFormats[] = {
    {ftTIFF, "TIFF Bitmap", "TIF;TIFF;FAX;G3N;G3F;XIF", ppTIFF, true, true},
    {ftGIF, "CompuServe Bitmap", "GIF", ppGIF, true, true},
    {ftJPEG, "JPEG Bitmap", "JPG;JPEG;JPE;JIF", ppJPEG, true, true},
    {ftPCX, "PaintBrush", "PCX", ppPCX, true, true},
    {ftBMP, "Windows Bitmap", "BMP;DIB;RLE", ppBMP, true, true},
    {ftRawBitmap, "Raw Bitmap", "", 0, true, true},
    {ftICO, "Windows Icon", "ICO", 0, true, true},
    {ftCUR, "Windows Cursor", "CUR", 0, true, false},
    {ftPNG, "Portable Network Graphics", "PNG", ppPNG, true, true},
    {ftDICOM, "DICOM Bitmap", "DCM;DIC;DICOM;V2", 0, true, false},
    {ftWMF, "Windows Metafile", "WMF", 0, true, false},
    {ftEMF, "Enhanced Windows Metafile", "EMF", 0, true, false},
    {ftTGA, "Targa Bitmap", "TGA;TARGA;VDA;ICB;VST;PIX", ppTGA, true, true},
    {ftPXM, "Portable Pixmap, GrayMap, BitMap", "PXM;PPM;PGM;PBM", 0, true, true},
    {ftWBMP, "Wireless Bitmap", "WBMP", 0, true, true},
    {ftJP2, "JPEG2000", "JP2", ppJ2000, true, true},
    {ftJ2K, "JPEG2000 Code Stream", "J2K;JPC;J2C", ppJ2000, true, true},
    {ftPS, "PostScript Level 2", "PS;EPS", 0, false, true},
    {ftPDF, "Adobe PDF", "PDF", 0, false, true},
    {ftDCX, "Multipage PCX", "DCX", 0, true, true},
    {ftRAW, "Camera RAW", "CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2", 0, true, false},
    {ftPSD, "Photoshop PSD", "PSD", 0, true, true},
    {ftVEC, "Vectorial objects", "VEC", 0, true, true},
    {ftLYR, "Layers", "LYR", 0, true, true},
    {ftALL, "Layers and objects", "ALL", 0, true, true},
};

// Every built-in record gets a TryFunction and has Internal set to true.
std::unique_ptr<TPxFileFormatInfo> MakeBuiltInRecord(const BuiltInFormat& format) {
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

Registry& TheRegistry() {
  // A function-local static is built once, even when first calls are concurrent, and every later
  // call returns the same vector.
  static Registry registry = [] {
    Registry built;
    for (const BuiltInFormat& format : kBuiltInFormats) built.push_back(MakeBuiltInRecord(format));
    return built;
  }();
  return registry;
}

// Splits at every ';' and keeps empty pieces. "TIF;TIFF" gives TIF and TIFF; "A;;B" gives A, an
// empty piece and B; a trailing ';' adds an empty last piece; an empty string gives no pieces.
std::vector<std::string> SplitExtensions(const std::string& extensions) {
  std::vector<std::string> parts;
  if (extensions.empty()) return parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = extensions.find(kExtensionSeparator, start);
    // At npos, end - start is huge, so substr takes the rest of the string.
    parts.push_back(extensions.substr(start, end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

// ASCII only and independent of the locale; all other bytes pass through unchanged.
std::string LowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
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
  std::string wanted = LowerCase(ext);
  // One leading dot is stripped, so ".JPG" and "jpg" both find the JPEG record. An empty extension
  // matches no built-in record, because an empty list splits into no pieces.
  if (!wanted.empty() && wanted.front() == '.') wanted.erase(0, 1);
  for (const auto& record : TheRegistry()) {
    for (const std::string& candidate : SplitExtensions(record->Extensions)) {
      if (LowerCase(candidate) == wanted) return record.get();
    }
  }
  return nullptr;
}

int ExtensionCount(TPxFileType id) {
  const TPxFileFormatInfo* record = FormatInfoById(id);
  return record == nullptr ? 0 : static_cast<int>(SplitExtensions(record->Extensions).size());
}

// Pieces keep their stored case, which is upper case for the built-in records. A negative or too
// large index gives an empty string.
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

// Appended last, so a record whose id is already registered is shadowed by the earlier one in
// FormatInfoById. Records live behind unique_ptr, so growing the vector keeps earlier pointers
// valid.
void RegisterFileFormat(std::unique_ptr<TPxFileFormatInfo> record) {
  if (record != nullptr) TheRegistry().push_back(std::move(record));
}

// Removes and destroys only the first record with the id, so pointers returned for that record
// must not be used afterwards.
void UnregisterFileFormat(TPxFileType id) {
  Registry& registry = TheRegistry();
  const auto found = std::find_if(registry.begin(), registry.end(),
                                  [id](const auto& record) { return record->FileType == id; });
  if (found != registry.end()) registry.erase(found);
}

std::string ExtractLowerExt(std::string_view fileName, bool withDot) {
  // The last '.' or '/' decides. "photo.JPG" gives "jpg" or ".jpg", while "dir.v2/file" ends at
  // '/' and has no extension.
  const std::size_t dot = fileName.find_last_of("./");
  if (dot == std::string_view::npos || fileName[dot] != '.') return {};
  return LowerCase(fileName.substr(withDot ? dot : dot + 1));
}
