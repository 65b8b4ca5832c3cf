#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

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
