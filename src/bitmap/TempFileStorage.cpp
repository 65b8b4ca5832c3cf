/*
 * Keeps bitmap rows in a temporary file and reaches them through shared memory mappings. Row
 * serves rows from one sliding window that starts at the requested row, spans at least
 * kWindowBytes (clipped at the file's end) and is replaced whenever a row falls outside it. PinRow
 * gives a row a mapping of its own, kept in pins_ until UnpinRow or destruction, so a pinned
 * address survives window moves. CopyFileFrom and WriteRows move bytes with positioned reads and
 * writes instead of mappings. Create must succeed in sizing the file before any row is reached.
 */
#include "bitmap/TempFileStorage.h"

#include <limits.h>
#include <sys/mman.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// 8 MiB, so consecutive Row calls on nearby rows rarely remap; a row longer than this still gets a
// window that holds it whole.
constexpr std::int64_t kWindowBytes = std::int64_t{8} << 20;
constexpr std::size_t kCopyChunk = std::size_t{1} << 20;

// Queried once; mmap offsets must be multiples of this size.
std::int64_t PageSize() {
  static const std::int64_t size = sysconf(_SC_PAGESIZE);
  return size;
}

// ReadWrite falls through to both read and write protection.
int Protection(TPxAccessMode mode) {
  switch (mode) {
    case TPxAccessMode::Read: return PROT_READ;
    case TPxAccessMode::Write: return PROT_WRITE;
    case TPxAccessMode::ReadWrite: break;
  }
  return PROT_READ | PROT_WRITE;
}

// Faults the window in at once, writable when it may be written; one call in
// place of a fault per page. Kernels without it simply fault on access.
void Prefault(const TPxTempFileStorage::Mapping& m, TPxAccessMode mode) {
#ifdef MADV_POPULATE_WRITE
  // The madvise result is ignored; a failed populate leaves the mapping usable.
  const int advice = mode == TPxAccessMode::Read ? MADV_POPULATE_READ : MADV_POPULATE_WRITE;
  madvise(m.base, m.length, advice);
#else
  (void)m;
  (void)mode;
#endif
}

}  // namespace

// The constructor is private, so this is the only way in; null when the file cannot be sized to
// rowLength × height bytes, e.g. 3000 × 2000 = 6,000,000.
std::unique_ptr<TPxTempFileStorage> TPxTempFileStorage::Create(std::int64_t rowLength, int height,
                                                               TPxAccessMode mode) {
  std::unique_ptr<TPxTempFileStorage> storage(new TPxTempFileStorage(rowLength, height, mode));
  if (!storage->file_.Create(rowLength * height)) return nullptr;
  return storage;
}

// Every address handed out by Row or PinRow becomes invalid here.
TPxTempFileStorage::~TPxTempFileStorage() {
  Unmap(window_);
  for (auto& pin : pins_) Unmap(pin.second);
}

// Maps the pages that hold file bytes [first, last).
TPxTempFileStorage::Mapping TPxTempFileStorage::Map(std::int64_t first, std::int64_t last) const {
  Mapping m;
  // Rounds down to a page: with 4096-byte pages and first = 10000, offset = 8192, length = last −
  // 8192, and base + (first − offset) reaches byte 10000.
  m.offset = first - first % PageSize();
  m.length = static_cast<std::size_t>(last - m.offset);
  void* p = mmap(nullptr, m.length, Protection(mode_), MAP_SHARED, file_.Fd(),
                 static_cast<off_t>(m.offset));
  // An empty Mapping (null base) signals failure to every caller.
  if (p == MAP_FAILED) return {};
  m.base = static_cast<std::uint8_t*>(p);
  Prefault(m, mode_);
  return m;
}

// Resets to empty, so a second Unmap does nothing and InWindow sees no window.
void TPxTempFileStorage::Unmap(Mapping& mapping) {
  if (mapping.base != nullptr) munmap(mapping.base, mapping.length);
  mapping = {};
}

