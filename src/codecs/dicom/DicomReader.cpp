// DICOM reading over GDCM: the elements are walked before the library
// parses them, the image's size is checked before it decodes (and
// allocates) the pixels, and nothing the library throws or logs leaves here.
// The library stops the process on some damaged data, so it runs in a
// child process, which parses and checks the header, decodes the chosen
// frame and sends its rows through a pipe into the bitmap here.
#include <gdcmAttribute.h>
#include <gdcmImageApplyLookupTable.h>
#include <gdcmImageReader.h>
#include <gdcmTrace.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <istream>
#include <mutex>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "bitmap/PixelFormat.h"
#include "codecs/dicom/Dicom.h"
#include "codecs/dicom/DicomElements.h"
#include "codecs/dicom/DicomWindow.h"
#include "platform/ChildProcess.h"
#include "platform/LargeBlocks.h"

namespace {

constexpr std::int64_t kMaxFileBytes = std::int64_t{1} << 30;
constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{1} << 30;
// Decoded bytes always allowed, and per byte of the file beyond that: run
// and entropy coding of a flat picture shrink it a lot, but not without end.
constexpr std::uint64_t kAlwaysAllowedBytes = std::uint64_t{64} << 20;
constexpr std::uint64_t kBytesPerFileByte = 4096;
constexpr unsigned kMaxDimension = 65535;
// Time for a child: always this much, and one millisecond per so many bytes.
constexpr std::chrono::milliseconds kTimeFloor{20000};
constexpr std::uint64_t kBytesPerMillisecond = 1000;
constexpr std::size_t kErrorText = 160;
constexpr std::size_t kMaxBytesPerPixel = 6;  // 16-bit red, green and blue
const gdcm::Tag kWindowCenter(0x0028, 0x1050);
const gdcm::Tag kWindowWidth(0x0028, 0x1051);

// The library's messages go nowhere: it reports through return values.
void SilenceLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    static std::ostream nowhere(nullptr);
    gdcm::Trace::SetStream(nowhere);
    gdcm::Trace::SetDebug(false);
    gdcm::Trace::SetWarning(false);
    gdcm::Trace::SetError(false);
  });
}

// The file's bytes as the library's input stream.
class MemoryBuffer : public std::streambuf {
 public:
  MemoryBuffer(std::uint8_t* bytes, std::size_t size) {
    char* start = reinterpret_cast<char*>(bytes);
    setg(start, start, start + size);
  }

 protected:
  pos_type seekoff(off_type offset, std::ios_base::seekdir from,
                   std::ios_base::openmode which) override {
    if ((which & std::ios_base::in) == 0) return pos_type(off_type(-1));
    const off_type base = from == std::ios_base::beg   ? 0
                          : from == std::ios_base::cur ? gptr() - eback()
                                                       : egptr() - eback();
    const off_type to = base + offset;
    if (to < 0 || to > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + to, egptr());
    return pos_type(to);
  }
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
    return seekoff(off_type(position), std::ios_base::beg, which);
  }
};

// The first number of a decimal string element ("40\400" gives 40).
bool FirstDecimal(const gdcm::DataSet& data, const gdcm::Tag& tag, double& out) {
  if (!data.FindDataElement(tag)) return false;
  const gdcm::ByteValue* value = data.GetDataElement(tag).GetByteValue();
  if (value == nullptr || value->GetPointer() == nullptr) return false;
  const char* begin = value->GetPointer();
  const char* end = begin + value->GetLength();
  while (begin < end && (*begin == ' ' || *begin == '+')) ++begin;
  const auto [stop, error] = std::from_chars(begin, end, out);
  return error == std::errc() && stop != begin;
}

// An unsigned short element of the file, or `fallback` when it has none.
template <std::uint16_t Group, std::uint16_t Element>
unsigned FileShort(const gdcm::DataSet& data, unsigned fallback) {
  gdcm::Attribute<Group, Element> attribute;
  if (!data.FindDataElement(attribute.GetTag()) ||
      data.GetDataElement(attribute.GetTag()).IsEmpty())
    return fallback;
  attribute.SetFromDataSet(data);
  return attribute.GetValue();
}

