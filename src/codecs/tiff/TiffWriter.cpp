/*
 * WriteTiffStream writes one TIFF page: PrepareTiffPage decides the pixels and settings,
 * TRowBuilder turns each bitmap row into file sample bytes, and TStripEncoder compresses those
 * rows into strips at the stream's current position. Tags are collected in the IFD writer while
 * the data is written, and the IFD itself is written after all pixel data. Only then is the IFD's
 * offset known, so the last step patches either the zeroed header of a new file or the link of the
 * page it was inserted after. Every stage checks progress.IsAborting() and stops without adding
 * the tags that describe unfinished data.
 */
#include "codecs/tiff/TiffWriter.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bitmap/Bitmap.h"
#include "codecs/tiff/Ccitt.h"
#include "codecs/tiff/PackBits.h"
#include "codecs/tiff/TiffDeflate.h"
#include "codecs/tiff/TiffExifWriter.h"
#include "codecs/tiff/TiffIfdWriter.h"
#include "codecs/tiff/TiffJpeg.h"
#include "codecs/tiff/TiffTags.h"
#include "codecs/tiff/TiffWriterPrepare.h"
#include "io/ColorConversion.h"
#include "io/IOParams.h"
#include "io/IOProgress.h"
#include "io/Stream.h"

namespace {

// Target size in uncompressed bytes for one strip (512 KiB), used by RowsPerStrip.
constexpr std::int64_t kStripBytes = 524288;
constexpr std::uint16_t kExtraSampleUnassociatedAlpha = 2;
constexpr std::uint16_t kPlanarContiguous = 1;
// Scales 0..255 onto 0..65535, since 255 * 257 = 65535; used for ColorMap entries and 16-bit gray
// indices.
constexpr std::uint16_t kColorMapScale = 257;
constexpr std::uint8_t kMaxByte = 255;
constexpr std::uint16_t kJpegProcBaseline = 1;

using TCcittEncoder = bool (*)(std::span<const std::uint8_t>, int, TPxStream&, int,
                               TPxCcittEncodeState&);

// Only CCITT pages call this, so the default case stands for T6 (Group 4).
TCcittEncoder CcittEncoderOf(const TPxTiffPage& page) {
  switch (page.compression) {
    case kTiffCompressCcittRle: return ModifiedHuffmanEncodeRow;
    case kTiffCompressCcittT4:
      return page.t4TwoDimensional ? Group3TwoDEncodeRow : Group3OneDEncodeRow;
    default: return Group4EncodeRow;
  }
}

// Values of `bits` bits (1 to 8), most significant bit first.
void PackSamples(std::span<const std::uint8_t> values, int bits, std::uint8_t* out) {
  // Keeps only the low `bits` bits of each value. Because `bit` counts across the whole output and
  // each bit is ORed in, `out` must be zeroed beforehand. Example with bits 4 and values {3, 10}:
  // 0011 and 1010 give out[0] = 0x3A.
  const std::uint8_t mask = static_cast<std::uint8_t>((1 << bits) - 1);
  std::size_t bit = 0;
  for (std::uint8_t value : values) {
    const unsigned v = value & mask;
    for (int b = bits - 1; b >= 0; --b, ++bit) {
      if (v >> b & 1) out[bit / 8] |= static_cast<std::uint8_t>(0x80 >> bit % 8);
    }
  }
}

// Turns bitmap rows into the sample bytes of the file.
class TRowBuilder {
 public:
  // row_ is sized once to the file's row length and reused, so a span returned by Row is valid
  // only until the next call.
  TRowBuilder(const TPxTiffPage& page, TPxIOParams& params)
      : page_(page), params_(params), row_(page.RowBytes()), width_(page.Width()) {}

