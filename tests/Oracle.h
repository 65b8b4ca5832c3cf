/*
 * Helpers for tests that compare the program with outside tools. They run oracle scripts and
 * convert bytes to and from hex text. They also check whether ImageMagick and Pillow are present,
 * and read and write whole files.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/CommandOutput.h"

// Runs an oracle script of tests/oracle with Debian's Python and returns
// what it printed; a failing script fails the calling test.
inline std::string RunOracle(const std::string& script, const std::string& arguments = {}) {
  const std::string command =
      std::string(VEILPIX_PYTHON) + " " VEILPIX_ORACLE_DIR "/" + script + " " + arguments;
  const CommandOutput output = RunCommand(command);
  // EXPECT rather than ASSERT, so the printed text is still returned to the caller.
  EXPECT_EQ(output.status, 0) << command;
  return output.text;
}

inline std::string ToHex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t b : bytes) {
    // High nibble first: 0x3a becomes "3a".
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// "-" stands for no bytes.
inline std::vector<std::uint8_t> FromHex(const std::string& hex) {
  std::vector<std::uint8_t> bytes;
  if (hex == "-") return bytes;
  // A trailing odd digit is dropped, and a pair that is not hex makes std::stoi throw.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// ImageMagick, called by its Debian path: another `convert` may come first.
constexpr const char* kImageMagick = "/usr/bin/convert";

inline bool HaveImageMagick() { return access(kImageMagick, X_OK) == 0; }

inline bool HavePillow() {
  // Status 0 only when the import succeeds; the error output is discarded.
  return std::system((std::string(VEILPIX_PYTHON) + " -c 'import PIL' 2>/dev/null").c_str()) == 0;
}

inline std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
