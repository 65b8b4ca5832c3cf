// JPEG 2000 reading over OpenJPEG: the header is checked against the data
// before the library decodes (and allocates) the components.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/jpeg2000/Jpeg2000.h"
#include "codecs/jpeg2000/Jpeg2000Library.h"

namespace {

// Gray, gray with alpha, colour and colour with alpha: Gray() and HasAlpha() tell these four cases
// apart by the count alone.
constexpr OPJ_UINT32 kMaxComponents = 4;
// Up to 16 bits, the offsets, maxima and scaling products in ComponentSampler stay within int. At
// 15 bits, Word's 32767 * 65535 is 2147385345, just below INT32_MAX.
constexpr OPJ_UINT32 kMaxPrecision = 16;
// Samples always allowed, and per byte of data beyond that: a flat picture
// compresses to almost nothing, a hostile header must not claim gigabytes.
constexpr std::uint64_t kAlwaysAllowedSamples = std::uint64_t{16} << 20;
// At 16384 samples per byte, a 1 KiB file just reaches the 16 Mi-sample floor, and a 100 KiB file
// allows 1677721600 samples.
constexpr std::uint64_t kSamplesPerByte = 16384;
// Files this large are decoded with every core.
constexpr std::int64_t kThreadedBytes = 256 * 1024;

// One component seen at the image's pixel grid, scaled to 8 or 16 bits.
class ComponentSampler {
 public:
  // Signed samples are lifted by half their range, so 8-bit -128..127 becomes 0..255. The sample
  // index for each image column is worked out once here, so a component with dx 2 repeats each
  // sample over two columns. The sampler keeps a reference to `comp`, so the image must outlive
  // it.
  ComponentSampler(const opj_image_t& image, const opj_image_comp_t& comp)
      : comp_(comp),
        offset_(comp.sgnd ? 1 << (comp.prec - 1) : 0),
        max_((1 << comp.prec) - 1),
        columns_(image.x1 - image.x0) {
    for (OPJ_UINT32 x = 0; x < columns_.size(); ++x)
      columns_[x] = Index(image.x0 + x, comp.dx, comp.x0, comp.w);
    rowOrigin_ = image.y0;
  }

  // Must run before Value for each row; it points row_ at the component row that covers image row
  // y.
  void StartRow(OPJ_UINT32 y) {
    row_ = comp_.data + std::size_t{Index(rowOrigin_ + y, comp_.dy, comp_.y0, comp_.h)} * comp_.w;
  }
  int Value(OPJ_UINT32 x) const {
    // Decoded values can fall outside the precision's range, so the sum is clamped to 0..max_.
    const std::int64_t v = std::int64_t{row_[columns_[x]]} + offset_;
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, max_));
  }
  std::uint8_t Byte(OPJ_UINT32 x) const {
    const int v = Value(x);
    // At 8 bits or more, the top 8 bits are kept: 12-bit 4095 >> 4 is 255. Below 8 bits the value
    // is scaled up, so 4-bit 7 becomes 7 * 255 / 15 = 119.
    if (comp_.prec >= 8) return static_cast<std::uint8_t>(v >> (comp_.prec - 8));
    return static_cast<std::uint8_t>(v * 255 / max_);
  }
  std::uint16_t Word(OPJ_UINT32 x) const {
    const int v = Value(x);
    if (comp_.prec == 16) return static_cast<std::uint16_t>(v);
    // Shallower samples are stretched over the full range: 8-bit 128 becomes 128 * 65535 / 255 =
    // 32896.
    return static_cast<std::uint16_t>(v * 65535 / max_);
  }

 private:
  // The sample of the component that covers reference-grid position `at`.
  static OPJ_UINT32 Index(OPJ_UINT32 at, OPJ_UINT32 step, OPJ_UINT32 origin, OPJ_UINT32 count) {
    // Image column 5 of a component with dx 2 and origin 0 is sample 2. The result is clamped into
    // 0..count-1; Decode has already refused a zero count, which would make count - 1 wrap.
    const OPJ_UINT32 sample = at / step;
    const OPJ_UINT32 index = sample > origin ? sample - origin : 0;
    return std::min(index, count - 1);
  }

  const opj_image_comp_t& comp_;
  int offset_;
  int max_;
  std::vector<OPJ_UINT32> columns_;
  OPJ_UINT32 rowOrigin_ = 0;
  const OPJ_INT32* row_ = nullptr;
};