// Where the samples of one frame are and how to read them.
struct SampleLayout {
  unsigned columns = 0;
  unsigned rows = 0;
  unsigned frames = 1;
  unsigned samples = 1;
  unsigned bytes = 1;  // per sample: 1 or 2
  unsigned bitsStored = 8;
  unsigned shift = 0;  // of the stored bits within the sample
  bool isSigned = false;
  bool planar = false;

  std::size_t Pixels() const { return std::size_t(columns) * rows; }
  std::size_t FrameBytes() const { return Pixels() * samples * bytes; }

  // Unsigned values run from 0 to this.
  unsigned Top() const { return (1u << bitsStored) - 1; }
  // What turns a signed value's sign bit round, moving it to start at 0.
  unsigned SignBit() const { return isSigned ? 1u << (bitsStored - 1) : 0; }
  // Channel `c` of pixel `i`: the stored value moved to start at 0 (the
  // sign bit of a signed one flipped).
  unsigned Unsigned(const std::uint8_t* frame, std::size_t i, unsigned c) const {
    const std::size_t index = planar ? c * Pixels() + i : i * samples + c;
    unsigned raw = frame[index];
    if (bytes == 2) {
      std::uint16_t word;
      std::memcpy(&word, frame + 2 * index, 2);
      raw = word;
    }
    return ((raw >> shift) & Top()) ^ SignBit();
  }
  // Channel 0 of the `count` pixels from `first` on, as Unsigned gives them;
  // 16-bit gray rows without the per-pixel choices.
  void GrayValues(const std::uint8_t* frame, std::size_t first, std::size_t count,
                  std::uint16_t* out) const {
    std::size_t x = 0;
    if (bytes == 2) {
      // Four words at a time: the bits a shift brings in from the next word
      // lie above the stored ones, which the mask keeps.
      constexpr std::uint64_t kEach = 0x0001000100010001;
      const std::uint64_t mask = Top() * kEach;
      const std::uint64_t flip = SignBit() * kEach;
      const unsigned by = shift;
      const std::uint8_t* in = frame + 2 * first;
      for (; x + 4 <= count; x += 4) {
        std::uint64_t words;
        std::memcpy(&words, in + 2 * x, 8);
        words = ((words >> by) & mask) ^ flip;
        std::memcpy(out + x, &words, 8);
      }
    }
    for (; x < count; ++x) out[x] = static_cast<std::uint16_t>(Unsigned(frame, first + x, 0));
  }
  // The stored integer of an unsigned value.
  int Value(unsigned value) const { return static_cast<int>(value) - static_cast<int>(SignBit()); }
};

// Widens [least, most] to the values, eight side by side in vector lanes.
void WidenRange(const std::vector<std::uint16_t>& values, unsigned& least, unsigned& most) {
  using Words = std::uint16_t __attribute__((vector_size(16)));
  constexpr std::size_t kLanes = sizeof(Words) / sizeof(std::uint16_t);
  Words low = Words{} + static_cast<std::uint16_t>(least);
  Words high = Words{} + static_cast<std::uint16_t>(most);
  std::size_t x = 0;
  for (; x + kLanes <= values.size(); x += kLanes) {
    Words v;
    std::memcpy(&v, values.data() + x, sizeof v);
    low = v < low ? v : low;
    high = v > high ? v : high;
  }
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    least = std::min<unsigned>(least, low[lane]);
    most = std::max<unsigned>(most, high[lane]);
  }
  for (; x < values.size(); ++x) {
    least = std::min<unsigned>(least, values[x]);
    most = std::max<unsigned>(most, values[x]);
  }
}

