// The multi-page PCX format: registry facts, probe, codec and page entries.
#include "base/Endian.h"
#include "codecs/dcx/Dcx.h"
#include "io/FormatDeclaration.h"

namespace {

int ReadDcxPage(TPxCodecCall& call) {
  return ReadDcxStream(call.stream, call.bitmap, call.params, call.progress);
}

// Loading reads the page DcxImageIndex names and drops the page count.
void LoadDcx(TPxCodecCall& call) { ReadDcxPage(call); }

void WriteDcxPage(TPxCodecCall& call, bool append) {
  WriteDcxStream(call.stream, append, call.bitmap, call.params, call.progress);
}

// Saving always starts a new file; adding a page goes through WriteDcxPage with append set.
void SaveDcx(TPxCodecCall& call) { WriteDcxPage(call, false); }

// The mark, then up to 1024 offsets ended by 0, each inside the stream.
bool ProbeMultiPagePcx(const TPxProbeInput& in) {
  // Reads at most the mark and 1024 entries. A shorter file is checked only as far as its bytes
  // go, so a table cut off by the end can still pass.
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, 4 * (1 + kDcxTableEntries));
  if (bytes.size() < 4 || LoadLE32(bytes.data()) != kDcxMagic) return false;
  for (std::size_t at = 4; at + 4 <= bytes.size(); at += 4) {
    const std::uint32_t offset = LoadLE32(&bytes[at]);
    if (offset == 0) break;
    // Offsets count from the stream's start, so an offset at or past its size cannot begin a page.
    if (offset >= in.size) return false;
  }
  return true;
}

constexpr TPxFormatProbe kProbes[] = {{19, ProbeMultiPagePcx}};

}  // namespace

extern const TPxFormatDeclaration kMultiPagePcxFormat = {
    .id = ftDCX,
    .fullName = "Multipage PCX",
    .extensions = "DCX",
    .reads = true,
    .writes = true,
    .keepsPixels = true,
    .load = LoadDcx,
    .save = SaveDcx,
    .probes = kProbes,
    .frames = TPxFrameLoad::pages,
    .readPage = ReadDcxPage,
    .writePage = WriteDcxPage,
};