class Jpeg2000Reader {
 public:
  Jpeg2000Reader(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params, TPxJpeg2000Kind kind,
                 std::int64_t sizeLimit, TPxIOProgress& progress)
      : bitmap_(bitmap), params_(params), kind_(kind), progress_(progress) {
    place_.stream = &stream;
    place_.start = stream.Position();
    // This readable length drives both the thread choice in ReadHeader and the sample budget in
    // Acceptable.
    place_.length = stream.Readable(sizeLimit);
  }

  void Read() {
    // Each step reports its own failure through progress_. The params are filled only once the
    // image has decoded, and pixels are copied only into a bitmap that was allocated.
    if (!ReadHeader() || !Acceptable() || !Decode()) return;
    FillParams();
    if (!AllocateBitmap()) return;
    CopyPixels();
  }

 private:
  bool ReadHeader();
  bool Acceptable();
  bool Decode();
  void FillParams();
  bool AllocateBitmap();
  void CopyPixels();
  void CopyRow8(std::vector<ComponentSampler>& samplers, OPJ_UINT32 y);
  void CopyRow16(std::vector<ComponentSampler>& samplers, OPJ_UINT32 y);
  void CopyAlpha(ComponentSampler& sampler, OPJ_UINT32 y);
  // Returns false so a step can end with return Fail(...). The library's own error message takes
  // precedence over `fallback`.
  bool Fail(const std::string& fallback) {
    progress_.Fail(messages_.Reason(fallback));
    return false;
  }

  OPJ_UINT32 Width() const { return image_->x1 - image_->x0; }
  OPJ_UINT32 Height() const { return image_->y1 - image_->y0; }
  OPJ_UINT32 Components() const { return image_->numcomps; }
  bool Gray() const { return Components() <= 2; }
  // The last component counts as alpha from the count alone; the components' own alpha field is
  // not read.
  bool HasAlpha() const { return Components() == 2 || Components() == 4; }
  OPJ_UINT32 ColourComponents() const { return Gray() ? 1 : 3; }

  TPxBitmap& bitmap_;
  TPxIOParams& params_;
  TPxJpeg2000Kind kind_;
  TPxIOProgress& progress_;
  Jpeg2000StreamPlace place_;
  Jpeg2000Messages messages_;
  Jpeg2000Codec codec_;
  Jpeg2000StreamHandle input_;
  Jpeg2000Image image_;
};

bool Jpeg2000Reader::ReadHeader() {
  codec_.reset(opj_create_decompress(Jpeg2000CodecFormat(kind_)));
  input_ = OpenJpeg2000Input(place_);
  if (!codec_ || !input_) return Fail("the library cannot start");
  // Routed before setup and header reading, so their errors become the failure reason.
  RouteJpeg2000Messages(codec_.get(), messages_);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (!opj_setup_decoder(codec_.get(), &parameters)) return Fail("the library cannot start");
  opj_codec_set_threads(codec_.get(), Jpeg2000Threads(place_.length >= kThreadedBytes));
  opj_image_t* image = nullptr;
  const bool read = opj_read_header(input_.get(), codec_.get(), &image);
  // The image is taken over before the check, so one the library handed back alongside a failed
  // read is still destroyed.
  image_.reset(image);
  if (!read || !image_) return Fail("the header cannot be read");
  return true;
}

