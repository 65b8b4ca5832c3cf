#pragma once

#include "base/Events.h"

// The progress record passed to every codec: the handler, its sender, the
// percentage per processed row, and the owner's Aborting flag, which a codec
// checks to stop and sets to report failure.
struct TPxIOProgress {
  explicit TPxIOProgress(bool& aborting) : Aborting(&aborting) {}

  TPxProgressEvent Handler;
  TPxObject* Sender = nullptr;
  double PerUnit = 0;
  bool* Aborting;

  bool IsAborting() const { return *Aborting; }
  void Abort() const { *Aborting = true; }

  // Before a row loop: 100 / rows per row.
  void StartRows(int rows) {
    PerUnit = rows > 0 ? 100.0 / rows : 0;
    lastReported_ = -1;
  }
  // A percentage of its own, straight to the handler.
  void Report(int per) const {
    if (Handler) Handler(Sender, per);
  }

  // After a row: the handler hears of it when the percentage changed.
  void RowDone(int row) {
    if (!Handler) return;
    const int per = static_cast<int>(row * PerUnit);
    if (per == lastReported_) return;
    lastReported_ = per;
    Handler(Sender, per);
  }

 private:
  int lastReported_ = -1;
};
