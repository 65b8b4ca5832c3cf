// The walk over a DICOM file's elements refuses every element, at any
// depth, that claims more bytes than it has, before the parsing library
// would allocate them; well-formed nesting passes.
#include <gtest/gtest.h>

#include "codecs/dicom/DicomElements.h"
#include "codecs/dicom/DicomFileBuilder.h"

namespace {

using namespace dicom_test;

// An item header whose length is exactly its content.
Bytes Item(const Bytes& content) {
  return Join({Header(0xFFFE, 0xE000, "", static_cast<std::uint32_t>(content.size())), content});
}
// An undefined-length item, closed by an item delimitation header.
Bytes OpenItem(const Bytes& content) {
  return Join({Header(0xFFFE, 0xE000, "", kUndefined), content, Header(0xFFFE, 0xE00D, "", 0)});
}
// The sequence delimitation header that closes an undefined-length sequence or fragment list.
Bytes SequenceEnd() { return Header(0xFFFE, 0xE0DD, "", 0); }

// extra is added to the claimed length, so a nonzero value makes the sequence claim bytes it does
// not hold.
Bytes DefinedSequence(const Bytes& items, std::uint32_t extra = 0) {
  return Join(
      {Header(0x0008, 0x1115, "SQ", static_cast<std::uint32_t>(items.size()) + extra), items});
}
Bytes OpenSequence(const Bytes& items) {
  return Join({Header(0x0008, 0x1115, "SQ", kUndefined), items, SequenceEnd()});
}

// Undefined-length sequences inside each other, `depth` deep.
Bytes Nested(int depth) {
  // Each round wraps the previous bytes in one open item inside one open sequence: depth 3 passes,
  // and depth 40 is refused as too deeply nested.
  Bytes inner = Text(0x0010, 0x0010, "PN", "Name");
  for (int i = 0; i < depth; ++i) inner = OpenSequence(OpenItem(inner));
  return inner;
}

const Bytes kName = Text(0x0010, 0x0010, "PN", "Doe^John");

struct Case {
  const char* name;
  Bytes file;
  const char* refusalPart;  // empty: the file passes
};

TEST(DicomElements, ClaimsBeyondTheFileAreRefusedAtAnyDepth) {
  const Bytes image = ImageFile({.values = {1, 2, 3}});
  // Undefined-length pixel data holding an empty fragment and a 4-byte fragment, closed by a
  // sequence delimiter.
  const Bytes fragments =
      Join({Header(0x7FE0, 0x0010, "OB", kUndefined), Item({}), Item({1, 2, 3, 4}), SequenceEnd()});
  const Case cases[] = {
      {"a plain image", image, ""},
      {"an open sequence of open items", DicomFile(Nested(3)), ""},
      {"defined items in a defined sequence",
       DicomFile(DefinedSequence(Join({Item(kName), Item(kName)}))), ""},
      {"encapsulated pixel fragments", DicomFile(fragments), ""},
      {"an implicit file", DicomFile(Text(0x0010, 0x0010, "", "Doe", false), kImplicitLittle), ""},
      {"too short", Bytes(100, 0), "too short"},
      {"no signature", Bytes(200, 0), "preamble"},
      {"deflated", DicomFile(kName, kDeflated), "deflated"},
      {"a value past the end", DicomFile(Join({Header(0x0010, 0x0010, "OB", 0xFFFFFFF0), {1, 2}})),
       "damaged"},
      {"a short value past the end", DicomFile(Join({Header(0x0010, 0x0010, "LO", 400), {1, 2}})),
       "damaged"},
      // The library would read this length from 4 bytes after 2 reserved
      // ones: "gdcm", beyond any file.
      {"an unknown value representation",
       DicomFile(Bytes{0x10, 0, 0x10, 0, 'A', '-', 8, 0, 'g', 'd', 'c', 'm', 'c', 'o', 'n', 'v'}),
       "unknown value representation"},
      {"an item longer than its sequence",
       DicomFile(Join({Header(0x0008, 0x1115, "SQ", 8), Header(0xFFFE, 0xE000, "", 0x7FFFFFFF)})),
       "damaged"},
      {"a sequence longer than the file", DicomFile(DefinedSequence(Item(kName), 1000)), "damaged"},
      {"an element inside an item claiming too much",
       DicomFile(OpenSequence(OpenItem(Header(0x0010, 0x0010, "UT", 0x40000000)))), "damaged"},
      {"an implicit element inside a sequence claiming too much",
       DicomFile(Join({Header(0x0008, 0x1115, "", kUndefined, false),
                       Header(0xFFFE, 0xE000, "", kUndefined),
                       Header(0x0010, 0x0010, "", 0x40000000, false)}),
                 kImplicitLittle),
       "damaged"},
      {"an open sequence without its end",
       DicomFile(Join({Header(0x0008, 0x1115, "SQ", kUndefined), Item(kName)})), "damaged"},
      {"a fragment past the end",
       DicomFile(Join({Header(0x7FE0, 0x0010, "OB", kUndefined),
                       Header(0xFFFE, 0xE000, "", 0x10000000), Bytes{1, 2, 3, 4}})),
       "damaged"},
      {"nesting without end", DicomFile(Nested(40)), "nested too deeply"},
  };
  // An empty refusalPart expects an empty result. Otherwise the refusal must contain that text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string refusal = CheckDicomElements(c.file);
    if (std::string(c.refusalPart).empty())
      EXPECT_EQ(refusal, "");
    else
      EXPECT_NE(refusal.find(c.refusalPart), std::string::npos) << refusal;
  }
}

}  // namespace
