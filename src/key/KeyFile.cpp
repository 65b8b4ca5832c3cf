/*
 * Stores a keyword as a single line in a file that only its owner can read, and reads back the
 * first line of such a file.
 */
#include "key/KeyFile.h"

#include "io/FileStream.h"

namespace {

constexpr char kLineEnd[] = "\r\n";
// Mode 0600 gives read and write permission to the owner alone.
constexpr int kOwnerOnly = 0600;
constexpr std::size_t kChunk = 4096;

}  // namespace

bool WriteKeyFile(const std::string& path, std::string_view keyword, std::string* error) {
  auto file = TPxFileStream::CreateReplacing(path, error, kOwnerOnly);
  if (file == nullptr) return false;
  const std::string line = std::string(keyword) + kLineEnd;
  if (!file->Write(line.data(), line.size())) {
    // A failed write returns before Commit is called.
    if (error != nullptr) *error = "cannot write " + path;
    return false;
  }
  return file->Commit(error);
}

std::optional<std::string> ReadKeyFile(const std::string& path, std::string* error) {
  auto file = TPxFileStream::OpenRead(path, error);
  if (file == nullptr) return std::nullopt;
  std::string line;
  char chunk[kChunk];
  // Reads in 4096-byte chunks until the first CR or LF, so a long line is joined across chunks and
  // the rest of the file is never read.
  while (const std::size_t n = file->Read(chunk, sizeof chunk)) {
    const std::string_view text(chunk, n);
    const std::size_t end = text.find_first_of("\r\n");
    // substr with npos takes the whole chunk when it holds no line end.
    line.append(text.substr(0, end));
    if (end != std::string_view::npos) break;
  }
  return line;
}
