/*
 * Checks ProtectionLossReason and ProtectionLossReasonForFile, which give an empty string when
 * saving an image with a file type and I/O parameters keeps every pixel byte, and a reason text
 * otherwise. Tables cover raster formats with their sample layouts and TIFF compressions, PDF and
 * PostScript page compressions, and the lossless switches of WebP and JPEG XL. Two tests seal the
 * image first to show where its alpha plane is lost. Each case builds a fresh 8 x 8 pattern
 * bitmap, so only the case fields vary.
 */
#include "proc/ProtectionSurvival.h"

#include <gtest/gtest.h>

#include "codecs/jxl/Jxl.h"
#include "codecs/pspdf/PageImage.h"
#include "codecs/webp/Webp.h"
#include "io/TestImages.h"
#include "proc/ImageSeal.h"

namespace {

// One save setting: the file type, the sample layout and TIFF compression put into TPxIOParams,
// whether the image gets an alpha plane, and whether an empty reason is expected.
struct Case {
  const char* name;
  TPxFileType type;
  int bitsPerSample;
  int samplesPerPixel;
  std::uint8_t tiffCompression;
  bool alpha;
  bool keeps;
};

// Lossy codecs, palette, 8-bit PCX and 1-bit layouts and an unknown type give a reason, while TGA
// and PXM keep the bytes even when the record names one 8-bit sample.
const Case kCases[] = {
    {"bmp 24-bit", ftBMP, 8, 3, tcNone, false, true},
    {"png 24-bit", ftPNG, 8, 3, tcNone, false, true},
    {"tiff lzw", ftTIFF, 8, 3, tcLzw, false, true},
    {"tiff deflate with alpha", ftTIFF, 8, 3, tcDeflate, true, true},
    {"png with alpha", ftPNG, 8, 3, tcNone, true, true},
    {"pcx 24-bit", ftPCX, 8, 3, tcNone, false, true},
    {"jpeg", ftJPEG, 8, 3, tcNone, false, false},
    {"gif", ftGIF, 8, 1, tcNone, false, false},
    {"pcx 8-bit", ftPCX, 8, 1, tcNone, false, false},
    {"tiff jpeg", ftTIFF, 8, 3, tcJpeg, false, false},
    {"tiff old jpeg", ftTIFF, 8, 3, tcOldJpeg, false, false},
    {"png palette", ftPNG, 8, 1, tcNone, false, false},
    {"bmp 1-bit", ftBMP, 1, 1, tcNone, false, false},
    {"bmp with alpha", ftBMP, 8, 3, tcNone, true, true},  // the colour plane survives
    {"targa with alpha", ftTGA, 8, 3, tcNone, true, true},
    {"pixmap with alpha", ftPXM, 8, 3, tcNone, true, true},
    {"targa read from a mapped file", ftTGA, 8, 1, tcNone, false, true},
    {"pixmap read from a gray file", ftPXM, 8, 1, tcNone, false, true},
    {"wireless bitmap, not known", ftWBMP, 1, 1, tcNone, false, false},
};

TEST(ProtectionSurvivalTest, OnlyLosslessSettingsKeepEveryPixelByte) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto image = PatternBitmap(8, 8, px24RGB);
    // Unsealed, an alpha plane alone does not make BMP report a loss, as the bmp with alpha case
    // expects.
    if (c.alpha) image->AlphaChannel();
    TPxIOParams params;
    params.BitsPerSample = c.bitsPerSample;
    params.SamplesPerPixel = c.samplesPerPixel;
    params.TiffCompression = c.tiffCompression;
    // Only emptiness is compared, so the wording of each reason may change freely.
    EXPECT_EQ(ProtectionLossReason(c.type, params, *image).empty(), c.keeps);
  }
}

TEST(ProtectionSurvivalTest, ASealedImageLosesItsAlphaOnlyToFormatsWithoutOne) {
  auto image = PatternBitmap(8, 8, px24RGB);
  image->AlphaChannel();
  // After sealing, BMP reports a reason mentioning alpha, unlike the unsealed bmp with alpha case,
  // while PNG and TIFF still report none.
  ASSERT_TRUE(SealBitmap(*image, TPxSealKey::FromBytes({1}, {2}, DefaultSealLimits())));
  const TPxIOParams params;
  EXPECT_NE(ProtectionLossReason(ftBMP, params, *image).find("alpha"), std::string::npos);
  EXPECT_EQ(ProtectionLossReason(ftPNG, params, *image), "");
  EXPECT_EQ(ProtectionLossReason(ftTIFF, params, *image), "");
}