// What the child reports before it sends the rows: the header's facts, the
// frame's window and row format, or why it failed.
struct ChildFacts {
  char error[kErrorText];
  int frames;
  SampleLayout layout;
  TPxPixelFormat format;
  double windowCenter;
  double windowWidth;
};

class DicomReader {
 public:
  DicomReader(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params, std::int64_t sizeLimit,
              TPxIOProgress& progress)
      : stream_(stream),
        bitmap_(bitmap),
        params_(params),
        progress_(progress),
        length_(stream.Readable(sizeLimit)) {}

  int Read() {
    try {
      if (LoadFile()) ReadFrame();
    } catch (const std::bad_alloc&) {
      Fail("not enough memory");
    }
    return frames_;
  }

 private:
  bool LoadFile();
  void ReadFrame();
  bool ReadInChild(TPxChildPipe& pipe);
  bool DecodeParsed(TPxChildPipe& pipe);
  bool ReceiveRows(TPxChildPipe& pipe);
  bool Parse();
  bool Acceptable();
  bool Decode();
  bool ChooseFrame();
  void ChooseWindow();
  void ChooseFormat();
  void ChooseGrayLevels();
  void FillParams();
  bool AllocateBitmap();
  bool SendFrame(TPxChildPipe& pipe);
  void CopyGrayRow(const std::uint8_t* frame, std::size_t first, std::uint8_t* out);
  void CopyColourRow(const std::uint8_t* frame, std::size_t first, std::uint8_t* out);

  ChildFacts& Facts() const { return *reinterpret_cast<ChildFacts*>(facts_.Data()); }
  // The rows are sent in the bitmap's pixel format.
  std::size_t RowStride() const {
    return std::size_t(layout_.columns) * (PixelFormatBits(format_) / 8);
  }
  bool Allowed(std::uint64_t bytes) const {
    const std::uint64_t allowed =
        std::max(kAlwaysAllowedBytes, static_cast<std::uint64_t>(length_) * kBytesPerFileByte);
    return bytes <= std::min(allowed, kMaxPixelBytes);
  }
  // In a child the reason goes to this process through the shared facts.
  bool Fail(const std::string& why) {
    if (!inChild_) {
      progress_.Fail("DICOM: " + why);
      return false;
    }
    CopyChildReason(why, Facts().error, kErrorText);
    return false;
  }
  bool Gray() const { return layout_.samples == 1; }
  bool Inverted() const { return photometric_ == gdcm::PhotometricInterpretation::MONOCHROME1; }
  // Gray deeper than a byte is seen through the window.
  bool Windowed() const { return Gray() && layout_.bitsStored > 8; }

  TPxStream& stream_;
  TPxBitmap& bitmap_;
  TPxIOParams& params_;
  TPxIOProgress& progress_;
  const std::int64_t length_;
  TPxLargeBytes file_;
  TPxDicomImageSize stated_;
  TPxSharedMemory facts_;
  bool inChild_ = false;
  TPxPixelFormat format_ = px24RGB;
  gdcm::ImageReader reader_;
  gdcm::Image image_;
  gdcm::PhotometricInterpretation::PIType photometric_ = gdcm::PhotometricInterpretation::UNKNOWN;
  SampleLayout layout_;
  int frames_ = 0;                         // known once the header is read
  TPxLargeBytes pixels_;                   // decoded, when the stored ones cannot serve
  const std::uint8_t* samples_ = nullptr;  // of every frame
  const std::uint8_t* frame_ = nullptr;
  TPxDicomWindow window_;
  std::vector<std::uint8_t> grayLevels_;   // by unsigned value, for 8-bit output
  std::vector<std::uint16_t> grayValues_;  // of the row being copied
  double slope_ = 1;
  double intercept_ = 0;
};

