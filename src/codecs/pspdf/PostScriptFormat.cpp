// The PostScript format: registry facts and the page writer. Nothing reads it.
#include "codecs/pspdf/PageImage.h"
#include "codecs/pspdf/PsPdf.h"
#include "io/FormatDeclaration.h"
#include "io/IOParams.h"

namespace {

void WritePsPage(TPxCodecCall& call, bool append) {
  WritePsStream(call.stream, call.bitmap, call.params, call.progress, append);
}

void SavePs(TPxCodecCall& call) { WritePsPage(call, false); }

// Pages hold the image's own samples, whatever the record's bit depth says.
std::string PsLossReason(const TPxIOParams& params, const TPxBitmap& image) {
  const std::string why = PageDataLossReason(params.PsCompression, image);
  return why.empty() ? why : "the PostScript Level 2 page: " + why;
}

}  // namespace

// Flate and LZW pages keep every pixel byte; a page has no alpha.
extern const TPxFormatDeclaration kPostScriptFormat = {
    .id = ftPS,
    .fullName = "PostScript Level 2",
    .extensions = "PS;EPS",
    .writes = true,
    .keepsPixels = true,
    .save = SavePs,
    .writePage = WritePsPage,
    .lossReason = PsLossReason,
};
