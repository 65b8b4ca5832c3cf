#pragma once

#include <cstdint>
#include <string>

#include "io/Stream.h"

// A stream that writes what it is given to another stream in ASCII85, in
// lines of at most 75 characters: what PostScript reads through its
// ASCII85Decode filter. Finish writes the last group and the "~>" end.
class TPxAscii85Stream : public TPxStream {
 public:
  explicit TPxAscii85Stream(TPxStream& target) : target_(target) {}

  std::size_t Read(void* buffer, std::size_t n) override;
  bool Write(const void* data, std::size_t n) override;
  bool Seek(std::int64_t position) override;
  std::int64_t Position() const override { return written_; }
  std::int64_t Size() const override { return written_; }
  std::string WriteError() const override { return target_.WriteError(); }

  // False when a write to the target failed.
  bool Finish();

 private:
  bool PutGroup(int bytes);
  bool PutChars(const char* chars, int count);

  TPxStream& target_;
  std::uint8_t group_[4] = {};
  int pending_ = 0;          // bytes of group_ filled
  int column_ = 0;           // characters on the current output line
  std::int64_t written_ = 0;  // bytes taken
  bool ok_ = true;
};
