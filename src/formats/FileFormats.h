#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "io/FileTypes.h"

class TPxStream;
class TPxBitmap;
class TPxIOParams;
struct TPxIOProgress;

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