TEST(ProtectionSurvivalTest, FileNamesChooseTheFormatByExtension) {
  auto image = PatternBitmap(8, 8, px24RGB);
  const TPxIOParams params;
  // The extension is matched without regard to case and the folder part is ignored, so a/out.JPG
  // gives a reason naming JPEG.
  EXPECT_NE(ProtectionLossReasonForFile("a/out.JPG", params, *image).find("JPEG"), std::string::npos);
  EXPECT_NE(ProtectionLossReasonForFile("out.gif", params, *image), "");
  EXPECT_EQ(ProtectionLossReasonForFile("out.tif", params, *image), "");
  EXPECT_EQ(ProtectionLossReasonForFile("out.png", params, *image), "");
  EXPECT_EQ(ProtectionLossReasonForFile("out.xyz", params, *image), "");  // writes nothing at all
}

// Pages keep the image's own samples, so gray, indexed and CMYK images survive flate or LZW; DCT
// loses except on 1-bit images, a 16-bit image loses, and an unknown compression value loses.
TEST(ProtectionSurvivalTest, PagesKeepPixelBytesWithLosslessDataOfTheImagesOwnSamples) {
  const struct {
    const char* name;
    TPxFileType type;
    std::uint8_t compression;
    TPxPixelFormat format;
    bool keeps;
  } cases[] = {
      {"pdf flate", ftPDF, pcFlate, px24RGB, true},
      {"ps lzw gray", ftPS, pcLzw, px8g, true},
      {"pdf flate indexed", ftPDF, pcFlate, px8p, true},
      {"ps flate cmyk", ftPS, pcFlate, pxCMYK, true},
      {"pdf dct", ftPDF, pcDct, px24RGB, false},
      {"ps dct", ftPS, pcDct, px8g, false},
      {"pdf dct on 1-bit, written flate", ftPDF, pcDct, px1g, true},
      {"pdf 16-bit gray, written 8-bit", ftPDF, pcFlate, px16g, false},
      {"ps unknown compression", ftPS, 9, px24RGB, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = PatternBitmap(8, 8, c.format);
    TPxIOParams params;
    // Both page compression fields take the case's value, so one case serves PDF and PostScript
    // alike.
    params.PsCompression = params.PdfCompression = c.compression;
    // A page holds the image's samples whatever depth the record names.
    params.BitsPerSample = params.SamplesPerPixel = 1;
    EXPECT_EQ(ProtectionLossReason(c.type, params, *image).empty(), c.keeps);
  }
}

TEST(ProtectionSurvivalTest, OnlyPdfPagesKeepTheAlphaOfASealedImage) {
  auto image = PatternBitmap(8, 8, px24RGB);
  image->AlphaChannel();
  ASSERT_TRUE(SealBitmap(*image, TPxSealKey::FromBytes({1}, {2}, DefaultSealLimits())));
  const TPxIOParams params;
  // With the sealed image's alpha, PDF gives no reason while PostScript gives one mentioning
  // alpha.
  EXPECT_EQ(ProtectionLossReason(ftPDF, params, *image), "");
  EXPECT_NE(ProtectionLossReason(ftPS, params, *image).find("alpha"), std::string::npos);
}

// WebP and JPEG XL read back 8-bit colour whatever the record says, so
// only their lossless mode keeps an 8-bit colour image.
TEST(ProtectionSurvivalTest, WebpAndJxlKeepEightBitColourInTheirLosslessMode) {
  const struct {
    const char* name;
    TPxFileType type;
    bool lossless;
    TPxPixelFormat format;
    bool keeps;
  } cases[] = {
      {"webp lossless", ftWEBP, true, px24RGB, true},
      {"webp lossy", ftWEBP, false, px24RGB, false},
      {"webp of 16-bit colour", ftWEBP, true, pxRGB48, false},
      {"webp of gray", ftWEBP, true, px8g, false},
      {"jxl lossless", ftJXL, true, px24RGB, true},
      {"jxl lossy", ftJXL, false, px24RGB, false},
      {"jxl of 16-bit colour", ftJXL, true, pxRGB48, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A gray or 48-bit colour image gives a reason even with lossless on.
    auto image = PatternBitmap(8, 8, c.format);
    TPxIOParams params;
    // Both lossless switches take the case's value, so each case tests only the writer its type
    // names.
    params.WebpLossless = params.JxlLossless = c.lossless;
    // A record from a 1-bit file: these writers do not follow it.
    params.BitsPerSample = 1;
    params.SamplesPerPixel = 1;
    EXPECT_EQ(ProtectionLossReason(c.type, params, *image).empty(), c.keeps);
  }
}

}  // namespace
