/*
 * Parses, checks and builds the fixed 26-byte big-endian header that opens a Photoshop file. Read
 * fills the fields from a cursor and marks a wrong signature by setting version to 0. Unsupported
 * turns that, and any bad channel count, size, mode or depth, into a message, checking the version
 * first. Write lays the same fields out again at the same offsets.
 */
#include "codecs/psd/PsdHeader.h"

#include <cstring>

#include "base/Endian.h"

namespace {

constexpr char kSignature[] = "8BPS";
constexpr std::size_t kSignatureSize = 4;
constexpr std::size_t kReservedSize = 6;

bool KnownMode(std::uint16_t mode) {
  return mode == psdBitmap || mode == psdGray || mode == psdIndexed || mode == psdRgb ||
         mode == psdCmyk || mode == psdDuotone;
}

}  // namespace

// The signature is compared only after every field is read, so the other fields are still filled;
// version 0 is what Unsupported reports as a missing header.
void TPxPsdHeader::Read(TPxByteCursor& in) {
  const auto signature = in.Bytes(kSignatureSize);
  version = in.U16BE();
  in.Skip(kReservedSize);
  channels = in.U16BE();
  height = in.U32BE();
  width = in.U32BE();
  depth = in.U16BE();
  mode = in.U16BE();
  if (signature.size() != kSignatureSize || std::memcmp(signature.data(), kSignature, 4) != 0)
    version = 0;
}

// Offsets: signature 0, version 4, six zero reserved bytes at 6, channels 12, height 14, width 18,
// depth 22, mode 24; out must hold kSize bytes.
void TPxPsdHeader::Write(std::uint8_t* out) const {
  std::memcpy(out, kSignature, kSignatureSize);
  StoreBE16(out + 4, version);
  std::memset(out + 6, 0, kReservedSize);
  StoreBE16(out + 12, channels);
  StoreBE32(out + 14, height);
  StoreBE32(out + 18, width);
  StoreBE16(out + 22, depth);
  StoreBE16(out + 24, mode);
}

// Bitmap, gray, indexed and duotone each count as one colour channel.
int TPxPsdHeader::ColourChannels() const {
  switch (mode) {
    case psdRgb: return 3;
    case psdCmyk: return 4;
    default: return 1;
  }
}

std::string TPxPsdHeader::Unsupported() const {
  if (version == 2) return "large document files are not supported";
  if (version != 1) return "the file does not start with a Photoshop header";
  if (channels < 1 || channels > kMaxChannels)
    return "the header declares " + std::to_string(channels) + " channels";
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    return "the header declares a " + std::to_string(width) + " x " + std::to_string(height) +
           " image";
  if (!KnownMode(mode)) return "colour mode " + std::to_string(mode) + " is not supported";
  // Depth 1 is allowed only in bitmap mode, and bitmap mode only with depth 1; any other depth
  // must be 8 or 16. Example: gray at depth 1 or bitmap at depth 8 both fail.
  if ((mode == psdBitmap) != (depth == 1) || (depth != 1 && depth != 8 && depth != 16))
    return std::to_string(depth) + " bits per channel in colour mode " + std::to_string(mode) +
           " are not supported";
  // Example: RGB with 2 channels fails, while RGB with 5 passes and leaves two extra channels.
  if (channels < ColourChannels())
    return "colour mode " + std::to_string(mode) + " needs " + std::to_string(ColourChannels()) +
           " channels, the file has " + std::to_string(channels);
  return {};
}
