#pragma once

#include "io/CodecCall.h"

// The codec of one format declaration, as a codec module exports it with C
// linkage (codecs/CMakeLists.txt builds the modules).
struct TPxCodecEntries {
  TPxCodecFunction load = nullptr;
  TPxCodecFunction save = nullptr;
  TPxPageReader readPage = nullptr;
  TPxSequenceReader readFrames = nullptr;
};

// Where a declaration finds its codec: the module's file, beside the engine
// library, and the name of the TPxCodecEntries in it.
struct TPxCodecModule {
  const char* library;
  const char* entries;
};

// The module's entries, loading it on first use; null when it cannot be
// loaded, with the loader's reason in the call's progress.
const TPxCodecEntries* CodecModuleEntries(const TPxCodecModule& module, TPxCodecCall& call);

// Declaration entries that run the module's.
template <const TPxCodecModule& module>
void LoadFromModule(TPxCodecCall& call) {
  if (const TPxCodecEntries* entries = CodecModuleEntries(module, call)) entries->load(call);
}

template <const TPxCodecModule& module>
void SaveFromModule(TPxCodecCall& call) {
  if (const TPxCodecEntries* entries = CodecModuleEntries(module, call)) entries->save(call);
}

template <const TPxCodecModule& module>
int ReadPageFromModule(TPxCodecCall& call) {
  const TPxCodecEntries* entries = CodecModuleEntries(module, call);
  return entries ? entries->readPage(call) : 0;
}

template <const TPxCodecModule& module>
void ReadFramesFromModule(TPxCodecCall& call, TPxFrameSink& sink) {
  if (const TPxCodecEntries* entries = CodecModuleEntries(module, call))
    entries->readFrames(call, sink);
}
