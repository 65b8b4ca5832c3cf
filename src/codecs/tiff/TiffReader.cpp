/*
 * Reads one page of a TIFF stream into a bitmap and an optional alpha mask, and copies the page's
 * tags into the I/O record. ReadTiffStream reads the header, walks the IFD chain to count pages
 * and find the wanted one, and may swap in a SubIFD. It then reads the layout and fills the
 * record, and rejects pages too large for the data the file holds before it allocates anything.
 * DecodePage sends the page to the JPEG, strip or tile decoders. Afterwards the ICC profile is
 * applied or marked, and the page may be turned upright. CountTiffPages runs the same path with no
 * bitmap, only for the page count.
 */
#include "codecs/tiff/TiffReader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "bitmap/Bitmap.h"
#include "bitmap/Orientation.h"
#include "codecs/common/Resolution.h"
#include "codecs/tiff/TiffExifReader.h"
#include "codecs/tiff/TiffIfd.h"
#include "codecs/tiff/TiffJpeg.h"
#include "codecs/tiff/TiffLayout.h"
#include "codecs/tiff/TiffPhotometric.h"
#include "codecs/tiff/TiffStripDecoder.h"
#include "io/ColorConversion.h"
#include "io/ColorManagement.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

namespace {

// ReadResolution multiplies values in this unit by kCentimetresPerInch so that the record always
// holds per-inch values.
constexpr std::uint32_t kUnitCentimetre = 3;
// A preview refuses a page wider or taller than this.
constexpr std::uint32_t kPreviewLimit = 400;
// The largest int32 value, so widths and heights cast to int for the record and for Allocate stay
// positive.
constexpr std::uint32_t kMaxDimension = std::numeric_limits<std::int32_t>::max();
constexpr std::uint32_t kMaxBits = 16;
// IsOldJpegPage accepts only jpegProc values below this one.
constexpr std::uint32_t kJpegProcLossless = 2;  // old-style JPEG processes below are DCT
// A page may decode to at most this many bytes per byte of strip data, and
// always to this many bytes: enough for every TIFF codec on real images,
// but a small file cannot ask for gigabytes.
constexpr std::uint64_t kMaxExpansion = 8192;
// 4 MiB. For example, a page with 1000 reachable strip bytes gets a limit of max(4194304, 8192000)
// = 8192000 bytes.
constexpr std::uint64_t kAlwaysAllowedBytes = std::uint64_t{4} << 20;

// Tiled pages decode only into these formats; DecodePage fails for any other.
constexpr TPxPixelFormatSet kTileFormats{px24RGB, px1g, px8g, px8p, px16g};

// Maps the layout's compression tag to the record's tc code; an unknown tag gives tcOther.
std::uint8_t CompressionOf(const TPxTiffLayout& layout) {
  switch (layout.compression) {
    case kTiffCompressNone:
      return tcNone;
    case kTiffCompressCcittRle:
      return tcCcittHuffman;
    case kTiffCompressCcittT4:
      // Bit 0 of the T4 options set means 2D coding; clear means 1D.
      return (layout.t4Options & 1) != 0 ? tcG3Fax2D : tcG3Fax1D;
    case kTiffCompressCcittT6:
      return tcG4Fax;
    case kTiffCompressLzw:
      return tcLzw;
    case kTiffCompressOldJpeg:
      return tcOldJpeg;
    case kTiffCompressJpeg:
      return tcJpeg;
    case kTiffCompressAdobeDeflate:
      return tcDeflate;
    case kTiffCompressPackBits:
      return tcPackBits;
    case kTiffCompressDeflate:
      return tcZip;
    default:
      return tcOther;
  }
}

void ReadResolution(const TPxTiffLayout& layout, TPxIOParams& params) {
  const double factor = layout.resolutionUnit == kUnitCentimetre ? kCentimetresPerInch : 1;
  const double x = layout.xResolution * factor;
  const double y = layout.yResolution * factor;
  const auto dpi = [](double v) {
    const double rounded = std::round(v);
    // Written as a negated range test so that NaN, whose comparisons are all false, also falls
    // back to kDefaultDpi, as do values that round below 1 (0.4 gives 0) and values above int's
    // range.
    if (!(rounded >= 1 && rounded <= std::numeric_limits<int>::max())) return kDefaultDpi;
    return static_cast<int>(rounded);
  };
  params.SetDpiX(dpi(x));
  params.SetDpiY(dpi(y));
  params.ExifXResolution = x;
  params.ExifYResolution = y;
  params.ExifResolutionUnit = static_cast<int>(layout.resolutionUnit);
  const auto position = [](double v) {
    // Non-finite or out-of-range positions become 0; the cast truncates toward zero.
    return std::isfinite(v) && std::abs(v) < std::numeric_limits<int>::max() ? static_cast<int>(v)
                                                                             : 0;
  };
  params.TiffXPos = position(layout.xPosition * factor);
  params.TiffYPos = position(layout.yPosition * factor);
}

// Copies the page's text tags, page numbering, ICC profile, XMP, annotations and IPTC into the
// record.
void ReadMetadata(const TPxTiffIfd& ifd, TPxIOParams& params) {
  params.TiffDocumentName = ifd.Ascii(kTagDocumentName);
  params.TiffImageDescription = ifd.Ascii(kTagImageDescription);
  params.ExifImageDescription = params.TiffImageDescription;
  params.TiffPageName = ifd.Ascii(kTagPageName);
  // The page number tag holds two values: index 0 is this page's number and index 1 is the total;
  // each is 0 when missing.
  params.TiffPageNumber = static_cast<int>(ifd.IntegerAt(kTagPageNumber, 0, 0));
  params.TiffPageCount = static_cast<int>(ifd.IntegerAt(kTagPageNumber, 1, 0));
  // Cleared before assignment so that no other profile state from an earlier read remains.
  params.InputIccProfile.Clear();
  params.InputIccProfile.Data = ifd.Raw(kTagIccProfile);
  const std::vector<std::uint8_t> xmp = ifd.Raw(kTagXmp);
  params.XmpData.assign(xmp.begin(), xmp.end());
  // Touched only when the tag is present, so a page without it leaves the record's annotations as
  // they were.
  if (ifd.Has(kTagWangAnnotation)) params.ImagingAnnotations().Data = ifd.Raw(kTagWangAnnotation);
  const std::vector<std::uint8_t> iptc = ifd.Raw(kTagIptc);
  params.IPTC.ParseIptcBlock(iptc.data(), iptc.size());
}

void FillRecord(const TPxTiffFile& file, const TPxTiffIfd& ifd, const TPxTiffLayout& layout,
                int pageCount, TPxIOParams& params) {
  params.BitsPerSample = static_cast<int>(layout.bits);
  params.SamplesPerPixel = static_cast<int>(layout.samples);
  // Clamped so the int cast cannot go negative; ReadTiffStream rejects such pages later.
  params.Width = params.StoredWidth = static_cast<int>(std::min(layout.width, kMaxDimension));
  params.Height = params.StoredHeight = static_cast<int>(std::min(layout.height, kMaxDimension));
  // 0 for big-endian, 1 for little-endian.
  params.TiffByteOrder = file.BigEndian() ? 0 : 1;
  params.SetImageCount(pageCount);
  params.SetOrientation(static_cast<int>(layout.orientation));
  params.TiffCompression = CompressionOf(layout);
  // Photometric values up to YCbCr are copied as they are, and CIE Lab is mapped to tpCieLab. Any
  // other value leaves the record's earlier value in place.
  if (layout.photometric <= kTiffYCbCr) {
    params.TiffPhotometric = static_cast<std::uint8_t>(layout.photometric);
  } else if (layout.photometric == kTiffCieLab) {
    params.TiffPhotometric = tpCieLab;
  }
  params.TiffPlanarConfig = static_cast<int>(layout.planar);
  params.TiffFillOrder = layout.fillOrder;
  params.ColorMap = layout.colorMap;
  ReadMetadata(ifd, params);
  ReadTiffExif(file, ifd, params);
  ReadResolution(layout, params);
}

// The page's IFD, or the SubIFD the record asks for.
std::optional<TPxTiffIfd> PageIfd(const TPxTiffFile& file, std::uint32_t offset,
                                  const TPxIOParams* params) {
  std::optional<TPxTiffIfd> ifd = ReadIfd(file, offset);
  // A SubIFD is used only when the record asks for one with a non-negative TiffSubIndex and the
  // tag exists. A zero entry or an unreadable SubIFD falls back to the main IFD.
  if (!ifd || params == nullptr || params->TiffSubIndex < 0 || !ifd->Has(kTagSubIfds)) return ifd;
  const std::uint32_t sub =
      ifd->IntegerAt(kTagSubIfds, static_cast<std::uint32_t>(params->TiffSubIndex), 0);
  if (sub == 0) return ifd;
  std::optional<TPxTiffIfd> subIfd = ReadIfd(file, sub);
  return subIfd ? subIfd : ifd;
}

// Whether the pixels the page asks for could come from its data.
bool SizeIsPlausible(const TPxTiffFile& file, const TPxTiffLayout& layout, TPxPixelFormat format) {
  if (layout.width > kMaxDimension || layout.height > kMaxDimension || layout.bits > kMaxBits ||
      layout.samples == 0) {
    return false;
  }
  // A tiled page without tile offsets is measured by its strips, which matches how DecodePage
  // decodes it.
  const bool tiles = layout.Tiled() && !layout.tileOffsets.empty();
  const std::uint64_t reachable =
      tiles ? TiffReachableBytes(file, layout.tileOffsets, layout.tileByteCounts)
            : TiffReachableBytes(file, layout.stripOffsets, layout.stripByteCounts);
  const std::uint64_t limit = std::max(kAlwaysAllowedBytes, reachable * kMaxExpansion);
  const std::size_t rowBytes = TiffStoredRowBytes(layout, layout.width, layout.samples);
  // 0 means the row size overflowed, so the page cannot be held.
  if (rowBytes == 0) return false;
  const std::uint64_t stored = std::uint64_t{rowBytes} * layout.height;
  // Bitmap rows are rounded up to whole bytes: a width of 10 at 1 bit per pixel gives (10 + 7) / 8
  // = 2 bytes per row.
  const std::uint64_t pixels =
      (std::uint64_t{layout.width} * PixelFormatBits(format) + 7) / 8 * layout.height;
  // Both the stored samples and the bitmap they become must stay within what the data could expand
  // to.
  if (stored > limit || pixels > limit) return false;
  if (!layout.Tiled()) return true;
  // Tile sizes are signed; zero or negative values are rejected before the casts below.
  if (layout.tileWidth <= 0 || layout.tileLength <= 0 || layout.tileWidth > kMaxDimension ||
      layout.tileLength > kMaxDimension) {
    return false;
  }
  const std::size_t tileRowBytes =
      TiffStoredRowBytes(layout, static_cast<std::uint32_t>(layout.tileWidth), layout.samples);
  // One tile's stored bytes must also fit within the limit.
  return tileRowBytes != 0 &&
         std::uint64_t{tileRowBytes} * static_cast<std::uint64_t>(layout.tileLength) <= limit;
}

bool IsOldJpegPage(const TPxTiffLayout& layout) {
  // Old-style JPEG means compression 6, or a JPEGInterchangeFormat offset with any compression
  // other than LZW, and only the DCT processes are accepted.
  const bool oldStyle = layout.compression == kTiffCompressOldJpeg ||
                        (layout.jpegInterchangeFormat != 0 && layout.compression != kTiffCompressLzw);
  return oldStyle && layout.jpegProc < kJpegProcLossless;
}

bool IsJpegPage(const TPxTiffLayout& layout) {
  return layout.compression == kTiffCompressJpeg || IsOldJpegPage(layout);
}

void UseColorMap(TPxBitmap& bitmap, const std::vector<TPxRGB>& map) {
  // Only paletted bitmaps take the colour map.
  if (bitmap.PixelFormat() != px8p) return;
  for (std::size_t i = 0; i < map.size(); ++i) {
    bitmap.SetPaletteEntry(static_cast<int>(i), map[i]);
  }
}

// The mask the alpha samples go into: the caller's, or a new one.
TPxMask* PrepareMask(std::unique_ptr<TPxMask>& mask, const TPxTiffLayout& layout) {
  const auto width = static_cast<int>(layout.width);
  const auto height = static_cast<int>(layout.height);
  // The caller's mask is reused only when it matches the page size and is 8-bit gray; otherwise it
  // is replaced. ReadTiffStream checks for a null result from NewMask.
  if (mask == nullptr || mask->Width() != width || mask->Height() != height ||
      mask->PixelFormat() != px8g) {
    mask = NewMask(width, height);
  }
  return mask.get();
}

void DecodePage(const TPxTiffFile& file, const TPxTiffIfd& ifd, const TPxTiffLayout& layout,
                TPxBitmap& bitmap, TPxMask* mask, TPxIOParams* params, TPxIOProgress& progress) {
  // -1 asks for the whole page rather than one tile.
  const int tileIndex = params != nullptr ? params->TiffTileIndex : -1;
  TPxTiffPageTarget page{file, layout, bitmap, mask, params, progress, tileIndex};
  if (IsJpegPage(layout)) {
    const TPxTiffJpegTags tags{ifd.Raw(kTagJpegTables),
                               ifd.Integer(kTagJpegInterchangeFormatLength, 0)};
    // Tested first because IsJpegPage also covers old-style pages.
    if (IsOldJpegPage(layout)) return DecodeTiffOldJpegPage(page, tags);
    if (layout.Tiled() && layout.planar != 1) {
      return progress.Fail("TIFF: JPEG tiles with separate planes are not supported");
    }
    return DecodeTiffJpegPage(page, tags);
  }
  if (!layout.Tiled()) {
    if (layout.stripOffsets.empty()) {
      progress.Fail("TIFF: the page has no strip offsets");
      return;
    }
    DecodeTiffStrips(page);
    return;
  }
  if (layout.planar != 1 || !kTileFormats.Contains(bitmap.PixelFormat())) {
    progress.Fail("TIFF: tiles of " + std::to_string(layout.samples) + " samples of " +
                  std::to_string(layout.bits) + " bits" +
                  (layout.planar != 1 ? " in separate planes" : "") + " are not supported");
    return;
  }
  // A tiled page without TileOffsets takes its tile positions from the strip offsets.
  if (layout.tileOffsets.empty()) {
    DecodeTiffTiles(page, layout.stripOffsets, layout.stripByteCounts);
  } else {
    DecodeTiffTiles(page, layout.tileOffsets, layout.tileByteCounts);
  }
}

// The ConvertColorRow kind of the page's colour rows; -1 when its rows do
// not pass through it.
int ColourRowKind(const TPxTiffLayout& layout, TPxPixelFormat format) {
  // Only 24-bit RGB output from RGB with at least 3 samples, or CMYK with at least 4, goes through
  // colour rows.
  if (format != px24RGB) return -1;
  if (layout.photometric == kTiffRgb && layout.samples >= 3) return ckRgb;
  if (layout.photometric == kTiffSeparated && layout.samples >= 4) return ckCmyk;
  return -1;
}

// With colour management on, the page's profile turns its colours into
// sRGB: row by row on their way into the bitmap, or at once for a page of
// JPEG blocks. An applied profile is marked so that no writer embeds it.
void ApplyIccProfile(const TPxTiffLayout& layout, TPxBitmap& bitmap, TPxIOParams& params) {
  // JPEG pages have no per-row hook, so the profile is applied to the finished bitmap. Other pages
  // are only marked, for the kinds of row that took it during decoding.
  if (IsJpegPage(layout)) {
    ApplyInputIccProfile(bitmap, params);
    return;
  }
  const int kind = ColourRowKind(layout, bitmap.PixelFormat());
  if (kind >= 0) MarkIccProfileApplied(params, kind);
}

// Turns the page and its alpha mask upright; the orientation becomes 1.
void TurnUpright(TPxBitmap& bitmap, TPxMask* mask, TPxIOParams& params, TPxIOProgress& progress) {
  const int orientation = params.TiffOrientation;
  // On failure the orientation stays as read, so the record still describes the bitmap as it
  // stands.
  if (!ApplyOrientation(bitmap, orientation) ||
      (mask != nullptr && !ApplyOrientation(*mask, orientation))) {
    progress.FailAllocation("TIFF", bitmap.Width(), bitmap.Height());
    return;
  }
  // Reset so that callers do not rotate the bitmap a second time.
  params.SetOrientation(orTopLeft);
}

}  // namespace