// Only what the bitmap can show, and no more samples than the data can
// plausibly describe.
bool Jpeg2000Reader::Acceptable() {
  // Width() and Height() subtract unsigned bounds, so an empty or inverted box would wrap to a
  // huge size.
  if (image_->x1 <= image_->x0 || image_->y1 <= image_->y0)
    return Fail("the image has no pixels");
  // This keeps each side at most 268435455, so it stays positive when cast to int for the params
  // and the bitmap.
  if (Width() > INT32_MAX / 8 || Height() > INT32_MAX / 8) return Fail("the image is too large");
  if (Components() < 1 || Components() > kMaxComponents)
    return Fail(std::to_string(Components()) + " components are not supported");
  // Samples are copied without colour conversion, so colour spaces whose components are not gray
  // or RGB are refused.
  if (image_->color_space == OPJ_CLRSPC_SYCC || image_->color_space == OPJ_CLRSPC_EYCC ||
      image_->color_space == OPJ_CLRSPC_CMYK)
    return Fail("colour space " + std::to_string(image_->color_space) + " is not supported");
  for (OPJ_UINT32 i = 0; i < Components(); ++i) {
    const opj_image_comp_t& comp = image_->comps[i];
    // A precision of 0 would shift the signed offset by -1 and make max_ zero, which Byte and Word
    // divide by.
    if (comp.prec < 1 || comp.prec > kMaxPrecision)
      return Fail(std::to_string(comp.prec) + "-bit samples are not supported");
    if (comp.dx == 0 || comp.dy == 0) return Fail("a component has no sampling step");
  }
  // In 64 bits even 2^28 x 2^28 x 4 cannot overflow. A 10000 x 10000 RGB image, 300000000 samples,
  // needs at least 18311 bytes of data.
  const std::uint64_t samples = std::uint64_t{Width()} * Height() * Components();
  const std::uint64_t allowed = std::max(
      kAlwaysAllowedSamples, static_cast<std::uint64_t>(place_.length) * kSamplesPerByte);
  if (samples > allowed) {
    // Reported directly, because the library gave no message for this case.
    progress_.Fail("JPEG 2000: a " + std::to_string(Width()) + " x " + std::to_string(Height()) +
                   " image needs more data than the file holds");
    return false;
  }
  return true;
}

bool Jpeg2000Reader::Decode() {
  if (!opj_decode(codec_.get(), input_.get(), image_.get()) ||
      !opj_end_decompress(codec_.get(), input_.get()))
    return Fail("the image data cannot be decoded");
  for (OPJ_UINT32 i = 0; i < Components(); ++i) {
    const opj_image_comp_t& comp = image_->comps[i];
    // ComponentSampler reads data and clamps to w - 1 and h - 1, so each component must hold
    // samples.
    if (comp.data == nullptr || comp.w == 0 || comp.h == 0)
      return Fail("a component holds no samples");
  }
  return true;
}

void Jpeg2000Reader::FillParams() {
  params_.ImageCount = 1;
  params_.Width = params_.StoredWidth = static_cast<std::int32_t>(Width());
  params_.Height = params_.StoredHeight = static_cast<std::int32_t>(Height());
  params_.BitsPerSample = static_cast<std::int32_t>(image_->comps[0].prec);
  params_.SamplesPerPixel = static_cast<std::int32_t>(Components());
  params_.InputIccProfile.Clear();
  if (image_->icc_profile_buf != nullptr && image_->icc_profile_len > 0)
    params_.InputIccProfile.Data.assign(image_->icc_profile_buf,
                                        image_->icc_profile_buf + image_->icc_profile_len);
}

