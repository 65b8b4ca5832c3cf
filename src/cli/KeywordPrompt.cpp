#include "cli/KeywordPrompt.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "cli/CliError.h"

namespace {

constexpr char kPrompt[] = "Keyword: ";

// Switches terminal echo off for its lifetime.
class TEchoOff {
 public:
  explicit TEchoOff(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  ~TEchoOff() {
    if (active_) tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  TEchoOff(const TEchoOff&) = delete;
  TEchoOff& operator=(const TEchoOff&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

// A line, ended by a line break or by the end of input; an input that
// ends before any character is no keyword at all.
std::string ReadLine() {
  std::string line;
  if (!std::getline(std::cin, line)) {
    throw UsageError("no keyword: standard input ended without a line (give -k, --key-file or a line)");
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::string PromptKeyword() {
  if (isatty(STDIN_FILENO) == 0) return ReadLine();
  std::fputs(kPrompt, stderr);
  std::fflush(stderr);
  // The answer was not echoed: end the prompt's line however reading ends.
  struct TEndPromptLine {
    ~TEndPromptLine() { std::fputc('\n', stderr); }
  } endLine;
  TEchoOff echoOff(STDIN_FILENO);
  return ReadLine();
}
