/*
 * Tests that TPxQuietStderr keeps raw writes to descriptor 2 out of the real standard error while
 * any instance is alive, including instances with overlapping lifetimes. The fixture points
 * descriptor 2 at a temporary file for each test and restores it afterwards, so Written can read
 * back what got through.
 */
#include "platform/QuietStderr.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

// Writes go straight to the descriptor and bypass stdio buffering; the assertion also requires
// writes made while silenced to report success.
void Say(const char* text) { ASSERT_GT(write(STDERR_FILENO, text, std::char_traits<char>::length(text)), 0); }

// Standard error goes into a file for the test's lifetime.
class QuietStderrTest : public testing::Test {
 protected:
  void SetUp() override {
    // Flushes first, so buffered stdio output goes to the old stream and not to the capture file.
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, STDERR_FILENO);
    close(file);
  }
  void TearDown() override {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    std::remove(path_.c_str());
  }
  std::string Written() const {
    std::ostringstream text;
    text << std::ifstream(path_).rdbuf();
    return text.str();
  }

 private:
  std::string path_ = testing::TempDir() + "quiet_stderr.txt";
  int saved_ = -1;
};

TEST_F(QuietStderrTest, SilencesUntilTheLastOverlappingInstanceEnds) {
  Say("a");
  {
    std::optional<TPxQuietStderr> outer(std::in_place);
    Say("b");
    {
      const TPxQuietStderr inner;
      Say("c");
    }
    Say("d");
    // With the inner instance already gone, ending the outer one lets output through again, so "e"
    // appears.
    outer.reset();
    Say("e");
  }
  // A fresh instance created after all earlier ones have ended silences again, so "f" is dropped.
  const TPxQuietStderr again;
  Say("f");
  EXPECT_EQ(Written(), "ae");
}

}  // namespace
