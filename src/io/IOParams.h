#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bitmap/Color.h"
#include "io/ExifFields.h"
#include "io/IccProfile.h"
#include "io/ImagingAnnotations.h"
#include "io/IptcInfo.h"
#include "io/LzwFunctions.h"
#include "io/MarkerList.h"

class TPxBitmap;

// Dots per inch of an image whose file gives no resolution.
constexpr int kDefaultDpi = 300;

// TiffCompression values.
enum TPxTiffCompression : std::uint8_t {
  tcNone = 0,
  tcCcittHuffman = 1,
  tcG3Fax1D = 2,
  tcG3Fax2D = 3,
  tcG4Fax = 4,
  tcLzw = 5,
  tcOldJpeg = 6,
  tcJpeg = 7,
  tcPackBits = 8,
  tcZip = 9,
  tcDeflate = 10,
  tcOther = 11,  // read only
};

// TiffPhotometric values.
enum TPxTiffPhotometric : std::uint8_t {
  tpWhiteIsZero = 0,
  tpBlackIsZero = 1,
  tpRgb = 2,
  tpPalette = 3,
  tpTransparencyMask = 4,
  tpCmyk = 5,
  tpYCbCr = 6,
  tpCieLab = 7,
};

// JpegColorSpace and TiffJpegColorSpace values. For TiffJpegColorSpace,
// 4 is treated as RGB.
enum TPxJpegColorSpace : std::uint8_t {
  jcsRgb = 0,
  jcsGray = 1,
  jcsYCbCr = 2,
  jcsCmyk = 3,
  jcsYCbCrK = 4,
};

// Implemented by the IO object that owns a record.
class TPxIOParamsOwner {
 public:
  virtual ~TPxIOParamsOwner() = default;
  // Size of the owner's bitmap; false when it has none. Also called while
  // the owner is being constructed (through SetDefaultParams).
  virtual bool OwnerBitmapSize(int& width, int& height) const = 0;
  // Passes the record's new resolution to the owner's attached view, if any.
  virtual void ResolutionChanged(int dpiX, int dpiY) = 0;
};

struct TPxGeneralParams {
  std::string FileName;  // UTF-8 path
  std::int32_t FileType = 0;
  std::int32_t BitsPerSample = 8;
  std::int32_t SamplesPerPixel = 3;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t StoredWidth = 0;
  std::int32_t StoredHeight = 0;
  std::int32_t DpiX = 0;
  std::int32_t DpiY = 0;
  std::int32_t ImageIndex = 0;
  std::int32_t ImageCount = 0;
  bool LoadThumbnail = false;
  bool DibWithoutHeader = false;
  bool AutoRotate = false;
  bool NativePixelFormat = false;
  std::vector<TPxRGB> ColorMap;  // blue, green, red entries found in the file

  int ColorMapCount() const { return static_cast<int>(ColorMap.size()); }
};

struct TPxTiffParams {
  std::uint8_t TiffCompression = tcNone;
  std::int32_t TiffImageIndex = 0;
  std::int32_t TiffSubIndex = -1;
  std::uint8_t TiffPhotometric = tpRgb;
  std::int32_t TiffPlanarConfig = 1;
  std::int32_t TiffXPos = 0;
  std::int32_t TiffYPos = 0;
  std::int32_t TiffTileIndex = -1;
  std::string TiffDocumentName;
  std::string TiffImageDescription;
  std::string TiffPageName;
  std::int32_t TiffPageNumber = -1;
  std::int32_t TiffPageCount = -1;
  std::int32_t TiffOrientation = 1;
  TPxTiffLzwDecompress TiffLzwDecompress = nullptr;
  TPxTiffLzwCompress TiffLzwCompress = nullptr;
  bool TiffAutoRotate = false;
  std::int32_t TiffJpegQuality = 80;
  std::uint8_t TiffJpegColorSpace = jcsYCbCr;
  std::int32_t TiffZipLevel = 1;
  std::int32_t TiffImageCount = 0;
  std::int32_t TiffFillOrder = 1;
  std::int32_t TiffByteOrder = 1;  // 1 little-endian ("II"), 0 big-endian
};

