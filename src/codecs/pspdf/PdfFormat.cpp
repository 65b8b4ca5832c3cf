// The PDF format: registry facts and the page writer. Nothing reads it.
#include "codecs/pspdf/PageImage.h"
#include "codecs/pspdf/PsPdf.h"
#include "io/FormatDeclaration.h"
#include "io/IOParams.h"

namespace {

void WritePdfPage(TPxCodecCall& call, bool append) {
  WritePdfStream(call.stream, call.bitmap, call.params, call.progress, append);
}

void SavePdf(TPxCodecCall& call) { WritePdfPage(call, false); }

// Pages hold the image's own samples, whatever the record's bit depth says.
std::string PdfLossReason(const TPxIOParams& params, const TPxBitmap& image) {
  const std::string why = PageDataLossReason(params.PdfCompression, image);
  return why.empty() ? why : "the Adobe PDF page: " + why;
}

}  // namespace

// Flate and LZW pages keep every pixel byte, and the alpha channel as the
// image's soft mask.
extern const TPxFormatDeclaration kPdfFormat = {
    .id = ftPDF,
    .fullName = "Adobe PDF",
    .extensions = "PDF",
    .writes = true,
    .keepsPixels = true,
    .keepsAlpha = true,
    .save = SavePdf,
    .writePage = WritePdfPage,
    .lossReason = PdfLossReason,
};
