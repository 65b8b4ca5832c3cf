// Windows Metafiles drawn by libwmf's raster device. The library leaks
// every picture it draws and crashes on some damaged files, so it runs in
// child processes: one measures the drawing; its size is checked here before
// another draws into memory shared with this process. What the library may
// allocate and how long a child may run are bounded, its reports stay off
// the terminal, and text records are not drawn.
extern "C" {
#include <libwmf/api.h>
#include <libwmf/gd.h>
}

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/Endian.h"
#include "codecs/metafile/Metafile.h"
#include "platform/ChildProcess.h"

namespace {

constexpr std::int64_t kMaxFileBytes = std::int64_t{64} << 20;
constexpr unsigned kMaxSide = 16384;
constexpr std::uint64_t kMaxPixels = std::uint64_t{32} << 20;
// The library's own memory, the raster included.
constexpr std::size_t kMaxLibraryBytes = std::size_t{512} << 20;
// Time for a child: always this much, and one millisecond per so many bytes
// of the file and pixels of the drawing.
constexpr std::chrono::milliseconds kTimeFloor{20000};
constexpr std::uint64_t kUnitsPerMillisecond = 1000;
constexpr std::size_t kErrorText = 160;
constexpr int kRgbBytes = 3;
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableSize = 22;
constexpr std::size_t kHeaderSize = 18;
constexpr std::size_t kRecordHeader = 6;
constexpr std::size_t kSizeField = 6;  // of the header: the file's size in words
constexpr std::uint16_t kEndRecord = 0x0000;
constexpr std::uint16_t kTextOut = 0x0521;
constexpr std::uint16_t kExtTextOut = 0x0A32;
constexpr std::uint16_t kCreateFont = 0x02FB;

// Records that carry a device-independent picture, with where in the record
// it starts and where the record keeps its colour usage (0: none, RGB).
struct DibRecord {
  std::uint16_t function;
  std::size_t picture;
  std::size_t usage;
};
constexpr DibRecord kDibRecords[] = {
    {0x0940, 22, 0},   // DIBBITBLT
    {0x0B41, 26, 0},   // DIBSTRETCHBLT
    {0x0F43, 28, 10},  // STRETCHDIB
    {0x0D33, 24, 6},   // SETDIBTODEV
    {0x0142, 10, 8},   // DIBCREATEPATTERNBRUSH
};
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kLargestInfoHeader = 124;
constexpr std::uint32_t kPlainRows = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr std::size_t kBitFieldMasks = 12;
constexpr std::uint16_t kPaletteIndexes = 1;  // colour usage: 16-bit entries

// Every block the library takes carries its size in front, so that the
// total can be kept under the limit.
struct LibraryMemory {
  std::size_t used = 0;
  bool refused = false;
};

constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

std::size_t& SizeOf(void* block) { return *static_cast<std::size_t*>(block); }

void* Take(void* context, std::size_t size) {
  auto& memory = *static_cast<LibraryMemory*>(context);
  if (size > kMaxLibraryBytes - memory.used) {
    memory.refused = true;
    return nullptr;
  }
  void* block = std::malloc(kBlockHeader + size);
  if (block == nullptr) return nullptr;
  SizeOf(block) = size;
  memory.used += size;
  return static_cast<char*>(block) + kBlockHeader;
}

void Give(void* context, void* data) {
  if (data == nullptr) return;
  auto& memory = *static_cast<LibraryMemory*>(context);
  void* block = static_cast<char*>(data) - kBlockHeader;
  memory.used -= SizeOf(block);
  std::free(block);
}

void* Retake(void* context, void* data, std::size_t size) {
  if (data == nullptr) return Take(context, size);
  auto& memory = *static_cast<LibraryMemory*>(context);
  void* block = static_cast<char*>(data) - kBlockHeader;
  const std::size_t old = SizeOf(block);
  if (size > old && size - old > kMaxLibraryBytes - memory.used) {
    memory.refused = true;
    return nullptr;
  }
  void* grown = std::realloc(block, kBlockHeader + size);
  if (grown == nullptr) return nullptr;
  SizeOf(grown) = size;
  memory.used = memory.used - old + size;
  return static_cast<char*>(grown) + kBlockHeader;
}

// What the measuring child reports: the drawing's box and raster size, or
// why the library failed.
struct ChildFacts {
  char error[kErrorText];
  wmfD_Rect box;
  unsigned width;
  unsigned height;
};

std::string ErrorText(wmf_error_t error) {
  switch (error) {
    case wmf_E_InsMem:
      return "not enough memory";
    case wmf_E_BadFile:
      return "the data cannot be read";
    case wmf_E_BadFormat:
      return "the metafile is damaged";
    case wmf_E_EOF:
      return "the metafile ends too soon";
    case wmf_E_DeviceError:
      return "the drawing failed";
    default:
      return "the library failed";
  }
}

class WmfReader {
 public:
  WmfReader(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params, std::int64_t sizeLimit,
            TPxIOProgress& progress)
      : stream_(stream),
        bitmap_(bitmap),
        params_(params),
        sizeLimit_(sizeLimit),
        progress_(progress) {}