  // 24-bit pixels are converted by photometric. CMYK bytes are written as 255 - v. Every other
  // format is returned as a view straight into the bitmap's scanline, without copying.
  std::span<const std::uint8_t> Row(int y) {
    const std::uint8_t* in = page_.bitmap->Scanline(y);
    switch (page_.bitmap->PixelFormat()) {
      case px24RGB: return ColourRow(in, y);
      case pxCMYK:
        std::transform(in, in + row_.size(), row_.begin(),
                       [](std::uint8_t v) { return static_cast<std::uint8_t>(kMaxByte - v); });
        return row_;
      default:  // px1g, px8g, px16g and pxRGB48 as stored
        return {in, row_.size()};
    }
  }

 private:
  // Gray and palette pages both write quantizer indices. FitPhotometric turns a px24RGB page
  // without a quantizer into RGB, so IndexRow always has one. Separated pages are converted to
  // CMYK and then inverted.
  std::span<const std::uint8_t> ColourRow(const std::uint8_t* bgr, int y) {
    switch (page_.photometric) {
      case kTiffBlackIsZero:
      case kTiffPalette: IndexRow(bgr); break;
      case kTiffSeparated:
        ConvertColorRow(bgr, ckBgr, row_.data(), &params_, width_, ckCmyk);
        std::transform(row_.begin(), row_.end(), row_.begin(),
                       [](std::uint8_t v) { return static_cast<std::uint8_t>(kMaxByte - v); });
        break;
      case kTiffCieLab: ConvertColorRow(bgr, ckBgr, row_.data(), &params_, width_, ckCieLab); break;
      default: RgbRow(bgr, y); break;
    }
    return row_;
  }

  // Writes B,G,R as R,G,B, plus the alpha byte when the page carries one. step is 3 or 4 samples.
  void RgbRow(const std::uint8_t* bgr, int y) {
    const int step = page_.samples;
    const std::uint8_t* alpha =
        page_.alphaChannel != nullptr ? page_.alphaChannel->Scanline(y) : nullptr;
    for (int x = 0; x < width_; ++x) {
      std::uint8_t* out = &row_[static_cast<std::size_t>(x) * step];
      out[0] = bgr[3 * x + 2];
      out[1] = bgr[3 * x + 1];
      out[2] = bgr[3 * x];
      if (alpha != nullptr) out[3] = alpha[x];
    }
    // The horizontal predictor runs from the end backwards, so each byte subtracts the unchanged
    // byte one pixel to its left. Example with step 3: {10,20,30, 12,25,31} becomes {10,20,30,
    // 2,5,1}. The i < size test stops the loop at once when the row is empty and size - 1 wraps.
    if (!page_.predictor) return;
    for (std::size_t i = row_.size() - 1; i >= static_cast<std::size_t>(step) && i < row_.size();
         --i)
      row_[i] = static_cast<std::uint8_t>(row_[i] - row_[i - step]);
  }

  // The index is taken from the quantizer built in Quantize. Depth 8 copies the indices. Depth 16
  // only occurs for gray pages, since Quantize lowers palette pages to 8. Any other depth packs
  // the indices after zeroing the row, because PackSamples only ORs bits in.
  void IndexRow(const std::uint8_t* bgr) {
    indices_.resize(static_cast<std::size_t>(width_));
    for (int x = 0; x < width_; ++x) {
      indices_[x] = static_cast<std::uint8_t>(
          page_.quantizer->ColourIndex(TPxRGB{bgr[3 * x], bgr[3 * x + 1], bgr[3 * x + 2]}));
    }
    if (page_.bitsPerSample == 8) {
      std::copy(indices_.begin(), indices_.end(), row_.begin());
    } else if (page_.bitsPerSample == 16) {
      for (int x = 0; x < width_; ++x) {
        // Index 200 becomes 51400 (0xC8C8), stored low byte first.
        const unsigned word = indices_[x] * kColorMapScale;
        row_[2 * x] = static_cast<std::uint8_t>(word);
        row_[2 * x + 1] = static_cast<std::uint8_t>(word >> 8);
      }
    } else {
      std::fill(row_.begin(), row_.end(), 0);
      PackSamples(indices_, page_.bitsPerSample, row_.data());
    }
  }

