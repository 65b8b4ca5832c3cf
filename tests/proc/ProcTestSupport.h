/*
 * Test doubles and helpers for the image-processing tests. FakeProcView and FakeProcPicture stand
 * in for the hosts a TImageProc registers with: they return whatever bitmap a test stored in their
 * fields and keep the list of registered processors, which ReplaceBitmap and Destroy walk to
 * deliver notifications. PatternBytes, SetPixelBytes and FillPattern give bitmaps repeatable
 * contents from a seed, and EventLog records progress and finish callbacks in one ordered list.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bitmap/Dib.h"
#include "bitmap/PixelRows.h"
#include "proc/ImageProc.h"
#include "proc/ProcTarget.h"

// A view as the processing object sees it: a bitmap or only a platform
// bitmap, and a record of what the object asked of it.
class FakeProcView : public TPxProcView {
 public:
  TPxBitmap* bitmap = nullptr;
  TPxDib* dib = nullptr;
  TColor background = 0x123456;
  int imageChanged = 0;
  std::vector<TImageProc*> procs;

  TPxBitmap* ProcBitmap() override { return bitmap; }
  TPxDib* ProcPlatformBitmap() override { return dib; }
  TColor ProcBackground() const override { return background; }
  void ProcImageChanged() override { ++imageChanged; }
  void RegisterProc(TImageProc* proc) override { procs.push_back(proc); }
  void UnregisterProc(TImageProc* proc) override { std::erase(procs, proc); }

  void ReplaceBitmap(TPxBitmap* replacement) {
    // The replacement is stored before notifying, so a processor that calls ProcBitmap from
    // ViewBitmapReplaced already gets the new bitmap.
    bitmap = replacement;
    for (TImageProc* proc : procs) proc->ViewBitmapReplaced();
  }
  void Destroy() {
    // Walks a copy, so a processor that unregisters itself from ViewDestroyed cannot disturb the
    // loop; the list is emptied afterwards either way.
    for (TImageProc* proc : std::vector<TImageProc*>(procs)) proc->ViewDestroyed();
    procs.clear();
  }
};

class FakeProcPicture : public TPxProcPicture {
 public:
  TPxDib* dib = nullptr;
  std::vector<TImageProc*> procs;

  TPxDib* ProcPlatformBitmap() override { return dib; }
  void RegisterProc(TImageProc* proc) override { procs.push_back(proc); }
  void UnregisterProc(TImageProc* proc) override { std::erase(procs, proc); }
};

// Compared as names so that failures show them.
inline std::string Name(TPxPixelFormat format) { return PixelFormatName(format); }

using Bytes = std::vector<std::uint8_t>;

// Bytes with a fixed seed, rich in the values 0, 254 and 255.
inline Bytes PatternBytes(std::size_t count, std::uint32_t seed) {
  static constexpr std::uint8_t kSpecial[] = {0, 1, 254, 255};
  Bytes bytes(count);
  std::uint32_t state = seed;
  for (std::size_t i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    const auto value = static_cast<std::uint8_t>(state >> 16);
    // When the top four bits of the state are 0 to 3 they pick a table entry, which is about a
    // quarter of the bytes; otherwise bits 16 to 23 of the state are the byte.
    bytes[i] = (state >> 28) < 4 ? kSpecial[(state >> 28) & 3] : value;
  }
  return bytes;
}


// Copies PixelBytesPerRow bytes into each scanline, row r taking them from offset r * perRow, so
// bytes must hold at least that many per row times Height.
inline void SetPixelBytes(TPxBitmap& bitmap, const Bytes& bytes) {
  const auto perRow = static_cast<std::size_t>(bitmap.PixelBytesPerRow());
  for (int r = 0; r < bitmap.Height(); ++r) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(r * perRow), perRow,
                bitmap.Scanline(r));
  }
}

inline void FillPattern(TPxBitmap& bitmap, std::uint32_t seed) {
  SetPixelBytes(bitmap, PatternBytes(static_cast<std::size_t>(bitmap.PixelBytesPerRow()) *
                                         static_cast<std::size_t>(bitmap.Height()),
                                     seed));
}

// Records OnProgress and OnFinishWork calls in order: 100, then -1 for finish.
struct EventLog {
  std::vector<int> events;
  // The callbacks capture this, so the log must outlive every event the processor raises.
  void Listen(TImageProc& proc) {
    proc.OnProgress = [this](TPxObject*, int per) { events.push_back(per); };
    proc.OnFinishWork = [this](TPxObject*) { events.push_back(kFinish); };
  }
  static constexpr int kFinish = -1;
};