bool DicomReader::LoadFile() {
  if (length_ > kMaxFileBytes) return Fail("the file is too large");
  TPxStreamBlock file = ReadRest(stream_, length_);
  if (file.failure == TPxStreamBlock::Failure::OutOfMemory) return Fail("not enough memory");
  if (file.failure == TPxStreamBlock::Failure::ShortRead) return Fail("the file cannot be read");
  file_ = std::move(file.bytes);
  const std::string refusal = CheckDicomElements({file_.get(), file.length}, stated_);
  if (!refusal.empty()) return Fail(refusal);
  if (!facts_.Map(sizeof(ChildFacts))) return Fail("not enough memory");
  new (facts_.Data()) ChildFacts{};
  return true;
}

// The child's time grows with the size the elements state, when that is
// within the limits.
void DicomReader::ReadFrame() {
  const std::uint64_t columns = stated_.columns;
  const std::uint64_t rows = stated_.rows;
  const bool plausible =
      columns <= kMaxDimension && rows <= kMaxDimension && Allowed(columns * rows);
  const std::uint64_t bytes = plausible ? columns * rows * kMaxBytesPerPixel : 0;
  const auto timeout = kTimeFloor + std::chrono::milliseconds(bytes / kBytesPerMillisecond);
  bool received = false;
  const TPxChildOutcome outcome =
      RunInChildProcess([this](TPxChildPipe& pipe) { return ReadInChild(pipe); }, timeout,
                        [this, &received](TPxChildPipe& pipe) { received = ReceiveRows(pipe); });
  frames_ = Facts().frames;
  if (outcome != TPxChildOutcome::Succeeded) {
    Fail(ChildOutcomeReason(outcome, Facts().error));
  } else if (!received && !progress_.IsAborting()) {
    Fail("the library's rows ended early");
  }
}

bool DicomReader::ReadInChild(TPxChildPipe& pipe) {
  inChild_ = true;
  try {
    const bool read = Parse() && Acceptable();
    Facts().frames = frames_;
    Facts().layout = layout_;
    return read && DecodeParsed(pipe);
  } catch (const std::bad_alloc&) {
    return Fail("not enough memory");
  } catch (...) {
    return Fail("the library failed");
  }
}

// The window and row format go to this process before the rows, after a
// byte that says they follow.
bool DicomReader::DecodeParsed(TPxChildPipe& pipe) {
  if (!Decode() || !ChooseFrame()) return false;
  Facts().layout = layout_;
  if (Windowed()) ChooseWindow();
  ChooseFormat();
  Facts().windowCenter = window_.center;
  Facts().windowWidth = window_.width;
  Facts().format = format_;
  const char rowsFollow = 1;
  return pipe.Send(&rowsFollow, 1) && SendFrame(pipe);
}

// In this process, while the child works: nothing comes when it fails
// before the rows.
bool DicomReader::ReceiveRows(TPxChildPipe& pipe) {
  char rowsFollow = 0;
  if (!pipe.Receive(&rowsFollow, 1)) return false;
  frames_ = Facts().frames;
  FillParams();
  if (!AllocateBitmap()) return false;
  const int height = bitmap_.Height();
  const std::size_t bytes = RowStride();
  if (bytes != static_cast<std::size_t>(bitmap_.PixelBytesPerRow())) return false;
  progress_.StartRows(height);
  for (int y = 0; y < height; ++y) {
    if (!pipe.Receive(bitmap_.Scanline(y), bytes)) return false;
    progress_.RowDone(y + 1);
    if (progress_.IsAborting()) return false;
  }
  return true;
}

bool DicomReader::Parse() {
  SilenceLibrary();
  MemoryBuffer buffer(file_.get(), static_cast<std::size_t>(length_));
  std::istream input(&buffer);
  reader_.SetStream(input);
  if (!reader_.Read()) return Fail("the file holds no image the library can read");
  image_ = reader_.GetImage();
  return true;
}