  const TPxTiffPage& page_;
  TPxIOParams& params_;
  std::vector<std::uint8_t> row_;
  std::vector<std::uint8_t> indices_;
  const int width_;
};

// Encodes rows into strips where the stream stands.
class TStripEncoder {
 public:
  // The deflate writer exists only on deflate pages. RowsPerStrip gives those pages a single
  // strip, so one deflate stream covers the whole page.
  TStripEncoder(const TPxTiffPage& page, TPxTiffIfdWriter& ifd, TPxIOProgress& progress)
      : page_(page), ifd_(ifd), progress_(progress) {
    if (page.compression == kTiffCompressDeflate) deflate_.emplace(ifd.Stream(), page.zipLevel);
  }

  // Compressed rows go through Check so a failure is reported. Uncompressed rows are written with
  // ifd_.Put and do not pass through Check.
  bool WriteRow(std::span<const std::uint8_t> row) {
    switch (page_.compression) {
      case kTiffCompressLzw: return Check(page_.lzw(row, ifd_.Stream(), lzw_));
      case kTiffCompressPackBits: {
        bool failed = false;
        PackBitsEncodeRow(row, ifd_.Stream(), failed);
        return Check(!failed);
      }
      case kTiffCompressDeflate: return Check(deflate_->WriteRow(row));
      case kTiffCompressCcittRle:
      case kTiffCompressCcittT4:
      case kTiffCompressCcittT6:
        return Check(
            CcittEncoderOf(page_)(row, page_.Width(), ifd_.Stream(), page_.fillOrder, ccitt_));
      default: return ifd_.Put(row.data(), row.size());
    }
  }

  // LZW and CCITT flush a strip by encoding an empty row. Deflate is finished only after the last
  // strip. Uncompressed and PackBits strips need nothing.
  bool EndStrip(bool lastStrip) {
    switch (page_.compression) {
      case kTiffCompressLzw: return Check(page_.lzw({}, ifd_.Stream(), lzw_));
      case kTiffCompressDeflate: return !lastStrip || Check(deflate_->Finish());
      case kTiffCompressCcittRle:
      case kTiffCompressCcittT4:
      case kTiffCompressCcittT6: {
        const bool ok =
            CcittEncoderOf(page_)({}, page_.Width(), ifd_.Stream(), page_.fillOrder, ccitt_);
        // Resets the CCITT state so the next strip starts from default state instead of continuing
        // from this strip's rows.
        ccitt_ = {};
        return Check(ok);
      }
      default: return true;
    }
  }

 private:
  // A failed row: a short write, else the compressor gave up.
  bool Check(bool ok) {
    if (ok) return true;
    // A non-empty stream write error is reported as a write failure. Otherwise the encoder itself
    // failed, and the message names the compression tag value.
    if (!ifd_.Stream().WriteError().empty()) {
      progress_.FailWrite(ifd_.Stream());
    } else {
      progress_.Fail("TIFF: compression " + std::to_string(page_.compression) + " failed");
    }
    return false;
  }

  const TPxTiffPage& page_;
  TPxTiffIfdWriter& ifd_;
  TPxIOProgress& progress_;
  TPxLzwState lzw_;
  TPxCcittEncodeState ccitt_;
  std::optional<TPxTiffDeflateWriter> deflate_;
};

class TPageWriter {
 public:
  // base_ is the stream position where the file starts. The IFD writer is built from the same
  // stream and base.
  TPageWriter(TPxStream& stream, TPxBitmap* bitmap, TPxIOProgress& progress, TPxIOParams& params)
      : stream_(stream),
        base_(stream.Position()),
        bitmap_(bitmap),
        progress_(progress),
        p_(params),
        ifd_(stream, base_, progress) {}

