#pragma once

#include <cstdint>
#include <vector>

#include "io/Stream.h"

// Reads another stream through a read-ahead buffer; writing is refused.
class TPxBufferedReadStream : public TPxStream {
 public:
  explicit TPxBufferedReadStream(TPxStream& source, std::size_t bufferSize = 8192);

  std::size_t Read(void* buffer, std::size_t n) override;
  bool Write(const void*, std::size_t) override {
    writeRefused_ = true;
    return false;
  }
  std::string WriteError() const override { return writeRefused_ ? "the stream is read only" : ""; }
  bool Seek(std::int64_t position) override;
  std::int64_t Position() const override { return position_; }
  // The source's size when reading began; nothing is written through here.
  std::int64_t Size() const override { return size_; }

 private:
  bool Fill();

  TPxStream& source_;
  std::vector<std::uint8_t> buffer_;
  std::int64_t bufferStart_ = 0;  // source position of buffer_[0]
  std::size_t bufferLength_ = 0;
  std::int64_t position_;
  std::int64_t size_;
  bool writeRefused_ = false;
};
