/*
 * Loads libraries from the folder of the library holding this code and looks symbols up in them,
 * keeping each handle in a locked map for good.
 */
#include "platform/EngineModule.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace {

// The folder of the library this code is in, with its closing slash.
std::string EngineFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&EngineFolder), &info) == 0 || !info.dli_fname)
    return {};
  const std::string path = info.dli_fname;
  // Without a slash, npos plus one wraps to 0, leaving an empty folder.
  return path.substr(0, path.rfind('/') + 1);
}

void* Open(const char* fileName, std::string& why) {
  void* module = dlopen((EngineFolder() + fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) why = dlerror();
  return module;
}

}  // namespace

void* FindEngineModuleSymbol(const char* fileName, const char* symbol, std::string& why) {
  static std::mutex mutex;
  static std::map<std::string, void*> modules;
  const std::lock_guard lock(mutex);
  void*& module = modules[fileName];
  if (!module) module = Open(fileName, why);
  if (!module) return nullptr;
  // Clears any stale error so the dlerror below reports only this lookup.
  dlerror();
  void* address = dlsym(module, symbol);
  if (!address) why = dlerror();
  return address;
}
