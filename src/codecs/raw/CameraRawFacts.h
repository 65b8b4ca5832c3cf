#pragma once

#include <libraw/libraw.h>

#include "io/IOParams.h"

// The camera's make, model, exposure, aperture, focal length, ISO and date
// that the library read from the file, into the record's EXIF fields.
void FillCameraRawExif(const libraw_iparams_t& camera, const libraw_imgother_t& shot,
                       TPxIOParams& params);