  // Returns the page count the file will have: 1 for a new file, or the existing count plus one. A
  // failed insertion search returns 0 before anything is written.
  int Write(bool append) {
    int pages = 1;
    TPxTiffInsertion insertion;
    if (append) {
      if (!FindTiffInsertion(stream_, base_, p_.TiffImageIndex, insertion)) {
        progress_.Fail("TIFF: pages can only be added to a little-endian TIFF file");
        return 0;
      }
      pages = insertion.pages + 1;
      // Appended pages go at the end of the file.
      if (!stream_.Seek(stream_.Size())) progress_.FailWrite(stream_);
    } else {
      // A zeroed header reserves its bytes; WriteHeader fills it in once the IFD's offset is
      // known.
      const std::uint8_t placeholder[kTiffHeaderBytes] = {};
      ifd_.Put(placeholder, sizeof placeholder);
    }
    WritePage();
    if (progress_.IsAborting()) return pages;
    // The new IFD's next link is insertion.next, which FindTiffInsertion fills on append and which
    // stays default-constructed for a new file. The returned offset is what the header or the
    // previous link is made to point at.
    const std::uint32_t offset = ifd_.WriteIfd(insertion.next);
    if (progress_.IsAborting()) return pages;
    if (append)
      ifd_.WriteLink(insertion.linkOffset, offset);
    else
      ifd_.WriteHeader(offset);
    return pages;
  }

 private:
  // The description (or EXIF) tags are added before the null-bitmap check, so even a call without
  // a bitmap writes them. PrepareTiffPage may rewrite fields of p_. Layout and metadata tags come
  // after the pixel data and are skipped once aborting.
  void WritePage() {
    AddDescription();
    if (bitmap_ == nullptr || progress_.IsAborting()) return;
    PrepareTiffPage(*bitmap_, p_, page_);
    if (page_.bitmap->IsEmpty()) {
      progress_.Fail("TIFF: there is no image to write");
      return;
    }
    ifd_.AddLong(kTagImageWidth, static_cast<std::uint32_t>(page_.Width()));
    ifd_.AddLong(kTagImageLength, static_cast<std::uint32_t>(page_.Height()));
    // BitsPerSample repeats the same depth once per written sample; alpha is included in
    // page_.samples.
    const std::vector<std::uint16_t> bits(static_cast<std::size_t>(page_.samples),
                                          static_cast<std::uint16_t>(page_.bitsPerSample));
    ifd_.AddShorts(kTagBitsPerSample, bits);
    ifd_.AddShort(kTagCompression, page_.compression);
    ifd_.AddShort(kTagPhotometric, page_.photometric);
    ifd_.AddAscii(kTagDocumentName, p_.TiffDocumentName);
    if (page_.IsCcitt()) {
      ifd_.AddShort(kTagFillOrder, static_cast<std::uint16_t>(page_.fillOrder));
      ifd_.AddShort(kTagPlanarConfig, kPlanarContiguous);
      ifd_.AddShort(kTagCleanFaxData, 0);
    }
    if (page_.compression == kTiffCompressJpeg || page_.compression == kTiffCompressOldJpeg) {
      WriteJpegStrip();
    } else {
      WriteStrips();
    }
    if (progress_.IsAborting()) return;
    AddLayoutTags();
    AddMetadata();
  }

  // The EXIF block, or the description and resolutions.
  void AddDescription() {
    if (p_.ExifHasData) {
      AddExifBlock(ifd_, p_);
      return;
    }
    ifd_.AddAscii(kTagImageDescription, p_.TiffImageDescription);
    ifd_.AddRational(kTagXResolution, p_.DpiX);
    ifd_.AddRational(kTagYResolution, p_.DpiY);
    ifd_.AddShort(kTagResolutionUnit, kTiffResolutionInch);
  }

  // Deflate pages are one strip. Other pages split the bitmap's rows so each strip holds roughly
  // kStripBytes of the bitmap's row length. Example: 1000 rows of 1600 bytes is 1,600,000 bytes,
  // which gives 3 strips and 333 rows per strip, so the rows are really written as 4 strips (the
  // last one has 1 row).
  int RowsPerStrip() const {
    const int height = page_.Height();
    if (page_.compression == kTiffCompressDeflate) return height;
    const std::int64_t strips =
        std::max<std::int64_t>(std::int64_t{height} * page_.bitmap->RowLength() / kStripBytes, 1);
    return static_cast<int>(std::max<std::int64_t>(height / strips, 1));
  }

