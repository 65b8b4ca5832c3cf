// JPEG 2000 writing over OpenJPEG: the bitmap becomes one plane per
// component, encoded with the settings of the library's own tool.
#include <algorithm>
#include <cstring>
#include <vector>

#include "codecs/common/RgbSource.h"
#include "codecs/jpeg2000/Jpeg2000.h"
#include "codecs/jpeg2000/Jpeg2000Library.h"

namespace {

// Six resolutions means five wavelet levels, unless Resolutions lowers the count for a small
// image.
constexpr int kDefaultResolutions = 6;
// Images of 1 << 20 pixels or more, such as 1024 x 1024, are encoded with more threads.
constexpr std::uint64_t kThreadedPixels = 1 << 20;
// 255 * 257 = 65535, so full 8-bit alpha stays full at 16 bits.
constexpr int kAlphaWordScale = 257;  // 8-bit alpha beside 16-bit colour

// What the writer stores: colour components of one depth, maybe alpha.
struct Layout {
  int colours = 3;
  int precision = 8;
  bool alpha = false;
  int Components() const { return colours + (alpha ? 1 : 0); }
};

// Formats other than 8- and 16-bit gray and 48-bit colour arrive as 8-bit colour through Source,
// so they map to three 8-bit components.
Layout LayoutOf(const TPxBitmap& source, bool alpha) {
  switch (source.PixelFormat()) {
    case px8g:
      return {1, 8, alpha};
    case px16g:
      return {1, 16, alpha};
    case pxRGB48:
      return {3, 16, alpha};
    default:
      return {3, 8, alpha};
  }
}

// Fewer wavelet levels for small images: each level halves the size.
int Resolutions(int width, int height) {
  int levels = kDefaultResolutions;
  while (levels > 1 && (1 << (levels - 1)) > std::min(width, height)) --levels;
  return levels;
}

class Jpeg2000Writer {
 public:
  Jpeg2000Writer(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params, TPxJpeg2000Kind kind,
                 TPxIOProgress& progress)
      : bitmap_(bitmap), params_(params), kind_(kind), progress_(progress) {
    place_.stream = &stream;
    place_.start = stream.Position();
  }

  void Write() {
    // The layout comes from the source, which may be a converted copy, so it describes the pixels
    // that are actually encoded.
    const TPxBitmap& source = Source();
    const Layout layout = LayoutOf(source, bitmap_.HasAlphaChannel());
    if (!CreateImage(source, layout)) return;
    FillPlanes(source, layout);
    if (progress_.IsAborting()) return;
    if (!Encode()) return;
    // The params are reported only after a successful encode.
    params_.BitsPerSample = layout.precision;
    params_.SamplesPerPixel = layout.Components();
  }

 private:
  const TPxBitmap& Source() {
    const TPxPixelFormat format = bitmap_.PixelFormat();
    // Gray, 16-bit gray and 48-bit colour are encoded as they stand. Any other format goes through
    // RgbSource with copy_, a member that lives as long as the writer.
    if (format == px8g || format == px16g || format == pxRGB48) return bitmap_;
    return RgbSource(bitmap_, copy_);
  }
  bool CreateImage(const TPxBitmap& source, const Layout& layout);
  void FillPlanes(const TPxBitmap& source, const Layout& layout);
  bool Encode();
  void Fail(const char* fallback) { progress_.Fail(messages_.Reason(fallback)); }

