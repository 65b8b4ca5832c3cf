#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/ChildProcess.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kAmpleTime = 60s;

TEST(ChildProcessTest, TheOutcomeSaysHowTheChildEnded) {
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
         std::abort();
         return true;
       },
       TPxChildOutcome::Crashed},
      {"other exit code",
       [] {
         _exit(1);
         return true;
       },
       TPxChildOutcome::Crashed},
      {"exception", []() -> bool { throw std::runtime_error("x"); }, TPxChildOutcome::Crashed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RunInChildProcess(c.work, kAmpleTime), c.outcome) << c.name;
  }
}

TEST(ChildProcessTest, SharedMemoryCarriesTheChildsResultBack) {
  TPxSharedMemory shared;
  ASSERT_TRUE(shared.Map(1 << 20));
  ASSERT_EQ(shared.Size(), std::size_t{1} << 20);
  EXPECT_EQ(shared.Data()[12345], 0);
  int local = 1;
  const auto outcome = RunInChildProcess(
      [&] {
        std::memset(shared.Data(), 0x5A, shared.Size());
        local = 2;
        return true;
      },
      kAmpleTime);
  ASSERT_EQ(outcome, TPxChildOutcome::Succeeded);
  EXPECT_EQ(shared.Data()[0], 0x5A);
  EXPECT_EQ(shared.Data()[shared.Size() - 1], 0x5A);
  EXPECT_EQ(local, 1) << "only shared memory is shared";
}

TEST(ChildProcessTest, TheParentsWorkRunsWhileTheChildWorks) {
  TPxSharedMemory shared;
  ASSERT_TRUE(shared.Map(1));
  auto* flag = reinterpret_cast<volatile std::uint8_t*>(shared.Data());
  int local = 0;
  // The child ends only once the parent's work has set the flag: run before
  // the fork or after the wait, it never would.
  const auto outcome = RunInChildProcess(
      [&] {
        while (*flag == 0) usleep(1000);
        return true;
      },
      5s,
      [&] {
        *flag = 1;
        local = 1;
      });
  EXPECT_EQ(outcome, TPxChildOutcome::Succeeded);
  EXPECT_EQ(local, 1);
}

TEST(ChildProcessTest, AFailedChildsReasonComesBackCutToItsSpace) {
  TPxSharedMemory shared;
  ASSERT_TRUE(shared.Map(8));
  char* text = reinterpret_cast<char*>(shared.Data());
  const auto outcome = RunInChildProcess(
      [&] {
        CopyChildReason("the header is damaged", text, 8);
        return false;
      },
      kAmpleTime);
  ASSERT_EQ(outcome, TPxChildOutcome::Failed);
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
  struct sigaction quiet = {};
  quiet.sa_handler = ExitQuietly;
  struct sigaction previous = {};
  ASSERT_EQ(sigaction(SIGBUS, &quiet, &previous), 0);
  const auto outcome = RunInChildProcess([] { return raise(SIGBUS) == 0; }, kAmpleTime);
  sigaction(SIGBUS, &previous, nullptr);
  EXPECT_EQ(outcome, TPxChildOutcome::Crashed);
}

TEST(ChildProcessTest, WhatTheChildPrintsStaysOffThisProcesssStreams) {
  std::FILE* capture = std::tmpfile();
  ASSERT_NE(capture, nullptr);
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  ASSERT_GE(saved, 0);
  dup2(fileno(capture), STDERR_FILENO);
  const auto outcome = RunInChildProcess(
      [] {
        std::fputs("from the child\n", stderr);
        return write(STDERR_FILENO, "x", 1) == 1;
      },
      kAmpleTime);
  dup2(saved, STDERR_FILENO);
  close(saved);
  EXPECT_EQ(outcome, TPxChildOutcome::Succeeded);
  std::fseek(capture, 0, SEEK_END);
  EXPECT_EQ(std::ftell(capture), 0);
  std::fclose(capture);
}

}  // namespace
