/*
 * Test helpers that run ReadIcoStream and WriteIcoStream over memory streams. LoadIco chooses the
 * image by index before reading and keeps the mask, reason and image count beside the bitmap.
 * SaveIco returns whatever bytes were written, and hands back the failure flag only when asked.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codecs/ico/Ico.h"

// The result of one ReadIcoStream call.
struct LoadedIco {
  TPxBitmap bitmap;
  TPxIOParams params;
  std::unique_ptr<TPxMask> mask;
  bool aborting = false;
  std::string reason;
  int count = 0;
};

inline std::unique_ptr<LoadedIco> LoadIco(const std::vector<std::uint8_t>& file, int index = 0) {
  auto loaded = std::make_unique<LoadedIco>();
  TPxMemoryStream stream(file);
  TPxIOProgress progress(loaded->aborting);
  loaded->params.SetImageIndex(index);
  // The return value is kept as the image count, which tests check even when the read fails.
  loaded->count = ReadIcoStream(stream, loaded->bitmap, loaded->params, progress, loaded->mask);
  loaded->reason = progress.Reason();
  return loaded;
}

inline std::vector<std::uint8_t> SaveIco(TPxBitmap& bitmap, bool* aborting = nullptr) {
  bool failed = false;
  TPxIOProgress progress(failed);
  TPxIOParams params;
  TPxMemoryStream stream;
  WriteIcoStream(stream, bitmap, params, progress);
  if (aborting != nullptr) *aborting = failed;
  return stream.Data();
}
