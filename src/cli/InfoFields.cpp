/*
 * Builds the name and value pairs `info` prints for one frame: a fixed list of general facts taken
 * from the bitmap and the record, then every field ListIOParams reports for the record groups that
 * match the record's file type. GroupsOf picks those groups, so the tail of the output depends
 * only on params.FileType.
 */
#include "cli/InfoFields.h"

#include <vector>

#include "codecs/jxl/Jxl.h"
#include "codecs/webp/Webp.h"

#include "formats/FileFormats.h"
#include "io/IOParamFields.h"
#include "proc/ImageSeal.h"

namespace {

// The record groups that describe a file of the type.
std::vector<TPxIOParamGroup> GroupsOf(TPxFileType type) {
  // Types that share a record layout share a group, as JP2 and J2K or ICO and CUR do. DCX yields
  // its own group and then the PCX one, so both sets of fields print, in that order.
  switch (type) {
    case ftTIFF:
      return {TPxIOParamGroup::Tiff};
    case ftGIF:
      return {TPxIOParamGroup::Gif};
    case ftJPEG:
      return {TPxIOParamGroup::Jpeg};
    case ftPCX:
      return {TPxIOParamGroup::Pcx};
    case ftBMP:
      return {TPxIOParamGroup::Bmp};
    case ftPNG:
      return {TPxIOParamGroup::Png};
    case ftTGA:
      return {TPxIOParamGroup::Tga};
    case ftPXM:
      return {TPxIOParamGroup::Pxm};
    case ftJP2:
    case ftJ2K:
      return {TPxIOParamGroup::Jpeg2000};
    case ftICO:
    case ftCUR:
      return {TPxIOParamGroup::Ico};
    case ftDCX:
      return {TPxIOParamGroup::Dcx, TPxIOParamGroup::Pcx};
    case ftPSD:
      return {TPxIOParamGroup::Psd};
    case ftWEBP:
      return {TPxIOParamGroup::Webp};
    case ftJXL:
      return {TPxIOParamGroup::Jxl};
    case ftHDP:
      return {TPxIOParamGroup::Hdp};
    case ftRAW:
      return {TPxIOParamGroup::Raw};
    case ftDICOM:
      return {TPxIOParamGroup::Dicom};
    case ftAVI:
      return {TPxIOParamGroup::Avi};
    // Any other type yields no group, so only the general facts are printed.
    default:
      return {};
  }
}

std::string BoolText(bool value) { return value ? "true" : "false"; }

}  // namespace

std::vector<std::pair<std::string, std::string>> InfoFields(int frame, const TPxBitmap& image,
                                                            const TPxIOParams& params) {
  // The order here is the printed order. FileType prints as the enum's number, not a name, and
  // Sealed is true for any seal state other than None.
  std::vector<std::pair<std::string, std::string>> fields{
      {"Frame", std::to_string(frame)},
      {"FileType", std::to_string(params.FileType)},
      {"PixelFormat", PixelFormatName(image.PixelFormat())},
      {"Width", std::to_string(image.Width())},
      {"Height", std::to_string(image.Height())},
      {"BitsPerSample", std::to_string(params.BitsPerSample)},
      {"SamplesPerPixel", std::to_string(params.SamplesPerPixel)},
      {"DpiX", std::to_string(params.DpiX)},
      {"DpiY", std::to_string(params.DpiY)},
      {"ImageCount", std::to_string(params.ImageCount)},
      {"HasAlpha", BoolText(image.HasAlphaChannel())},
      {"Sealed", BoolText(ReadSealState(image) != TPxSealState::None)},
  };
  for (const TPxIOParamGroup group : GroupsOf(params.FileType)) {
    for (auto& field : ListIOParams(params, group)) fields.push_back(std::move(field));
  }
  return fields;
}
