/*
 * Tests for running a callable in a separate child process under a time limit. Each test passes
 * RunInChildProcess a work function and checks the TPxChildOutcome it reports. The child has its
 * own copy of ordinary memory, so results come back only through a TPxSharedMemory mapping made
 * before the run, or through a TPxChildPipe that a parent-side callback reads while the child
 * works. Further tests cover timeouts, failure reasons, the child's signal handling and its
 * standard error.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/ChildProcess.h"

namespace {

using namespace std::chrono_literals;

// A generous limit, so only the tests that pass 200ms exercise the timeout.
constexpr auto kAmpleTime = 60s;

TEST(ChildProcessTest, TheOutcomeSaysHowTheChildEnded) {
  // Each capture-free lambda converts to the plain function pointer below, so the lambdas that end
  // the process still need a return statement to get a bool return type.
  const struct {
    const char* name;
    bool (*work)();
    TPxChildOutcome outcome;
  } cases[] = {
      {"returns true", [] { return true; }, TPxChildOutcome::Succeeded},
      {"returns false", [] { return false; }, TPxChildOutcome::Failed},
      {"segmentation fault", [] { return raise(SIGSEGV) == 0; }, TPxChildOutcome::Crashed},
      {"abort",
       [] {
         // std::abort raises SIGABRT, which the test expects to be reported as a crash, the same
         // as SIGSEGV.
         std::abort();
         return true;
       },
       TPxChildOutcome::Crashed},
      {"other exit code",
       [] {
         // Ending through _exit(1) instead of returning false is expected to count as a crash, not
         // as Failed, so only the work function's own true or false decide Succeeded and Failed.
         _exit(1);
         return true;
       },
       TPxChildOutcome::Crashed},
      {"exception", []() -> bool { throw std::runtime_error("x"); }, TPxChildOutcome::Crashed},
  };
  // Each case runs in its own child, and the case name is printed on a mismatch.
  for (const auto& c : cases) {
    EXPECT_EQ(RunInChildProcess(c.work, kAmpleTime), c.outcome) << c.name;
  }
}

TEST(ChildProcessTest, SharedMemoryCarriesTheChildsResultBack) {
  TPxSharedMemory shared;
  // A 1 MiB mapping, which the test expects to start zeroed; this is checked at an arbitrary inner
  // offset.
  ASSERT_TRUE(shared.Map(1 << 20));
  ASSERT_EQ(shared.Size(), std::size_t{1} << 20);
  EXPECT_EQ(shared.Data()[12345], 0);
  // local lives in ordinary memory, so the child's write changes only the child's own copy.
  int local = 1;
  const auto outcome = RunInChildProcess(
      [&] {
        std::memset(shared.Data(), 0x5A, shared.Size());
        local = 2;
        return true;
      },
      kAmpleTime);
  ASSERT_EQ(outcome, TPxChildOutcome::Succeeded);
  // The first and last bytes show that the child's fill reached both ends of the mapping.
  EXPECT_EQ(shared.Data()[0], 0x5A);
  EXPECT_EQ(shared.Data()[shared.Size() - 1], 0x5A);
  EXPECT_EQ(local, 1) << "only shared memory is shared";
}

// A pattern of `bytes` bytes, the same in the child and here.
std::vector<std::uint8_t> Pattern(std::size_t bytes) {
  // The i / 251 term stops the pattern from repeating every 256 bytes, so a piece that is received
  // twice, skipped or out of order cannot match by chance.
  std::vector<std::uint8_t> pattern(bytes);
  for (std::size_t i = 0; i < bytes; ++i) pattern[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return pattern;
}

TEST(ChildProcessTest, ThePipeCarriesMoreThanItHoldsWhileTheChildWorks) {
  // 5 MiB is more than the pipe holds at once, so the child can finish only if the receiver drains
  // the pipe while the child is still sending.
  const std::vector<std::uint8_t> sent = Pattern(5 << 20);
  std::vector<std::uint8_t> received(sent.size());
  bool whole = false;
  // The third argument runs in this process alongside the child, and whole becomes true only if
  // every byte arrived.
  const auto outcome = RunInChildProcess(
      [&](TPxChildPipe& pipe) {
        // In pieces of a size that does not divide the pipe's room.
        for (std::size_t at = 0; at < sent.size(); at += 12345) {
          // 5 MiB is 424 full pieces of 12345 bytes plus a last piece of 8600 bytes, which the min
          // call sizes.
          if (!pipe.Send(sent.data() + at, std::min<std::size_t>(12345, sent.size() - at)))
            return false;
        }
        return true;
      },
      kAmpleTime,
      [&](TPxChildPipe& pipe) { whole = pipe.Receive(received.data(), received.size()); });
  EXPECT_EQ(outcome, TPxChildOutcome::Succeeded);
  EXPECT_TRUE(whole);
  EXPECT_EQ(received, sent);
}

TEST(ChildProcessTest, WhatThePipeLeavesUnreadOrMissingEndsCleanly) {
  const struct {
    const char* name;
    std::size_t sent;
    bool succeeds;
    std::size_t wanted;
    bool whole;
    TPxChildOutcome outcome;
  } cases[] = {
      // The child is not held up by bytes nobody reads.
      {"more sent than read", 3 << 20, true, 10, true, TPxChildOutcome::Succeeded},
      {"less sent than wanted", 10, true, 3 << 20, false, TPxChildOutcome::Succeeded},
      {"the child fails first", 0, false, 1, false, TPxChildOutcome::Failed},
  };
  // The cases cover three situations: bytes left unread, a short read because the child sent too
  // little, and a child that fails before sending anything.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> sent = Pattern(c.sent);
    std::vector<std::uint8_t> received(c.wanted);
    // Starts true, so a Receive that reports a short read visibly changes it.
    bool whole = true;
    // Whatever Send returns, a false c.succeeds makes the child fail.
    const auto outcome = RunInChildProcess(
        [&](TPxChildPipe& pipe) { return pipe.Send(sent.data(), sent.size()) && c.succeeds; },
        kAmpleTime,
        [&](TPxChildPipe& pipe) { whole = pipe.Receive(received.data(), received.size()); });
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(whole, c.whole);
  }
}

TEST(ChildProcessTest, AReceiveWaitsNoLongerThanTheChildsTime) {
  bool whole = true;
  // The child never ends, so Receive must give up when the 200 ms child time runs out instead of
  // waiting for a byte that never comes.
  const auto outcome = RunInChildProcess(
      [](TPxChildPipe&) {
        // pause blocks until a signal arrives, and the return after this endless loop only gives
        // the lambda its bool type.
        for (;;) pause();
        return true;
      },
      200ms,
      [&](TPxChildPipe& pipe) {
        char byte;
        whole = pipe.Receive(&byte, 1);
      });
  EXPECT_EQ(outcome, TPxChildOutcome::TimedOut);
  EXPECT_FALSE(whole);
}

TEST(ChildProcessTest, AFailedChildsReasonComesBackCutToItsSpace) {
  TPxSharedMemory shared;
  // An 8-byte mapping, so CopyChildReason must cut the text to 7 characters plus a terminator,
  // which gives "the hea".
  ASSERT_TRUE(shared.Map(8));
  char* text = reinterpret_cast<char*>(shared.Data());
  const auto outcome = RunInChildProcess(
      [&] {
        CopyChildReason("the header is damaged", text, 8);
        return false;
      },
      kAmpleTime);
  ASSERT_EQ(outcome, TPxChildOutcome::Failed);
  // For Failed, the reason is the text the child left; for Crashed, it is a fixed message whatever
  // the text holds.
  EXPECT_EQ(ChildOutcomeReason(outcome, text), "the hea");
  EXPECT_EQ(ChildOutcomeReason(TPxChildOutcome::Crashed, text),
            "the library crashed on damaged data");
}

TEST(ChildProcessTest, AChildThatDoesNotEndIsKilledAtTheTimeout) {
  const auto outcome = RunInChildProcess(
      [] {
        for (;;) pause();
        return true;
      },
      200ms);
  EXPECT_EQ(outcome, TPxChildOutcome::TimedOut);
}

// A handler of this process that would turn the crash into a clean exit.
void ExitQuietly(int) { _exit(0); }

TEST(ChildProcessTest, TheChildDiesOfACrashWhateverHandlerThisProcessSet) {
  // The handler is installed before the run so the child inherits it, yet the child is expected to
  // die of SIGBUS instead of leaving quietly through it.
  struct sigaction quiet = {};
  quiet.sa_handler = ExitQuietly;
  struct sigaction previous = {};
  ASSERT_EQ(sigaction(SIGBUS, &quiet, &previous), 0);
  const auto outcome = RunInChildProcess([] { return raise(SIGBUS) == 0; }, kAmpleTime);
  // Restores this process's handler whatever the outcome, so later tests see the original SIGBUS
  // handling.
  sigaction(SIGBUS, &previous, nullptr);
  EXPECT_EQ(outcome, TPxChildOutcome::Crashed);
}

TEST(ChildProcessTest, WhatTheChildPrintsStaysOffThisProcesssStreams) {
  std::FILE* capture = std::tmpfile();
  ASSERT_NE(capture, nullptr);
  // Flushes first, so output this process has already buffered does not land in the capture file.
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  // From here on, descriptor 2 of this process points at the capture file, and a child would
  // inherit that.
  dup2(fileno(capture), STDERR_FILENO);
  const auto outcome = RunInChildProcess(
      [] {
        std::fputs("from the child\n", stderr);
        // Succeeded also requires this raw write to report one byte written, so the child's
        // standard error must still be a writable descriptor.
        return write(STDERR_FILENO, "x", 1) == 1;
      },
      kAmpleTime);
  dup2(saved, STDERR_FILENO);
  close(saved);
  EXPECT_EQ(outcome, TPxChildOutcome::Succeeded);
  std::fseek(capture, 0, SEEK_END);
  // An empty capture shows that neither the stdio text nor the raw byte reached this process's
  // stream.
  EXPECT_EQ(std::ftell(capture), 0);
  std::fclose(capture);
}

}  // namespace