bool TPxTempFileStorage::InWindow(std::int64_t first, std::int64_t last) const {
  return window_.base != nullptr && first >= window_.offset &&
         last <= window_.offset + static_cast<std::int64_t>(window_.length);
}

std::uint8_t* TPxTempFileStorage::Row(int row) {
  // rowLength_ is 64-bit, so the product does not overflow int.
  const std::int64_t first = row * rowLength_;
  const std::int64_t last = first + rowLength_;
  if (!InWindow(first, last)) {
    Unmap(window_);
    const std::int64_t fileEnd = rowLength_ * height_;
    // Example: rowLength 3000, height 2000, row 1000 gives first 3,000,000, last 3,003,000, window
    // end min(6,000,000, 3,000,000 + 8,388,608) = 6,000,000.
    window_ = Map(first, std::min(fileEnd, std::max(last, first + kWindowBytes)));
    // The old window is already gone, so the next Row call retries the mapping.
    if (window_.base == nullptr) return nullptr;
  }
  return window_.base + (first - window_.offset);
}

std::uint8_t* TPxTempFileStorage::PinRow(int row) {
  const std::int64_t first = row * rowLength_;
  // A fresh mapping per pin, so pinning the same row twice gives two addresses, each released by
  // its own UnpinRow.
  Mapping m = Map(first, first + rowLength_);
  if (m.base == nullptr) return nullptr;
  std::uint8_t* address = m.base + (first - m.offset);
  pins_.emplace_back(address, m);
  return address;
}

void TPxTempFileStorage::UnpinRow(std::uint8_t* address) {
  auto it = std::find_if(pins_.begin(), pins_.end(),
                         [address](const auto& pin) { return pin.first == address; });
  // An address not pinned here is ignored.
  if (it == pins_.end()) return;
  Unmap(it->second);
  pins_.erase(it);
}

bool TPxTempFileStorage::CopyFileFrom(const TPxTempFileStorage& source) {
  // Only equal geometry; the file is copied in 1 MiB chunks through a buffer, independent of any
  // mapping.
  if (source.rowLength_ != rowLength_ || source.height_ != height_) return false;
  std::vector<std::uint8_t> chunk(kCopyChunk);
  const std::int64_t size = rowLength_ * height_;
  for (std::int64_t at = 0; at < size;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kCopyChunk, size - at));
    // A short read or write fails the copy without retry and may leave the target partly written.
    if (pread(source.file_.Fd(), chunk.data(), n, at) != static_cast<ssize_t>(n)) return false;
    if (pwrite(file_.Fd(), chunk.data(), n, at) != static_cast<ssize_t>(n)) return false;
    at += static_cast<std::int64_t>(n);
  }
  return true;
}

bool TPxTempFileStorage::WriteRows(const std::vector<const std::uint8_t*>& rows) {
  // rows must supply exactly one pointer per row.
  if (static_cast<std::int64_t>(rows.size()) != height_) return false;
  const auto rowLength = static_cast<std::size_t>(rowLength_);
  std::vector<iovec> batch;
  // Batches hold at most IOV_MAX rows because pwritev accepts no more vectors; with IOV_MAX 1024
  // and 2500 rows the batches are 1024, 1024 and 452.
  for (std::size_t first = 0; first < rows.size(); first += batch.size()) {
    batch.clear();
    for (std::size_t r = first; r < rows.size() && batch.size() < IOV_MAX; ++r) {
      batch.push_back({const_cast<std::uint8_t*>(rows[r]), rowLength});
    }
    const auto bytes = static_cast<ssize_t>(batch.size() * rowLength);
    const auto at = static_cast<off_t>(static_cast<std::int64_t>(first) * rowLength_);
    // On a short write the caller copies the rows through mapped windows.
    if (pwritev(file_.Fd(), batch.data(), static_cast<int>(batch.size()), at) != bytes) return false;
  }
  return true;
}
