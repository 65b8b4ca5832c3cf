/*
 * Wraps a C stdio FILE as a TPxStream, either for reading an existing file or for writing a new
 * one that replaces its target only when committed. A written file is created under a unique
 * temporary name next to the target, with a large full buffer and the mode it should end with.
 * Commit renames it onto the target, and the destructor closes any file still open and removes a
 * temporary file that was never renamed. Write, Seek, Size and Commit share writeErrno_, which
 * keeps the first write or flush error so that later calls fail with that same cause.
 */
#include "io/FileStream.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kWriteBufferBytes = std::size_t{1} << 16;

void SetError(std::string* error, const std::string& what) {
  // Builds "what: reason" from the current errno, so callers set errno before calling; a null
  // error pointer drops the message.
  if (error != nullptr) *error = what + ": " + std::strerror(errno);
}

// Mode of a new file: that of the file it replaces, else 0666 less umask.
mode_t ModeFor(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
  // The umask can only be read by setting it, so it is set to 0 and put straight back; with a
  // umask of 022 the mode is 0666 & ~022 = 0644. The 07777 mask above keeps the permission and
  // special bits and drops the file-type bits.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

TPxFileStream::~TPxFileStream() {
  if (file_ != nullptr) std::fclose(file_);
  if (!tempPath_.empty()) unlink(tempPath_.c_str());
}

std::unique_ptr<TPxFileStream> TPxFileStream::OpenRead(const std::string& path, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    SetError(error, "cannot open " + path);
    return nullptr;
  }
  struct stat info {};
  // fopen can succeed on a directory, so a directory is refused here with EISDIR before a stream
  // is built.
  if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    SetError(error, "cannot open " + path);
    std::fclose(file);
    return nullptr;
  }
  return std::unique_ptr<TPxFileStream>(new TPxFileStream(file, path, {}));
}

std::unique_ptr<TPxFileStream> TPxFileStream::CreateReplacing(const std::string& path,
                                                              std::string* error, int mode) {
  std::string temp = path + ".XXXXXX";
  // mkostemp replaces the six X's with a unique suffix; the temporary file sits in the target's
  // directory, so the rename in Commit stays on one file system.
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    SetError(error, "cannot create " + path);
    return nullptr;
  }
  // mkostemp creates the file readable and writable by its owner only, so the wanted mode is set
  // here.
  fchmod(fd, mode >= 0 ? static_cast<mode_t>(mode) : ModeFor(path));
  std::FILE* file = fdopen(fd, "w+b");
  if (file == nullptr) {
    SetError(error, "cannot create " + path);
    close(fd);
    unlink(temp.c_str());
    return nullptr;
  }
  std::unique_ptr<TPxFileStream> stream(new TPxFileStream(file, path, temp));
  // setvbuf must come before any other operation on the stream, so it runs right after
  // construction.
  stream->UseWriteBuffer();
  return stream;
}

void TPxFileStream::UseWriteBuffer() {
  writeBuffer_ = std::make_unique_for_overwrite<char[]>(kWriteBufferBytes);
  std::setvbuf(file_, writeBuffer_.get(), _IOFBF, kWriteBufferBytes);
}

std::size_t TPxFileStream::Read(void* buffer, std::size_t n) {
  return n == 0 ? 0 : std::fread(buffer, 1, n, file_);
}

bool TPxFileStream::Write(const void* data, std::size_t n) {
  if (writeErrno_ != 0) return false;
  errno = 0;
  // errno is cleared first so that a stale value is not recorded; the error sticks, so every later
  // Write returns false.
  if (n > 0 && std::fwrite(data, 1, n, file_) != n) writeErrno_ = errno != 0 ? errno : EIO;
  return writeErrno_ == 0;
}

std::string TPxFileStream::WriteError() const {
  return writeErrno_ != 0 ? std::strerror(writeErrno_) : "";
}

// Seeking flushes what was written: a failure there is a failed write.
bool TPxFileStream::Seek(std::int64_t position) {
  if (position < 0) return false;
  errno = 0;
  if (fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0) return true;
  // A seek failure on a read stream records nothing, because only a written file has pending data
  // to flush.
  if (!tempPath_.empty() && writeErrno_ == 0) writeErrno_ = errno != 0 ? errno : EIO;
  return false;
}

std::int64_t TPxFileStream::Position() const { return ftello(file_); }

std::int64_t TPxFileStream::Size() const {
  errno = 0;
  // Buffered bytes are flushed so that fstat counts them; a flush failure is kept as a write
  // error, which is why writeErrno_ is mutable.
  if (std::fflush(file_) != 0 && writeErrno_ == 0) writeErrno_ = errno != 0 ? errno : EIO;
  struct stat info {};
  return fstat(fileno(file_), &info) == 0 ? info.st_size : 0;
}

bool TPxFileStream::Commit(std::string* error) {
  if (tempPath_.empty()) return true;
  // The data reach the disk before an old file is replaced, so that a crash
  // cannot leave an empty file in its place; a new file replaces nothing.
  const bool replaces = access(path_.c_str(), F_OK) == 0;
  errno = writeErrno_;
  // A recorded write error skips the flush and is what errno reports; the fsync runs only when an
  // old file exists.
  const bool flushed = writeErrno_ == 0 && std::fflush(file_) == 0 &&
                       (!replaces || fsync(fileno(file_)) == 0);
  const bool closed = std::fclose(file_) == 0;
  // Nulled so the destructor does not close it again; after any failure here tempPath_ stays set,
  // so the destructor removes the temporary file.
  file_ = nullptr;
  if (!flushed || !closed) {
    if (errno == 0) errno = EIO;
    SetError(error, "cannot write " + path_);
    return false;
  }
  if (rename(tempPath_.c_str(), path_.c_str()) != 0) {
    SetError(error, "cannot write " + path_);
    return false;
  }
  // Cleared so the destructor no longer unlinks this path, which now names the target.
  tempPath_.clear();
  return true;
}