  TPxBitmap& bitmap_;
  TPxIOParams& params_;
  TPxJpeg2000Kind kind_;
  TPxIOProgress& progress_;
  TPxBitmap copy_;
  Jpeg2000StreamPlace place_;
  Jpeg2000Messages messages_;
  Jpeg2000Image image_;
};

bool Jpeg2000Writer::CreateImage(const TPxBitmap& source, const Layout& layout) {
  // Every component is full size, with no subsampling and the layout's precision. memset leaves
  // each one unsigned and at origin 0.
  std::vector<opj_image_cmptparm_t> parts(static_cast<std::size_t>(layout.Components()));
  for (opj_image_cmptparm_t& part : parts) {
    std::memset(&part, 0, sizeof part);
    part.dx = part.dy = 1;
    part.w = static_cast<OPJ_UINT32>(source.Width());
    part.h = static_cast<OPJ_UINT32>(source.Height());
    part.prec = static_cast<OPJ_UINT32>(layout.precision);
  }
  const OPJ_COLOR_SPACE space = layout.colours == 1 ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB;
  image_.reset(opj_image_create(static_cast<OPJ_UINT32>(parts.size()), parts.data(), space));
  if (!image_) {
    progress_.FailAllocation("JPEG 2000", source.Width(), source.Height());
    return false;
  }
  // Resolutions and the thread choice in Encode both read x1 and y1.
  image_->x1 = static_cast<OPJ_UINT32>(source.Width());
  image_->y1 = static_cast<OPJ_UINT32>(source.Height());
  // The component after the colours, index 1 or 3, carries the alpha flag.
  if (layout.alpha) image_->comps[layout.colours].alpha = 1;
  return true;
}

void Jpeg2000Writer::FillPlanes(const TPxBitmap& source, const Layout& layout) {
  const int width = source.Width();
  const int height = source.Height();
  TPxBitmap* alpha = layout.alpha ? bitmap_.AlphaChannel() : nullptr;
  progress_.StartRows(height);
  for (int y = 0; y < height && !progress_.IsAborting(); ++y) {
    // Each plane holds width samples per row, so row y starts at y * width.
    const std::size_t at = static_cast<std::size_t>(y) * width;
    const std::uint8_t* row = source.Scanline(y);
    if (layout.precision == 16) {
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < layout.colours; ++c) {
          std::uint16_t word;
          // 16-bit rows interleave native-endian words in component order, and memcpy reads them
          // without needing alignment.
          std::memcpy(&word, row + (x * layout.colours + c) * 2, sizeof word);
          image_->comps[c].data[at + x] = word;
        }
      }
    } else if (layout.colours == 1) {
      for (int x = 0; x < width; ++x) image_->comps[0].data[at + x] = row[x];
    } else {
      OPJ_INT32* red = image_->comps[0].data + at;
      OPJ_INT32* green = image_->comps[1].data + at;
      OPJ_INT32* blue = image_->comps[2].data + at;
      for (int x = 0; x < width; ++x, row += 3) {
        // 8-bit colour rows hold blue, green, red, so the bytes are sent back into red-first
        // planes.
        blue[x] = row[0];
        green[x] = row[1];
        red[x] = row[2];
      }
    }
    if (alpha != nullptr) {
      const std::uint8_t* a = alpha->Scanline(y);
      const int scale = layout.precision == 16 ? kAlphaWordScale : 1;
      OPJ_INT32* out = image_->comps[layout.colours].data + at;
      for (int x = 0; x < width; ++x) out[x] = a[x] * scale;
    }
    progress_.RowDone(y + 1);
  }
}

bool Jpeg2000Writer::Encode() {
  opj_cparameters_t parameters;
  opj_set_default_encoder_parameters(&parameters);
  const int rate = params_.Jpeg2000Rate;
  // One quality layer. A rate above 1 asks for lossy irreversible coding at that compression
  // ratio, so 20 means about 20:1. A rate of 0 or 1 gives rate 0, which is lossless reversible
  // coding.
  parameters.tcp_numlayers = 1;
  parameters.tcp_rates[0] = rate > 1 ? static_cast<float>(rate) : 0;
  parameters.cp_disto_alloc = 1;
  parameters.irreversible = rate > 1 ? 1 : 0;
  // The component transform needs three components, so it is on for colour and colour with alpha
  // but off for gray with alpha.
  parameters.tcp_mct = image_->numcomps >= 3 ? 1 : 0;
  parameters.numresolution =
      Resolutions(static_cast<int>(image_->x1), static_cast<int>(image_->y1));

  Jpeg2000Codec codec(opj_create_compress(Jpeg2000CodecFormat(kind_)));
  Jpeg2000StreamHandle output = OpenJpeg2000Output(place_);
  if (!codec || !output) {
    Fail("the library cannot start");
    return false;
  }
  RouteJpeg2000Messages(codec.get(), messages_);
  const std::uint64_t pixels = std::uint64_t{image_->x1} * image_->y1;
  // The && chain stops at the first step that fails.
  const bool encoded =
      opj_setup_encoder(codec.get(), &parameters, image_.get()) &&
      opj_codec_set_threads(codec.get(), Jpeg2000Threads(pixels >= kThreadedPixels)) &&
      opj_start_compress(codec.get(), image_.get(), output.get()) &&
      opj_encode(codec.get(), output.get()) && opj_end_compress(codec.get(), output.get());
  // Checked first, so a failed stream write is reported as a write failure rather than as an
  // encoding one.
  if (place_.writeFailed) {
    progress_.FailWrite(*place_.stream);
    return false;
  }
  if (!encoded) Fail("the image cannot be encoded");
  return encoded;
}

}  // namespace

void WriteJpeg2000Stream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params,
                         TPxJpeg2000Kind kind, TPxIOProgress& progress) {
  Jpeg2000Writer(stream, bitmap, params, kind, progress).Write();
}
