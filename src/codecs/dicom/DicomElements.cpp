/*
 * Walks the elements of a DICOM file over a byte cursor and builds nothing. It checks that each
 * length fits inside the value that encloses it. Run checks the preamble and signature, reads the
 * meta group in explicit little endian to find the transfer syntax, then walks the data set in the
 * encoding that syntax names. DataSet, Value and Items call one another for sequences and items,
 * each bounded by an end offset and a depth. why_ keeps the first reason a walk fails, and
 * NoteSize records the rows and columns of the top level.
 */
#include "codecs/dicom/DicomElements.h"

#include <string_view>

#include "base/ByteCursor.h"

namespace {

using namespace std::string_view_literals;

constexpr std::size_t kPreambleSize = 128;
constexpr auto kSignature = "DICM"sv;
constexpr std::uint16_t kMetaGroup = 0x0002;
constexpr std::uint16_t kTransferSyntaxElement = 0x0010;
constexpr std::uint16_t kItemGroup = 0xFFFE;
constexpr std::uint16_t kItem = 0xE000;
constexpr std::uint16_t kItemEnd = 0xE00D;
constexpr std::uint16_t kSequenceEnd = 0xE0DD;
constexpr std::uint16_t kPixelDataGroup = 0x7FE0;
constexpr std::uint16_t kImageGroup = 0x0028;
constexpr std::uint16_t kRowsElement = 0x0010;
constexpr std::uint16_t kColumnsElement = 0x0011;
constexpr std::uint32_t kUndefinedLength = 0xFFFFFFFF;
// Bounds how deeply DataSet and Items recurse into nested items; past 32 levels the walk fails
// instead of growing the stack.
constexpr int kMaxDepth = 32;

constexpr auto kImplicitLittleEndian = "1.2.840.10008.1.2"sv;
// GE's private syntax, which gdcmimg writes for big-endian input: the data
// set as implicit little endian, only the pixel data big endian.
constexpr auto kImplicitGePrivate = "1.2.840.113619.5.2"sv;
constexpr auto kExplicitBigEndian = "1.2.840.10008.1.2.2"sv;
constexpr auto kDeflated = "1.2.840.10008.1.2.1.99"sv;

// Value representations whose length takes 2 bytes, and those whose length
// takes 4 bytes after 2 reserved ones. The parsing library guesses at other
// ones (and may allocate by a wild length or stop the process on them), so
// they are refused.
constexpr std::string_view kShortVrs[] = {"AE"sv, "AS"sv, "AT"sv, "CS"sv, "DA"sv, "DS"sv, "DT"sv,
                                          "FL"sv, "FD"sv, "IS"sv, "LO"sv, "LT"sv, "PN"sv, "SH"sv,
                                          "SL"sv, "SS"sv, "ST"sv, "TM"sv, "UI"sv, "UL"sv, "US"sv};
constexpr std::string_view kLongVrs[] = {"OB"sv, "OD"sv, "OF"sv, "OL"sv, "OV"sv, "OW"sv, "SQ"sv,
                                         "SV"sv, "UC"sv, "UN"sv, "UR"sv, "UT"sv, "UV"sv};

struct Encoding {
  // The defaults describe the meta group's explicit little endian.
  bool explicitVr = true;
  bool bigEndian = false;
};

struct Element {
  std::uint16_t group = 0;
  std::uint16_t element = 0;
  std::string_view vr;  // empty for implicit VR and item tags
  std::uint32_t length = 0;
};

template <std::size_t N>
bool IsOneOf(std::string_view vr, const std::string_view (&list)[N]) {
  for (std::string_view known : list) {
    if (vr == known) return true;
  }
  return false;
}

class ElementWalk {
 public:
  ElementWalk(std::span<const std::uint8_t> file, TPxDicomImageSize& size)
      : cursor_(file), size_(size) {}

  std::string Run() {
    if (cursor_.Size() < kPreambleSize + kSignature.size() || !cursor_.Seek(kPreambleSize))
      return "the file is too short";
    const auto signature = cursor_.Bytes(kSignature.size());
    if (std::string_view(reinterpret_cast<const char*>(signature.data()), signature.size()) !=
        kSignature)
      return "the file does not start with a DICOM preamble";
    if (!MetaGroup()) return Refusal();
    if (transferSyntax_ == kDeflated) return "deflated data sets are not supported";
    const bool implicitVr =
        transferSyntax_ == kImplicitLittleEndian || transferSyntax_ == kImplicitGePrivate;
    const Encoding encoding{!implicitVr, transferSyntax_ == kExplicitBigEndian};
    // The top data set is everything after the meta group and must end exactly at the file's end.
    if (!DataSet(encoding, cursor_.Size(), false, 0)) return Refusal();
    return {};
  }