struct TPxBmpParams {
  std::uint8_t BmpVersion = 1;
  std::uint8_t BmpCompression = 0;
  bool BmpAlpha = false;
};

struct TPxPngParams {
  bool PngInterlaced = false;
  TPxRGB PngBackground{};
  std::uint8_t PngFilter = 0;
  std::int32_t PngCompressionLevel = 5;
  std::vector<std::string> PngTextKeys;
  std::vector<std::string> PngTexts;
};

struct TPxJpegParams {
  std::uint8_t JpegColorSpace = jcsYCbCr;
  std::int32_t JpegQuality = 80;
  std::uint8_t JpegDctMethod = 0;
  std::uint8_t JpegSubsampling = 1;
  bool JpegOptimalHuffman = false;
  std::int32_t JpegSmoothing = 0;
  bool JpegProgressive = false;
  std::uint8_t JpegScale = 1;
  std::int32_t JpegScaleUsed = 1;
  TPxMarkerList JpegMarkers;
  bool JpegLoadThumbnail = false;
  bool JpegAutoRotate = false;
  std::int32_t JpegWarningCount = 0;
  std::int32_t JpegWarningCode = 0;
};

struct TPxGifParams {
  std::string GifVersion = "GIF89a";
  std::int32_t GifImageIndex = 0;
  std::int32_t GifImageCount = 0;
  std::int32_t GifLeft = 0;
  std::int32_t GifTop = 0;
  std::int32_t GifDelay = 0;  // hundredths of a second
  bool GifTransparent = false;
  TPxRGB GifTransparentColor{};
  bool GifInterlaced = false;
  std::int32_t GifScreenWidth = 0;
  std::int32_t GifScreenHeight = 0;
  TPxRGB GifBackground{};
  std::int32_t GifAspectRatio = 0;
  std::vector<std::string> GifComments;
  std::int32_t GifDisposal = 2;
  TPxGifLzwDecompress GifLzwDecompress = nullptr;
  TPxGifLzwCompress GifLzwCompress = nullptr;
};

struct TPxPcxParams {
  std::uint8_t PcxVersion = 5;
  std::uint8_t PcxCompression = 1;
};

struct TPxTgaParams {
  bool TgaRle = true;  // run-length encoded
};

struct TPxPxmParams {
  bool PxmPlain = false;  // samples as decimal text (P1 to P3) instead of bytes
};

struct TPxJpeg2000Params {
  // Compression ratio of the lossy (irreversible 9/7) writer; 0 or 1 writes
  // losslessly with the reversible 5/3 wavelet.
  std::int32_t Jpeg2000Rate = 0;
};

// Compression of the image data of PostScript and PDF pages: 0 Flate,
// 1 DCT (JPEG, with the JPEG group's settings), 2 LZW.
struct TPxPsParams {
  std::uint8_t PsCompression = 0;
};

struct TPxPdfParams {
  std::uint8_t PdfCompression = 0;
};

// WebP: lossless keeps every byte; otherwise lossy at WebpQuality (0 .. 100).
// WebpMethod trades speed for size (0 fastest .. 6 smallest).
struct TPxWebpParams {
  bool WebpLossless = true;
  std::int32_t WebpQuality = 75;
  std::int32_t WebpMethod = 4;
};

// JPEG XL: lossless keeps every byte; otherwise lossy at the butteraugli
// distance JxlDistance (0.1 .. 25, 1 visually lossless). JxlEffort from 1
// (fastest) to 9 (smallest).
struct TPxJxlParams {
  bool JxlLossless = true;
  double JxlDistance = 1.0;
  std::int32_t JxlEffort = 7;
};

struct TPxHdpParams {
  // Quantisation of the HD Photo writer: 1 lossless, up to 255 coarser.
  std::int32_t HdpQuantization = 1;
};

// Icons and cursors: the image to read, the images found, and a cursor's
// hot spot.
struct TPxIcoParams {
  std::int32_t IcoImageIndex = 0;
  std::int32_t IcoImageCount = 0;
  bool IcoPngCompressed = false;  // the image read was stored as PNG
  std::int32_t CurHotSpotX = 0;
  std::int32_t CurHotSpotY = 0;
};

