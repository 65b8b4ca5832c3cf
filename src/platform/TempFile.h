#pragma once

#include <cstdint>

// An anonymous temporary file: created with the prefix "IMG" in $TMPDIR (or
// /tmp), readable and writable by its owner only, and unlinked at once so
// that it disappears with the descriptor.
class TPxTempFile {
 public:
  TPxTempFile() = default;
  ~TPxTempFile();
  TPxTempFile(const TPxTempFile&) = delete;
  TPxTempFile& operator=(const TPxTempFile&) = delete;

  // Creates the file with `size` bytes reserved on disk; false on failure.
  bool Create(std::int64_t size);
  int Fd() const { return fd_; }
  std::int64_t Size() const { return size_; }

 private:
  int fd_ = -1;
  std::int64_t size_ = 0;
};