  // A strip's offset is recorded before its first row. Its byte count is the IFD writer's offset
  // after EndStrip minus that start. Example: 10 rows at 4 per strip start strips at rows 0, 4 and
  // 8 and end them after rows 3, 7 and 9. A failed row returns before any strip tag is added.
  void WriteStrips() {
    const int height = page_.Height();
    const int rowsPerStrip = RowsPerStrip();
    TRowBuilder rows(page_, p_);
    TStripEncoder encoder(page_, ifd_, progress_);
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> counts;
    progress_.StartRows(height);
    for (int y = 0; y < height && !progress_.IsAborting(); ++y) {
      if (y % rowsPerStrip == 0) offsets.push_back(ifd_.Offset());
      if (!encoder.WriteRow(rows.Row(y))) return;
      const bool last = y + 1 == height;
      if ((y + 1) % rowsPerStrip == 0 || last) {
        if (!encoder.EndStrip(last)) return;
        counts.push_back(ifd_.Offset() - offsets.back());
      }
      progress_.RowDone(y);
    }
    if (progress_.IsAborting()) return;
    ifd_.AddLongs(kTagStripOffsets, offsets);
    ifd_.AddLong(kTagRowsPerStrip, static_cast<std::uint32_t>(rowsPerStrip));
    ifd_.AddLongs(kTagStripByteCounts, counts);
  }

  // The whole page as one JPEG stream; the old-style page points into it.
  void WriteJpegStrip() {
    const std::vector<std::uint8_t> jpeg =
        EncodeTiffJpeg(*page_.bitmap, p_, page_.jpegColorSpace, progress_);
    if (progress_.IsAborting()) return;
    // start is the offset of the JPEG data in the file, taken before it is written.
    const std::uint32_t start = ifd_.Offset();
    if (!ifd_.Put(jpeg.data(), jpeg.size())) return;
    const auto length = static_cast<std::uint32_t>(jpeg.size());
    const auto header = static_cast<std::uint32_t>(TiffJpegHeaderBytes(jpeg));
    ifd_.AddLong(kTagRowsPerStrip, static_cast<std::uint32_t>(page_.Height()));
    // New-style JPEG pages describe the whole stream as the single strip.
    if (page_.compression == kTiffCompressJpeg) {
      ifd_.AddLong(kTagStripOffsets, start);
      ifd_.AddLong(kTagStripByteCounts, length);
      return;
    }
    // Old-style pages point JPEGInterchangeFormat at the whole stream and the strip past its
    // header. Example: a 10000-byte stream at offset 8 with a 600-byte header gives strip offset
    // 608 and count 9400.
    ifd_.AddLong(kTagJpegInterchangeFormat, start);
    ifd_.AddLong(kTagJpegInterchangeFormatLength, length);
    ifd_.AddLong(kTagStripOffsets, start + header);
    ifd_.AddLong(kTagStripByteCounts, length - header);
    ifd_.AddShort(kTagJpegProc, kJpegProcBaseline);
    const std::array<std::uint16_t, 2> subsampling = {2, 2};
    ifd_.AddShorts(kTagYCbCrSubSampling, subsampling);
  }

