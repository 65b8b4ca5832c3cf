/*
 * Multiplies sysconf's page count by its page size in 64 bits.
 */
#include "platform/PhysicalMemory.h"

#include <unistd.h>

std::int64_t TotalPhysicalMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::int64_t>(pages) * pageSize;
}