bool DicomReader::Acceptable() {
  const gdcm::PixelFormat& format = image_.GetPixelFormat();
  layout_.columns = image_.GetColumns();
  layout_.rows = image_.GetRows();
  layout_.frames = image_.GetNumberOfDimensions() > 2 ? image_.GetDimension(2) : 1;
  layout_.samples = format.GetSamplesPerPixel();
  // The library widens the stored bits of files whose unused bits are set;
  // the file's own words keep the samples' range.
  const gdcm::DataSet& data = reader_.GetFile().GetDataSet();
  layout_.bitsStored = FileShort<0x0028, 0x0101>(data, format.GetBitsStored());
  layout_.isSigned = FileShort<0x0028, 0x0103>(data, format.GetPixelRepresentation()) == 1;
  layout_.planar = image_.GetPlanarConfiguration() == 1;
  photometric_ = image_.GetPhotometricInterpretation();
  if (layout_.columns == 0 || layout_.rows == 0 || layout_.frames == 0)
    return Fail("the image has no pixels");
  if (layout_.columns > kMaxDimension || layout_.rows > kMaxDimension)
    return Fail("the image is too large");
  frames_ = static_cast<int>(std::min<unsigned>(layout_.frames, INT32_MAX));
  const unsigned allocated = format.GetBitsAllocated();
  if (allocated != 8 && allocated != 16)
    return Fail(std::to_string(allocated) + "-bit samples are not supported");
  layout_.bytes = allocated / 8;
  const unsigned highBit = FileShort<0x0028, 0x0102>(data, format.GetHighBit());
  if (layout_.bitsStored < 1 || layout_.bitsStored > allocated || highBit >= allocated ||
      highBit + 1 < layout_.bitsStored)
    return Fail("the stored bits do not fit their samples");
  layout_.shift = highBit + 1 - layout_.bitsStored;
  const bool palette = photometric_ == gdcm::PhotometricInterpretation::PALETTE_COLOR;
  if (layout_.samples != 1 && layout_.samples != 3)
    return Fail(std::to_string(layout_.samples) + " samples per pixel are not supported");
  const std::uint64_t bytes = std::uint64_t{layout_.columns} * layout_.rows * layout_.frames *
                              (palette ? 6 : layout_.samples * layout_.bytes);
  if (!Allowed(bytes)) {
    return Fail("a " + std::to_string(layout_.columns) + " x " + std::to_string(layout_.rows) +
                " x " + std::to_string(layout_.frames) +
                " image needs more data than the file holds");
  }
  return true;
}

// Palette colours become red, green and blue words through the file's table.
bool DicomReader::Decode() {
  if (photometric_ == gdcm::PhotometricInterpretation::PALETTE_COLOR) {
    gdcm::ImageApplyLookupTable lookup;
    lookup.SetInput(image_);
    if (!lookup.Apply()) return Fail("the palette cannot be applied");
    image_ = lookup.GetOutput();
    const gdcm::PixelFormat& format = image_.GetPixelFormat();
    if (format.GetSamplesPerPixel() != 3 ||
        (format.GetBitsAllocated() != 8 && format.GetBitsAllocated() != 16))
      return Fail("the palette gives colours that are not supported");
    layout_.samples = 3;
    layout_.bytes = format.GetBitsAllocated() / 8;
    layout_.bitsStored = format.GetBitsAllocated();
    layout_.shift = 0;
    layout_.isSigned = false;
    layout_.planar = false;
    photometric_ = gdcm::PhotometricInterpretation::RGB;
  }
  const std::uint64_t need = std::uint64_t{layout_.frames} * layout_.FrameBytes();
  const gdcm::TransferSyntax& syntax = image_.GetTransferSyntax();
  const gdcm::ByteValue* stored = image_.GetDataElement().GetByteValue();
  const bool shortStore =
      !syntax.IsEncapsulated() && (stored == nullptr || stored->GetLength() < need);
  if (shortStore || image_.GetBufferLength() < need)
    return Fail("the pixel data are shorter than the image");
  // Little-endian gray is read where it is stored: decoding would copy it
  // several times over and at most clear the bits above the stored ones.
  // GE's private syntax stores the pixel data big endian in a little-endian
  // data set.
  if (!syntax.IsEncapsulated() && syntax.GetSwapCode() == gdcm::SwapCode::LittleEndian &&
      syntax != gdcm::TransferSyntax::ImplicitVRBigEndianPrivateGE && Gray()) {
    samples_ = reinterpret_cast<const std::uint8_t*>(stored->GetPointer());
    return true;
  }
  pixels_.reset(static_cast<std::uint8_t*>(AllocateLargeBlock(image_.GetBufferLength())));
  if (pixels_ == nullptr) return Fail("not enough memory");
  if (!image_.GetBuffer(reinterpret_cast<char*>(pixels_.get())))
    return Fail("the pixel data cannot be decoded");
  samples_ = pixels_.get();
  return true;
}

