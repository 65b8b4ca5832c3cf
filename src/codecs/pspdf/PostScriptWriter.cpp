// PostScript pages: one page per image, its image drawn by the prolog's
// procedure from ASCII85 data that follows it in the file. The document's
// bounding box and page count stand in the trailer, so that a page is added
// by writing it over the trailer and writing the trailer anew.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "codecs/pspdf/Ascii85.h"
#include "codecs/pspdf/PageImage.h"
#include "codecs/pspdf/PsPdf.h"

namespace {

constexpr std::string_view kLevelComment = "%%LanguageLevel: ";
constexpr std::string_view kTrailer = "%%Trailer\n";
constexpr std::string_view kPagesComment = "%%Pages: ";
constexpr std::string_view kHiResBoxComment = "%%HiResBoundingBox: 0 0 ";
constexpr std::size_t kTailBytes = 1024;
// Flate data needs LanguageLevel 3; the other filters are level 2's.
constexpr char kLevel2 = '2';
constexpr char kLevel3 = '3';

// Reads the data that follows in the file through ASCII85 and the named
// filter into the image of the dictionary, then skips to the data's end.
constexpr std::string_view kProlog =
    "%%BeginProlog\n"
    "/VeilpixImage { % dict filter-name\n"
    "  /VeilpixData currentfile /ASCII85Decode filter def\n"
    "  VeilpixData exch filter 1 index /DataSource 3 -1 roll put\n"
    "  image VeilpixData flushfile\n"
    "} bind def\n"
    "%%EndProlog\n";

char LevelOf(TPxPageCompression compression) {
  return compression == pcFlate ? kLevel3 : kLevel2;
}

std::string Header(char level) {
  return "%!PS-Adobe-3.0\n"
         "%%Creator: Veilpix\n" +
         std::string(kLevelComment) + level +
         "\n"
         "%%BoundingBox: (atend)\n"
         "%%HiResBoundingBox: (atend)\n"
         "%%Pages: (atend)\n"
         "%%DocumentData: Clean7Bit\n"
         "%%EndComments\n" +
         std::string(kProlog);
}

// What the trailer says of the pages written.
struct Document {
  int pages = 0;
  TPxPageSize box;  // the largest page
};

std::string Trailer(const Document& document) {
  const auto whole = [](double points) { return std::to_string(static_cast<long long>(std::ceil(points))); };
  return std::string(kTrailer) + "%%BoundingBox: 0 0 " + whole(document.box.width) + " " +
         whole(document.box.height) + "\n" + std::string(kHiResBoxComment) +
         RealText(document.box.width) + " " + RealText(document.box.height) + "\n" +
         std::string(kPagesComment) + std::to_string(document.pages) + "\n%%EOF\n";
}

std::string ImageDictionary(const TPxPageImage& image) {
  const std::string w = std::to_string(image.Width());
  const std::string h = std::to_string(image.Height());
  return "<< /ImageType 1 /Width " + w + " /Height " + h + " /BitsPerComponent " +
         std::to_string(image.BitsPerComponent()) + " /Decode " + image.DecodeArray() +
         " /ImageMatrix [" + w + " 0 0 -" + h + " 0 " + h + "] >>";
}

std::string PageHead(int number, const TPxPageSize& size) {
  const std::string n = std::to_string(number);
  // The image fills the page exactly: both have the same size.
  const std::string w = PageLengthText(size.width);
  const std::string h = PageLengthText(size.height);
  return "%%Page: " + n + " " + n + "\n%%PageBoundingBox: 0 0 " +
         std::to_string(static_cast<long long>(std::ceil(size.width))) + " " +
         std::to_string(static_cast<long long>(std::ceil(size.height))) +
         "\n%%BeginPageSetup\n/setpagedevice where { pop << /PageSize [" + w + " " + h +
         "] >> setpagedevice } if\n%%EndPageSetup\nsave\n" + w + " " + h + " scale\n";
}

class PsOut {
 public:
  PsOut(TPxStream& stream, TPxIOProgress& progress) : stream_(stream), progress_(progress) {}
  bool Ok() const { return !progress_.IsAborting(); }
  void Put(std::string_view text) {
    if (Ok() && !stream_.Write(text.data(), text.size())) progress_.FailWrite(stream_);
  }

