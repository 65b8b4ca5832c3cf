// Formats the registry lists and detection recognises, but that have no
// codec yet: their loads and saves fail with a reason.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "base/Endian.h"
#include "codecs/tiff/TiffProbe.h"
#include "io/FormatDeclaration.h"

namespace {

using namespace std::string_view_literals;

constexpr auto kDicomSignature = "DICM"sv;
constexpr auto kJp2SignatureBox = "\0\0\0\x0CjP  \x0D\x0A\x87\x0A"sv;
constexpr auto kJ2kSignature = "\xFF\x4F\xFF\x51"sv;
constexpr auto kRiffSignature = "RIFF"sv;
constexpr auto kAviSignature = "AVI "sv;
constexpr std::size_t kDicomPrefixSize = 128;
constexpr std::size_t kAviTypeOffset = 8;

constexpr std::size_t kTgaHeaderSize = 18;

constexpr std::size_t kPxmProbeBytes = 64 * 1024;
constexpr int kPxmMaxLines = 500;
constexpr int kPxmMaxDigits = 9;

constexpr std::uint32_t kPlaceableMetafileKey = 0x9AC6CDD7;
constexpr std::size_t kPlaceableHeaderSize = 22;
constexpr std::size_t kMetafileHeaderSize = 18;
constexpr std::uint16_t kMetafileTypeMemory = 1;
constexpr std::uint16_t kMetafileHeaderWords = 9;
constexpr std::size_t kMetafileParameterCountOffset = 16;

constexpr std::uint32_t kEmfHeaderRecordType = 1;
constexpr std::size_t kEmfSignatureOffset = 40;
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"

// Headers of camera raw files that are not TIFF-structured.
constexpr std::string_view kRawSignatures[] = {
    "FUJIFILMCCD-RAW"sv,  // Fuji RAF
    "\0MRM"sv,            // Minolta MRW
    "FOVb"sv,             // Sigma X3F
};
constexpr auto kCrwByteOrder = "II"sv;
constexpr auto kCrwHeapSignature = "HEAPCCDR"sv;
constexpr std::size_t kCrwHeapOffset = 6;
constexpr std::size_t kRawProbeBytes = 16;  // covers every raw signature

bool ProbeHdPhoto(const TPxProbeInput& in) { return IsHdPhotoStream(in.stream); }

bool ProbeDicom(const TPxProbeInput& in) {
  return HasAt(ReadProbeBytes(in, kDicomPrefixSize, kDicomSignature.size()), 0, kDicomSignature);
}

bool ProbeTarga(const TPxProbeInput& in) {
  const TPxProbeBytes h = ReadProbeBytes(in, 0, kTgaHeaderSize);
  if (h.size() < kTgaHeaderSize) return false;
  const std::uint8_t colorMapType = h[1];
  const std::uint8_t imageType = h[2];
  const std::uint8_t depth = h[16];
  const bool typeOk = (imageType >= 1 && imageType <= 3) || (imageType >= 9 && imageType <= 11);
  const bool depthOk =
      depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
  const bool sizeOk = LoadLE16(&h[12]) != 0 && LoadLE16(&h[14]) != 0;
  return typeOk && colorMapType <= 1 && depthOk && sizeOk;
}

// Tokens of a portable pixmap header, skipping white space and "#" comments.
class PxmTokens {
 public:
  explicit PxmTokens(const TPxProbeBytes& bytes) : bytes_(bytes) {}

