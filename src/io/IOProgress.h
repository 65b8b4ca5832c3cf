#pragma once

#include <string>
#include <string_view>

#include "base/Events.h"
#include "io/Stream.h"

// The progress record passed to every codec: the handler, its sender, the
// percentage per processed row, and the owner's Aborting flag, which a codec
// checks to stop and sets, with the reason, to report failure.
struct TPxIOProgress {
  explicit TPxIOProgress(bool& aborting) : Aborting(&aborting) {}

  TPxProgressEvent Handler;
  TPxObject* Sender = nullptr;
  double PerUnit = 0;
  bool* Aborting;

  bool IsAborting() const { return *Aborting; }
  // Stops the work. The first reason is kept: it comes from the place that
  // found the fault, later ones from the code that gives up after it.
  void Fail(std::string_view why) {
    *Aborting = true;
    if (reason_.empty()) reason_ = why;
  }
  // After a short write: the stream's own reason, such as the system's
  // "No space left on device".
  void FailWrite(const TPxStream& stream) {
    const std::string why = stream.WriteError();
    Fail(why.empty() ? "the data cannot be written" : why);
  }
  // A bitmap of the image's size could not be had.
  void FailAllocation(std::string_view format, int width, int height) {
    Fail(std::string(format) + ": not enough memory for a " + std::to_string(width) + " x " +
         std::to_string(height) + " image");
  }
  // Empty when the work failed without one or did not fail.
  const std::string& Reason() const { return reason_; }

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
  std::string reason_;
};
