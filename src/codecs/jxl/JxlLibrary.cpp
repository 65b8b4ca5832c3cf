/*
 * Gives libjxl a memory manager that refuses any allocation taking the total above a ceiling, and
 * makes the library's thread pool. Allocate reserves the size in used_ before calling malloc and
 * writes it into a header ahead of the block. Free reads the size back to release the reservation.
 * The ceiling may be raised while the library runs.
 */
#include "codecs/jxl/JxlLibrary.h"

#include <jxl/thread_parallel_runner.h>

#include <cstdlib>
#include <cstring>

namespace {

// Each block starts with its size; the address after it keeps malloc's
// alignment.
constexpr std::size_t kHeader = alignof(std::max_align_t);

}  // namespace

JxlMemoryBudget::JxlMemoryBudget(std::size_t ceiling)
    : manager_{this, Allocate, Free}, ceiling_(ceiling) {}

void* JxlMemoryBudget::Allocate(void* opaque, std::size_t size) {
  auto* budget = static_cast<JxlMemoryBudget*>(opaque);
  const std::size_t ceiling = budget->ceiling_.load();
  // With a ceiling of 100 and 90 used, a request for 20 is refused and its reservation undone. A
  // size above the ceiling on its own is never added.
  if (size > ceiling || budget->used_.fetch_add(size) + size > ceiling) {
    if (size <= ceiling) budget->used_.fetch_sub(size);
    budget->exceeded_ = true;
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) {
    budget->used_.fetch_sub(size);
    return nullptr;
  }
  std::memcpy(block, &size, sizeof size);
  return block + kHeader;
}

void JxlMemoryBudget::Free(void* opaque, void* address) {
  if (address == nullptr) return;
  auto* budget = static_cast<JxlMemoryBudget*>(opaque);
  auto* block = static_cast<unsigned char*>(address) - kHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  budget->used_.fetch_sub(size);
  std::free(block);
}

void JxlRunnerDeleter::operator()(void* runner) const { JxlThreadParallelRunnerDestroy(runner); }

JxlRunner MakeJxlRunner(const JxlMemoryManager* manager) {
  return JxlRunner(
      JxlThreadParallelRunnerCreate(manager, JxlThreadParallelRunnerDefaultNumWorkerThreads()));
}