  // The next token, or empty past the data or the line limit.
  std::string_view Next() {
    while (pos_ < bytes_.size() && lines_ <= kPxmMaxLines) {
      const char c = static_cast<char>(bytes_[pos_]);
      if (c == '#') {
        SkipLine();
      } else if (IsSpace(c)) {
        if (c == '\n') ++lines_;
        ++pos_;
      } else {
        const std::size_t begin = pos_;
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

  const TPxProbeBytes& bytes_;
  std::size_t pos_ = 0;
  int lines_ = 1;
};

bool IsPositiveNumber(std::string_view token) {
  if (token.empty() || token.size() > kPxmMaxDigits) return false;
  if (!std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  return token.find_first_not_of('0') != std::string_view::npos;
}

bool ProbePortablePixmap(const TPxProbeInput& in) {
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, std::min<std::size_t>(kPxmProbeBytes, in.size));
  PxmTokens tokens(bytes);
  const std::string_view magic = tokens.Next();
  if (magic.size() != 2 || magic[0] != 'P' || magic[1] < '1' || magic[1] > '6') return false;
  return IsPositiveNumber(tokens.Next()) && IsPositiveNumber(tokens.Next());
}

bool ProbeJpeg2000File(const TPxProbeInput& in) { return StartsWith(in, kJp2SignatureBox); }

bool ProbeJpeg2000CodeStream(const TPxProbeInput& in) { return StartsWith(in, kJ2kSignature); }

bool ProbeAvi(const TPxProbeInput& in) {
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, kAviTypeOffset + kAviSignature.size());
  return HasAt(bytes, 0, kRiffSignature) && HasAt(bytes, kAviTypeOffset, kAviSignature);
}

bool ProbeMetafile(const TPxProbeInput& in) {
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, kPlaceableHeaderSize + kMetafileHeaderSize);
  if (bytes.size() < 4) return false;
  const std::size_t at = LoadLE32(bytes.data()) == kPlaceableMetafileKey ? kPlaceableHeaderSize : 0;
  if (bytes.size() < at + kMetafileHeaderSize) return false;
  return LoadLE16(&bytes[at]) == kMetafileTypeMemory &&
         LoadLE16(&bytes[at + 2]) == kMetafileHeaderWords &&
         LoadLE16(&bytes[at + kMetafileParameterCountOffset]) == 0;
}

bool ProbeEnhancedMetafile(const TPxProbeInput& in) {
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, kEmfSignatureOffset + 4);
  return bytes.size() == kEmfSignatureOffset + 4 &&
         LoadLE32(bytes.data()) == kEmfHeaderRecordType &&
         LoadLE32(&bytes[kEmfSignatureOffset]) == kEmfSignature;
}

bool ProbeCameraRaw(const TPxProbeInput& in) {
  const TPxProbeBytes bytes = ReadProbeBytes(in, 0, kRawProbeBytes);
  for (std::string_view signature : kRawSignatures) {
    if (HasAt(bytes, 0, signature)) return true;
  }
  return HasAt(bytes, 0, kCrwByteOrder) && HasAt(bytes, kCrwHeapOffset, kCrwHeapSignature);
}

constexpr TPxFormatProbe kHdPhotoProbes[] = {{8, ProbeHdPhoto}};
constexpr TPxFormatProbe kDicomProbes[] = {{11, ProbeDicom}};
constexpr TPxFormatProbe kTargaProbes[] = {{14, ProbeTarga}};
constexpr TPxFormatProbe kPortablePixmapProbes[] = {{15, ProbePortablePixmap}};
constexpr TPxFormatProbe kJpeg2000FileProbes[] = {{16, ProbeJpeg2000File}};
constexpr TPxFormatProbe kJpeg2000CodeStreamProbes[] = {{17, ProbeJpeg2000CodeStream}};
constexpr TPxFormatProbe kVideoProbes[] = {{18, ProbeAvi}};
constexpr TPxFormatProbe kMetafileProbes[] = {{20, ProbeMetafile}};
constexpr TPxFormatProbe kEnhancedMetafileProbes[] = {{21, ProbeEnhancedMetafile}};
constexpr TPxFormatProbe kCameraRawProbes[] = {{26, ProbeCameraRaw}};

}  // namespace

extern const TPxFormatDeclaration kRawBitmapFormat = {
    .id = ftRawBitmap, .fullName = "Raw Bitmap", .reads = true, .writes = true};
extern const TPxFormatDeclaration kDicomFormat = {.id = ftDICOM,
                                                  .fullName = "DICOM Bitmap",
                                                  .extensions = "DCM;DIC;DICOM;V2",
                                                  .reads = true,
                                                  .probes = kDicomProbes,
                                                  .frames = TPxFrameLoad::pages};
