#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "key/KeyFile.h"
#include "key/KeyGenerator.h"

namespace {

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "veilpix_key_" + std::to_string(getpid()) + "_" + name;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(KeyGeneratorTest, SeedZeroFirstDrawTakesTheLastCharacter) {
  RandSeed() = 0;
  EXPECT_EQ(RandomBelow(64), 0u);
  EXPECT_EQ(RandSeed(), 1u);
  RandSeed() = 0;
  EXPECT_EQ(DrawKey(KeyAlphabet, 1), "/");
}

TEST(KeyGeneratorTest, DrawsFollowTheLinearCongruentialSequence) {
  RandSeed() = 12345;
  const std::uint32_t next = 12345u * 0x08088405u + 1u;
  EXPECT_EQ(RandomBelow(1000), static_cast<std::uint32_t>((1000ull * next) >> 32));
  EXPECT_EQ(RandSeed(), next);
}

TEST(KeyGeneratorTest, KeywordHasSixteenDistinctPoolCharactersAndRepeatsWithTheSeed) {
  RandSeed() = 0xDEADBEEF;
  const std::string first = DrawKey(KeyAlphabet, KeyLength);
  RandSeed() = 0xDEADBEEF;
  EXPECT_EQ(DrawKey(KeyAlphabet, KeyLength), first);
  ASSERT_EQ(first.size(), 16u);
  EXPECT_EQ(std::set<char>(first.begin(), first.end()).size(), 16u);
  for (char c : first) EXPECT_NE(KeyAlphabet.find(c), std::string_view::npos) << c;

  const std::string generated = GenerateKey(KeyAlphabet, KeyLength);
  EXPECT_EQ(std::set<char>(generated.begin(), generated.end()).size(), 16u);
}

TEST(KeyGeneratorTest, CountIsLimitedToThePool) {
  const std::string all = DrawKey("abc", 10);
  EXPECT_EQ(std::set<char>(all.begin(), all.end()), (std::set<char>{'a', 'b', 'c'}));
  EXPECT_EQ(DrawKey("abc", 0), "");
}

TEST(KeyFileTest, WritesOneCrLfLineReadableByTheOwnerOnly) {
  const std::string path = TempPath("write.txt");
  WriteBytes(path, "old content that is longer\r\n");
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
  EXPECT_EQ(ReadKeyFile(TempPath("missing.txt"), &error), std::nullopt);
  EXPECT_NE(error.find("missing.txt"), std::string::npos);
  EXPECT_FALSE(WriteKeyFile(TempPath("no_such_dir") + "/key.txt", "abc", &error));
  EXPECT_NE(error.find("key.txt"), std::string::npos);
}

}  // namespace
