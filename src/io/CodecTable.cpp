/*
 * Adapts each built-in codec's stream reader and writer to the single TPxCodecCall signature. A
 * constant table lists these adapters by format id, together with the tag of the stream header,
 * and CodecEntryFor searches it linearly. A format can be missing from the table, which gives a
 * null entry, or present with null load and save, which means it has no built-in codec here.
 */
#include "io/CodecTable.h"

#include "codecs/Bmp.h"
#include "codecs/Gif.h"
#include "codecs/Jpeg.h"
#include "codecs/Png.h"
#include "codecs/Pcx.h"
#include "codecs/tiff/TiffReader.h"
#include "codecs/tiff/TiffWriter.h"
#include "io/StreamHeader.h"

namespace {

void LoadBmp(TPxCodecCall& call) {
  ReadBmpStream(call.stream, call.bitmap, call.sizeLimit, call.params, call.progress,
                call.alphaMask, false, false, !call.params.BmpAlpha);
}

void SaveBmp(TPxCodecCall& call) {
  WriteBmpStream(call.stream, call.bitmap, call.params, call.params.BmpAlpha, call.progress);
}

// After the read, params.PngBackground is copied into call.background, which refers to the IO
// object's Background.
void LoadPng(TPxCodecCall& call) {
  ReadPngStream(call.stream, call.bitmap, call.params, false, call.progress);
  const TPxRGB background = call.params.PngBackground;
  call.background = MakeColor(background.r, background.g, background.b);
}

// The alpha channel goes to the writer as its mask.
void SavePng(TPxCodecCall& call) {
  // Null when the bitmap has no alpha channel, so the writer then gets no mask.
  const TPxMask* mask = call.bitmap.HasAlphaChannel() ? call.bitmap.AlphaChannel() : nullptr;
  WritePngStream(call.stream, call.bitmap, call.params, mask, call.progress);
}

void LoadJpeg(TPxCodecCall& call) {
  // The JPEG reader is not handed call.alphaMask, only the progress and params besides stream and
  // bitmap.
  ReadJpegStream(call.stream, nullptr, call.bitmap, call.params.NativePixelFormat, -1, true, true,
                 false, true, false, false, call.progress, call.params);
}

void SaveJpeg(TPxCodecCall& call) {
  PrepareJpegSave(call.bitmap, call.params);
  WriteJpegStream(call.stream, call.bitmap, call.params, call.progress);
}

void LoadPcx(TPxCodecCall& call) {
  ReadPcxStream(call.stream, call.bitmap, call.params, false, call.progress, call.sizeLimit);
}

void SavePcx(TPxCodecCall& call) {
  WritePcxStream(call.stream, call.bitmap, call.params, call.progress);
}

void LoadGif(TPxCodecCall& call) {
  int frames = 0;
  ReadGifStream(call.stream, call.bitmap, frames, false, call.alphaMask, false, call.progress,
                call.params);
}

void SaveGif(TPxCodecCall& call) {
  WriteGifStream(call.stream, call.bitmap, call.params, call.progress);
}

void LoadTiff(TPxCodecCall& call) {
  int pages = 0;
  // Unlike the other readers, the TIFF reader takes the bitmap, alpha mask and params by address,
  // and it gets the address of call.alphaMask itself.
  ReadTiffStream(&call.bitmap, call.stream, pages, false, false, true, &call.alphaMask, false,
                 call.progress, &call.params);
}

void SaveTiff(TPxCodecCall& call) {
  WriteTiffStream(call.stream, false, &call.bitmap, call.progress, call.params);
}

// Every format with a per-format entry; codecs plug in here.
constexpr TPxCodecEntry kCodecs[] = {
    {ftTIFF, kStreamTagTiff, LoadTiff, SaveTiff},
    {ftGIF, kStreamTagGif, LoadGif, SaveGif},
    {ftJPEG, kStreamTagJpeg, LoadJpeg, SaveJpeg},
    {ftPCX, kStreamTagPcx, LoadPcx, SavePcx},
    {ftBMP, kStreamTagBmp, LoadBmp, SaveBmp},
    {ftICO, {}, nullptr, nullptr},
    {ftCUR, {}, nullptr, nullptr},
    {ftPNG, kStreamTagPng, LoadPng, SavePng},
    {ftWMF, {}, nullptr, nullptr},
    {ftEMF, {}, nullptr, nullptr},
    {ftTGA, {}, nullptr, nullptr},
    {ftPXM, {}, nullptr, nullptr},
    {ftJP2, {}, nullptr, nullptr},
    {ftJ2K, {}, nullptr, nullptr},
    {ftWBMP, {}, nullptr, nullptr},
    {ftDCX, {}, nullptr, nullptr},
    {ftRAW, {}, nullptr, nullptr},
    {ftRawBitmap, {}, nullptr, nullptr},
    {ftPSD, {}, nullptr, nullptr},
    {ftVEC, {}, nullptr, nullptr},
    {ftLYR, {}, nullptr, nullptr},
    {ftALL, {}, nullptr, nullptr},
    {ftDICOM, {}, nullptr, nullptr},
    {ftHDP, {}, nullptr, nullptr},
};

}  // namespace

// The first entry with the id wins, and each id appears once in the table. ftPS, ftPDF and ftAVI
// give null, while ftICO gives an entry whose load and save are null.
const TPxCodecEntry* CodecEntryFor(TPxFileType id) {
  for (const TPxCodecEntry& entry : kCodecs) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}
