/*
 * Encodes bytes as ASCII85 text on the target stream: Write gathers them in groups of four,
 * PutGroup turns each group into digits, and PutChars writes those in lines of at most 75
 * characters. Finish, called after the last Write, flushes a partial group and adds the end mark.
 */
#include "codecs/pspdf/Ascii85.h"

namespace {

constexpr int kLineLength = 75;
constexpr char kFirstDigit = '!';
constexpr char kZeroGroup = 'z';

}  // namespace

std::size_t TPxAscii85Stream::Read(void*, std::size_t) { return 0; }

// Only the current position is accepted; the encoded text cannot move back.
bool TPxAscii85Stream::Seek(std::int64_t position) { return position == written_; }

bool TPxAscii85Stream::Write(const void* data, std::size_t n) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < n && ok_; ++i) {
    group_[pending_++] = bytes[i];
    if (pending_ == 4) ok_ = PutGroup(4);
  }
  if (ok_) written_ += static_cast<std::int64_t>(n);
  return ok_;
}

bool TPxAscii85Stream::Finish() {
  if (ok_ && pending_ > 0) {
    for (int i = pending_; i < 4; ++i) group_[i] = 0;
    ok_ = PutGroup(pending_);
  }
  if (ok_) ok_ = target_.Write("~>\n", 3);
  return ok_;
}

// A full group of four bytes is five digits ("z" when all are zero); a last
// group of n bytes is its first n + 1 digits.
bool TPxAscii85Stream::PutGroup(int bytes) {
  pending_ = 0;
  std::uint32_t value = (std::uint32_t{group_[0]} << 24) | (std::uint32_t{group_[1]} << 16) |
                        (std::uint32_t{group_[2]} << 8) | group_[3];
  if (bytes == 4 && value == 0) return PutChars(&kZeroGroup, 1);
  char digits[5];
  for (int i = 4; i >= 0; --i) {
    // Base-85 digits fill from the end, so the most significant comes first: a value of 85 gives
    // the digits 0 0 0 1 0.
    digits[i] = static_cast<char>(kFirstDigit + value % 85);
    value /= 85;
  }
  return PutChars(digits, bytes + 1);
}

bool TPxAscii85Stream::PutChars(const char* chars, int count) {
  // A group's digits are never split across lines.
  if (column_ + count > kLineLength) {
    if (!target_.Write("\n", 1)) return false;
    column_ = 0;
  }
  column_ += count;
  return target_.Write(chars, static_cast<std::size_t>(count));
}
