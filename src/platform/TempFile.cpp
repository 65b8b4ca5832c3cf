#include "platform/TempFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

std::string TempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace

TPxTempFile::~TPxTempFile() {
  if (fd_ >= 0) close(fd_);
}

bool TPxTempFile::Create(std::int64_t size) {
  if (fd_ >= 0 || size <= 0) return false;
  std::string path = TempDirectory() + "/IMGXXXXXX";
  const int fd = mkostemp(path.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return false;
  unlink(path.c_str());
  // Reserve the blocks now: a full disk must fail here, not as a fault
  // when a mapped row is written later.
  if (posix_fallocate(fd, 0, static_cast<off_t>(size)) != 0) {
    close(fd);
    return false;
  }
  fd_ = fd;
  size_ = size;
  return true;
}