void ReadTiffStream(TPxBitmap* bitmap, TPxStream& stream, int& pageCount,
                    const TPxTiffReadOptions& options, std::unique_ptr<TPxMask>* alphaMask,
                    TPxIOProgress& progress, TPxIOParams* params) {
  // Reset first so that every early return before the chain walk reports 0 pages.
  pageCount = 0;
  // With relative offsets, file offsets count from the stream's current position rather than from
  // its start.
  const std::int64_t base = options.relativeOffsets ? stream.Position() : 0;
  const std::optional<TPxTiffHeader> header = ReadTiffHeader(stream);
  if (!header || header->firstIfd == 0) {
    progress.Fail("TIFF: no \"II\" or \"MM\" header with a first directory");
    return;
  }
  const TPxTiffFile file(stream, base, header->bigEndian);
  const int wanted = params != nullptr ? params->TiffImageIndex : -1;
  const TPxTiffChain chain = WalkIfdChain(file, header->firstIfd, wanted);
  pageCount = chain.pageCount;
  const std::optional<TPxTiffIfd> ifd =
      chain.wantedOffset ? PageIfd(file, *chain.wantedOffset, params) : std::nullopt;
  TPxTiffLayout layout;
  if (!chain.wantedOffset) {
    // wanted is -1 when there is no record; max(wanted, 0) + 1 makes that message name page 1.
    progress.Fail("TIFF: the file has no page " + std::to_string(std::max(wanted, 0) + 1));
    return;
  }
  if (!ifd) {
    progress.Fail("TIFF: the directory of page " + std::to_string(std::max(wanted, 0) + 1) +
                  " is damaged");
    return;
  }
  // A false result is reported as mixed bit depths.
  if (!ReadTiffLayout(*ifd, params != nullptr && params->TiffTileIndex >= 0, layout)) {
    progress.Fail("TIFF: samples of different bit depths are not supported");
    return;
  }
  // Filled before the params-only return, so that such a call still gets every tag.
  if (params != nullptr) FillRecord(file, *ifd, layout, pageCount, *params);
  // A zero-sized page ends silently unless a preview was asked for; a preview falls through to the
  // "no pixels" failure.
  if (options.paramsOnly || ((layout.width == 0 || layout.height == 0) && !options.preview))
    return;

  const bool native = params != nullptr && params->NativePixelFormat;
  // JPEG pages are decoded in 24 bits.
  const TPxPixelFormat format = IsJpegPage(layout) ? px24RGB : TiffPixelFormat(layout, native);
  // CountTiffPages ends here, because it passes no bitmap; pageCount is already set by then.
  if (bitmap == nullptr || layout.width == 0 || layout.height == 0) {
    progress.Fail("TIFF: the page has no pixels");
    return;
  }
  const std::string size = std::to_string(layout.width) + " x " + std::to_string(layout.height);
  if (layout.width > kMaxDimension || layout.height > kMaxDimension) {
    progress.Fail("TIFF: a " + size + " page is over the limit of " + std::to_string(kMaxDimension) +
                  " pixels a side");
    return;
  }
  if (!SizeIsPlausible(file, layout, format)) {
    progress.Fail("TIFF: a " + size + " page of " + std::to_string(layout.samples) + " x " +
                  std::to_string(layout.bits) + " bits needs more data than the file holds");
    return;
  }
  // Checked only after plausibility, so an oversized preview still reports missing data first.
  if (options.preview && (layout.width > kPreviewLimit || layout.height > kPreviewLimit)) {
    progress.Fail("TIFF: a " + size + " page is too large for a preview");
    return;
  }
  if (!bitmap->Allocate(static_cast<int>(layout.width), static_cast<int>(layout.height), format)) {
    progress.Fail("TIFF: not enough memory for a " + size + " image");
    return;
  }
  UseColorMap(*bitmap, layout.colorMap);
  bitmap->Fill(0);  // rows the data does not reach stay black
  TPxMask* mask = nullptr;
  // JPEG pages never get a mask, and neither do reads that ignore alpha or pass no mask pointer.
  if (!options.ignoreAlpha && alphaMask != nullptr && TiffHasAlpha(layout) && !IsJpegPage(layout)) {
    mask = PrepareMask(*alphaMask, layout);
    if (mask == nullptr) {
      progress.FailAllocation("TIFF", bitmap->Width(), bitmap->Height());
      return;
    }
  }
  DecodePage(file, *ifd, layout, *bitmap, mask, params, progress);
  if (params != nullptr) ApplyIccProfile(layout, *bitmap, *params);
  // Rotation is skipped once decoding has aborted.
  if (params != nullptr && params->TiffAutoRotate && !progress.IsAborting()) {
    TurnUpright(*bitmap, mask, *params, progress);
  }
}

int CountTiffPages(TPxStream& stream) {
  bool aborting = false;
  // A local progress, so the failure ReadTiffStream reports for the missing bitmap stays inside
  // this call.
  TPxIOProgress progress(aborting);
  int pages = 0;
  // Default options other than ignoreAlpha: the page is neither params-only nor a preview, so the
  // walk runs fully and the count is kept.
  ReadTiffStream(nullptr, stream, pages, {.ignoreAlpha = true}, nullptr, progress, nullptr);
  return pages;
}
