// What a failed load or save tells: the codec's reason, through the frames
// of TImageIO and TImageMIO, and the finish step on every way out.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Oracle.h"
#include "base/Endian.h"
#include "bitmap/Bitmap.h"
#include "formats/FormatList.h"
#include "formats/ImageIO.h"
#include "formats/ImageList.h"
#include "formats/ImageMIO.h"
#include "io/Stream.h"
#include "io/TestImages.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes v little-endian, low byte first; Put32 does the same by writing its low half first.
void Put16(Bytes& b, std::uint16_t v) { b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, static_cast<std::uint16_t>(v));
  Put16(b, static_cast<std::uint16_t>(v >> 16));
}

// A BMP file and info header for width x height at `bits`, no pixel data.
Bytes BmpHeaders(int width, int height, int bits) {
  // 54 is the offset of the pixels, right after the 14-byte file header and the 40-byte info
  // header; the file size stays 0 and six zero fields close the info header.
  Bytes b{'B', 'M'};
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(width));
  Put32(b, static_cast<std::uint32_t>(height));
  Put16(b, 1);
  Put16(b, static_cast<std::uint16_t>(bits));
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  return b;
}

// A one-page little-endian TIFF of 8-bit gray declaring width x height with
// one strip of `stripBytes` at offset 8.
Bytes TiffPage(std::uint32_t width, std::uint32_t height, std::uint32_t stripBytes) {
  // The strip sits at bytes 8 to 8 + stripBytes, so the first directory offset points just past
  // it; resize fills the strip with zeros.
  Bytes b{'I', 'I', 42, 0};
  Put32(b, 8 + stripBytes);
  b.resize(8 + stripBytes, 0);
  const std::uint16_t kShort = 3;
  const std::uint16_t kLong = 4;
  struct Entry { std::uint16_t tag, type; std::uint32_t value; };
  // Tags are in ascending order: width, height, 8 bits per sample, photometric 1, strip offset 8,
  // one sample per pixel, one strip holding all rows, and that strip's byte count.
  const Entry entries[] = {{256, kLong, width}, {257, kLong, height}, {258, kShort, 8},
                           {262, kShort, 1},    {273, kLong, 8},       {277, kShort, 1},
                           {278, kLong, height}, {279, kLong, stripBytes}};
  Put16(b, static_cast<std::uint16_t>(std::size(entries)));
  for (const Entry& e : entries) {
    Put16(b, e.tag);
    Put16(b, e.type);
    Put32(b, 1);
    // In little-endian order a SHORT value written as 32 bits lands in the first two bytes of the
    // field, which is where a reader looks for it.
    Put32(b, e.value);
  }
  // A next-directory offset of 0 makes this the only page.
  Put32(b, 0);
  return b;
}

struct ReasonCase {
  const char* name;
  TPxFileType type;
  Bytes data;
  std::string reason;
};

}  // namespace

// Each reader's own reason follows the frame's "cannot read stream: " prefix. bmpShort has 54
// header bytes and 300 zero bytes, which is one 24-bit row of 100 pixels out of the 100 rows the
// header asks for. The PNG bytes end inside the first chunk's type.
TEST(FailureReason, EachReaderTellsWhatWasWrong) {
  const Bytes pngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H'};
  const Bytes bmpShort = [] {
    Bytes b = BmpHeaders(100, 100, 24);
    b.resize(b.size() + 300, 0);
    return b;
  }();
  const std::vector<ReasonCase> cases = {
      {"bmp bad signature", ftBMP, Bytes(60, 'X'), "BMP: the file does not start with \"BM\""},
      {"bmp truncated", ftBMP, bmpShort, "BMP: the file is too short for a 100 x 100 image"},
      {"pcx header", ftPCX, Bytes(50, 10), "PCX: the file ends inside the 128-byte header"},
      {"gif signature", ftGIF, Bytes(40, 'G'), "GIF: no \"GIF\" signature, or the screen descriptor is cut short"},
      {"png truncated", ftPNG, pngSignature, "PNG: the file is cut short"},
      {"jpeg no start", ftJPEG, Bytes(40, 0x11), "JPEG: no start-of-image marker"},
      {"tiff header", ftTIFF, Bytes{'I', 'I', 42, 0, 0, 0, 0, 0}, "TIFF: no \"II\" or \"MM\" header with a first directory"},
      {"tiff over limit", ftTIFF, TiffPage(100000, 100000, 16),
       "TIFF: a 100000 x 100000 page of 1 x 8 bits needs more data than the file holds"},
  };
  for (const ReasonCase& c : cases) {
    TPxBitmap bitmap;
    TImageIO io(&bitmap);
    TPxMemoryStream stream(c.data);
    io.LoadFromStreamFormat(stream, c.type);
    EXPECT_TRUE(io.Aborting()) << c.name;
    EXPECT_EQ(io.LastError(), "cannot read stream: " + c.reason) << c.name;
  }
}

