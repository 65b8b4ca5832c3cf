#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

// White space of the portable pixmap formats.
constexpr bool IsPxmSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Tokens of a portable pixmap header, skipping white space and "#" comments.
class TPxPxmTokens {
 public:
  explicit TPxPxmTokens(std::span<const std::uint8_t> bytes,
                        int maxLines = std::numeric_limits<int>::max())
      : bytes_(bytes), maxLines_(maxLines) {}

  // The next token, or empty past the data or the line limit.
  std::string_view Next() {
    while (pos_ < bytes_.size() && lines_ <= maxLines_) {
      const char c = static_cast<char>(bytes_[pos_]);
      if (c == '#') {
        SkipLine();
      } else if (IsPxmSpace(c)) {
        if (c == '\n') ++lines_;
        ++pos_;
      } else {
        const std::size_t begin = pos_;
        while (pos_ < bytes_.size() && !IsPxmSpace(static_cast<char>(bytes_[pos_])) &&
               bytes_[pos_] != '#')
          ++pos_;
        return {reinterpret_cast<const char*>(bytes_.data()) + begin, pos_ - begin};
      }
    }
    return {};
  }

  // Just past the last token given.
  std::size_t Position() const { return pos_; }

  // Moves past the end of the current line.
  void SkipLine() {
    while (pos_ < bytes_.size() && bytes_[pos_] != '\n') ++pos_;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  int lines_ = 1;
  int maxLines_;
};
