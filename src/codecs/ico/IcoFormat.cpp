// Windows icons and cursors: registry facts, probes, codec and page entries.
#include <string>

#include "base/Endian.h"
#include "bitmap/Bitmap.h"
#include "codecs/ico/Ico.h"
#include "io/FormatDeclaration.h"

namespace {

// Smallest file the probe accepts: one header, one entry and at least one image byte (6 + 16 + 1).
constexpr std::size_t kIconHeaderSize = 6;
constexpr std::size_t kIconEntrySize = 16;
constexpr std::uint32_t kIconMinSize = 23;

// The returned image count lets the page machinery know how many pages the file has. IcoImageIndex
// in the record picks which one is decoded.
int ReadIcoPage(TPxCodecCall& call) {
  return ReadIcoStream(call.stream, call.bitmap, call.params, call.progress, call.alphaMask);
}

// Loading decodes the image IcoImageIndex names and drops the count.
void LoadIco(TPxCodecCall& call) { ReadIcoPage(call); }

void SaveIco(TPxCodecCall& call) {
  WriteIcoStream(call.stream, call.bitmap, call.params, call.progress);
}

// The writer stores 8-bit red, green, blue and alpha samples whatever the
// record says: pixels of other formats are converted.
std::string IcoLossReason(const TPxIOParams&, const TPxBitmap& image) {
  // The formats listed here give an empty reason, meaning no loss is reported. Any other format
  // gets a reason that names it.
  switch (image.PixelFormat()) {
    case px1g:
    case px8p:
    case px8g:
    case px24RGB:
    case px32RGB:
      return {};
    default:
      return std::string("an icon stores 8-bit colour samples, not the image's ") +
             PixelFormatName(image.PixelFormat()) + " pixels";
  }
}

// Icons and cursors share their header; only the type word differs.
bool IsIconDirectory(const TPxProbeInput& in, std::uint16_t type) {
  // The size and header checks come first, so a short input is rejected before its entries are
  // read.
  if (in.size < kIconMinSize) return false;
  const TPxProbeBytes header = ReadProbeBytes(in, 0, kIconHeaderSize);
  if (header.size() < kIconHeaderSize || LoadLE16(&header[0]) != 0 || LoadLE16(&header[2]) != type)
    return false;
  const std::size_t count = LoadLE16(&header[4]);
  // The whole entry table must lie inside the input. For example, 3 entries need 6 + 48 = 54
  // bytes.
  if (count == 0 || kIconHeaderSize + count * kIconEntrySize > in.size) return false;
  const TPxProbeBytes entries = ReadProbeBytes(in, kIconHeaderSize, count * kIconEntrySize);
  if (entries.size() < count * kIconEntrySize) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = &entries[i * kIconEntrySize];
    // The end of entry i itself. With one entry it is 22, so an image offset below 22 would point
    // into the directory.
    const std::size_t readPosition = kIconHeaderSize + (i + 1) * kIconEntrySize;
    // Each entry needs a zero reserved byte, a non-zero byte count at +8, and an offset at +12
    // past its own entry.
    if (entry[3] != 0 || LoadLE32(entry + 8) == 0 || LoadLE32(entry + 12) < readPosition)
      return false;
  }
  return true;
}

bool ProbeIcon(const TPxProbeInput& in) { return IsIconDirectory(in, kIcoTypeIcon); }

bool ProbeCursor(const TPxProbeInput& in) { return IsIconDirectory(in, kIcoTypeCursor); }

constexpr TPxFormatProbe kIconProbes[] = {{12, ProbeIcon}};
constexpr TPxFormatProbe kCursorProbes[] = {{13, ProbeCursor}};

}  // namespace

// Icons are read and written. Their images are reached as pages through ReadIcoPage, and
// IcoLossReason tells the caller which pixel formats change on save.
extern const TPxFormatDeclaration kIconFormat = {
    .id = ftICO,
    .fullName = "Windows Icon",
    .extensions = "ICO",
    .reads = true,
    .writes = true,
    // 32-bit colour with alpha, or PNG: every pixel byte and alpha kept.
    .keepsPixels = true,
    .keepsAlpha = true,
    .load = LoadIco,
    .save = SaveIco,
    .probes = kIconProbes,
    .frames = TPxFrameLoad::pages,
    .readPage = ReadIcoPage,
    .lossReason = IcoLossReason,
};

// Cursors share the icon reader, which puts the hot spot into the record. There is no save entry,
// so cursors are read only.
extern const TPxFormatDeclaration kCursorFormat = {
    .id = ftCUR,
    .fullName = "Windows Cursor",
    .extensions = "CUR",
    .reads = true,
    .load = LoadIco,
    .probes = kCursorProbes,
    .frames = TPxFrameLoad::pages,
    .readPage = ReadIcoPage,
};
