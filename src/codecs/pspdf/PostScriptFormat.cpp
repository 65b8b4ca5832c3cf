// The PostScript format: registry facts and the page writer. Nothing reads it.
#include "codecs/pspdf/PsPdf.h"
#include "io/FormatDeclaration.h"

namespace {

void WritePsPage(TPxCodecCall& call, bool append) {
  WritePsStream(call.stream, call.bitmap, call.params, call.progress, append);
}

void SavePs(TPxCodecCall& call) { WritePsPage(call, false); }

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
};