bool Jpeg2000Reader::AllocateBitmap() {
  TPxPixelFormat format = px24RGB;
  // Without NativePixelFormat every image becomes 24-bit colour. With it, gray stays gray, and a
  // depth over 8 bits in the first component picks 16-bit gray or 48-bit colour, so 12-bit RGB
  // gives pxRGB48.
  if (params_.NativePixelFormat) {
    const bool deep = image_->comps[0].prec > 8;
    if (Gray()) format = deep ? px16g : px8g;
    else if (deep) format = pxRGB48;
  }
  const int width = static_cast<int>(Width());
  const int height = static_cast<int>(Height());
  // When the image has alpha, a null alpha channel from the bitmap also counts as an allocation
  // failure.
  if (!bitmap_.Allocate(width, height, format) || (HasAlpha() && !bitmap_.AlphaChannel())) {
    progress_.FailAllocation("JPEG 2000", width, height);
    return false;
  }
  if (HasAlpha()) bitmap_.AlphaChannel()->SetAllMax(false);
  else bitmap_.RemoveAlphaChannel();
  return true;
}

void Jpeg2000Reader::CopyPixels() {
  std::vector<ComponentSampler> samplers;
  // Samplers are built only after decoding, because each one points into its component's data.
  for (OPJ_UINT32 i = 0; i < Components(); ++i) samplers.emplace_back(*image_, image_->comps[i]);
  const bool words = bitmap_.PixelFormat() == px16g || bitmap_.PixelFormat() == pxRGB48;
  progress_.StartRows(static_cast<int>(Height()));
  for (OPJ_UINT32 y = 0; y < Height() && !progress_.IsAborting(); ++y) {
    for (ComponentSampler& sampler : samplers) sampler.StartRow(y);
    if (words) CopyRow16(samplers, y);
    else CopyRow8(samplers, y);
    if (HasAlpha()) CopyAlpha(samplers.back(), y);
    progress_.RowDone(static_cast<int>(y) + 1);
  }
}

void Jpeg2000Reader::CopyRow8(std::vector<ComponentSampler>& samplers, OPJ_UINT32 y) {
  std::uint8_t* out = bitmap_.Scanline(static_cast<int>(y));
  const ComponentSampler& red = samplers[0];
  // A gray image uses component 0 for all three channels.
  const ComponentSampler& green = samplers[Gray() ? 0 : 1];
  const ComponentSampler& blue = samplers[Gray() ? 0 : 2];
  if (bitmap_.PixelFormat() == px8g) {
    for (OPJ_UINT32 x = 0; x < Width(); ++x) out[x] = red.Byte(x);
    return;
  }
  // The 24-bit layout stores blue, green and red in that byte order.
  for (OPJ_UINT32 x = 0; x < Width(); ++x, out += 3) {
    out[0] = blue.Byte(x);
    out[1] = green.Byte(x);
    out[2] = red.Byte(x);
  }
}

void Jpeg2000Reader::CopyRow16(std::vector<ComponentSampler>& samplers, OPJ_UINT32 y) {
  std::uint8_t* out = bitmap_.Scanline(static_cast<int>(y));
  const OPJ_UINT32 colours = ColourComponents();
  for (OPJ_UINT32 x = 0; x < Width(); ++x) {
    // Unlike the 8-bit path, 16-bit words go in component order, red first, as native-endian
    // values. memcpy needs no alignment of the scanline.
    for (OPJ_UINT32 c = 0; c < colours; ++c, out += 2) {
      const std::uint16_t word = samplers[c].Word(x);
      std::memcpy(out, &word, sizeof word);
    }
  }
}

void Jpeg2000Reader::CopyAlpha(ComponentSampler& sampler, OPJ_UINT32 y) {
  std::uint8_t* out = bitmap_.AlphaChannel()->Scanline(static_cast<int>(y));
  // Alpha is always written as 8 bits, even beside 16-bit colour.
  for (OPJ_UINT32 x = 0; x < Width(); ++x) out[x] = sampler.Byte(x);
}

}  // namespace

void ReadJpeg2000Stream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                        TPxJpeg2000Kind kind, std::int64_t sizeLimit, TPxIOProgress& progress) {
  Jpeg2000Reader(stream, bitmap, params, kind, sizeLimit, progress).Read();
}
