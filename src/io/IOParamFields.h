#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/IOParams.h"

// Access to the scalar fields of a parameter record by their names.

enum class TPxIOParamGroup {
  General, Tiff, Bmp, Png, Jpeg, Gif, Pcx, Tga, Pxm, Jpeg2000, Ps, Pdf, Ico, Dcx, Psd, Exif, Gps,
  Webp, Jxl, Hdp, Raw, Dicom, Avi
};

// Sets a field from text: integers and doubles in decimal, Booleans as
// "true", "false", "1" or "0", strings as they stand. An unknown name or a
// value that does not fit the field leaves the record unchanged, puts a
// message into `error` and returns false. Setting an EXIF field whose tag is
// tracked in ExifTagsPresent marks or unmarks the tag.
bool SetIOParamByName(TPxIOParams& params, std::string_view name, std::string_view value,
                      std::string& error);

// Name and value text of every field of a group, in a fixed order.
std::vector<std::pair<std::string, std::string>> ListIOParams(const TPxIOParams& params,
                                                              TPxIOParamGroup group);
