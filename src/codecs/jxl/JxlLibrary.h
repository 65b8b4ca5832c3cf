#pragma once

// What the JPEG XL reader and writer share around libjxl: a memory manager
// with a ceiling, so that no file makes the library take memory without
// bound, and the library's thread pool.
#include <jxl/memory_manager.h>

#include <atomic>
#include <cstddef>
#include <memory>

class JxlMemoryBudget {
 public:
  explicit JxlMemoryBudget(std::size_t ceiling);
  JxlMemoryBudget(const JxlMemoryBudget&) = delete;
  JxlMemoryBudget& operator=(const JxlMemoryBudget&) = delete;

  const JxlMemoryManager* Manager() const { return &manager_; }
  void SetCeiling(std::size_t ceiling) { ceiling_ = ceiling; }
  // Whether an allocation was refused for the ceiling.
  bool Exceeded() const { return exceeded_.load(); }

 private:
  static void* Allocate(void* opaque, std::size_t size);
  static void Free(void* opaque, void* address);

  JxlMemoryManager manager_;
  std::atomic<std::size_t> ceiling_;
  std::atomic<std::size_t> used_{0};
  std::atomic<bool> exceeded_{false};
};

struct JxlRunnerDeleter {
  void operator()(void* runner) const;
};
using JxlRunner = std::unique_ptr<void, JxlRunnerDeleter>;

// A pool of the machine's threads; null when it cannot be made.
JxlRunner MakeJxlRunner(const JxlMemoryManager* manager);