// Multi-page PCX: the page to read and the pages found.
struct TPxDcxParams {
  std::int32_t DcxImageIndex = 0;
  std::int32_t DcxImageCount = 0;
};

// Photoshop: PsdCompression 0 raw, 1 PackBits; PsdColorMode as read
// (0 bitmap, 1 gray, 2 indexed, 3 RGB, 4 CMYK, ...).
struct TPxPsdParams {
  std::uint8_t PsdCompression = 1;
  std::int32_t PsdColorMode = 3;
};

// Camera raw reading: the embedded preview instead of the developed sensor
// data (a copy of LoadThumbnail), and development at half width and height.
struct TPxRawParams {
  bool RawPreview = false;
  bool RawHalfSize = false;
};

// DICOM reading: the window applied to deeper-than-8-bit gray (from the
// file, else the frame's value range; width 0 when none was applied), and
// the frame read and the file's frame count (copies of ImageIndex and
// ImageCount).
struct TPxDicomParams {
  double DicomWindowCenter = 0;
  double DicomWindowWidth = 0;
  std::int32_t DicomFrameIndex = 0;
  std::int32_t DicomFrameCount = 0;
};

// Video frames: a budget that bounds what one file may load, and what the
// reader found. Frames past the budget are not loaded.
struct TPxAviParams {
  std::int32_t AviMaxFrames = 1000;     // frames loaded at most
  std::int32_t AviMaxMegabytes = 1024;  // MiB of decoded frames at most
  std::int32_t AviDelay = 0;            // display duration of the frame, milliseconds
  std::string AviCodec;                 // the decoder's name
};

// Per-image settings and file facts that travel from load to save.
class TPxIOParams : public TPxGeneralParams,
                    public TPxTiffParams,
                    public TPxBmpParams,
                    public TPxPngParams,
                    public TPxJpegParams,
                    public TPxGifParams,
                    public TPxPcxParams,
                    public TPxTgaParams,
                    public TPxPxmParams,
                    public TPxJpeg2000Params,
                    public TPxPsParams,
                    public TPxPdfParams,
                    public TPxWebpParams,
                    public TPxJxlParams,
                    public TPxHdpParams,
                    public TPxIcoParams,
                    public TPxDcxParams,
                    public TPxPsdParams,
                    public TPxRawParams,
                    public TPxDicomParams,
                    public TPxAviParams,
                    public TPxExifFields {
 public:
  explicit TPxIOParams(TPxIOParamsOwner* owner = nullptr);
  ~TPxIOParams();
  TPxIOParams(const TPxIOParams&) = delete;
  TPxIOParams& operator=(const TPxIOParams&) = delete;

  TPxIOParamsOwner* Owner() const { return owner_; }

  void SetDefaultParams();
  void ResetInfo();
  void ResetExif();
  // Copies everything but the owner.
  void Assign(const TPxIOParams& source);
  // Copies only the settings that decide how an image is written.
  void AssignCompressionInfo(const TPxIOParams& source);

  void SetImageIndex(int index);
  void SetImageCount(int count);
  void SetDpiX(int dpi);
  void SetDpiY(int dpi);
  void SetDpiXFloat(double dpi);
  void SetDpiYFloat(double dpi);
  void SetOrientation(int orientation);
  void SetAutoRotate(bool value);
  void SetLoadThumbnail(bool value);

  // Other metadata.
  TPxIPTCInfoList IPTC;
  std::string XmpData;
  TPxIccProfile InputIccProfile;
  TPxIccProfile OutputIccProfile;
  // Created on first use.
  TPxIccProfile& DefaultIccProfile();
  bool HasDefaultIccProfile() const { return defaultIccProfile_ != nullptr; }
  TPxImagingAnnotations& ImagingAnnotations();
  // True when annotations were created and hold data.
  bool HasImagingAnnotations() const;

  // The thumbnail found in the EXIF data; null when none.
  std::unique_ptr<TPxBitmap> ExifThumbnail;

 private:
  void ResetGroups();
  void NotifyResolution();

  TPxIOParamsOwner* owner_;
  std::unique_ptr<TPxIccProfile> defaultIccProfile_;
  std::unique_ptr<TPxImagingAnnotations> annotations_;
};
