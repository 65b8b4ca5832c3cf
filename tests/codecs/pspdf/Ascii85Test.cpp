/*
 * Tests the Ascii85 encoder stream. Encode writes all bytes through a TPxAscii85Stream over a
 * memory stream, calls Finish, and returns the text. The tests check the text for set inputs, the
 * line length of long output, and that a failing underlying stream is reported by Write.
 */
#include "codecs/pspdf/Ascii85.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ShortStream.h"

namespace {

// Finish must come after Write; the expected texts below all end in the "~>\n" that it adds, even
// when the input is empty.
std::string Encode(const std::vector<std::uint8_t>& bytes) {
  TPxMemoryStream out;
  TPxAscii85Stream stream(out);
  EXPECT_TRUE(stream.Write(bytes.data(), bytes.size()));
  EXPECT_TRUE(stream.Finish());
  return std::string(out.Data().begin(), out.Data().end());
}

TEST(Ascii85Test, EncodesGroupsAsPostScriptDecodesThem) {
  const struct {
    std::vector<std::uint8_t> bytes;
    const char* text;
  } cases[] = {
      {{}, "~>\n"},
      {{'M', 'a', 'n', ' '}, "9jqo^~>\n"},
      {{0, 0, 0, 0}, "z~>\n"},
      {{0, 0, 0}, "!!!!~>\n"},  // a last group of zeros is not "z"
      {{0xFF, 0xFF, 0xFF, 0xFF}, "s8W-!~>\n"},
      {{'M'}, "9`~>\n"},
      {{'M', 'a', 'n', ' ', 'i'}, "9jqo^B`~>\n"},
  };
  // A last group of n bytes gives n + 1 characters: one byte 'M' gives "9`", and five bytes give a
  // full group plus two characters.
  for (const auto& c : cases) EXPECT_EQ(Encode(c.bytes), c.text);
}

TEST(Ascii85Test, LinesStayWithinSeventyFiveCharacters) {
  const std::string text = Encode(std::vector<std::uint8_t>(1000, 0x5A));
  std::size_t start = 0;
  // Each line is measured from the byte after the previous newline up to the next newline, so the
  // newline itself is not counted.
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    EXPECT_LE(end - start, 75u);
    start = end + 1;
  }
  // Ending exactly at the text's size means the output ends in a newline, with no unterminated
  // tail.
  EXPECT_EQ(start, text.size());
}

TEST(Ascii85Test, AFailedWriteIsReported) {
  ShortStream out(8);
  TPxAscii85Stream stream(out);
  const std::vector<std::uint8_t> bytes(40, 1);
  // The 40 bytes go to a stream that holds only 8 bytes, so Write must return false, and no more
  // than 8 bytes may have reached it.
  EXPECT_FALSE(stream.Write(bytes.data(), bytes.size()));
  EXPECT_LE(out.Data().size(), 8u);
}

}  // namespace
