/*
 * Reads back a PDF this writer made so that a page can be added: the last 1024 bytes give
 * startxref, that offset gives the cross-reference table, and the table's entry for object 2 gives
 * the page tree's /Kids list. Offsets count from `start`, each read is capped at 64 MiB, and text
 * laid out in any other way yields nullopt.
 */
#include "codecs/pspdf/PdfDocument.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <string_view>

namespace {

constexpr std::size_t kTailBytes = 1024;
constexpr std::int64_t kMaxTableBytes = 64 * 1024 * 1024;
constexpr std::size_t kXrefEntrySize = 20;
constexpr int kXrefOffsetDigits = 10;
constexpr std::string_view kStartXref = "startxref";

std::optional<std::string> ReadAt(TPxStream& stream, std::int64_t at, std::int64_t count) {
  // A negative or oversized count, a failed seek or a short read gives nullopt, never a partial
  // string.
  if (count < 0 || count > kMaxTableBytes || !stream.Seek(at)) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(count), '\0');
  if (!stream.ReadExact(bytes.data(), bytes.size())) return std::nullopt;
  return bytes;
}

// Reads a decimal number at `pos` after white space; moves `pos` past it.
std::optional<std::int64_t> NumberAt(std::string_view text, std::size_t& pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\r' || text[pos] == '\n')) ++pos;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data() + pos, text.data() + text.size(), value);
  // from_chars accepts a leading minus sign, so negative values are turned away here; pos stays
  // put on failure.
  if (error != std::errc() || value < 0) return std::nullopt;
  pos = static_cast<std::size_t>(end - text.data());
  return value;
}

std::optional<std::int64_t> XrefOffset(std::string_view tail) {
  std::size_t pos = tail.rfind(kStartXref);
  if (pos == std::string_view::npos) return std::nullopt;
  pos += kStartXref.size();
  return NumberAt(tail, pos);
}

// "xref", one section "0 n" and its n entries of 20 bytes.
std::optional<std::vector<std::int64_t>> XrefTable(std::string_view text) {
  std::size_t pos = 4;
  if (!text.starts_with("xref")) return std::nullopt;
  const auto first = NumberAt(text, pos);
  const auto count = NumberAt(text, pos);
  // Fewer than three entries would leave no entry for the page tree, object 2.
  if (!first || *first != 0 || !count || *count <= kPdfPagesObject) return std::nullopt;
  while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
  // Each entry takes 20 bytes, so 5 entries need 100 bytes after the header line; a shorter table
  // gives nullopt before any entry is read.
  if (static_cast<std::size_t>(*count) > (text.size() - pos) / kXrefEntrySize) return std::nullopt;
  std::vector<std::int64_t> offsets;
  for (std::int64_t i = 0; i < *count; ++i, pos += kXrefEntrySize) {
    std::size_t at = pos;
    // The view ends ten bytes into the entry, so only the offset digits are read and not the
    // generation number after them.
    const auto offset = NumberAt(text.substr(0, pos + kXrefOffsetDigits), at);
    if (!offset) return std::nullopt;
    offsets.push_back(*offset);
  }
  return offsets;
}

// The object numbers of "/Kids [a 0 R b 0 R ...]".
std::optional<std::vector<int>> Kids(std::string_view pagesObject) {
  std::size_t pos = pagesObject.find("/Kids [");
  if (pos == std::string_view::npos) return std::nullopt;
  pos += 7;
  std::vector<int> kids;
  for (;;) {
    while (pos < pagesObject.size() && pagesObject[pos] == ' ') ++pos;
    if (pos >= pagesObject.size()) return std::nullopt;
    if (pagesObject[pos] == ']') return kids;
    const auto number = NumberAt(pagesObject, pos);
    // Each kid must be followed by exactly " 0 R"; an empty "[]" gives an empty list.
    if (!number || *number > INT32_MAX || pagesObject.substr(pos, 4) != " 0 R") return std::nullopt;
    kids.push_back(static_cast<int>(*number));
    pos += 4;
  }
}

}  // namespace

std::optional<TPxPdfDocument> ReadPdfDocument(TPxStream& stream, std::int64_t start,
                                              std::string& why) {
  // why is set first and cleared only on success, so every early return carries it.
  why = "the file before this page is not a PDF file of this writer";
  const std::int64_t size = stream.Size() - start;
  const std::int64_t tailSize = std::min<std::int64_t>(size, kTailBytes);
  const auto tail = ReadAt(stream, start + size - tailSize, tailSize);
  const auto xrefAt = tail ? XrefOffset(*tail) : std::nullopt;
  if (!xrefAt || *xrefAt >= size) return std::nullopt;
  const auto table = ReadAt(stream, start + *xrefAt, size - *xrefAt);
  auto offsets = table ? XrefTable(*table) : std::nullopt;
  if (!offsets) return std::nullopt;
  const std::int64_t pagesAt = (*offsets)[kPdfPagesObject];
  // The page tree must lie before the table, and its text is read up to the table's start.
  if (pagesAt <= 0 || pagesAt >= *xrefAt) return std::nullopt;
  const auto pagesObject = ReadAt(stream, start + pagesAt, *xrefAt - pagesAt);
  auto kids = pagesObject ? Kids(*pagesObject) : std::nullopt;
  if (!kids) return std::nullopt;
  why.clear();
  return TPxPdfDocument{std::move(*offsets), std::move(*kids)};
}