bool DicomReader::ChooseFrame() {
  const int index = params_.ImageIndex;
  if (index < 0 || static_cast<unsigned>(index) >= layout_.frames)
    return Fail("the file has no frame " + std::to_string(index + 1));
  frame_ = samples_ + static_cast<std::size_t>(index) * layout_.FrameBytes();
  return true;
}

void DicomReader::ChooseWindow() {
  slope_ = image_.GetSlope();
  intercept_ = image_.GetIntercept();
  if (!(slope_ != 0) || !std::isfinite(slope_)) slope_ = 1;
  if (!std::isfinite(intercept_)) intercept_ = 0;
  const gdcm::DataSet& data = reader_.GetFile().GetDataSet();
  if (FirstDecimal(data, kWindowCenter, window_.center) &&
      FirstDecimal(data, kWindowWidth, window_.width) && window_.width >= 1 &&
      std::isfinite(window_.center) && std::isfinite(window_.width))
    return;
  // The rescale keeps or turns round the order of the values.
  unsigned least = layout_.Top();
  unsigned most = 0;
  grayValues_.resize(layout_.columns);
  for (unsigned y = 0; y < layout_.rows; ++y) {
    layout_.GrayValues(frame_, std::size_t(y) * layout_.columns, layout_.columns,
                       grayValues_.data());
    WidenRange(grayValues_, least, most);
  }
  const double first = layout_.Value(least) * slope_ + intercept_;
  const double last = layout_.Value(most) * slope_ + intercept_;
  window_ = DicomWindowOfRange(std::min(first, last), std::max(first, last));
}

void DicomReader::ChooseFormat() {
  format_ = px24RGB;
  if (params_.NativePixelFormat) {
    if (Gray())
      format_ = layout_.bitsStored > 8 ? px16g : px8g;
    else if (layout_.bitsStored > 8)
      format_ = pxRGB48;
  }
}

// The 8-bit level of every unsigned value: through the window, or scaled.
void DicomReader::ChooseGrayLevels() {
  grayLevels_.resize(std::size_t{layout_.Top()} + 1);
  for (unsigned value = 0; value <= layout_.Top(); ++value) {
    int level = 0;
    if (Windowed())
      level = ApplyDicomWindow(layout_.Value(value) * slope_ + intercept_, window_, 255);
    else
      level = static_cast<int>(value * 255 / layout_.Top());
    grayLevels_[value] = static_cast<std::uint8_t>(Inverted() ? 255 - level : level);
  }
}

// From the facts the decoding child reported.
void DicomReader::FillParams() {
  layout_ = Facts().layout;
  format_ = Facts().format;
  params_.ImageCount = frames_;
  params_.DicomFrameCount = frames_;
  params_.Width = params_.StoredWidth = static_cast<std::int32_t>(layout_.columns);
  params_.Height = params_.StoredHeight = static_cast<std::int32_t>(layout_.rows);
  params_.BitsPerSample = static_cast<std::int32_t>(layout_.bitsStored);
  params_.SamplesPerPixel = static_cast<std::int32_t>(layout_.samples);
  params_.DicomWindowCenter = Windowed() ? Facts().windowCenter : 0;
  params_.DicomWindowWidth = Windowed() ? Facts().windowWidth : 0;
}

