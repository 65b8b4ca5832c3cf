/*
 * Finds the format of a file or stream by running a chain of probes. The chain holds every
 * declared format's probes plus one step that asks formats registered later; it is sorted by step
 * once and kept. DetectStreamFormat restores the stream position after each probe and at the end,
 * and returns the first hit. DetectFileFormat combines that content result with the format the
 * file's extension names, and some extensions override the content.
 */
#include "formats/FormatDetection.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "formats/FileFormats.h"
#include "formats/FormatList.h"
#include "io/BufferedReadStream.h"
#include "io/FileStream.h"
#include "io/StreamPosition.h"

namespace {

// Where formats registered later are asked, in the chain of probes.
constexpr int kRegisteredFormatsStep = 25;

// Formats registered later bring their own probes.
TPxFileType ProbeRegisteredFormats(TPxStream& stream) {
  for (int i = 0; i < FormatInfoCount(); ++i) {
    const TPxFileFormatInfo* record = FormatInfoAt(i);
    if (!record->TryFunction) continue;
    // The guard restores the position after each try, so every record reads from the same start.
    TPxStreamPositionGuard guard(stream);
    if (record->TryFunction(stream, record->FileType)) return record->FileType;
  }
  return ftUnknown;
}

struct ChainLink {
  int step;
  const TPxFormatProbe* probe;  // null: the formats registered later
  TPxFileType id;
};

// The probes of every declared format, in the order of their steps.
std::vector<ChainLink> BuildChain() {
  // The registered-formats link goes in first with step 25. Because stable_sort keeps insertion
  // order among equal steps, it runs before any declared probe of step 25 and after lower steps.
  std::vector<ChainLink> chain{{kRegisteredFormatsStep, nullptr, ftUnknown}};
  for (const TPxFormatDeclaration* format : FormatDeclarations()) {
    for (const TPxFormatProbe& probe : format->probes)
      chain.push_back({probe.step, &probe, format->id});
  }
  std::ranges::stable_sort(chain, {}, &ChainLink::step);
  return chain;
}

const std::vector<ChainLink>& Chain() {
  static const std::vector<ChainLink> chain = BuildChain();
  return chain;
}

TPxFileType RunLink(const ChainLink& link, const TPxProbeInput& in) {
  if (link.probe == nullptr) return ProbeRegisteredFormats(in.stream);
  return link.probe->matches(in) ? link.id : ftUnknown;
}

bool IsExistingNonDirectory(const std::string& fileName) {
  struct stat info {};
  return !fileName.empty() && stat(fileName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

TPxFileType DetectFileContent(const std::string& fileName) {
  try {
    const auto file = TPxFileStream::OpenRead(fileName);
    if (file == nullptr) return ftUnknown;
    TPxBufferedReadStream stream(*file);
    return DetectStreamFormat(stream);
  } catch (...) {
    return ftUnknown;
  }
}

}  // namespace

TPxFileType DetectStreamFormat(TPxStream& stream) {
  TPxStreamPositionGuard guard(stream);
  // Every probe gets the start position saved by the outer guard and the stream's size as 32 bits.
  const TPxProbeInput in{stream, guard.Start(), static_cast<std::uint32_t>(stream.Size())};
  try {
    for (const ChainLink& link : Chain()) {
      // Restores the position after each link, so a probe that moves the stream does not shift
      // where the next one reads.
      TPxStreamPositionGuard probeGuard(stream);
      const TPxFileType found = RunLink(link, in);
      if (found != ftUnknown) return found;
    }
  } catch (...) {
    // A probe that throws ends detection with nothing found.
  }
  return ftUnknown;
}

TPxFileType DetectFileFormat(const std::string& fileName, bool verifyExtension) {
  if (!IsExistingNonDirectory(fileName)) return ftUnknown;
  const TPxFileType content = DetectFileContent(fileName);
  const TPxFileFormatInfo* byExtension = FormatInfoByExtension(ExtractLowerExt(fileName, true));
  // A RAW extension on content that probes as TIFF keeps RAW.
  if (byExtension != nullptr && byExtension->FileType == ftRAW && content == ftTIFF) return ftRAW;
  // For records registered later, the extension decides regardless of the content.
  if (byExtension != nullptr && !byExtension->Internal) return byExtension->FileType;
  // Example: content ftPNG with extension ".gif" gives ftUnknown. ICO or CUR content accepts any
  // known extension. With unknown content the check is skipped and ftUnknown is returned.
  if (verifyExtension && content != ftUnknown) {
    if (byExtension == nullptr) return ftUnknown;
    if (content == ftICO || content == ftCUR) return byExtension->FileType;
    if (byExtension->FileType != content) return ftUnknown;
  }
  return content;
}
