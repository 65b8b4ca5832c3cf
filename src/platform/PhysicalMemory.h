#pragma once

#include <cstdint>

// Total physical memory in bytes, or 0 when it cannot be learnt.
std::int64_t TotalPhysicalMemory();
