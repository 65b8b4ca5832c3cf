/*
 * In-memory load and save wrappers used by the JPEG 2000 tests. LoadJpeg2000 always requests the
 * native pixel format and keeps the abort flag and reason beside the bitmap.
 */
#pragma once

#include <memory>
#include <vector>

#include "codecs/jpeg2000/Jpeg2000.h"

struct TJpeg2000Loaded {
  TPxBitmap bitmap;
  TPxIOParams params;
  bool aborting = false;
  std::string reason;
};

inline std::unique_ptr<TJpeg2000Loaded> LoadJpeg2000(const std::vector<std::uint8_t>& file,
                                                     TPxJpeg2000Kind kind,
                                                     std::int64_t sizeLimit = 0) {
  auto loaded = std::make_unique<TJpeg2000Loaded>();
  loaded->params.NativePixelFormat = true;
  TPxMemoryStream stream(file);
  TPxIOProgress progress(loaded->aborting);
  ReadJpeg2000Stream(stream, loaded->bitmap, loaded->params, kind, sizeLimit, progress);
  // The reason is copied before progress goes out of scope so that callers can print it.
  loaded->reason = progress.Reason();
  return loaded;
}

// The file, or empty when the writer failed.
inline std::vector<std::uint8_t> SaveJpeg2000(TPxBitmap& bitmap, TPxJpeg2000Kind kind,
                                              int rate = 0) {
  TPxIOParams params;
  params.Jpeg2000Rate = rate;
  bool aborting = false;
  TPxIOProgress progress(aborting);
  TPxMemoryStream stream;
  WriteJpeg2000Stream(stream, bitmap, params, kind, progress);
  // A writer that aborts yields an empty vector, which the tests check before loading.
  return aborting ? std::vector<std::uint8_t>{} : stream.Data();
}
