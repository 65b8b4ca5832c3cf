#include "codecs/raw/CameraRawFacts.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace {

// The library's text fields are fixed arrays that may lack their end.
template <std::size_t N>
std::string TextOf(const char (&field)[N]) {
  std::size_t length = 0;
  while (length < N && field[length] != '\0') ++length;
  return std::string(field, length);
}

// "YYYY:MM:DD HH:MM:SS" as EXIF writes dates; empty when the file had none.
std::string ExifDate(std::time_t stamp) {
  if (stamp <= 0) return {};
  std::tm local{};
  if (localtime_r(&stamp, &local) == nullptr) return {};
  char text[20];
  if (std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &local) == 0) return {};
  return text;
}

void SetPositive(TPxIOParams& params, double& field, std::uint16_t tag, float value) {
  if (!(value > 0)) return;
  field = value;
  params.MarkExifTag(tag, false);
}

}  // namespace

void FillCameraRawExif(const libraw_data_t& data, TPxIOParams& params) {
  params.ExifMake = TextOf(data.idata.make);
  params.ExifModel = TextOf(data.idata.model);
  params.ExifSoftware = TextOf(data.idata.software);
  params.ExifArtist = TextOf(data.other.artist);
  params.ExifImageDescription = TextOf(data.other.desc);
  params.ExifDateTimeOriginal = ExifDate(data.other.timestamp);
  params.ExifDateTime = params.ExifDateTimeOriginal;
  SetPositive(params, params.ExifExposureTime, exifExposureTime, data.other.shutter);
  SetPositive(params, params.ExifFNumber, exifFNumber, data.other.aperture);
  SetPositive(params, params.ExifFocalLength, exifFocalLength, data.other.focal_len);
  if (data.other.iso_speed >= 1 && data.other.iso_speed <= 65535) {
    params.ExifISOSpeedRatings = {static_cast<int>(data.other.iso_speed + 0.5f), 0};
    params.MarkExifTag(exifISOSpeedRatings, false);
  }
  params.ExifHasData = true;
}
