#include "proc/ProtectionSurvival.h"

#include "codecs/pspdf/PageImage.h"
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
  if ((type == ftJP2 || type == ftJ2K) && params.Jpeg2000Rate > 1)
    return "JPEG 2000 with a compression rate changes pixel bytes";
  // Pages hold the image's own samples, and the Targa and pixmap writers take
  // their depth from the image, whatever the record's bit depth says.
  if (type == ftPS || type == ftPDF) {
    const std::string why =
        PageDataLossReason(type == ftPS ? params.PsCompression : params.PdfCompression, image);
    if (!why.empty()) return "the " + name + " page: " + why;
  } else if (type != ftTGA && type != ftPXM &&
             params.BitsPerSample * params.SamplesPerPixel < image.BitsPerPixel()) {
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