  void Read() {
    if (!ReadData() || !RunApart([this] { return MeasureInChild(); }, 0) || !Acceptable() ||
        !Draw())
      return;
    CopyPixels();
  }

 private:
  bool ReadData();
  void KeepSafeRecords();
  bool MeasureInChild();
  bool Acceptable();
  bool Draw();
  bool DrawInChild();
  bool Start();
  bool Scan();
  bool RunApart(const std::function<bool()>& work, std::uint64_t pixels);
  void CopyPixels();

  ChildFacts& Facts() const { return *reinterpret_cast<ChildFacts*>(facts_.Data()); }
  bool Fail(const std::string& why) {
    progress_.Fail("Windows Metafile: " + why);
    return false;
  }
  // In a child: the reason goes to this process through the shared facts.
  bool ChildFail(const std::string& why) const {
    CopyChildReason(why, Facts().error, kErrorText);
    return false;
  }
  bool FailWith(wmf_error_t error) const {
    return ChildFail(memory_.refused ? "the drawing needs more memory than allowed"
                                     : ErrorText(error));
  }

  TPxStream& stream_;
  TPxBitmap& bitmap_;
  TPxIOParams& params_;
  std::int64_t sizeLimit_;
  TPxIOProgress& progress_;
  std::vector<unsigned char> data_;
  TPxSharedMemory facts_;
  TPxSharedMemory raster_;  // the library's pixels, 0xAARRGGBB
  // In a child only, whose end frees the library's memory.
  LibraryMemory memory_;
  wmfAPI* api_ = nullptr;
  unsigned width_ = 0;
  unsigned height_ = 0;
};

bool WmfReader::ReadData() {
  const std::int64_t length = stream_.Readable(sizeLimit_);
  if (length > kMaxFileBytes) return Fail("files over 64 MiB are not read");
  data_.resize(static_cast<std::size_t>(length));
  data_.resize(stream_.Read(data_.data(), data_.size()));
  KeepSafeRecords();
  if (!facts_.Map(sizeof(ChildFacts))) return Fail("not enough memory");
  new (facts_.Data()) ChildFacts{};
  return true;
}

// Whether the picture of a record fits it: an info header the library
// reads, uncompressed rows (or bit fields) and a colour table all inside the
// record. The library's picture reader loops for minutes on one that lies.
bool DibFits(const unsigned char* record, std::size_t bytes, const DibRecord& kind) {
  // The record without a picture, as DIBBITBLT and DIBSTRETCHBLT may be.
  if (bytes == (std::size_t{kind.function} >> 8) * 2 + kRecordHeader) return kind.usage == 0;
  if (kind.picture + kInfoHeaderSize > bytes) return false;
  const unsigned char* info = record + kind.picture;
  const std::uint32_t headerSize = LoadLE32(info);
  const auto width = static_cast<std::int32_t>(LoadLE32(info + 4));
  const auto height = static_cast<std::int32_t>(LoadLE32(info + 8));
  const unsigned bits = LoadLE16(info + 14);
  const std::uint32_t compression = LoadLE32(info + 16);
  const std::uint32_t used = LoadLE32(info + 32);
  const bool depthKnown =
      bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  const bool rowsPlain =
      compression == kPlainRows || (compression == kBitFields && (bits == 16 || bits == 32));
  if (headerSize < kInfoHeaderSize || headerSize > kLargestInfoHeader || LoadLE16(info + 12) != 1 ||
      !depthKnown || !rowsPlain || width <= 0 || height == 0)
    return false;
  const std::uint64_t rows = static_cast<std::uint64_t>(std::abs(std::int64_t{height}));
  if (std::uint64_t{static_cast<std::uint32_t>(width)} * rows > kMaxPixels) return false;
  const std::uint64_t stride =
      (std::uint64_t{static_cast<std::uint32_t>(width)} * bits + 31) / 32 * 4;
  const bool indexes = kind.usage != 0 && LoadLE16(record + kind.usage) == kPaletteIndexes;
  const std::uint64_t colours = bits > 8 ? 0 : std::uint64_t{1} << bits;
  const std::uint64_t entries = used != 0 ? std::min<std::uint64_t>(used, colours) : colours;
  const std::uint64_t masks =
      compression == kBitFields && headerSize == kInfoHeaderSize ? kBitFieldMasks : 0;
  const std::uint64_t needed = headerSize + masks + entries * (indexes ? 2 : 4) + stride * rows;
  return needed <= bytes - kind.picture;
}

// Records the library is not given: text and font records, whose output
// dereferences null on damaged ones, and pictures that do not fit.
bool Unsafe(const unsigned char* record, std::size_t bytes, std::uint16_t function) {
  if (function == kTextOut || function == kExtTextOut || function == kCreateFont) return true;
  for (const DibRecord& kind : kDibRecords)
    if (function == kind.function) return !DibFits(record, bytes, kind);
  return false;
}

// Keeps the records the library may be given, up to the first one whose
// size does not fit the data.
void WmfReader::KeepSafeRecords() {
  const std::size_t header =
      data_.size() >= 4 && LoadLE32(data_.data()) == kPlaceableKey ? kPlaceableSize : 0;
  std::size_t at = header + kHeaderSize;
  if (at > data_.size()) return;
  std::vector<unsigned char> kept(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(at));
  while (at + kRecordHeader <= data_.size()) {
    const std::uint64_t bytes = std::uint64_t{LoadLE32(&data_[at])} * 2;
    const std::uint16_t function = LoadLE16(&data_[at + 4]);
    if (bytes < kRecordHeader || bytes > data_.size() - at || function == kEndRecord) break;
    if (!Unsafe(&data_[at], static_cast<std::size_t>(bytes), function))
      kept.insert(kept.end(), data_.begin() + static_cast<std::ptrdiff_t>(at),
                  data_.begin() + static_cast<std::ptrdiff_t>(at + bytes));
    at += bytes;
  }
  const unsigned char end[kRecordHeader] = {3, 0, 0, 0, 0, 0};
  kept.insert(kept.end(), end, end + kRecordHeader);
  StoreLE32(&kept[header + kSizeField], static_cast<std::uint32_t>((kept.size() - header) / 2));
  data_ = std::move(kept);
}

bool WmfReader::Start() {
  wmfAPI_Options options{};
  options.context = &memory_;
  options.malloc = Take;
  options.realloc = Retake;
  options.free = Give;
  options.function = wmf_gd_function;
  const unsigned long flags = WMF_OPT_ALLOC | WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL |
                              WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  const wmf_error_t error = wmf_api_create(&api_, flags, &options);
  if (error != wmf_E_None) return FailWith(error);
  if (wmf_mem_open(api_, data_.data(), static_cast<long>(data_.size())) != wmf_E_None)
    return FailWith(api_->err);
  return true;
}

bool WmfReader::Scan() {
  return wmf_scan(api_, 0, &Facts().box) == wmf_E_None || FailWith(api_->err);
}

// The drawing's box, and the raster's size: the placeable header's, else
// the box at 96 dpi.
bool WmfReader::MeasureInChild() {
  if (!Start() || !Scan()) return false;
  if (wmf_display_size(api_, &Facts().width, &Facts().height, kMetafileDpi, kMetafileDpi) !=
      wmf_E_None)
    return FailWith(api_->err);
  return true;
}

bool WmfReader::Acceptable() {
  width_ = Facts().width;
  height_ = Facts().height;
  if (width_ == 0 || height_ == 0) return Fail("the drawing has no size");
  if (width_ > kMaxSide || height_ > kMaxSide || std::uint64_t{width_} * height_ > kMaxPixels)
    return Fail("a drawing of " + std::to_string(width_) + " x " + std::to_string(height_) +
                " pixels is too large");
  return true;
}

bool WmfReader::Draw() {
  const std::uint64_t pixels = std::uint64_t{width_} * height_;
  if (!raster_.Map(pixels * sizeof(int))) return Fail("not enough memory");
  return RunApart([this] { return DrawInChild(); }, pixels);
}

// The library draws at the size this process checked, into the shared raster.
bool WmfReader::DrawInChild() {
  if (!Start() || !Scan()) return false;
  wmf_gd_t& device = *WMF_GD_GetData(api_);
  device.type = wmf_gd_image;
  device.bbox = Facts().box;
  device.width = width_;
  device.height = height_;
  if (wmf_play(api_, 0, &Facts().box) != wmf_E_None) return FailWith(api_->err);
  const int* pixels = device.gd_image == nullptr ? nullptr : wmf_gd_image_pixels(device.gd_image);
  if (pixels == nullptr) return ChildFail("the drawing failed");
  std::memcpy(raster_.Data(), pixels, raster_.Size());
  return true;
}

bool WmfReader::RunApart(const std::function<bool()>& work, std::uint64_t pixels) {
  const auto timeout =
      kTimeFloor + std::chrono::milliseconds((data_.size() + pixels) / kUnitsPerMillisecond);
  const TPxChildOutcome outcome = RunInChildProcess(work, timeout);
  return outcome == TPxChildOutcome::Succeeded || Fail(ChildOutcomeReason(outcome, Facts().error));
}

// The raster's pixels are 0xAARRGGBB with the library's 7-bit alpha, which
// stays 0 (opaque) over the white page.
void WmfReader::CopyPixels() {
  const int width = static_cast<int>(width_);
  const int height = static_cast<int>(height_);
  if (!bitmap_.Allocate(width, height, px24RGB)) {
    progress_.FailAllocation("Windows Metafile", width, height);
    return;
  }
  bitmap_.RemoveAlphaChannel();
  const auto* pixels = reinterpret_cast<const int*>(raster_.Data());
  progress_.StartRows(height);
  for (int y = 0; y < height && !progress_.IsAborting(); ++y) {
    std::uint8_t* out = bitmap_.Scanline(y);
    const int* in = pixels + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x, out += kRgbBytes) {
      const auto p = static_cast<std::uint32_t>(in[x]);
      out[0] = static_cast<std::uint8_t>(p);
      out[1] = static_cast<std::uint8_t>(p >> 8);
      out[2] = static_cast<std::uint8_t>(p >> 16);
    }
    progress_.RowDone(y + 1);
  }
  FillMetafileParams(params_, width, height);
}

}  // namespace

void ReadWmfStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                   std::int64_t sizeLimit, TPxIOProgress& progress) {
  WmfReader(stream, bitmap, params, sizeLimit, progress).Read();
}
