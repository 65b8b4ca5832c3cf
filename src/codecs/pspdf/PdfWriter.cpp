// PDF pages: one page object per image, whose image XObject (and soft mask
// for an alpha channel) fills the page. Adding a page rewrites the file from
// its page tree on: the page tree, the cross-reference table and the
// trailer always come last.
#include <cinttypes>
#include <cstdio>
#include <string>
#include <string_view>

#include "codecs/pspdf/PageImage.h"
#include "codecs/pspdf/PdfDocument.h"
#include "codecs/pspdf/PsPdf.h"

namespace {

constexpr std::string_view kHeader = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
constexpr std::string_view kImageName = "/Im1";

std::string Ref(int object) { return std::to_string(object) + " 0 R"; }

// Writes objects at the stream's position and keeps their offsets.
class PdfOut {
 public:
  PdfOut(TPxStream& stream, std::int64_t start, TPxPdfDocument& document, TPxIOProgress& progress)
      : stream_(stream), start_(start), document_(document), progress_(progress) {}

  bool Ok() const { return !progress_.IsAborting(); }

  // Object numbers are indexes into offsets, and the new entry stays 0 until Begin records where
  // the object starts; with offsets {0, 0, 0} the first call returns 3.
  int NewObject() {
    document_.offsets.push_back(0);
    return static_cast<int>(document_.offsets.size()) - 1;
  }
  void AddPage(int object) { document_.pages.push_back(object); }
  void Put(std::string_view text) {
    // Once progress is aborting nothing more is written, so the first failed write is the one
    // reported.
    if (Ok() && !stream_.Write(text.data(), text.size())) progress_.FailWrite(stream_);
  }
  void Begin(int object) {
    // Offsets count from `start`, where the PDF begins in the stream, which is how the table and
    // ReadPdfDocument read them.
    document_.offsets[static_cast<std::size_t>(object)] = stream_.Position() - start_;
    Put(std::to_string(object) + " 0 obj\n");
  }
  void Object(int object, std::string_view body) {
    Begin(object);
    Put(body);
    Put("\nendobj\n");
  }
  // A stream object whose data `write` puts; its length follows as object
  // `lengthObject`.
  template <class Write>
  void StreamObject(int object, const std::string& dictionary, int lengthObject, Write write) {
    Begin(object);
    Put("<< " + dictionary + " /Length " + Ref(lengthObject) + " >>\nstream\n");
    // The data's length is known only once it is written, so /Length refers to a separate object
    // that follows the stream.
    const std::int64_t begin = stream_.Position();
    if (Ok()) write(stream_);
    const std::int64_t length = stream_.Position() - begin;
    Put("\nendstream\nendobj\n");
    Object(lengthObject, std::to_string(length));
  }

  void Trailer() {
    std::string kids;
    // The page tree is written anew with every page and lists all kids in order: pages 3 and 9
    // give [3 0 R 9 0 R] and /Count 2.
    for (int page : document_.pages) kids += (kids.empty() ? "" : " ") + Ref(page);
    Object(kPdfPagesObject, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                std::to_string(document_.pages.size()) + " >>");
    const std::int64_t xrefAt = stream_.Position() - start_;
    // Each entry is exactly 20 bytes, a ten-digit offset, a space, a five-digit generation, a
    // space, the type letter and CR LF, as XrefTable reads them back.
    Put("xref\n0 " + std::to_string(document_.offsets.size()) + "\n0000000000 65535 f\r\n");
    for (std::size_t i = 1; i < document_.offsets.size(); ++i) {
      char entry[32];
      std::snprintf(entry, sizeof entry, "%010" PRId64 " 00000 n\r\n", document_.offsets[i]);
      Put(entry);
    }
    // startxref gives the table's offset from `start`, the number ReadPdfDocument looks for in the
    // file's last 1024 bytes.
    Put("trailer\n<< /Size " + std::to_string(document_.offsets.size()) + " /Root " +
        Ref(kPdfCatalogObject) + " >>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n");
  }

