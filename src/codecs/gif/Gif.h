#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"
#include "bitmap/Mask.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

// Block introducers and labels of the file.
constexpr std::uint8_t kGifExtension = 0x21;        // "!"
constexpr std::uint8_t kGifImageDescriptor = 0x2C;  // ","
constexpr std::uint8_t kGifTrailer = 0x3B;          // ";"
constexpr std::uint8_t kGifControlLabel = 0xF9;
constexpr std::uint8_t kGifCommentLabel = 0xFE;
constexpr std::uint8_t kGifBlockTerminator = 0;
constexpr std::uint8_t kGifTableFlag = 0x80;  // screen and image descriptor
constexpr std::uint8_t kGifInterlaceFlag = 0x40;
constexpr std::uint8_t kGifTableSizeMask = 7;
constexpr std::uint8_t kGifTransparentFlag = 1;  // control extension
constexpr int kGifHeaderSize = 13;               // signature and screen descriptor
constexpr int kGifSignatureSize = 6;
constexpr int kGifControlSize = 4;
// LZW data describes at most this many pixels per byte (3-bit codes of
// strings up to 4096 indices); a frame or screen asking more is hostile.
constexpr std::int64_t kGifMaxPixelsPerDataByte = 4096 * 8 / 3;

// Values of a graphic control extension.
struct TGifControl {
  std::uint8_t packed = 0;
  int delay = 0;
  int transparentIndex = 0;
};

// The frames of a GIF found in one pass: where each frame's image
// descriptor starts, the control extension in force for it, and the
// comments of the whole file.
struct TGifFrameIndex {
  struct Frame {
    std::int64_t descriptor = 0;  // stream position after the introducer
    TGifControl control;
  };
  std::vector<Frame> frames;
  std::vector<std::string> comments;
};

// Walks the GIF at the stream's position once, decoding no pixels. False
// when the file is not laid out so that a frame read from its indexed place
// gives what ReadGifStream gives (a damaged header, control extension or
// descriptor); the frames are then read with ReadGifStream.
bool IndexGifStream(TPxStream& stream, TGifFrameIndex& index);

// ReadGifStream of frame GifImageIndex of an indexed GIF at the stream's
// position, without parsing the frames before it; transparency is kept and
// the pixels are read.
void ReadIndexedGifFrame(TPxStream& stream, const TGifFrameIndex& index, TPxBitmap& bitmap,
                         std::unique_ptr<TPxMask>& alphaMask, TPxIOProgress& progress,
                         TPxIOParams& parameters);

// Reads frame GifImageIndex of the GIF at the stream's position into
// `bitmap` (at the frame's own size) and the record, and counts the frames
// into `frameCount`. A frame with a transparent index in use gives a new
// `alphaMask` unless `ignoreTransparency`. `headerOnly`: fill the record
// only. Failure sets Aborting.
void ReadGifStream(TPxStream& stream, TPxBitmap& bitmap, int& frameCount,
                   bool ignoreTransparency, std::unique_ptr<TPxMask>& alphaMask, bool headerOnly,
                   TPxIOProgress& progress, TPxIOParams& parameters);

// Writes `bitmap` as a complete one-frame GIF at the stream's position,
// reducing it to 2^BitsPerSample colours. A short write sets Aborting.
void WriteGifStream(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& parameters,
                    TPxIOProgress& progress);