TEST(FailureReason, ATiffPageNamesThePageAndTheReason) {
  TempDirectory dir;
  const std::string path = dir.File("big.tif");
  WriteFile(path, TiffPage(100000, 100000, 16));
  TImageList list;
  TImageMIO mio(&list);
  mio.LoadFile(path);
  EXPECT_TRUE(mio.Aborting);
  // TImageMIO counts pages from 1 and puts the path before the codec's reason.
  EXPECT_EQ(mio.LastError(), "cannot read page 1 of " + path +
                                 ": TIFF: a 100000 x 100000 page of 1 x 8 bits needs more data "
                                 "than the file holds");
}

// A stream that takes `room` bytes and then fails as a full disk does.
class TFullStream : public TPxMemoryStream {
 public:
  explicit TFullStream(std::size_t room) : room_(room) {}
  // A write that would pass room bytes writes nothing and fails: with room 100, a 20-byte write at
  // position 90 fails because 110 > 100.
  bool Write(const void* data, std::size_t n) override {
    if (Position() + static_cast<std::int64_t>(n) > static_cast<std::int64_t>(room_)) {
      full_ = true;
      return false;
    }
    return TPxMemoryStream::Write(data, n);
  }
  // The full-disk message appears only after a failed write; before that, the stream reports no
  // error.
  std::string WriteError() const override { return full_ ? "No space left on device" : ""; }

 private:
  std::size_t room_;
  bool full_ = false;
};

TEST(FailureReason, AShortWriteTellsTheStreamsReasonInEveryWriter) {
  for (const TPxFileType type : {ftBMP, ftPCX, ftGIF, ftPNG, ftJPEG, ftTIFF}) {
    const auto image = PatternBitmap(64, 64, px24RGB);
    TImageIO io(image.get());
    TFullStream stream(100);
    io.SaveToStreamFormat(stream, type);
    EXPECT_TRUE(io.Aborting()) << type;
    // Each writer's message must contain the stream's reason after ": ", whatever the format puts
    // before it.
    EXPECT_NE(io.LastError().find(": No space left on device"), std::string::npos)
        << type << ": " << io.LastError();
  }
}

struct FinishCount {
  // Replaces the handler with one that counts calls. The lambda holds this, so the counter must
  // outlive every use of the event.
  explicit FinishCount(TNotifyEvent& event) {
    event = [this](TPxObject*) { ++count; };
  }
  int count = 0;
};

TEST(FailureReason, EveryEarlyExitOfTheFramesRunsTheFinishStep) {
  TempDirectory dir;
  const std::string bmp = dir.File("a.bmp");
  const auto image = PatternBitmap(4, 4, px24RGB);
  SaveImage(*image, bmp);
  struct Exit {
    const char* name;
    void (*run)(TImageIO& io, const std::string& bmp);
  };
  // Five early exits: no file name, an unknown extension, DICOM, which has no writer, a load with
  // no attached bitmap even though the file exists, and a stream load that expects a stream header
  // but finds 20 zero bytes.
  const Exit exits[] = {
      {"save without a name", [](TImageIO& io, const std::string&) { io.SaveToFile(""); }},
      {"save to an unknown extension", [](TImageIO& io, const std::string& f) { io.SaveToFile(f + ".xyz"); }},
      {"save without a writer", [](TImageIO& io, const std::string& f) { io.SaveToFile(f + ".dcm"); }},
      {"load by extension without a bitmap",
       [](TImageIO& io, const std::string& f) {
         io.SetAttachedBitmap(nullptr);
         io.LoadByExtension(f);
       }},
      {"stream without its header",
       [](TImageIO& io, const std::string&) {
         io.StreamHeaders = true;
         TPxMemoryStream stream(Bytes(20, 0));
         io.LoadFromStreamFormat(stream, ftBMP);
       }},
  };
  for (const Exit& e : exits) {
    // Each exit gets a fresh bitmap and frame, so no aborting state carries over from one case to
    // the next.
    TPxBitmap bitmap(2, 2, px24RGB);
    TImageIO io(&bitmap);
    FinishCount finish(io.OnFinishWork);
    e.run(io, bmp);
    EXPECT_TRUE(io.Aborting()) << e.name;
    EXPECT_FALSE(io.LastError().empty()) << e.name;
    // The finish step must run exactly once on each exit, neither skipped nor repeated.
    EXPECT_EQ(finish.count, 1) << e.name;
  }
}

TEST(FailureReason, AMultiPageSaveFinishesWhenTheFileCannotBeMade) {
  TImageList list;
  TImageMIO mio(&list);
  FinishCount saved(mio.OnFinishWork);
  // Even when the save throws, the frame is left aborting and the finish step has run once.
  EXPECT_THROW(mio.SaveTiffFile("/no/such/folder/x.tif", false), std::runtime_error);
  EXPECT_TRUE(mio.Aborting);
  EXPECT_EQ(saved.count, 1);
}