 private:
  std::string Refusal() const {
    // A step that failed without a reason, such as a short read or a length too long, is reported
    // at the start of the last element read.
    return why_.empty() ? "the element at byte " + std::to_string(at_) + " is damaged" : why_;
  }
  bool Fail(std::string why) {
    // Keeps only the first reason: an inner failure returns false through outer calls that may
    // call Fail again.
    if (why_.empty()) why_ = std::move(why);
    return false;
  }
  std::uint16_t U16(const Encoding& e) { return e.bigEndian ? cursor_.U16BE() : cursor_.U16LE(); }
  std::uint32_t U32(const Encoding& e) { return e.bigEndian ? cursor_.U32BE() : cursor_.U32LE(); }

  bool ReadElement(const Encoding& e, Element& out);
  bool MetaGroup();
  bool DataSet(const Encoding& e, std::size_t end, bool untilItemEnd, int depth);
  bool Value(const Encoding& e, const Element& element, std::size_t end, int depth);
  bool Items(const Encoding& e, std::size_t end, bool untilSequenceEnd, bool dataSets, int depth);
  bool StartsWithItem(const Encoding& e, std::uint32_t length);
  void NoteSize(const Encoding& e, const Element& element, int depth);

  TPxByteCursor cursor_;
  TPxDicomImageSize& size_;
  std::string_view transferSyntax_;
  std::size_t at_ = 0;  // where the element being read starts
  std::string why_;
};

bool ElementWalk::ReadElement(const Encoding& e, Element& out) {
  at_ = cursor_.Position();
  out.group = U16(e);
  out.element = U16(e);
  out.vr = {};
  // Item, item-end and sequence-end tags carry no VR, and neither does implicit VR; both read a
  // 4-byte length right after the tag.
  if (out.group == kItemGroup || !e.explicitVr) {
    out.length = U32(e);
    return cursor_.Ok();
  }
  const auto vr = cursor_.Bytes(2);
  out.vr = std::string_view(reinterpret_cast<const char*>(vr.data()), vr.size());
  if (IsOneOf(out.vr, kShortVrs)) {
    out.length = U16(e);
  } else if (IsOneOf(out.vr, kLongVrs)) {
    // Long VRs have two reserved bytes before the 32-bit length.
    cursor_.Skip(2);
    out.length = U32(e);
  } else {
    return Fail("the element at byte " + std::to_string(at_) +
                " has an unknown value representation");
  }
  // Ok reports a read past the end; the value itself is not read here.
  return cursor_.Ok();
}

// Explicit VR little endian, whatever the data set's syntax.
bool ElementWalk::MetaGroup() {
  const Encoding meta;
  for (;;) {
    const std::size_t start = cursor_.Position();
    // The meta group ends at the first tag of another group. The peek is undone so DataSet reads
    // that tag again, and the result of Seek is returned.
    if (cursor_.Remaining() < 2 || cursor_.U16LE() != kMetaGroup) return cursor_.Seek(start);
    cursor_.Seek(start);
    Element element;
    if (!ReadElement(meta, element) || element.length == kUndefinedLength ||
        element.length > cursor_.Remaining())
      return false;
    const auto value = cursor_.Bytes(element.length);
    // Skips every meta value and keeps only the transfer syntax, as a view of those bytes.
    if (element.element != kTransferSyntaxElement) continue;
    transferSyntax_ = std::string_view(reinterpret_cast<const char*>(value.data()), value.size());
    // UIDs are padded to an even length with NUL or a space; trimming that padding lets the syntax
    // compare equal to the constants.
    while (!transferSyntax_.empty() &&
           (transferSyntax_.back() == '\0' || transferSyntax_.back() == ' '))
      transferSyntax_.remove_suffix(1);
  }
}

bool ElementWalk::DataSet(const Encoding& e, std::size_t end, bool untilItemEnd, int depth) {
  if (depth > kMaxDepth) return Fail("sequences are nested too deeply");
  while (cursor_.Position() < end) {
    Element element;
    if (!ReadElement(e, element)) return false;
    // Inside a data set an item tag is allowed only as the item end that closes an
    // undefined-length item; any other item tag fails.
    if (element.group == kItemGroup) {
      if (untilItemEnd && element.element == kItemEnd) return true;
      return false;
    }
    NoteSize(e, element, depth);
    if (!Value(e, element, end, depth)) return false;
  }
  // A defined-length data set must stop exactly at `end`. Reaching `end` while still waiting for
  // an item end fails.
  return !untilItemEnd && cursor_.Position() == end;
}

bool ElementWalk::Value(const Encoding& e, const Element& element, std::size_t end, int depth) {
  if (element.length == kUndefinedLength) {
    // Encapsulated pixel data holds fragments; anything else is a
    // sequence, whose items an unknown VR encodes implicitly.
    if (element.group == kPixelDataGroup) return Items(e, end, true, false, depth);
    const Encoding inner = element.vr == "UN" ? Encoding{false, false} : e;
    return Items(inner, end, true, true, depth);
  }
  // Compares against the bytes left rather than adding to the position, so a huge length cannot
  // overflow.
  if (element.length > end - cursor_.Position()) return false;
  const std::size_t valueEnd = cursor_.Position() + element.length;
  // Under implicit VR, a defined-length value counts as a sequence when its first bytes read as an
  // item tag.
  if (element.vr == "SQ" || (element.vr.empty() && StartsWithItem(e, element.length)))
    return Items(e, valueEnd, false, true, depth);
  const Encoding unknown{false, false};
  if (element.vr == "UN" && StartsWithItem(unknown, element.length))
    return Items(unknown, valueEnd, false, true, depth);
  return cursor_.Seek(valueEnd);
}

bool ElementWalk::StartsWithItem(const Encoding& e, std::uint32_t length) {
  // An item header takes 8 bytes, so a shorter value cannot start with one.
  if (length < 8) return false;
  const std::size_t start = cursor_.Position();
  // Peeks at the tag, then restores the position either way.
  const bool item = U16(e) == kItemGroup && U16(e) == kItem;
  cursor_.Seek(start);
  return item;
}

// At the cursor: the value of `element`, which is not read past.
void ElementWalk::NoteSize(const Encoding& e, const Element& element, int depth) {
  // Counts only 2-byte rows (0028,0010) and columns (0028,0011) of the top data set; a later
  // duplicate overwrites the earlier value.
  if (depth != 0 || element.group != kImageGroup || element.length != 2 ||
      (element.element != kRowsElement && element.element != kColumnsElement) ||
      cursor_.Remaining() < 2)
    return;
  const std::size_t start = cursor_.Position();
  const unsigned value = U16(e);
  cursor_.Seek(start);
  (element.element == kRowsElement ? size_.rows : size_.columns) = value;
}

bool ElementWalk::Items(const Encoding& e, std::size_t end, bool untilSequenceEnd, bool dataSets,
                        int depth) {
  while (cursor_.Position() < end) {
    Element item;
    if (!ReadElement(e, item) || item.group != kItemGroup) return false;
    // A sequence end is valid only where an undefined length is being closed.
    if (item.element == kSequenceEnd) return untilSequenceEnd;
    if (item.element != kItem) return false;
    if (item.length == kUndefinedLength) {
      // Only sequence items may have an undefined length. Fragments must state theirs, and such an
      // item's data set runs to an item end within the enclosing end.
      if (!dataSets || !DataSet(e, end, true, depth + 1)) return false;
      continue;
    }
    if (item.length > end - cursor_.Position()) return false;
    const std::size_t itemEnd = cursor_.Position() + item.length;
    // Walks sequence items as data sets one level deeper and seeks over fragments.
    if (dataSets ? !DataSet(e, itemEnd, false, depth + 1) : !cursor_.Seek(itemEnd)) return false;
  }
  return !untilSequenceEnd && cursor_.Position() == end;
}

}  // namespace

std::string CheckDicomElements(std::span<const std::uint8_t> file) {
  TPxDicomImageSize size;
  // Drops the size for callers that need only the verdict.
  return CheckDicomElements(file, size);
}

std::string CheckDicomElements(std::span<const std::uint8_t> file, TPxDicomImageSize& size) {
  return ElementWalk(file, size).Run();
}
