#include "proc/RowBands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Bands per thread: enough that threads end together and progress moves.
constexpr int kBandsPerThread = 16;
// Below this many pixel bytes one thread does the work faster than two.
constexpr std::int64_t kMinBytesForThreads = std::int64_t{1} << 20;

// The shared state of one run: bands are taken in row order from a counter
// and marked done; the caller reports the rows of the done prefix.
class TBandRun {
 public:
  TBandRun(int rows, int bandRows, const TPxRowBandWork& work)
      : rows_(rows), bandRows_(bandRows), bands_((rows + bandRows - 1) / bandRows), work_(work),
        done_(static_cast<std::size_t>(bands_), false) {}

  // A helper thread's part.
  void Help() {
    while (WorkOneBand()) {
    }
  }

  // The caller's part: works while bands are left, reporting what is done,
  // then reports the rest as the helpers finish it.
  void Lead(const TPxRowDone& rowDone) {
    int reported = 0;
    while (WorkOneBand()) reported = Report(reported, rowDone, false);
    while (reported < bands_ && !stopped_) reported = Report(reported, rowDone, true);
  }

  void Stop() { stopped_ = true; }

  void RethrowFailure() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  bool WorkOneBand() {
    if (stopped_) return false;
    const int band = next_.fetch_add(1);
    if (band >= bands_) return false;
    try {
      work_(band * bandRows_, std::min(rows_, (band + 1) * bandRows_));
    } catch (...) {
      Fail(std::current_exception());
      return false;
    }
    {
      const std::lock_guard lock(mutex_);
      done_[static_cast<std::size_t>(band)] = true;
    }
    changed_.notify_one();
    return true;
  }

  void Fail(std::exception_ptr failure) {
    {
      const std::lock_guard lock(mutex_);
      if (!failure_) failure_ = failure;
      stopped_ = true;
    }
    changed_.notify_all();
  }

  // Reports the rows of the done bands from `band` on, waiting for that
  // band first if asked; returns the first band not reported.
  int Report(int band, const TPxRowDone& rowDone, bool wait) {
    int end = band;
    {
      std::unique_lock lock(mutex_);
      if (wait) changed_.wait(lock, [&] { return stopped_ || done_[static_cast<std::size_t>(band)]; });
      while (end < bands_ && done_[static_cast<std::size_t>(end)]) ++end;
    }
    const int last = std::min(rows_, end * bandRows_);
    for (int row = band * bandRows_; row < last; ++row) rowDone(row);
    return end;
  }

  const int rows_;
  const int bandRows_;
  const int bands_;
  const TPxRowBandWork& work_;
  std::atomic<int> next_{0};
  std::atomic<bool> stopped_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> done_;
  std::exception_ptr failure_;
};

}  // namespace

int DefaultRowThreads() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

int RowThreads(const TPxBitmap& bitmap, int wanted) {
  if (bitmap.Location() == pxTempFile) return 1;
  if (wanted > 0) return wanted;
  const std::int64_t bytes = std::int64_t{bitmap.PixelBytesPerRow()} * bitmap.Height();
  return bytes < kMinBytesForThreads ? 1 : DefaultRowThreads();
}

void ForEachRowBand(int rows, int threads, const TPxRowBandWork& work, const TPxRowDone& rowDone) {
  threads = std::min(threads, rows);
  if (threads <= 1) {
    for (int row = 0; row < rows; ++row) {
      work(row, row + 1);
      rowDone(row);
    }
    return;
  }
  const int bandRows = std::max(1, rows / (threads * kBandsPerThread));
  TBandRun run(rows, bandRows, work);
  {
    std::vector<std::jthread> helpers;
    for (int i = 1; i < threads; ++i) helpers.emplace_back([&run] { run.Help(); });
    try {
      run.Lead(rowDone);
    } catch (...) {
      run.Stop();
      throw;
    }
  }
  run.RethrowFailure();
}