extern const TPxFormatDeclaration kMetafileFormat = {.id = ftWMF,
                                                     .fullName = "Windows Metafile",
                                                     .extensions = "WMF",
                                                     .reads = true,
                                                     .probes = kMetafileProbes};
extern const TPxFormatDeclaration kEnhancedMetafileFormat = {
    .id = ftEMF,
    .fullName = "Enhanced Windows Metafile",
    .extensions = "EMF",
    .reads = true,
    .probes = kEnhancedMetafileProbes};
extern const TPxFormatDeclaration kTargaFormat = {.id = ftTGA,
                                                  .fullName = "Targa Bitmap",
                                                  .extensions = "TGA;TARGA;VDA;ICB;VST;PIX",
                                                  .saveExtensions = "WIN",
                                                  .paramsPages = ppTGA,
                                                  .reads = true,
                                                  .writes = true,
                                                  .probes = kTargaProbes};
extern const TPxFormatDeclaration kPortablePixmapFormat = {
    .id = ftPXM,
    .fullName = "Portable Pixmap, GrayMap, BitMap",
    .extensions = "PXM;PPM;PGM;PBM",
    .reads = true,
    .writes = true,
    .probes = kPortablePixmapProbes};
extern const TPxFormatDeclaration kWirelessBitmapFormat = {.id = ftWBMP,
                                                           .fullName = "Wireless Bitmap",
                                                           .extensions = "WBMP",
                                                           .reads = true,
                                                           .writes = true};
extern const TPxFormatDeclaration kJpeg2000FileFormat = {.id = ftJP2,
                                                         .fullName = "JPEG2000",
                                                         .extensions = "JP2",
                                                         .paramsPages = ppJ2000,
                                                         .reads = true,
                                                         .writes = true,
                                                         .probes = kJpeg2000FileProbes};
extern const TPxFormatDeclaration kJpeg2000CodeStreamFormat = {.id = ftJ2K,
                                                               .fullName = "JPEG2000 Code Stream",
                                                               .extensions = "J2K;JPC;J2C",
                                                               .paramsPages = ppJ2000,
                                                               .reads = true,
                                                               .writes = true,
                                                               .probes = kJpeg2000CodeStreamProbes};
extern const TPxFormatDeclaration kPostScriptFormat = {
    .id = ftPS, .fullName = "PostScript Level 2", .extensions = "PS;EPS", .writes = true};
extern const TPxFormatDeclaration kPdfFormat = {
    .id = ftPDF, .fullName = "Adobe PDF", .extensions = "PDF", .writes = true};
extern const TPxFormatDeclaration kCameraRawFormat = {
    .id = ftRAW,
    .fullName = "Camera RAW",
    .extensions = "CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2",
    .reads = true,
    .probes = kCameraRawProbes};
extern const TPxFormatDeclaration kVectorObjectsFormat = {.id = ftVEC,
                                                          .fullName = "Vectorial objects",
                                                          .extensions = "VEC",
                                                          .reads = true,
                                                          .writes = true};
extern const TPxFormatDeclaration kLayersFormat = {
    .id = ftLYR, .fullName = "Layers", .extensions = "LYR", .reads = true, .writes = true};
extern const TPxFormatDeclaration kLayersAndObjectsFormat = {.id = ftALL,
                                                             .fullName = "Layers and objects",
                                                             .extensions = "ALL",
                                                             .reads = true,
                                                             .writes = true};

// Not in the registry: HD Photo until a codec exists, and video files, which
// only detection and the multi-image loader know.
extern const TPxFormatDeclaration kHdPhotoFormat = {.id = ftHDP,
                                                    .fullName = "Microsoft HD Photo",
                                                    .extensions = "WDP;HDP",
                                                    .registered = false,
                                                    .reads = true,
                                                    .writes = true,
                                                    .probes = kHdPhotoProbes};
extern const TPxFormatDeclaration kVideoFormat = {.id = ftAVI,
                                                  .fullName = "Video",
                                                  .extensions = "AVI",
                                                  .registered = false,
                                                  .reads = true,
                                                  .probes = kVideoProbes,
                                                  .frames = TPxFrameLoad::pages};