  // SamplesPerPixel comes from page_.samples, including any alpha sample. ExtraSamples is written
  // only when an alpha channel is written.
  void AddLayoutTags() {
    ifd_.AddShort(kTagSamplesPerPixel, static_cast<std::uint16_t>(page_.samples));
    if (page_.alphaChannel != nullptr)
      ifd_.AddShort(kTagExtraSamples, kExtraSampleUnassociatedAlpha);
    if (page_.predictor) ifd_.AddShort(kTagPredictor, kTiffPredictorHorizontal);
    ifd_.AddAscii(kTagPageName, p_.TiffPageName);
    if (p_.TiffXPos != 0) ifd_.AddRational(kTagXPosition, p_.TiffXPos);
    if (p_.TiffYPos != 0) ifd_.AddRational(kTagYPosition, p_.TiffYPos);
    // Both option tags are written for T4 and T6 pages alike; Modified Huffman pages get neither.
    if (page_.compression == kTiffCompressCcittT4 || page_.compression == kTiffCompressCcittT6) {
      ifd_.AddLong(kTagT4Options, page_.t4TwoDimensional ? kT4TwoDimensional : 0);
      ifd_.AddLong(kTagT6Options, 0);
    }
    ifd_.AddLong(kTagNewSubfileType, 0);
    // PageNumber is written when either value is non-negative, each cast to 16 bits.
    if (p_.TiffPageNumber >= 0 || p_.TiffPageCount >= 0) {
      const std::array<std::uint16_t, 2> number = {static_cast<std::uint16_t>(p_.TiffPageNumber),
                                                   static_cast<std::uint16_t>(p_.TiffPageCount)};
      ifd_.AddShorts(kTagPageNumber, number);
    }
  }

  // IPTC is padded with zeros to whole 32-bit words and stored as LONGs. Example: 10 bytes become
  // 12, with count 3. An ICC profile is embedded only when it is loaded and was not applied to the
  // pixels.
  void AddMetadata() {
    const std::vector<std::uint8_t> iptc = p_.IPTC.BuildIptcBlock(false);
    if (!iptc.empty()) {
      std::vector<std::uint8_t> padded(iptc);
      padded.resize((iptc.size() + 3) / 4 * 4, 0);
      ifd_.AddData(kTagIptc, kTiffLong, static_cast<std::uint32_t>(padded.size() / 4), padded);
    }
    if (!p_.XmpData.empty()) {
      const std::vector<std::uint8_t> xmp(p_.XmpData.begin(), p_.XmpData.end());
      ifd_.AddData(kTagXmp, kTiffByte, static_cast<std::uint32_t>(xmp.size()), xmp);
    }
    if (p_.HasImagingAnnotations()) {
      const std::vector<std::uint8_t>& wang = p_.ImagingAnnotations().Data;
      ifd_.AddData(kTagWangAnnotation, kTiffByte, static_cast<std::uint32_t>(wang.size()), wang);
    }
    const TPxIccProfile& icc = p_.InputIccProfile;
    if (icc.IsLoaded() && !icc.Applied)
      ifd_.AddData(kTagIccProfile, kTiffUndefined, static_cast<std::uint32_t>(icc.Data.size()),
                   icc.Data);
    if (page_.photometric == kTiffPalette) AddColorMap();
  }

  // The ColorMap holds all reds, then all greens, then all blues, each scaled to 16 bits. Example:
  // 4 colours give 12 entries, with greens at 4..7 and blues at 8..11.
  void AddColorMap() {
    const std::size_t n = page_.palette.size();
    std::vector<std::uint16_t> map(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
      map[i] = static_cast<std::uint16_t>(page_.palette[i].r * kColorMapScale);
      map[n + i] = static_cast<std::uint16_t>(page_.palette[i].g * kColorMapScale);
      map[2 * n + i] = static_cast<std::uint16_t>(page_.palette[i].b * kColorMapScale);
    }
    ifd_.AddShorts(kTagColorMap, map);
  }

  TPxStream& stream_;
  const std::int64_t base_;
  TPxBitmap* bitmap_;
  TPxIOProgress& progress_;
  TPxIOParams& p_;
  TPxTiffIfdWriter ifd_;
  // page_ holds the choices for the page; TRowBuilder and TStripEncoder keep references to it
  // while WriteStrips runs.
  TPxTiffPage page_;
};

}  // namespace

// Each call builds a fresh page writer for one page.
int WriteTiffStream(TPxStream& stream, bool append, TPxBitmap* bitmap, TPxIOProgress& progress,
                    TPxIOParams& params) {
  return TPageWriter(stream, bitmap, progress, params).Write(append);
}
