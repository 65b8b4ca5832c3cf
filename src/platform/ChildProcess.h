#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Anonymous memory that a forked child shares with this process: what the
// child writes there is what the parent reads after the child ended.
class TPxSharedMemory {
 public:
  TPxSharedMemory() = default;
  ~TPxSharedMemory();
  TPxSharedMemory(const TPxSharedMemory&) = delete;
  TPxSharedMemory& operator=(const TPxSharedMemory&) = delete;

  // Maps `bytes` zeroed bytes (at least one), replacing an earlier mapping;
  // false when memory ran out.
  bool Map(std::size_t bytes);
  std::uint8_t* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  // Makes the first `bytes` present in one go rather than by a page fault
  // per page touched: writable in the process about to fill them, readable
  // in one about to copy them out. Only a hint.
  void Prefault(std::size_t bytes, bool forWriting) const;

 private:
  void Unmap();

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

enum class TPxChildOutcome {
  Succeeded,   // the function returned true
  Failed,      // the function returned false
  Crashed,     // the child died by a signal or left with another exit code
  TimedOut,    // the child was killed when the time was up
  NotStarted,  // no child process could be made
};

// The pipe from a child's work to this process: for results too large for
// shared memory, whose fresh pages cost more than a copy through the pipe.
class TPxChildPipe {
 public:
  // In the child: all of `data`; false when the pipe broke.
  bool Send(const void* data, std::size_t bytes);
  // In this process: exactly `bytes`; false when the child ended first or
  // the time was up.
  bool Receive(void* data, std::size_t bytes);

 private:
  friend TPxChildOutcome RunInChildProcess(const std::function<bool(TPxChildPipe&)>& work,
                                           std::chrono::milliseconds timeout,
                                           const std::function<void(TPxChildPipe&)>& receive);
  TPxChildPipe(int end, std::chrono::steady_clock::time_point deadline)
      : end_(end), deadline_(deadline) {}

  int end_;
  std::chrono::steady_clock::time_point deadline_;
};

// Runs `work` in a forked child and waits at most `timeout` for it, killing
// it then. Only memory of a TPxSharedMemory mapped before the call carries
// results back. The child runs with the default actions of the crash
// signals and no blocked signal, its standard streams on /dev/null, and
// leaves with _exit, so none of this process's handlers, atexit functions
// or buffered output run in it. Only the calling thread exists in the
// child: `work` must not wait for locks other threads may hold (glibc's
// malloc is safe to call).
TPxChildOutcome RunInChildProcess(const std::function<bool()>& work,
                                  std::chrono::milliseconds timeout);

// The same, with a pipe: while the child's work sends through it, `receive`
// takes the bytes in this process. What `receive` leaves unread is read and
// dropped until the child ends.
TPxChildOutcome RunInChildProcess(const std::function<bool(TPxChildPipe&)>& work,
                                  std::chrono::milliseconds timeout,
                                  const std::function<void(TPxChildPipe&)>& receive);

// Why the child's work did not succeed, for the user: `failure`, the reason
// the work passed back, when it failed, else what became of the child.
std::string ChildOutcomeReason(TPxChildOutcome outcome, std::string_view failure);

// How the work passes its reason back: `why` into the shared `text` of
// `size` bytes, cut to fit, with a closing null.
void CopyChildReason(std::string_view why, char* text, std::size_t size);
