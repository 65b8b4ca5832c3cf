#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

// A memory block for `bytes`, released with std::free; null when memory
// ran out. Blocks of 1 MiB and more start on a 2 MiB boundary and are asked
// for in huge pages, so that filling them takes a page fault per 2 MiB
// instead of one per 4 KiB.
void* AllocateLargeBlock(std::size_t bytes);

// A zeroed memory block for `bytes`, released with std::free; null when
// memory ran out. Fresh pages are not cleared twice, and the whole 2 MiB
// stretches of blocks of 1 MiB and more are asked for in huge pages.
void* AllocateZeroedLargeBlock(std::size_t bytes);

struct TPxFreeLargeBlock {
  void operator()(void* block) const { std::free(block); }
};

// The bytes of a large block, freed with their owner.
using TPxLargeBytes = std::unique_ptr<std::uint8_t[], TPxFreeLargeBlock>;
