/*
 * Decides whether saving an image in a given format keeps every pixel byte. It returns the reason
 * the bytes would change, or an empty string when the save keeps them all. Fixed reasons cover
 * JPEG and GIF. Other formats go through their declaration and a per-format or depth-based check.
 */
#include "proc/ProtectionSurvival.h"

#include "formats/FileFormats.h"
#include "formats/FormatList.h"
#include "proc/ImageSeal.h"

std::string ProtectionLossReason(TPxFileType type, const TPxIOParams& params, const TPxBitmap& image) {
  const TPxFormatDeclaration* format = DeclarationFor(type);
  // The name is only used in messages; an unknown type reads as "the this format".
  const std::string name = format != nullptr ? std::string(format->fullName) : "this";
  if (type == ftJPEG) return "JPEG compression changes pixel bytes";
  if (type == ftGIF) return "GIF keeps at most 256 colours";
  if (format == nullptr || !format->keepsPixels || format->save == nullptr)
    return "the " + name + " format is not known to keep every pixel byte";
  // Uses the format's own hook when it has one, otherwise the depth-based default.
  const std::string why = format->lossReason != nullptr ? format->lossReason(params, image)
                                                        : RecordDepthLossReason(params, image);
  if (!why.empty()) return why;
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
  // An extension no format writes produces no save, so nothing would be lost.
  if (format == nullptr || format->save == nullptr) return {};
  return ProtectionLossReason(format->id, params, image);
}
