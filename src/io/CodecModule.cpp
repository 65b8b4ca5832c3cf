/*
 * Finds a codec module's exported entries by library and symbol name; when that fails, it fails
 * the call's progress with the loader's reason and returns null.
 */
#include "io/CodecModule.h"

#include <string>

#include "io/IOProgress.h"
#include "platform/EngineModule.h"

const TPxCodecEntries* CodecModuleEntries(const TPxCodecModule& module, TPxCodecCall& call) {
  std::string why;
  const void* entries = FindEngineModuleSymbol(module.library, module.entries, why);
  if (!entries) call.progress.Fail("The codec module cannot be loaded: " + why);
  return static_cast<const TPxCodecEntries*>(entries);
}