 private:
  TPxStream& stream_;
  std::int64_t start_;
  TPxPdfDocument& document_;
  TPxIOProgress& progress_;
};

std::string ImageDictionary(const TPxPageImage& image) {
  return "/Type /XObject /Subtype /Image /Width " + std::to_string(image.Width()) + " /Height " +
         std::to_string(image.Height()) + " /ColorSpace " + image.ColourSpace() + " /Decode " +
         image.DecodeArray() + " /BitsPerComponent " + std::to_string(image.BitsPerComponent()) +
         " /Filter " + std::string(image.FilterName());
}

void WritePage(PdfOut& out, TPxBitmap& bitmap, const TPxIOParams& params,
               TPxIOProgress& progress) {
  const TPxPageImage image(bitmap, static_cast<TPxPageCompression>(params.PdfCompression));
  const TPxPageSize size = PageSizeOf(bitmap, params);
  // The image fills the page exactly: both have the same size.
  const std::string width = PageLengthText(size.width);
  const std::string height = PageLengthText(size.height);
  // Objects are numbered in this order: in a new file the page is 3, its contents 4, the image 5
  // and its length 6, and an alpha mask 7 with its length 8.
  const int page = out.NewObject();
  out.AddPage(page);
  const int contents = out.NewObject();
  const int xobject = out.NewObject();
  const int xobjectLength = out.NewObject();
  const TPxBitmap* alpha = bitmap.HasAlphaChannel() ? bitmap.AlphaChannel() : nullptr;
  // 0 stands for no mask; the mask numbers are used only when alpha is set.
  const int mask = alpha != nullptr ? out.NewObject() : 0;
  const int maskLength = alpha != nullptr ? out.NewObject() : 0;

  out.Object(page, "<< /Type /Page /Parent " + Ref(kPdfPagesObject) + " /MediaBox [0 0 " + width +
                       " " + height + "] /Resources << /XObject << " + std::string(kImageName) +
                       " " + Ref(xobject) + " >> >> /Contents " + Ref(contents) + " >>");
  // The cm scales the image's unit square to the page: a 144 by 72 point page draws with
  // 143.999999 0 0 71.999999 0 0 cm.
  const std::string drawing = "q " + width + " 0 0 " + height + " 0 0 cm " +
                              std::string(kImageName) + " Do Q";
  // The drawing's length is known in advance, so this stream carries a direct /Length.
  out.Object(contents, "<< /Length " + std::to_string(drawing.size()) + " >>\nstream\n" + drawing +
                           "\nendstream");
  std::string dictionary = ImageDictionary(image);
  if (alpha != nullptr) dictionary += " /SMask " + Ref(mask);
  out.StreamObject(xobject, dictionary, xobjectLength,
                   [&](TPxStream& stream) { image.WriteSamples(stream, params, progress); });
  if (alpha != nullptr) {
    const TPxPageImage maskImage(*alpha, pcFlate);
    out.StreamObject(mask, ImageDictionary(maskImage), maskLength,
                     [&](TPxStream& stream) { WriteAlphaSamples(stream, *alpha, progress); });
  }
  out.Trailer();
}

}  // namespace

void WritePdfStream(TPxStream& stream, TPxBitmap& bitmap, const TPxIOParams& params,
                    TPxIOProgress& progress, bool append) {
  if (bitmap.Width() == 0 || bitmap.Height() == 0) return progress.Fail("PDF: there is no image to write");
  if (!IsPageCompression(params.PdfCompression))
    return progress.Fail("PDF: compression " + std::to_string(params.PdfCompression) + " is not known");
  // The PDF may begin anywhere in the stream; all offsets count from here.
  const std::int64_t start = stream.Position();
  TPxPdfDocument document;
  if (append) {
    std::string why;
    auto existing = ReadPdfDocument(stream, start, why);
    if (!existing) return progress.Fail("PDF: " + why);
    document = std::move(*existing);
    // Writing resumes at the old page tree, which Trailer writes again along with the table and
    // trailer; the objects before it stay as they are.
    stream.Seek(start + document.offsets[kPdfPagesObject]);
  }
  // The size is taken before anything is written, so the check below compares against the old end.
  const std::int64_t end = stream.Size();
  PdfOut out(stream, start, document, progress);
  if (!append) {
    // Entry 0 is the free-list head, 1 the catalog and 2 the page tree, which is written last.
    document.offsets = {0, 0, 0};
    out.Put(kHeader);
    out.Object(kPdfCatalogObject, "<< /Type /Catalog /Pages " + Ref(kPdfPagesObject) + " >>");
  }
  WritePage(out, bitmap, params, progress);
  // The new end lies past the old one, so no byte of the old tail is left.
  if (out.Ok() && append && stream.Position() < end) progress.Fail("PDF: the page is shorter than the file's tail");
}
