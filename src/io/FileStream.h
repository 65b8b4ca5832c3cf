#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "io/Stream.h"

// A file as a stream. A file created for writing is written under a
// temporary name beside the target and takes the target's name only on
// Commit, so a failed save never leaves a truncated file in place of the
// old one; without Commit the temporary file is removed.
class TPxFileStream : public TPxStream {
 public:
  ~TPxFileStream() override;
  TPxFileStream(const TPxFileStream&) = delete;
  TPxFileStream& operator=(const TPxFileStream&) = delete;

  // Null when the file cannot be opened; `error` then tells why.
  static std::unique_ptr<TPxFileStream> OpenRead(const std::string& path, std::string* error = nullptr);
  // A mode below 0 keeps the replaced file's mode (else 0666 less umask).
  static std::unique_ptr<TPxFileStream> CreateReplacing(const std::string& path,
                                                        std::string* error = nullptr,
                                                        int mode = -1);

  std::size_t Read(void* buffer, std::size_t n) override;
  bool Write(const void* data, std::size_t n) override;
  bool Seek(std::int64_t position) override;
  std::int64_t Position() const override;
  std::int64_t Size() const override;
  std::string WriteError() const override;

  // Flushes a written file, syncs it when it replaces one, and renames it
  // onto its target.
  bool Commit(std::string* error = nullptr);
  const std::string& Path() const { return path_; }

 private:
  TPxFileStream(std::FILE* file, std::string path, std::string tempPath)
      : file_(file), path_(std::move(path)), tempPath_(std::move(tempPath)) {}

  // Gives a file being written a large buffer, so that it is written in a
  // few big pieces.
  void UseWriteBuffer();

  std::FILE* file_;
  std::unique_ptr<char[]> writeBuffer_;  // outlives file_, which uses it
  std::string path_;
  std::string tempPath_;  // empty for a file opened for reading
  mutable int writeErrno_ = 0;  // of the first failed write or flush; 0 while none failed
};
