/*
 * Fills the image record for a drawn metafile: one image of three 8-bit samples per pixel at
 * kMetafileDpi.
 */
#include "codecs/metafile/Metafile.h"

void FillMetafileParams(TPxIOParams& params, int width, int height) {
  params.Width = params.StoredWidth = width;
  params.Height = params.StoredHeight = height;
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 3;
  params.SetImageCount(1);
  params.SetDpiX(kMetafileDpi);
  params.SetDpiY(kMetafileDpi);
}
