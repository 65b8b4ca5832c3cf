/*
 * Copies what the camera raw library read from a file into the I/O record's EXIF fields. Text
 * arrays become strings cut at the first NUL or at the array's end. The capture time becomes an
 * EXIF date string, and DateTime takes the same value. Exposure, aperture, focal length and ISO
 * are set, with their tags marked, only when they hold a usable value, and ExifHasData is set
 * whatever was found.
 */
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
  // Zero or negative stamps mean no date; 20 bytes hold the 19 characters and the terminator.
  if (stamp <= 0) return {};
  std::tm local{};
  if (localtime_r(&stamp, &local) == nullptr) return {};
  char text[20];
  if (std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &local) == 0) return {};
  return text;
}

void SetPositive(TPxIOParams& params, double& field, std::uint16_t tag, float value) {
  // Written as a negation so that NaN, which compares false with everything, is skipped as well as
  // zero and negatives.
  if (!(value > 0)) return;
  field = value;
  params.MarkExifTag(tag, false);
}

}  // namespace

void FillCameraRawExif(const libraw_iparams_t& camera, const libraw_imgother_t& shot,
                       TPxIOParams& params) {
  params.ExifMake = TextOf(camera.make);
  params.ExifModel = TextOf(camera.model);
  params.ExifSoftware = TextOf(camera.software);
  params.ExifArtist = TextOf(shot.artist);
  params.ExifImageDescription = TextOf(shot.desc);
  params.ExifDateTimeOriginal = ExifDate(shot.timestamp);
  params.ExifDateTime = params.ExifDateTimeOriginal;
  SetPositive(params, params.ExifExposureTime, exifExposureTime, shot.shutter);
  SetPositive(params, params.ExifFNumber, exifFNumber, shot.aperture);
  SetPositive(params, params.ExifFocalLength, exifFocalLength, shot.focal_len);
  // The range keeps the value in 16 bits; adding 0.5 before truncation rounds to the nearest step,
  // so 99.6 becomes 100.
  if (shot.iso_speed >= 1 && shot.iso_speed <= 65535) {
    params.ExifISOSpeedRatings = {static_cast<int>(shot.iso_speed + 0.5f), 0};
    params.MarkExifTag(exifISOSpeedRatings, false);
  }
  params.ExifHasData = true;
}
