#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TPxStream;
class TPxBitmap;
class TPxIOParams;
struct TPxIOProgress;

// Format identifiers (FileType). 22 and 23 are not used; ftAVI is a
// detection result without a registry record.
using TPxFileType = std::int32_t;
enum : TPxFileType {
  ftUnknown = 0,
  ftTIFF = 1,
  ftGIF = 2,
  ftJPEG = 3,
  ftPCX = 4,
  ftBMP = 5,
  ftICO = 6,
  ftCUR = 7,
  ftPNG = 8,
  ftWMF = 9,
  ftEMF = 10,
  ftTGA = 11,
  ftPXM = 12,
  ftJP2 = 13,
  ftJ2K = 14,
  ftAVI = 15,
  ftWBMP = 16,
  ftPS = 17,
  ftPDF = 18,
  ftDCX = 19,
  ftRAW = 20,
  ftRawBitmap = 21,
  ftPSD = 24,
  ftVEC = 25,
  ftLYR = 26,
  ftALL = 27,
  ftDICOM = 28,
  ftHDP = 29,
};

// Pages of the parameter dialog that apply to a format.
enum : std::uint16_t {
  ppJPEG = 4,
  ppTIFF = 8,
  ppGIF = 16,
  ppBMP = 32,
  ppPCX = 64,
  ppPNG = 128,
  ppTGA = 256,
  ppJ2000 = 512,
};

using TPxReadFunction =
    std::function<void(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params, bool preview,
                       TPxIOProgress& progress)>;
using TPxWriteFunction = std::function<void(TPxStream& stream, TPxBitmap& bitmap,
                                            TPxIOParams& params, TPxIOProgress& progress)>;
using TPxTryFunction = std::function<bool(TPxStream& stream, TPxFileType fileType)>;

// One registry record. An empty function means the format cannot do that.
struct TPxFileFormatInfo {
  TPxFileType FileType = ftUnknown;
  std::string FullName;
  std::string Extensions;  // upper case, no dots, separated by ";"
  bool Internal = false;   // registered at start-up, routed by the built-in dispatch
  std::uint16_t ParamsPages = 0;
  TPxReadFunction ReadFunction;
  TPxWriteFunction WriteFunction;
  TPxTryFunction TryFunction;
};

// Lookups walk the registry in order and return the first match, or null.
const TPxFileFormatInfo* FormatInfoById(TPxFileType id);
const TPxFileFormatInfo* FormatInfoByExtension(std::string_view ext);
int ExtensionCount(TPxFileType id);
std::string ExtensionAt(TPxFileType id, int index);
// Records in registry order, index 0 .. count - 1.
int FormatInfoCount();
const TPxFileFormatInfo* FormatInfoAt(int index);

void RegisterFileFormat(std::unique_ptr<TPxFileFormatInfo> record);
void UnregisterFileFormat(TPxFileType id);

// The extension of the lower-cased file name, with or without its dot;
// empty when the last path component has no dot.
std::string ExtractLowerExt(std::string_view fileName, bool withDot);
std::string LowerCase(std::string_view text);
