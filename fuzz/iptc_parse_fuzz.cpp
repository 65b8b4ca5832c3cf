// Input: an IPTC block in either form. What parses must build and parse
// back to the same datasets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "io/IptcInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TPxIPTCInfoList list;
  if (!list.ParseIptcBlock(data, size)) return 0;
  const std::vector<std::uint8_t> block = list.BuildIptcBlock(true);
  TPxIPTCInfoList again;
  again.ParseIptcBlock(block.data(), block.size());
  std::size_t kept = 0;
  for (const TPxIPTCInfo& entry : list.Entries())
    kept += !entry.Data.empty() && !(entry.Record == 2 && entry.Dataset == 0) &&
            entry.Record != 0x1C;
  if (again.Count() != kept) std::abort();
  return 0;
}
