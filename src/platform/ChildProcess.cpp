/*
 * Runs work in a forked child so that a crash or hang in it does not end this process. It also
 * provides anonymous shared memory that parent and child both see when it is mapped before the
 * fork. A pipe ties the two processes together: the child holds the write end until it exits. The
 * parent reads what the child sends, if a receiver is given, and waits for the pipe's end of file
 * until a single deadline. It kills the child if that deadline passes, reaps it, and maps its exit
 * status to an outcome.
 */
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

TPxSharedMemory::~TPxSharedMemory() { Unmap(); }

// At least one byte is mapped because mmap rejects a zero length, while size_ still records the
// requested count.
bool TPxSharedMemory::Map(std::size_t bytes) {
  Unmap();
  void* data = mmap(nullptr, std::max<std::size_t>(bytes, 1), PROT_READ | PROT_WRITE,
                    MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (data == MAP_FAILED) return false;
  data_ = static_cast<std::uint8_t*>(data);
  size_ = bytes;
  return true;
}

// Faults pages in ahead of use where the system headers define the populate advice, and does
// nothing elsewhere. The byte count is clamped to the mapping, and madvise errors are ignored.
void TPxSharedMemory::Prefault(std::size_t bytes, bool forWriting) const {
#if defined(MADV_POPULATE_READ) && defined(MADV_POPULATE_WRITE)
  if (data_ == nullptr || bytes == 0) return;
  madvise(data_, std::min(bytes, size_), forWriting ? MADV_POPULATE_WRITE : MADV_POPULATE_READ);
#else
  (void)bytes;
  (void)forWriting;
#endif
}

void TPxSharedMemory::Unmap() {
  // Unmaps the same rounded-up length that Map used.
  if (data_ != nullptr) munmap(data_, std::max<std::size_t>(size_, 1));
  data_ = nullptr;
  size_ = 0;
}

namespace {

using Clock = std::chrono::steady_clock;

// These are the child's exit codes for work that returned true, returned false, or threw. Any
// other status, including death by a signal, counts as a crash.
constexpr int kSucceeded = 0;
constexpr int kFailed = 3;
constexpr int kThrew = 4;

// Signals whose handlers this process (or a sanitizer, a fuzzer, Qt) may
// have set, and that must end the child the way they end a plain program.
constexpr int kDefaultSignals[] = {SIGSEGV, SIGBUS, SIGILL,  SIGFPE,  SIGABRT, SIGTRAP,
                                   SIGSYS,  SIGINT, SIGTERM, SIGALRM, SIGXFSZ, SIGPIPE};

// Restores default signal handling and unblocks all signals. It then points the standard streams
// at /dev/null so the work cannot use the parent's terminal.
void PrepareChild() {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal : kDefaultSignals) sigaction(signal, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(null, stream);
    // The extra descriptor is closed only when it is not itself one of the three standard streams.
    if (null > STDERR_FILENO) close(null);
  }
}

// _exit skips the atexit handlers and static destructors inherited from the parent.
[[noreturn]] void RunChild(const std::function<bool()>& work) {
  PrepareChild();
  int code = kThrew;
  try {
    code = work() ? kSucceeded : kFailed;
  } catch (...) {
  }
  _exit(code);
}

// Room in the pipe, so that the child seldom waits for this process.
constexpr int kPipeBytes = 1 << 20;

// True when the pipe has bytes or its end to read; false when the deadline
// passed first.
bool WaitReadable(int pipeEnd, Clock::time_point deadline) {
  for (;;) {
    // Rounding up means a wait of under a millisecond still polls instead of ending early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd watch = {pipeEnd, POLLIN, 0};
    const int ready = poll(&watch, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
    if (ready > 0) return true;
    // An interrupted poll is retried with the time that is left. A timeout result loops back and
    // then returns false at the deadline check.
    if (ready < 0 && errno != EINTR) return false;
  }
}

// True when the child closed its end of the pipe, that is, ended; false
// when the deadline passed first. Bytes it still sends are dropped.
bool WaitForEnd(int pipeEnd, Clock::time_point deadline) {
  char dropped[4096];
  for (;;) {
    if (!WaitReadable(pipeEnd, deadline)) return false;
    const ssize_t n = read(pipeEnd, dropped, sizeof dropped);
    // End of file or a hard read error both count as the child having ended.
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return true;
  }
}

int Reap(pid_t child) {
  int status = 0;
  // Retries only when interrupted.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TPxChildOutcome OutcomeOf(int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == kSucceeded) return TPxChildOutcome::Succeeded;
  if (WIFEXITED(status) && WEXITSTATUS(status) == kFailed) return TPxChildOutcome::Failed;
  return TPxChildOutcome::Crashed;
}

}  // namespace

bool TPxChildPipe::Send(const void* data, std::size_t bytes) {
  const auto* from = static_cast<const char*>(data);
  while (bytes > 0) {
    const ssize_t n = write(end_, from, bytes);
    // Short writes continue from where they stopped, and a write that returns 0 counts as a
    // failure.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    from += n;
    bytes -= static_cast<std::size_t>(n);
  }
  return true;
}

bool TPxChildPipe::Receive(void* data, std::size_t bytes) {
  auto* to = static_cast<char*>(data);
  while (bytes > 0) {
    // Every wait uses the shared deadline, so a slow child cannot stretch the total time.
    if (!WaitReadable(end_, deadline_)) return false;
    const ssize_t n = read(end_, to, bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    to += n;
    bytes -= static_cast<std::size_t>(n);
  }
  return true;
}

TPxChildOutcome RunInChildProcess(const std::function<bool()>& work,
                                  std::chrono::milliseconds timeout) {
  // Runs work that needs no pipe. With no receiver, the parent only waits for the child to end.
  return RunInChildProcess([&work](TPxChildPipe&) { return work(); }, timeout, {});
}

TPxChildOutcome RunInChildProcess(const std::function<bool(TPxChildPipe&)>& work,
                                  std::chrono::milliseconds timeout,
                                  const std::function<void(TPxChildPipe&)>& receive) {
  // One deadline covers both receiving and waiting for the end.
  const Clock::time_point deadline = Clock::now() + timeout;
  // The child holds the write end until it ends.
  int ends[2];
  // O_CLOEXEC keeps the pipe ends out of any program that either process may exec.
  if (pipe2(ends, O_CLOEXEC) != 0) return TPxChildOutcome::NotStarted;
  // A larger pipe lets the child write ahead while the parent is still reading. A failure here is
  // ignored.
  if (receive) fcntl(ends[1], F_SETPIPE_SZ, kPipeBytes);  // only a hint
  const pid_t child = fork();
  if (child == 0) {
    // Without a reader left in the child, its writes fail once the parent closes the read end,
    // instead of filling the pipe.
    close(ends[0]);
    TPxChildPipe pipe(ends[1], deadline);
    // RunChild never returns, so the child never reaches the parent's code below.
    RunChild([&] { return work(pipe); });
  }
  // The parent must drop its write end, or the pipe would never report end of file and every wait
  // would run to the deadline.
  close(ends[1]);
  if (child < 0) {
    close(ends[0]);
    return TPxChildOutcome::NotStarted;
  }
  // receive runs before WaitForEnd, and whatever it leaves unread is drained and dropped.
  if (receive) {
    TPxChildPipe pipe(ends[0], deadline);
    receive(pipe);
  }
  const bool ended = WaitForEnd(ends[0], deadline);
  close(ends[0]);
  // The child is killed only after the deadline, and it is reaped in both cases so that no zombie
  // remains.
  if (!ended) kill(child, SIGKILL);
  const int status = Reap(child);
  // After a timeout, the killed child's exit status is ignored.
  return ended ? OutcomeOf(status) : TPxChildOutcome::TimedOut;
}

// Succeeded and Failed pass the caller's text through; the other outcomes give fixed text.
std::string ChildOutcomeReason(TPxChildOutcome outcome, std::string_view failure) {
  switch (outcome) {
    case TPxChildOutcome::Succeeded:
    case TPxChildOutcome::Failed:
      return std::string(failure);
    case TPxChildOutcome::Crashed:
      return "the library crashed on damaged data";
    case TPxChildOutcome::TimedOut:
      return "the library timed out";
    case TPxChildOutcome::NotStarted:
      break;
  }
  return "no process for the library could be started";
}

// Copies into a C buffer of `size` bytes, cut to size - 1 characters and then terminated. A size
// of 0 writes nothing.
void CopyChildReason(std::string_view why, char* text, std::size_t size) {
  if (size == 0) return;
  const std::size_t length = std::min(why.size(), size - 1);
  std::memcpy(text, why.data(), length);
  text[length] = '\0';
}
