#pragma once

#include <string>

// The address of `symbol` in the shared library `fileName`, which lies in the
// folder of the engine library; the library is loaded on first use and then
// stays. Null with the loader's reason in `why` when either is missing.
void* FindEngineModuleSymbol(const char* fileName, const char* symbol, std::string& why);
