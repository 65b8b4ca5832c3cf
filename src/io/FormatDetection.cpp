/*
 * Identifies an image format from a stream's content by running a fixed chain of probes. Each
 * probe reads a few bytes relative to the start position and returns a file type or ftUnknown, and
 * the first recognised type wins. Position guards put the stream back after every probe and after
 * the whole chain, so probes may seek freely. For files, DetectFileFormat weighs the content
 * result against the record that the file's extension finds in the format registry.
 */
#include "io/FormatDetection.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "codecs/tiff/TiffProbe.h"
#include "io/BufferedReadStream.h"
#include "io/Endian.h"
#include "io/FileStream.h"
#include "io/StreamHeader.h"
#include "io/StreamPosition.h"

namespace {

using namespace std::string_view_literals;
using Bytes = std::vector<std::uint8_t>;

// The sv literals keep embedded zero bytes in their size, so a signature that holds a zero byte,
// such as the PCX one, compares that byte too.
constexpr auto kGifSignature = "GIF"sv;
constexpr auto kPcxSignature = "PCX\0"sv;
constexpr auto kBmpSignature = "BM"sv;
constexpr auto kPngSignature = "\x89PNG"sv;
constexpr auto kDicomSignature = "DICM"sv;
constexpr auto kJp2SignatureBox = "\0\0\0\x0CjP  \x0D\x0A\x87\x0A"sv;
constexpr auto kJ2kSignature = "\xFF\x4F\xFF\x51"sv;
constexpr auto kRiffSignature = "RIFF"sv;
constexpr auto kAviSignature = "AVI "sv;
constexpr auto kPsdSignature = "8BPS"sv;
constexpr std::uint8_t kJpegStart[] = {0xFF, 0xD8, 0xFF};

// These sizes serve as minimum lengths: a probe takes a stream only when it is strictly longer
// than the header.
constexpr std::uint32_t kGifHeaderSize = 13;  // signature, version, screen descriptor
constexpr std::uint32_t kBmpFileHeaderSize = 14;
constexpr std::uint32_t kPngSignatureSize = 8;
constexpr std::size_t kPcxHeaderSize = 128;
constexpr std::uint8_t kPcxManufacturer = 0x0A;
constexpr std::uint8_t kPcxMaxVersion = 5;
constexpr std::size_t kDicomPrefixSize = 128;
constexpr std::size_t kAviTypeOffset = 8;

constexpr std::size_t kIconHeaderSize = 6;
constexpr std::size_t kIconEntrySize = 16;
// Streams shorter than this are never taken as icons or cursors.
constexpr std::uint32_t kIconMinSize = 23;
constexpr std::uint16_t kIconTypeIcon = 1;
constexpr std::uint16_t kIconTypeCursor = 2;

constexpr std::size_t kTgaHeaderSize = 18;

constexpr std::size_t kPxmProbeBytes = 64 * 1024;
constexpr int kPxmMaxLines = 500;
constexpr int kPxmMaxDigits = 9;

constexpr std::uint32_t kDcxMagic = 0x3ADE68B1;
// The multi-page probe reads the magic word plus up to 1024 page offsets of 4 bytes each, that is
// 4100 bytes.
constexpr std::size_t kDcxMaxPages = 1024;

constexpr std::uint32_t kPlaceableMetafileKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableHeaderSize = 22;
constexpr std::size_t kMetafileHeaderSize = 18;
constexpr std::uint16_t kMetafileTypeMemory = 1;
constexpr std::uint16_t kMetafileHeaderWords = 9;
constexpr std::size_t kMetafileParameterCountOffset = 16;

constexpr std::uint32_t kEmfHeaderRecordType = 1;
constexpr std::size_t kEmfSignatureOffset = 40;
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"

constexpr std::size_t kPsdHeaderSize = 26;
constexpr int kPsdMaxChannels = 24;
constexpr int kPsdMaxDepth = 16;
constexpr int kPsdColorModes = 10;

// Headers of camera raw files that are not TIFF-structured.
constexpr std::string_view kRawSignatures[] = {
    "FUJIFILMCCD-RAW"sv,  // Fuji RAF
    "\0MRM"sv,            // Minolta MRW
    "FOVb"sv,             // Sigma X3F
};
constexpr auto kCrwByteOrder = "II"sv;
constexpr auto kCrwHeapSignature = "HEAPCCDR"sv;
constexpr std::size_t kCrwHeapOffset = 6;
// The longest signature, the first, is 15 bytes; the CRW check needs 6 + 8 = 14.
constexpr std::size_t kRawProbeBytes = 16;  // covers every raw signature

// What every probe sees: the stream at the start position and the
// stream's total size (low 32 bits).
struct ProbeInput {
  TPxStream& stream;
  std::int64_t start;
  std::uint32_t size;
};

// Up to n bytes at start + offset; fewer at the end of the stream.
Bytes ReadAt(const ProbeInput& in, std::size_t offset, std::size_t n) {
  // A failed seek gives an empty vector and a short read shrinks it, so every caller checks the
  // size before indexing; asking for 18 bytes of a 10-byte stream gives 10.
  Bytes bytes(n);
  if (!in.stream.Seek(in.start + static_cast<std::int64_t>(offset))) return {};
  bytes.resize(in.stream.Read(bytes.data(), n));
  return bytes;
}

// Both bytes are compared as unsigned, so signature bytes above 0x7F match whatever the signedness
// of char; the length check keeps the comparison inside the data.
bool HasAt(const Bytes& bytes, std::size_t offset, std::string_view signature) {
  return bytes.size() >= offset + signature.size() &&
         std::equal(signature.begin(), signature.end(), bytes.begin() + offset,
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

bool StartsWith(const ProbeInput& in, std::string_view signature) {
  return HasAt(ReadAt(in, 0, signature.size()), 0, signature);
}

// A stream header tag followed by the first of its zero bytes.
bool StartsWithStreamHeader(const ProbeInput& in, std::string_view tag) {
  const Bytes bytes = ReadAt(in, 0, tag.size() + 1);
  // One byte past the tag is read and must be zero, so a longer tag that merely starts with this
  // one is not taken.
  return HasAt(bytes, 0, tag) && bytes.size() > tag.size() && bytes[tag.size()] == 0;
}

TPxFileType ProbeJpegStreamHeader(const ProbeInput& in) {
  // The stream must be longer than a whole stream header, not just the tag.
  return in.size > kStreamHeaderSize && StartsWithStreamHeader(in, kStreamTagJpeg) ? ftJPEG
                                                                                   : ftUnknown;
}

TPxFileType ProbeGif(const ProbeInput& in) {
  return in.size > kGifHeaderSize && StartsWith(in, kGifSignature) ? ftGIF : ftUnknown;
}

TPxFileType ProbePcxStreamHeader(const ProbeInput& in) {
  return in.size > kStreamHeaderSize && StartsWithStreamHeader(in, kStreamTagPcx) ? ftPCX
                                                                                  : ftUnknown;
}

TPxFileType ProbePcxSignature(const ProbeInput& in) {
  return in.size > kPcxSignature.size() && StartsWith(in, kPcxSignature) ? ftPCX : ftUnknown;
}

TPxFileType ProbeBmp(const ProbeInput& in) {
  return in.size > kBmpFileHeaderSize && StartsWith(in, kBmpSignature) ? ftBMP : ftUnknown;
}

TPxFileType ProbePcxHeader(const ProbeInput& in) {
  if (in.size <= kPcxHeaderSize) return ftUnknown;
  const Bytes bytes = ReadAt(in, 0, 2);
  // The first byte must be the manufacturer byte and the second a version of at most 5, in a
  // stream longer than the 128-byte header.
  return bytes.size() == 2 && bytes[0] == kPcxManufacturer && bytes[1] <= kPcxMaxVersion
             ? ftPCX
             : ftUnknown;
}

TPxFileType ProbeTiffStreamHeader(const ProbeInput& in) {
  return in.size > kStreamHeaderSize && StartsWithStreamHeader(in, kStreamTagTiff) ? ftTIFF
                                                                                   : ftUnknown;
}

TPxFileType ProbeHdPhoto(const ProbeInput& in) {
  return IsHdPhotoStream(in.stream) ? ftHDP : ftUnknown;
}

TPxFileType ProbeTiff(const ProbeInput& in) {
  // A stream that IsCameraRawTiff accepts is not taken as TIFF here and falls through to the later
  // probes.
  return IsTiffStream(in.stream) && !IsCameraRawTiff(in.stream) ? ftTIFF : ftUnknown;
}

TPxFileType ProbePng(const ProbeInput& in) {
  return in.size > kPngSignatureSize && StartsWith(in, kPngSignature) ? ftPNG : ftUnknown;
}

TPxFileType ProbeDicom(const ProbeInput& in) {
  // The marker follows a 128-byte prefix; no size check is needed, since a short stream simply
  // yields fewer bytes than the marker.
  return HasAt(ReadAt(in, kDicomPrefixSize, kDicomSignature.size()), 0, kDicomSignature)
             ? ftDICOM
             : ftUnknown;
}

// Icons and cursors share their header; only the type word differs.
bool IsIconDirectory(const ProbeInput& in, std::uint16_t type) {
  if (in.size < kIconMinSize) return false;
  const Bytes header = ReadAt(in, 0, kIconHeaderSize);
  // Both kinds need the first word to be zero and the second to equal the type.
  if (header.size() < kIconHeaderSize || LoadLE16(&header[0]) != 0 || LoadLE16(&header[2]) != type)
    return false;
  const std::size_t count = LoadLE16(&header[4]);
  // The directory must hold at least one entry and fit in the stream; the count is at most 65535,
  // so count * 16 stays small.
  if (count == 0 || kIconHeaderSize + count * kIconEntrySize > in.size) return false;
  const Bytes entries = ReadAt(in, kIconHeaderSize, count * kIconEntrySize);
  if (entries.size() < count * kIconEntrySize) return false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = &entries[i * kIconEntrySize];
    const std::size_t readPosition = kIconHeaderSize + (i + 1) * kIconEntrySize;
    // In each entry byte 3 must be zero, the word at 8 nonzero, and the word at 12 at or beyond
    // the end of that entry: with two entries, entry 0 needs at least 22 and entry 1 at least 38.
    if (entry[3] != 0 || LoadLE32(entry + 8) == 0 || LoadLE32(entry + 12) < readPosition)
      return false;
  }
  return true;
}

TPxFileType ProbeIcon(const ProbeInput& in) {
  return IsIconDirectory(in, kIconTypeIcon) ? ftICO : ftUnknown;
}

TPxFileType ProbeCursor(const ProbeInput& in) {
  return IsIconDirectory(in, kIconTypeCursor) ? ftCUR : ftUnknown;
}

TPxFileType ProbeTarga(const ProbeInput& in) {
  const Bytes h = ReadAt(in, 0, kTgaHeaderSize);
  if (h.size() < kTgaHeaderSize) return ftUnknown;
  const std::uint8_t colorMapType = h[1];
  const std::uint8_t imageType = h[2];
  const std::uint8_t depth = h[16];
  // Image types 1 to 3 and 9 to 11 pass, a colour map type above 1 fails, the depth must be one of
  // six values, and the words at 12 and 14 must be nonzero.
  const bool typeOk = (imageType >= 1 && imageType <= 3) || (imageType >= 9 && imageType <= 11);
  const bool depthOk =
      depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
  const bool sizeOk = LoadLE16(&h[12]) != 0 && LoadLE16(&h[14]) != 0;
  return typeOk && colorMapType <= 1 && depthOk && sizeOk ? ftTGA : ftUnknown;
}

// Tokens of a portable pixmap header, skipping white space and "#" comments.
class PxmTokens {
 public:
  explicit PxmTokens(const Bytes& bytes) : bytes_(bytes) {}

  // The next token, or empty past the data or the line limit.
  std::string_view Next() {
    // The loop stops at the end of the data or once the newline count passes the limit, and in
    // both cases returns an empty token.
    while (pos_ < bytes_.size() && lines_ <= kPxmMaxLines) {
      const char c = static_cast<char>(bytes_[pos_]);
      if (c == '#') {
        // SkipLine stops at the newline without consuming it, so the white-space branch still
        // counts that line.
        SkipLine();
      } else if (IsSpace(c)) {
        if (c == '\n') ++lines_;
        ++pos_;
      } else {
        const std::size_t begin = pos_;
        // A token ends at white space or a '#', so "640#c" yields "640".
        while (pos_ < bytes_.size() && !IsSpace(static_cast<char>(bytes_[pos_])) &&
               bytes_[pos_] != '#')
          ++pos_;
        return {reinterpret_cast<const char*>(bytes_.data()) + begin, pos_ - begin};
      }
    }
    return {};
  }

 private:
  static bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  }
  void SkipLine() {
    while (pos_ < bytes_.size() && bytes_[pos_] != '\n') ++pos_;
  }

  // Refers to the caller's bytes, which must outlive the tokenizer.
  const Bytes& bytes_;
  std::size_t pos_ = 0;
  int lines_ = 1;
};

bool IsPositiveNumber(std::string_view token) {
  // Accepts one to nine decimal digits that are not all zero: "007" passes, while "0", "+5" and
  // "1.5" fail.
  if (token.empty() || token.size() > kPxmMaxDigits) return false;
  if (!std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  return token.find_first_not_of('0') != std::string_view::npos;
}

TPxFileType ProbePortablePixmap(const ProbeInput& in) {
  const Bytes bytes = ReadAt(in, 0, std::min<std::size_t>(kPxmProbeBytes, in.size));
  PxmTokens tokens(bytes);
  const std::string_view magic = tokens.Next();
  // The magic must be P1 to P6 on its own; the next two tokens, taken left to right, are width and
  // height, so "P6 # x\n640 480 255" gives ftPXM.
  if (magic.size() != 2 || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6') return ftUnknown;
  return IsPositiveNumber(tokens.Next()) && IsPositiveNumber(tokens.Next()) ? ftPXM : ftUnknown;
}

TPxFileType ProbeJpeg2000File(const ProbeInput& in) {
  return StartsWith(in, kJp2SignatureBox) ? ftJP2 : ftUnknown;
}

TPxFileType ProbeJpeg2000CodeStream(const ProbeInput& in) {
  return StartsWith(in, kJ2kSignature) ? ftJ2K : ftUnknown;
}

TPxFileType ProbeAvi(const ProbeInput& in) {
  const Bytes bytes = ReadAt(in, 0, kAviTypeOffset + kAviSignature.size());
  return HasAt(bytes, 0, kRiffSignature) && HasAt(bytes, kAviTypeOffset, kAviSignature) ? ftAVI
                                                                                        : ftUnknown;
}

TPxFileType ProbeMultiPagePcx(const ProbeInput& in) {
  const Bytes bytes = ReadAt(in, 0, 4 * (1 + kDcxMaxPages));
  if (bytes.size() < 4 || LoadLE32(bytes.data()) != kDcxMagic) return ftUnknown;
  // Offsets are read until a zero one. Any offset at or past the stream size rejects the file, and
  // a table that fills all 4100 bytes without a zero still passes.
  for (std::size_t at = 4; at + 4 <= bytes.size(); at += 4) {
    const std::uint32_t offset = LoadLE32(&bytes[at]);
    if (offset == 0) break;
    if (offset >= in.size) return ftUnknown;
  }
  return ftDCX;
}

TPxFileType ProbeMetafile(const ProbeInput& in) {
  const Bytes bytes = ReadAt(in, 0, kPlaceableHeaderSize + kMetafileHeaderSize);
  if (bytes.size() < 4) return ftUnknown;
  // When the first word is the placeable key, the standard header starts after the 22-byte
  // placeable one; otherwise it starts at 0.
  const std::size_t at = LoadLE32(bytes.data()) == kPlaceableMetafileKey ? kPlaceableHeaderSize : 0;
  if (bytes.size() < at + kMetafileHeaderSize) return ftUnknown;
  // The standard header must have the memory type, a header size of 9 words, and zero in the word
  // at offset 16.
  return LoadLE16(&bytes[at]) == kMetafileTypeMemory &&
                 LoadLE16(&bytes[at + 2]) == kMetafileHeaderWords &&
                 LoadLE16(&bytes[at + kMetafileParameterCountOffset]) == 0
             ? ftWMF
             : ftUnknown;
}

TPxFileType ProbeEnhancedMetafile(const ProbeInput& in) {
  const Bytes bytes = ReadAt(in, 0, kEmfSignatureOffset + 4);
  // All 44 bytes must be present: record type 1 at the start and the signature at offset 40.
  return bytes.size() == kEmfSignatureOffset + 4 &&
                 LoadLE32(bytes.data()) == kEmfHeaderRecordType &&
                 LoadLE32(&bytes[kEmfSignatureOffset]) == kEmfSignature
             ? ftEMF
             : ftUnknown;
}

TPxFileType ProbePhotoshop(const ProbeInput& in) {
  const Bytes h = ReadAt(in, 0, kPsdHeaderSize);
  // The signature and a big-endian version word of 1 are checked first; then channels must be 1 to
  // 24, depth 1 to 16 and mode below 10.
  if (h.size() < kPsdHeaderSize || !HasAt(h, 0, kPsdSignature) || LoadBE16(&h[4]) != 1)
    return ftUnknown;
  const int channels = LoadBE16(&h[12]);
  const int depth = LoadBE16(&h[22]);
  const int mode = LoadBE16(&h[24]);
  return channels >= 1 && channels <= kPsdMaxChannels && depth >= 1 && depth <= kPsdMaxDepth &&
                 mode < kPsdColorModes
             ? ftPSD
             : ftUnknown;
}

TPxFileType ProbeJpegScan(const ProbeInput& in) {
  const Bytes bytes = ReadAt(in, 0, kJpegStartSearchBytes);
  // This looser search runs late in the chain, so a JPEG start preceded by other bytes is still
  // found once the stricter probes have passed.
  return FindJpegStart(bytes.data(), bytes.size()) ? ftJPEG : ftUnknown;
}

// Formats registered later bring their own probes.
TPxFileType ProbeRegisteredFormats(const ProbeInput& in) {
  for (int i = 0; i < FormatInfoCount(); ++i) {
    const TPxFileFormatInfo* record = FormatInfoAt(i);
    if (!record->TryFunction) continue;
    // Each registered probe is called from the start position, and its own guard puts the stream
    // back for the next one.
    TPxStreamPositionGuard guard(in.stream);
    if (record->TryFunction(in.stream, record->FileType)) return record->FileType;
  }
  return ftUnknown;
}

TPxFileType ProbeCameraRaw(const ProbeInput& in) {
  const Bytes bytes = ReadAt(in, 0, kRawProbeBytes);
  for (std::string_view signature : kRawSignatures) {
    if (HasAt(bytes, 0, signature)) return ftRAW;
  }
  // CRW needs the "II" byte order at 0 and the heap signature at offset 6.
  return HasAt(bytes, 0, kCrwByteOrder) && HasAt(bytes, kCrwHeapOffset, kCrwHeapSignature)
             ? ftRAW
             : ftUnknown;
}

using Probe = TPxFileType (*)(const ProbeInput&);

// The first probe that recognises the content decides.
constexpr Probe kProbes[] = {
    ProbeJpegStreamHeader,
    ProbeGif,
    ProbePcxStreamHeader,
    ProbePcxSignature,
    ProbeBmp,
    ProbePcxHeader,
    ProbeTiffStreamHeader,
    ProbeHdPhoto,
    ProbeTiff,
    ProbePng,
    ProbeDicom,
    ProbeIcon,
    ProbeCursor,
    ProbeTarga,
    ProbePortablePixmap,
    ProbeJpeg2000File,
    ProbeJpeg2000CodeStream,
    ProbeAvi,
    ProbeMultiPagePcx,
    ProbeMetafile,
    ProbeEnhancedMetafile,
    ProbePhotoshop,
    ProbeJpegScan,
    ProbeRegisteredFormats,
    ProbeCameraRaw,
};

bool IsExistingNonDirectory(const std::string& fileName) {
  struct stat info {};
  // Empty names, missing files and directories all give false.
  return !fileName.empty() && stat(fileName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

TPxFileType DetectFileContent(const std::string& fileName) {
  try {
    const auto file = TPxFileStream::OpenRead(fileName);
    if (file == nullptr) return ftUnknown;
    // file owns the open file and must outlive stream, which reads through it.
    TPxBufferedReadStream stream(*file);
    return DetectStreamFormat(stream);
  } catch (...) {
    return ftUnknown;
  }
}

}  // namespace

TPxFileType DetectStreamFormat(TPxStream& stream) {
  TPxStreamPositionGuard guard(stream);
  // The guard records the start position that every probe measures from; the size is cut to its
  // low 32 bits.
  const ProbeInput in{stream, guard.Start(), static_cast<std::uint32_t>(stream.Size())};
  try {
    // Order decides: stream-header probes come before plain signatures, the loose JPEG search and
    // the registered formats come near the end, and camera raw comes last.
    for (Probe probe : kProbes) {
      // With a separate guard per probe, a probe that stops partway through the stream does not
      // shift where the next one reads.
      TPxStreamPositionGuard probeGuard(stream);
      const TPxFileType found = probe(in);
      if (found != ftUnknown) return found;
    }
  } catch (...) {
    // A probe that throws ends detection with nothing found.
  }
  return ftUnknown;
}

TPxFileType DetectFileFormat(const std::string& fileName, bool verifyExtension) {
  if (!IsExistingNonDirectory(fileName)) return ftUnknown;
  const TPxFileType content = DetectFileContent(fileName);
  const TPxFileFormatInfo* byExtension = FormatInfoByExtension(ExtractLowerExt(fileName, true));
  // A raw extension on content that probes as TIFF gives ftRAW, so TIFF-structured raw files keep
  // their raw type.
  if (byExtension != nullptr && byExtension->FileType == ftRAW && content == ftTIFF) return ftRAW;
  // An extension whose record is not Internal decides outright, before any check against content,
  // so verifyExtension only matters for names without a record or with an Internal one.
  if (byExtension != nullptr && !byExtension->Internal) return byExtension->FileType;
  if (verifyExtension && content != ftUnknown) {
    // With verifyExtension, recognised content needs an extension record; icon or cursor content
    // takes the extension's type, and any other mismatch gives ftUnknown.
    if (byExtension == nullptr) return ftUnknown;
    if (content == ftICO || content == ftCUR) return byExtension->FileType;
    if (byExtension->FileType != content) return ftUnknown;
  }
  return content;
}

std::optional<std::size_t> FindJpegStart(const std::uint8_t* bytes, std::size_t size) {
  // std::search needs all three bytes inside the first 152, so a start must begin at position 149
  // or earlier: FF D8 FF at 149 is found, but at 150 it is not.
  const std::uint8_t* end = bytes + std::min(size, kJpegStartSearchBytes);
  const std::uint8_t* found = std::search(bytes, end, std::begin(kJpegStart), std::end(kJpegStart));
  if (found == end) return std::nullopt;
  return static_cast<std::size_t>(found - bytes);
}
