/*
 * Tests the PDF and PostScript page writers through a function-pointer type that both writers fit.
 * WritePage runs one writer with a fresh progress object and returns its abort flag and reason.
 * Text turns a memory stream's bytes into a string, and ExpectConsistentPdf walks the
 * cross-reference table and the stream lengths of the finished PDF. The cases cover adding pages
 * to one PDF, refusing to append to bytes that are not a page file, refusing unknown compressions
 * and empty bitmaps, and stopping on short writes.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "codecs/pspdf/PageImage.h"
#include "codecs/pspdf/PsPdf.h"
#include "io/TestImages.h"
#include "support/ShortStream.h"

namespace {

using Writer = void (*)(TPxStream&, TPxBitmap&, const TPxIOParams&, TPxIOProgress&, bool);

// Outcome of one writer call: the flag the progress object was built on, and the reason it held
// afterwards.
struct Written {
  bool aborting = false;
  std::string reason;
};

Written WritePage(Writer writer, TPxStream& stream, TPxBitmap& image, const TPxIOParams& params,
                  bool append) {
  Written result;
  // The progress object is built on result.aborting, and the flag is read from result once the
  // writer returns.
  TPxIOProgress progress(result.aborting);
  writer(stream, image, params, progress, append);
  result.reason = progress.Reason();
  return result;
}

// Bytes from offset from to the end, as a string; from must not exceed the stream's size.
std::string Text(const TPxMemoryStream& stream, std::size_t from = 0) {
  return std::string(stream.Data().begin() + static_cast<std::ptrdiff_t>(from), stream.Data().end());
}

// Offsets of the cross-reference table, checked against the objects they
// point at, and every stream's length against its indirect /Length.
void ExpectConsistentPdf(const std::string& pdf) {
  const std::size_t startxref = pdf.rfind("startxref\n");
  ASSERT_NE(startxref, std::string::npos);
  // 10 is the length of "startxref\n"; stoul reads the number after it and stops at the next
  // newline.
  const std::size_t xref = std::stoul(pdf.substr(startxref + 10));
  ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
  std::size_t pos = xref + 5;
  ASSERT_EQ(pdf.compare(pos, 2, "0 "), 0);
  // Only one subsection, starting at object 0, is accepted; count is the number of entries it
  // declares.
  const int count = std::stoi(pdf.substr(pos + 2));
  pos = pdf.find('\n', pos) + 1;
  // Every entry is exactly 20 bytes, so entry i sits at pos + 20 * i; entry 0 must be the head of
  // the free list.
  ASSERT_EQ(pdf.compare(pos, 20, "0000000000 65535 f\r\n"), 0);
  std::vector<std::size_t> offsets(static_cast<std::size_t>(count));
  for (int i = 1; i < count; ++i) {
    const std::string entry = pdf.substr(pos + 20 * static_cast<std::size_t>(i), 20);
    ASSERT_EQ(entry.substr(10), " 00000 n\r\n");
    offsets[static_cast<std::size_t>(i)] = std::stoul(entry.substr(0, 10));
    // The compared length is the object number's digits plus 7 for " 0 obj\n": for object 12 that
    // is 9 bytes.
    EXPECT_EQ(pdf.compare(offsets[static_cast<std::size_t>(i)], std::to_string(i).size() + 7,
                          std::to_string(i) + " 0 obj\n"),
              0)
        << "object " << i;
  }
  // The trailer's /Size must equal the entry count, entry 0 included.
  EXPECT_NE(pdf.find("/Size " + std::to_string(count) + " "), std::string::npos);
  const std::regex streamObject(R"(/Length (\d+) 0 R >>\nstream\n)");
  for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), streamObject); it != std::sregex_iterator(); ++it) {
    const std::size_t begin = static_cast<std::size_t>(it->position() + it->length());
    const std::size_t end = pdf.find("\nendstream\n", begin);
    // The captured number names the object holding the length; its value is read from the line
    // after its "N 0 obj" line and must equal the byte count between "stream\n" and
    // "\nendstream\n". offsets.at throws if that object lies outside the table.
    const std::size_t lengthObject = offsets.at(std::stoul((*it)[1]));
    const std::size_t value = pdf.find('\n', lengthObject) + 1;
    EXPECT_EQ(std::stoul(pdf.substr(value)), end - begin);
  }
}

TEST(PageWriterTest, PdfCrossReferencesPointAtEveryObjectAfterEachPage) {
  TPxMemoryStream stream;
  const std::string prefix = "head:";  // the file starts where the stream stood
  // The prefix is not part of the PDF; all offsets are checked on the text after it.
  stream.Write(prefix.data(), prefix.size());
  auto gray = PatternBitmap(9, 5, px8g);
  auto withAlpha = PatternBitmap(4, 6, px24RGB);
  withAlpha->AlphaChannel();
  auto indexed = PatternBitmap(3, 3, px8p);
  TPxIOParams params;
  bool append = false;
  for (TPxBitmap* image : {gray.get(), withAlpha.get(), indexed.get()}) {
    // Each pass rewinds to the end of the prefix before writing; from the second pass on, append
    // asks the writer to add a page to the file already there.
    stream.Seek(static_cast<std::int64_t>(prefix.size()));
    const Written w = WritePage(WritePdfStream, stream, *image, params, append);
    ASSERT_FALSE(w.aborting) << w.reason;
    append = true;
    // The table must hold after every page, not only after the last one.
    ExpectConsistentPdf(Text(stream, prefix.size()));
  }
  // Three writes must leave a page tree counting three pages.
  EXPECT_NE(Text(stream).find("/Count 3 >>"), std::string::npos);
}

TEST(PageWriterTest, AddingToSomethingElseFailsAndLeavesItAlone) {
  auto image = PatternBitmap(4, 4, px24RGB);
  for (Writer writer : {WritePdfStream, WritePsStream}) {
    // Empty input, plain text, and text carrying a trailer marker or a startxref that points past
    // the end.
    for (const std::string junk : {"", "not a page file at all", "%%Trailer\n", "startxref\n99999\n"}) {
      TPxMemoryStream stream(std::vector<std::uint8_t>(junk.begin(), junk.end()));
      const Written w = WritePage(writer, stream, *image, TPxIOParams{}, true);
      // Each writer must abort with a reason containing "not", and the stream must keep its bytes
      // unchanged.
      EXPECT_TRUE(w.aborting) << junk;
      EXPECT_NE(w.reason.find("not"), std::string::npos) << w.reason;
      EXPECT_EQ(Text(stream), junk);
    }
  }
}

TEST(PageWriterTest, UnknownCompressionsAndEmptyImagesAreRefused) {
  auto image = PatternBitmap(4, 4, px24RGB);
  TPxBitmap empty;
  TPxIOParams unknown;
  // 3 is outside the compressions either writer accepts.
  unknown.PsCompression = unknown.PdfCompression = 3;
  for (Writer writer : {WritePdfStream, WritePsStream}) {
    TPxMemoryStream stream;
    Written w = WritePage(writer, stream, *image, unknown, false);
    EXPECT_TRUE(w.aborting);
    EXPECT_NE(w.reason.find("compression 3 is not known"), std::string::npos) << w.reason;
    w = WritePage(writer, stream, empty, TPxIOParams{}, false);
    EXPECT_TRUE(w.aborting);
    EXPECT_NE(w.reason.find("no image"), std::string::npos) << w.reason;
    // Neither refusal wrote a byte; one stream serves both calls.
    EXPECT_TRUE(stream.Data().empty());
  }
}

TEST(PageWriterTest, AFullDiskStopsTheWriterWithItsReason) {
  auto image = PatternBitmap(40, 30, px24RGB);
  image->AlphaChannel();
  for (Writer writer : {WritePdfStream, WritePsStream}) {
    TPxMemoryStream whole;
    // The complete output is written first so its size bounds the capacities tried below.
    ASSERT_FALSE(WritePage(writer, whole, *image, TPxIOParams{}, false).aborting);
    // Capacities step by 97 from 0 to just under the full size, so each ShortStream runs out at a
    // different point of the output and every run must abort with a nonempty reason.
    for (std::size_t capacity = 0; capacity < whole.Data().size(); capacity += 97) {
      ShortStream stream(capacity);
      const Written w = WritePage(writer, stream, *image, TPxIOParams{}, false);
      EXPECT_TRUE(w.aborting) << capacity;
      EXPECT_FALSE(w.reason.empty());
    }
  }
}

}  // namespace
