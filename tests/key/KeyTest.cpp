/*
 * Checks keyword generation and key files. A 32-bit linear congruential generator passed to
 * DrawKey fixes exactly which alphabet character each draw takes. GenerateKey and
 * SecureRandomBelow are checked for length, distinct characters, pool membership and reaching
 * every value below the bound. The key file tests go through temporary paths and check exact
 * bytes, permissions, first-line reading and error messages.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "key/KeyFile.h"
#include "key/KeyGenerator.h"

namespace {

std::string TempPath(const std::string& name) {
  // The process id keeps names apart when several test processes share the temp directory.
  return ::testing::TempDir() + "veilpix_key_" + std::to_string(getpid()) + "_" + name;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The generator keywords were once drawn with: a 32-bit linear congruential
// sequence. Kept here to pin down the draw itself.
class CompatibleRandom {
 public:
  explicit CompatibleRandom(std::uint32_t seed) : seed_(seed) {}
  std::uint32_t operator()(std::uint32_t n) {
    // Arithmetic wraps modulo 2^32. The draw then scales the seed into [0, n) by taking the high
    // 32 bits of n * seed. From seed 0 the seed becomes 1, and 64 * 1 >> 32 gives 0.
    seed_ = seed_ * 0x08088405u + 1u;
    return static_cast<std::uint32_t>((std::uint64_t{n} * seed_) >> 32);
  }
  std::uint32_t Seed() const { return seed_; }

 private:
  std::uint32_t seed_;
};

TEST(KeyGeneratorTest, SeedZeroFirstDrawTakesTheLastCharacter) {
  CompatibleRandom random(0);
  EXPECT_EQ(random(64), 0u);
  EXPECT_EQ(random.Seed(), 1u);
  // A draw of 0 picks the last remaining character, so a one-character key from seed 0 is the
  // alphabet's last character.
  EXPECT_EQ(DrawKey(KeyAlphabet, 1, CompatibleRandom(0)), "/");
}

TEST(KeyGeneratorTest, DrawsTakeTheCharactersTheSequenceNames) {
  CompatibleRandom random(0xDEADBEEF);
  const std::string first = DrawKey(KeyAlphabet, KeyLength, std::ref(random));
  // A fresh generator with the same seed gives the same keyword, so the result depends only on the
  // seed.
  EXPECT_EQ(DrawKey(KeyAlphabet, KeyLength, CompatibleRandom(0xDEADBEEF)), first);
  ASSERT_EQ(first.size(), 16u);
  EXPECT_EQ(std::set<char>(first.begin(), first.end()).size(), 16u);
  // Draw by draw: r picks the (L - r)-th character of what is left.
  CompatibleRandom replay(0xDEADBEEF);
  std::string rest(KeyAlphabet);
  for (char c : first) {
    const std::uint32_t r = replay(static_cast<std::uint32_t>(rest.size()));
    // r counts from the end: with L left, r = 0 takes index L - 1 and r = L - 1 takes index 0.
    // Erasing the taken character keeps every character distinct.
    const std::size_t position = rest.size() - r - 1;
    EXPECT_EQ(rest[position], c);
    rest.erase(position, 1);
  }
}

TEST(KeyGeneratorTest, GeneratedKeywordsAreSixteenDistinctPoolCharactersAndDiffer) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string keyword = GenerateKey(KeyAlphabet, KeyLength);
    ASSERT_EQ(keyword.size(), 16u);
    EXPECT_EQ(std::set<char>(keyword.begin(), keyword.end()).size(), 16u) << keyword;
    for (char c : keyword) EXPECT_NE(KeyAlphabet.find(c), std::string_view::npos) << c;
    seen.insert(keyword);
  }
  // 50 draws from about 2^95 keywords: a repeat means a broken source.
  EXPECT_EQ(seen.size(), 50u);
}

TEST(KeyGeneratorTest, SecureDrawsStayBelowTheBoundAndReachEveryValue) {
  EXPECT_EQ(SecureRandomBelow(1), 0u);
  std::set<std::uint32_t> values;
  for (int i = 0; i < 2000; ++i) {
    const std::uint32_t v = SecureRandomBelow(7);
    ASSERT_LT(v, 7u);
    values.insert(v);
  }
  EXPECT_EQ(values.size(), 7u);
}

TEST(KeyGeneratorTest, CountIsLimitedToThePool) {
  const std::string all = GenerateKey("abc", 10);
  // Asking for more characters than the pool holds still yields each pool character.
  EXPECT_EQ(std::set<char>(all.begin(), all.end()), (std::set<char>{'a', 'b', 'c'}));
  EXPECT_EQ(GenerateKey("abc", 0), "");
}

TEST(KeyFileTest, WritesOneCrLfLineReadableByTheOwnerOnly) {
  const std::string path = TempPath("write.txt");
  WriteBytes(path, "old content that is longer\r\n");
  // The old file is longer and readable by group and others, so the test shows the write truncates
  // it and tightens the mode to 0600.
  chmod(path.c_str(), 0644);
  ASSERT_TRUE(WriteKeyFile(path, "abc"));
  EXPECT_EQ(FileBytes(path), "abc\r\n");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadKeyFile(path), "abc");
  std::remove(path.c_str());
}

TEST(KeyFileTest, ReadsOnlyTheFirstLineWithItsSpaces) {
  const std::string path = TempPath("read.txt");
  const struct {
    const char* bytes;
    const char* keyword;
  } cases[] = {
      {"", ""},           {"\r\nsecond", ""},   {"  key \r\nsecond", "  key "},
      {"key\nsecond", "key"}, {"key\rsecond", "key"}, {"no line end", "no line end"},
  };
  for (const auto& c : cases) {
    WriteBytes(path, c.bytes);
    EXPECT_EQ(ReadKeyFile(path), c.keyword) << c.bytes;
  }
  std::remove(path.c_str());
}

TEST(KeyFileTest, MissingFilesAndDirectoriesFail) {
  std::string error;
  // A missing file gives nullopt, which is distinct from an empty keyword, and the error names the
  // path.
  EXPECT_EQ(ReadKeyFile(TempPath("missing.txt"), &error), std::nullopt);
  EXPECT_NE(error.find("missing.txt"), std::string::npos);
  EXPECT_FALSE(WriteKeyFile(TempPath("no_such_dir") + "/key.txt", "abc", &error));
  EXPECT_NE(error.find("key.txt"), std::string::npos);
}

}  // namespace