bool DicomReader::AllocateBitmap() {
  const int width = static_cast<int>(layout_.columns);
  const int height = static_cast<int>(layout_.rows);
  if (!bitmap_.Allocate(width, height, Facts().format)) {
    progress_.FailAllocation("DICOM", width, height);
    return false;
  }
  bitmap_.RemoveAlphaChannel();
  return true;
}

// In the child: the frame's rows in the bitmap's pixel format.
bool DicomReader::SendFrame(TPxChildPipe& pipe) {
  if (Gray() && format_ != px16g) ChooseGrayLevels();
  std::vector<std::uint8_t> row(RowStride());
  for (unsigned y = 0; y < layout_.rows; ++y) {
    const std::size_t first = std::size_t(y) * layout_.columns;
    if (Gray())
      CopyGrayRow(frame_, first, row.data());
    else
      CopyColourRow(frame_, first, row.data());
    if (!pipe.Send(row.data(), row.size())) return false;
  }
  return true;
}

// A row's unsigned values first, then their words or levels.
void DicomReader::CopyGrayRow(const std::uint8_t* frame, std::size_t first, std::uint8_t* out) {
  const std::size_t columns = layout_.columns;
  grayValues_.resize(columns);
  layout_.GrayValues(frame, first, columns, grayValues_.data());
  const std::uint16_t* values = grayValues_.data();
  const std::uint8_t* levels = grayLevels_.data();
  switch (format_) {
    case px16g:
      std::memcpy(out, values, 2 * columns);
      return;
    case px8g:
      for (std::size_t x = 0; x < columns; ++x) out[x] = levels[values[x]];
      return;
    default:
      for (std::size_t x = 0; x < columns; ++x)
        out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = levels[values[x]];
      return;
  }
}

// Red, green and blue, or full-range YCbCr as uncompressed files may hold it.
void DicomReader::CopyColourRow(const std::uint8_t* frame, std::size_t first, std::uint8_t* out) {
  const bool words = format_ == pxRGB48;
  const bool ycc = photometric_ == gdcm::PhotometricInterpretation::YBR_FULL &&
                   !image_.GetTransferSyntax().IsEncapsulated();
  const unsigned drop = layout_.bitsStored > 8 ? layout_.bitsStored - 8 : 0;
  for (std::size_t x = 0; x < layout_.columns; ++x) {
    const std::size_t i = first + x;
    unsigned rgb[3];
    for (unsigned c = 0; c < 3; ++c) rgb[c] = layout_.Unsigned(frame, i, c);
    if (words) {
      for (unsigned c = 0; c < 3; ++c) {
        const auto word = static_cast<std::uint16_t>(rgb[c]);
        std::memcpy(out + 6 * x + 2 * c, &word, 2);
      }
      continue;
    }
    for (unsigned& value : rgb) value = std::min(value >> drop, 255u);
    if (ycc) {
      const double y = rgb[0];
      const double cb = rgb[1] - 128.0;
      const double cr = rgb[2] - 128.0;
      rgb[0] = static_cast<unsigned>(std::clamp(y + 1.402 * cr, 0.0, 255.0));
      rgb[1] = static_cast<unsigned>(std::clamp(y - 0.34414 * cb - 0.71414 * cr, 0.0, 255.0));
      rgb[2] = static_cast<unsigned>(std::clamp(y + 1.772 * cb, 0.0, 255.0));
    }
    out[3 * x] = static_cast<std::uint8_t>(rgb[2]);
    out[3 * x + 1] = static_cast<std::uint8_t>(rgb[1]);
    out[3 * x + 2] = static_cast<std::uint8_t>(rgb[0]);
  }
}

}  // namespace

int ReadDicomStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                    std::int64_t sizeLimit, TPxIOProgress& progress) {
  return DicomReader(stream, bitmap, params, sizeLimit, progress).Read();
}
