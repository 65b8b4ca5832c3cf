#include "proc/ProtectionSurvival.h"

#include "proc/ImageSeal.h"

namespace {

bool KeepsAlpha(TPxFileType type) { return type == ftTIFF || type == ftPNG; }

bool LosslessWriter(TPxFileType type) {
  return type == ftTIFF || type == ftPNG || type == ftBMP || type == ftPCX || type == ftDCX;
}

}  // namespace

std::string ProtectionLossReason(TPxFileType type, const TPxIOParams& params, const TPxBitmap& image) {
  const TPxFileFormatInfo* info = FormatInfoById(type);
  const std::string name = info != nullptr ? info->FullName : "this";
  if (type == ftJPEG) return "JPEG compression changes pixel bytes";
  if (type == ftGIF) return "GIF keeps at most 256 colours";
  if (!LosslessWriter(type)) return "the " + name + " format is not known to keep every pixel byte";
  if (type == ftTIFF && (params.TiffCompression == tcJpeg || params.TiffCompression == tcOldJpeg)) {
    return "TIFF with JPEG compression changes pixel bytes";
  }
  if (params.BitsPerSample * params.SamplesPerPixel < image.BitsPerPixel()) {
    return "the chosen setting writes " + std::to_string(params.BitsPerSample * params.SamplesPerPixel) +
           " bits per pixel, fewer than the image's " + std::to_string(image.BitsPerPixel());
  }
  // Without its alpha plane a seal cannot be opened; the compatible cipher
  // and hidden text live on in the colour plane.
  if (image.HasAlphaChannel() && !KeepsAlpha(type) && ReadSealState(image) != TPxSealState::None) {
    return "the " + name + " format drops the alpha channel of the sealed image";
  }
  return {};
}

std::string ProtectionLossReasonForFile(const std::string& path, const TPxIOParams& params,
                                        const TPxBitmap& image) {
  const TPxFileFormatInfo* info = FormatInfoByExtension(ExtractLowerExt(path, false));
  if (info == nullptr || !info->WriteFunction) return {};
  return ProtectionLossReason(info->FileType, params, image);
}