 private:
  TPxStream& stream_;
  TPxIOProgress& progress_;
};

void WritePage(TPxStream& stream, const TPxPageImage& image, const TPxPageSize& size, bool alpha,
               const TPxIOParams& params, TPxIOProgress& progress, Document& document) {
  PsOut out(stream, progress);
  ++document.pages;
  document.box = {std::max(document.box.width, size.width),
                  std::max(document.box.height, size.height)};
  out.Put(PageHead(document.pages, size));
  if (alpha) out.Put("% The image's alpha channel is left out: PostScript images have none.\n");
  out.Put(image.ColourSpace() + " setcolorspace\n" + ImageDictionary(image) + " " +
          std::string(image.FilterName()) + " VeilpixImage\n");
  TPxAscii85Stream data(stream);
  if (out.Ok()) image.WriteSamples(data, params, progress);
  if (out.Ok() && !data.Finish()) progress.FailWrite(stream);
  out.Put("restore\nshowpage\n%%PageTrailer\n");
  out.Put(Trailer(document));
}

std::optional<double> NumberAfter(std::string_view text, std::string_view label, std::size_t& pos) {
  pos = text.find(label, pos);
  if (pos == std::string_view::npos) return std::nullopt;
  pos += label.size();
  const std::size_t end = text.find_first_of(" \n", pos);
  if (end == std::string_view::npos) return std::nullopt;
  try {
    const double value = std::stod(std::string(text.substr(pos, end - pos)));
    pos = end;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The trailer of the file at `start`: where it begins and what it says.
std::optional<std::int64_t> ReadTrailer(TPxStream& stream, std::int64_t start, Document& document) {
  const std::int64_t size = stream.Size() - start;
  const std::int64_t tailSize = std::min<std::int64_t>(size, kTailBytes);
  std::string tail(static_cast<std::size_t>(tailSize), '\0');
  if (!stream.Seek(start + size - tailSize) || !stream.ReadExact(tail.data(), tail.size()))
    return std::nullopt;
  const std::size_t at = tail.rfind(kTrailer);
  if (at == std::string::npos) return std::nullopt;
  std::size_t pos = at;
  const auto width = NumberAfter(tail, kHiResBoxComment, pos);
  const auto height = NumberAfter(tail, " ", pos);
  const auto pages = NumberAfter(tail, kPagesComment, pos);
  if (!width || !height || !pages || *pages < 1) return std::nullopt;
  document = {static_cast<int>(*pages), {*width, *height}};
  return start + size - tailSize + static_cast<std::int64_t>(at);
}

// Raises the header's language level to what the page needs; both levels
// are one digit, so the header keeps its length.
bool RaiseLevel(TPxStream& stream, std::int64_t start, char level) {
  const std::int64_t at = start + static_cast<std::int64_t>(Header(level).find(kLevelComment) +
                                                            kLevelComment.size());
  char current = 0;
  if (!stream.Seek(at) || !stream.ReadExact(&current, 1)) return false;
  return current >= level || (stream.Seek(at) && stream.Write(&level, 1));
}

}  // namespace

void WritePsStream(TPxStream& stream, TPxBitmap& bitmap, const TPxIOParams& params,
                   TPxIOProgress& progress, bool append) {
  if (bitmap.Width() == 0 || bitmap.Height() == 0)
    return progress.Fail("PostScript: there is no image to write");
  if (!IsPageCompression(params.PsCompression))
    return progress.Fail("PostScript: compression " + std::to_string(params.PsCompression) +
                         " is not known");
  const TPxPageImage image(bitmap, static_cast<TPxPageCompression>(params.PsCompression));
  const char level = LevelOf(image.Compression());
  const std::int64_t start = stream.Position();
  const std::int64_t end = stream.Size();
  Document document;
  if (append) {
    const auto trailerAt = ReadTrailer(stream, start, document);
    if (!trailerAt)
      return progress.Fail("PostScript: the file before this page is not one of this writer");
    if (!RaiseLevel(stream, start, level)) return progress.FailWrite(stream);
    stream.Seek(*trailerAt);
  } else {
    PsOut(stream, progress).Put(Header(level));
  }
  WritePage(stream, image, PageSizeOf(bitmap, params), bitmap.HasAlphaChannel(), params, progress,
            document);
  // Each page is longer than the trailer it replaces, so nothing of the old
  // trailer is left behind.
  if (append && !progress.IsAborting() && stream.Position() < end)
    progress.Fail("PostScript: the page is shorter than the file's trailer");
}
