/*
 * Points standard error at /dev/null under a process-wide use count and mutex: the first instance
 * saves a duplicate of the real descriptor, and the last restores it.
 */
#include "platform/QuietStderr.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace {

std::mutex gMutex;
int gUsers = 0;
int gSaved = -1;  // the real standard error while it is silenced

}  // namespace

TPxQuietStderr::TPxQuietStderr() {
  const std::lock_guard lock(gMutex);
  if (gUsers++ > 0) return;
  // Flushed first so text already buffered reaches the real stream.
  std::fflush(stderr);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  gSaved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (gSaved >= 0 && dup2(null, STDERR_FILENO) < 0) {
    close(gSaved);
    gSaved = -1;
  }
  close(null);
}

TPxQuietStderr::~TPxQuietStderr() {
  const std::lock_guard lock(gMutex);
  if (--gUsers > 0 || gSaved < 0) return;
  std::fflush(stderr);
  dup2(gSaved, STDERR_FILENO);
  close(gSaved);
  gSaved = -1;
}
