/*
 * Builds the file dialog requests for opening images, saving images, and opening or saving key
 * files. Each function fills a new request and returns it by value, setting its kind, its filters
 * and any options. Each filter pairs a caption shown to the user with the patterns it matches,
 * separated by semicolons.
 */
#include "app/FileFilters.h"

TFileDialogRequest OpenImageRequest() {
  TFileDialogRequest request;
  request.kind = TFileDialogRequest::Kind::Open;
  // Several images can be picked in one open dialog.
  request.multiSelect = true;
  // Each caption repeats its own pattern list word for word, so an edit to the patterns has to be
  // made in both strings of that pair. The first entry gathers many extensions, some of which also
  // appear in the single-format entries below it.
  request.filters = {
      {QStringLiteral("Common Graphic Files (*.tif;*.gif;*.jpg;*.pcx;*.bmp;*.ico;*.cur;*.png;*.dcm;*.wmf;*.emf;*.tga;*.pxm;*.wbmp;*.jp2;*.j2k;*.dcx;*.crw;*.psd;*.vec;*.lyr;*.all;*.avi;*.mpg;*.wmv)"),
       QStringLiteral("*.tif;*.gif;*.jpg;*.pcx;*.bmp;*.ico;*.cur;*.png;*.dcm;*.wmf;*.emf;*.tga;*.pxm;*.wbmp;*.jp2;*.j2k;*.dcx;*.crw;*.psd;*.vec;*.lyr;*.all;*.avi;*.mpg;*.wmv")},
      {QStringLiteral("All Files (*.*)"),
       QStringLiteral("*.*")},
      {QStringLiteral("TIFF Bitmap (*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif)"),
       QStringLiteral("*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif")},
      {QStringLiteral("CompuServe Bitmap (*.gif)"),
       QStringLiteral("*.gif")},
      {QStringLiteral("JPEG Bitmap (*.jpg;*.jpeg;*.jpe;*.jif)"),
       QStringLiteral("*.jpg;*.jpeg;*.jpe;*.jif")},
      {QStringLiteral("PaintBrush (*.pcx)"),
       QStringLiteral("*.pcx")},
      {QStringLiteral("Windows Bitmap (*.bmp;*.dib;*.rle)"),
       QStringLiteral("*.bmp;*.dib;*.rle")},
      {QStringLiteral("Windows Icon (*.ico)"),
       QStringLiteral("*.ico")},
      {QStringLiteral("Windows Cursor (*.cur)"),
       QStringLiteral("*.cur")},
      {QStringLiteral("Portable Network Graphics (*.png)"),
       QStringLiteral("*.png")},
      {QStringLiteral("DICOM Bitmap (*.dcm;*.dic;*.dicom;*.v2)"),
       QStringLiteral("*.dcm;*.dic;*.dicom;*.v2")},
      {QStringLiteral("Windows Metafile (*.wmf)"),
       QStringLiteral("*.wmf")},
      {QStringLiteral("Enhanced Windows Metafile (*.emf)"),
       QStringLiteral("*.emf")},
      {QStringLiteral("Targa Bitmap (*.tga;*.targa;*.vda;*.icb;*.vst;*.pix)"),
       QStringLiteral("*.tga;*.targa;*.vda;*.icb;*.vst;*.pix")},
      {QStringLiteral("Portable Pixmap, GrayMap, BitMap (*.pxm;*.ppm;*.pgm;*.pbm)"),
       QStringLiteral("*.pxm;*.ppm;*.pgm;*.pbm")},
      {QStringLiteral("Wireless Bitmap (*.wbmp)"),
       QStringLiteral("*.wbmp")},
      {QStringLiteral("JPEG2000 (*.jp2)"),
       QStringLiteral("*.jp2")},
      {QStringLiteral("JPEG2000 Code Stream (*.j2k;*.jpc;*.j2c)"),
       QStringLiteral("*.j2k;*.jpc;*.j2c")},
      {QStringLiteral("Multipage PCX (*.dcx)"),
       QStringLiteral("*.dcx")},
      {QStringLiteral("Camera RAW (*.crw;*.cr2;*.nef;*.raw;*.pef;*.raf;*.x3f;*.bay;*.orf;*.srf;*.mrw;*.dcr;*.sr2)"),
       QStringLiteral("*.crw;*.cr2;*.nef;*.raw;*.pef;*.raf;*.x3f;*.bay;*.orf;*.srf;*.mrw;*.dcr;*.sr2")},
      {QStringLiteral("Photoshop PSD (*.psd)"),
       QStringLiteral("*.psd")},
      {QStringLiteral("Microsoft HD Photo (*.wdp;*.hdp)"),
       QStringLiteral("*.wdp;*.hdp")},
      {QStringLiteral("Modern Formats (*.webp;*.heic;*.heif;*.avif;*.jxl)"),
       QStringLiteral("*.webp;*.heic;*.heif;*.avif;*.jxl")},
  };
  return request;
}

// One pattern per entry, in the order shown. The Windows and OS/2 entries both use *.bmp, so the
// extension alone cannot tell which of the two was chosen; only the picked filter can.
TFileDialogRequest SaveImageRequest() {
  TFileDialogRequest request;
  request.kind = TFileDialogRequest::Kind::Save;
  request.filters = {
      {QStringLiteral("JPEG Bitmap (JPG)"), QStringLiteral("*.jpg")},
      {QStringLiteral("CompuServe Bitmap (GIF)"), QStringLiteral("*.gif")},
      {QStringLiteral("TIFF Bitmap (TIF)"), QStringLiteral("*.tif")},
      {QStringLiteral("PaintBrush (PCX)"), QStringLiteral("*.pcx")},
      {QStringLiteral("Portable Network Graphics (PNG)"), QStringLiteral("*.png")},
      {QStringLiteral("Windows Bitmap (BMP)"), QStringLiteral("*.bmp")},
      {QStringLiteral("OS/2 Bitmap (BMP)"), QStringLiteral("*.bmp")},
      {QStringLiteral("JPEG2000 (JP2)"), QStringLiteral("*.jp2")},
      {QStringLiteral("JPEG2000 Code Stream (J2K)"), QStringLiteral("*.j2k")},
      {QStringLiteral("WebP (WEBP)"), QStringLiteral("*.webp")},
      {QStringLiteral("JPEG XL (JXL)"), QStringLiteral("*.jxl")},
      {QStringLiteral("HD Photo (WDP)"), QStringLiteral("*.wdp")},
  };
  return request;
}

// Loading and saving a key get the same single text-file filter and the txt suffix. Only a Save
// request also proposes MyKey as the initial file name.
TFileDialogRequest KeyFileRequest(TFileDialogRequest::Kind kind) {
  TFileDialogRequest request;
  request.kind = kind;
  request.filters = {{QStringLiteral("Text File (*.txt)"), QStringLiteral("*.txt")}};
  request.defaultSuffix = QStringLiteral("txt");
  if (kind == TFileDialogRequest::Kind::Save) request.initialFileName = QStringLiteral("MyKey");
  return request;
}
