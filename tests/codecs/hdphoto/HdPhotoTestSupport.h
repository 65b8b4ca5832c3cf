/*
 * Test helpers that run the HD Photo reader over bytes in memory and the writer into a memory
 * stream. LoadHdPhoto keeps the bitmap, parameters, abort flag and progress reason in one heap
 * record, and the progress object is bound to that record's own flag.
 */
#pragma once

#include <memory>
#include <vector>

#include "codecs/hdphoto/HdPhoto.h"

struct THdPhotoLoaded {
  TPxBitmap bitmap;
  TPxIOParams params;
  bool aborting = false;
  std::string reason;
};

inline std::unique_ptr<THdPhotoLoaded> LoadHdPhoto(const std::vector<std::uint8_t>& file,
                                                   std::int64_t sizeLimit = 0) {
  auto loaded = std::make_unique<THdPhotoLoaded>();
  // The reader is asked to keep the stored pixel format rather than convert it.
  loaded->params.NativePixelFormat = true;
  TPxMemoryStream stream(file);
  TPxIOProgress progress(loaded->aborting);
  ReadHdPhotoStream(stream, loaded->bitmap, loaded->params, sizeLimit, progress);
  // The reason is copied out before the progress object goes away at return.
  loaded->reason = progress.Reason();
  return loaded;
}

// The file, or empty when the writer failed.
inline std::vector<std::uint8_t> SaveHdPhoto(TPxBitmap& bitmap, int quantization = 1) {
  TPxIOParams params;
  params.HdpQuantization = quantization;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TPxMemoryStream stream;
  WriteHdPhotoStream(stream, bitmap, params, progress);
  return aborting ? std::vector<std::uint8_t>{} : stream.Data();
}
