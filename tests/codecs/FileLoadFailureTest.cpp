// The readers that take the whole file into memory before a library sees
// it: a file that is empty, cannot be read or is too large to hold fails
// with the reader's own reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/dicom/Dicom.h"
#include "codecs/hdphoto/HdPhoto.h"
#include "codecs/heif/Heif.h"
#include "codecs/jxl/Jxl.h"
#include "codecs/raw/CameraRaw.h"
#include "codecs/webp/Webp.h"
#include "support/OverstatedStream.h"

namespace {

using Reader = void (*)(TPxStream&, TPxBitmap&, TPxIOParams&, std::int64_t, TPxIOProgress&);

// Passes all five arguments straight to ReadDicomStream; as a plain function it has exactly the
// Reader type the table's entries hold.
void ReadDicom(TPxStream& stream, TPxBitmap& bitmap, TPxIOParams& params, std::int64_t sizeLimit,
               TPxIOProgress& progress) {
  ReadDicomStream(stream, bitmap, params, sizeLimit, progress);
}

// Claimed sizes for OverstatedStream. kShort overstates the 10 real bytes by 90, so reading the
// claimed length runs out early. kHuge is 2^62 = 4611686018427387904, the byte count quoted in the
// memory reasons below.
constexpr std::int64_t kShort = 100;                   // the stream holds 10
constexpr std::int64_t kHuge = std::int64_t{1} << 62;  // no memory holds it

// One row of the table: the format name used in the trace, its read entry, the size the stream
// claims, and the exact reason the reader must report.
struct LoadCase {
  const char* format;
  Reader read;
  std::int64_t claimed;
  const char* reason;
};

// Every format appears with kShort and kHuge. Only WebP, JPEG XL, DICOM and Camera RAW also get a
// zero claim, and each of those readers gives its own wording for it (damaged, too short, empty).
const LoadCase kCases[] = {
    {"WebP", ReadWebpStream, kShort, "WebP: the file cannot be read to its end"},
    {"WebP", ReadWebpStream, kHuge,
     "WebP: not enough memory for the file's 4611686018427387904 bytes"},
    {"JPEG XL", ReadJxlStream, kShort, "JPEG XL: the file cannot be read to its end"},
    {"JPEG XL", ReadJxlStream, kHuge,
     "JPEG XL: not enough memory for the file's 4611686018427387904 bytes"},
    {"HEIF", ReadHeifStream, kShort, "HEIF: the file cannot be read to its end"},
    {"HEIF", ReadHeifStream, kHuge,
     "HEIF: not enough memory for the file's 4611686018427387904 bytes"},
    {"HD Photo", ReadHdPhotoStream, kShort, "HD Photo: the file ends early or cannot be read"},
    {"HD Photo", ReadHdPhotoStream, kHuge, "HD Photo: not enough memory"},
    {"DICOM", ReadDicom, kShort, "DICOM: the file cannot be read"},
    {"DICOM", ReadDicom, kHuge, "DICOM: the file is too large"},
    {"Camera RAW", ReadCameraRawStream, kShort, "Camera RAW: the file cannot be read"},
    {"Camera RAW", ReadCameraRawStream, kHuge, "Camera RAW: the file is too large"},
    {"WebP", ReadWebpStream, 0, "WebP: the file is damaged"},
    {"JPEG XL", ReadJxlStream, 0, "JPEG XL: the file is damaged"},
    {"DICOM", ReadDicom, 0, "DICOM: the file is too short"},
    {"Camera RAW", ReadCameraRawStream, 0, "Camera RAW: the file is empty"},
};

// Each case runs against a fresh stream, bitmap and progress, so one reader's failure cannot leak
// into the next case.
TEST(FileLoadFailureTest, AnEmptyUnreadableOrOversizedFileFailsWithTheReadersReason) {
  for (const LoadCase& c : kCases) {
    SCOPED_TRACE(std::string(c.format) + " claiming " + std::to_string(c.claimed) + " bytes");
    // The content is the same 10 bytes of 0x55 in every case; only the size the stream reports
    // changes.
    OverstatedStream stream(std::vector<std::uint8_t>(10, 0x55), c.claimed);
    TPxBitmap bitmap;
    TPxIOParams params;
    bool aborting = false;
    TPxIOProgress progress(aborting);
    // The size limit is 0 in every case.
    c.read(stream, bitmap, params, 0, progress);
    // A failed read must raise the abort flag the progress was built on, keep the reader's reason
    // word for word, and leave the bitmap without width.
    EXPECT_TRUE(aborting);
    EXPECT_EQ(progress.Reason(), c.reason);
    EXPECT_EQ(bitmap.Width(), 0);
  }
}

}  // namespace
