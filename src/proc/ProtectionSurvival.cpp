#include "proc/ProtectionSurvival.h"

#include "codecs/jxl/Jxl.h"
#include "codecs/webp/Webp.h"
#include "formats/FileFormats.h"
#include "formats/FormatList.h"
#include "proc/ImageSeal.h"

std::string ProtectionLossReason(TPxFileType type, const TPxIOParams& params, const TPxBitmap& image) {
  const TPxFormatDeclaration* format = DeclarationFor(type);
  const std::string name = format != nullptr ? std::string(format->fullName) : "this";
  if (type == ftJPEG) return "JPEG compression changes pixel bytes";
  if (type == ftGIF) return "GIF keeps at most 256 colours";
  if (format == nullptr || !format->keepsPixels || format->save == nullptr)
    return "the " + name + " format is not known to keep every pixel byte";
  if (type == ftTIFF && (params.TiffCompression == tcJpeg || params.TiffCompression == tcOldJpeg)) {
    return "TIFF with JPEG compression changes pixel bytes";
  }
  if (type == ftWEBP && !params.WebpLossless) return "lossy WebP changes pixel bytes";
  if (type == ftJXL && !params.JxlLossless) return "lossy JPEG XL changes pixel bytes";
  // A WebP file holds 8-bit colour only; a JPEG XL file read back without
  // the native format flag gives 8-bit colour too.
  if ((type == ftWEBP || type == ftJXL) && image.PixelFormat() != px24RGB)
    return "the " + name + " format reads back every image as 8-bit colour";
  if (params.BitsPerSample * params.SamplesPerPixel < image.BitsPerPixel()) {
    return "the chosen setting writes " + std::to_string(params.BitsPerSample * params.SamplesPerPixel) +
           " bits per pixel, fewer than the image's " + std::to_string(image.BitsPerPixel());
  }
  // Without its alpha plane a seal cannot be opened; the compatible cipher
  // and hidden text live on in the colour plane.
  if (image.HasAlphaChannel() && !format->keepsAlpha && ReadSealState(image) != TPxSealState::None) {
    return "the " + name + " format drops the alpha channel of the sealed image";
  }
  return {};
}

std::string ProtectionLossReasonForFile(const std::string& path, const TPxIOParams& params,
                                        const TPxBitmap& image) {
  const TPxFormatDeclaration* format = DeclarationForSaveExtension(ExtractLowerExt(path, false));
  if (format == nullptr || format->save == nullptr) return {};
  return ProtectionLossReason(format->id, params, image);
}
