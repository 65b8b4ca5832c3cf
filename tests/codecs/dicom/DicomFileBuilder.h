/*
 * Builds DICOM byte streams in memory for the reader tests. Little-endian word writers feed
 * Header, and Element pads a value and puts its header in front. Join concatenates the pieces in
 * order. DicomFile puts a zero preamble, the signature and a meta group in front of any body; the
 * meta group's length element is computed from the meta elements that follow it. ImageFile turns a
 * TDicomImage description into the image elements and pixel data, in ascending tag order, and
 * passes that body to DicomFile.
 */
#pragma once

// Hand-made DICOM files for the reader tests: preamble, "DICM", a meta
// group naming the transfer syntax, then the given elements, explicit VR
// little endian unless the syntax says implicit.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dicom_test {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kExplicitLittle = "1.2.840.10008.1.2.1";
constexpr const char* kImplicitLittle = "1.2.840.10008.1.2";
constexpr const char* kDeflated = "1.2.840.10008.1.2.1.99";
constexpr std::uint32_t kUndefined = 0xFFFFFFFF;

// Low byte first: Put16(out, 0x0028) appends 0x28 then 0x00.
inline void Put16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Appends four bytes, least significant first, so 0x00000010 becomes 10 00 00 00.
inline void Put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// These VRs take the long explicit form: two reserved zero bytes and a 32-bit length. Every other
// VR gets a 16-bit length right after its two letters.
inline bool IsLongVr(const std::string& vr) {
  return vr == "OB" || vr == "OW" || vr == "SQ" || vr == "UN" || vr == "UT" || vr == "OF";
}

// One element's header; `length` may differ from the bytes that follow.
inline Bytes Header(std::uint16_t group, std::uint16_t element, const std::string& vr,
                    std::uint32_t length, bool explicitVr = true) {
  Bytes out;
  Put16(out, group);
  Put16(out, element);
  // Group 0xFFFE and implicit VR both write the tag and then a bare 32-bit length, with no VR
  // letters, so vr is ignored here.
  if (group == 0xFFFE || !explicitVr) {
    Put32(out, length);
  } else if (IsLongVr(vr)) {
    // The long form needs vr to hold at least two characters. It writes the two letters, two zero
    // bytes and then the 32-bit length.
    out.insert(out.end(), {static_cast<std::uint8_t>(vr[0]), static_cast<std::uint8_t>(vr[1]), 0, 0});
    Put32(out, length);
  } else {
    out.insert(out.end(), {static_cast<std::uint8_t>(vr[0]), static_cast<std::uint8_t>(vr[1])});
    // The short form keeps only the low 16 bits of length, so a length above 0xFFFF wraps instead
    // of failing.
    Put16(out, static_cast<std::uint16_t>(length));
  }
  return out;
}

inline Bytes Element(std::uint16_t group, std::uint16_t element, const std::string& vr,
                     Bytes value, bool explicitVr = true) {
  // An odd value gets one pad byte, zero for UI and OB and a space otherwise, so "1.2.3.4.5" (9
  // bytes) becomes 10 bytes. The header length is taken after padding, and the caller's bytes are
  // untouched because value is a copy.
  if (value.size() % 2) value.push_back(vr == "UI" || vr == "OB" ? 0 : ' ');
  Bytes out = Header(group, element, vr, static_cast<std::uint32_t>(value.size()), explicitVr);
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

inline Bytes Text(std::uint16_t group, std::uint16_t element, const std::string& vr,
                  const std::string& text, bool explicitVr = true) {
  // The text bytes are copied as they are, with no terminator; only Element's even-length pad is
  // added.
  return Element(group, element, vr, Bytes(text.begin(), text.end()), explicitVr);
}

// One unsigned 16-bit value under VR US, always in explicit VR.
inline Bytes Short(std::uint16_t group, std::uint16_t element, std::uint16_t value) {
  Bytes bytes;
  Put16(bytes, value);
  return Element(group, element, "US", bytes);
}

// Parts are concatenated in argument order; Join({body, x}) is how the builders below append to a
// body, copying it each time.
inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Preamble, signature and meta group, then `body`.
inline Bytes DicomFile(const Bytes& body, const std::string& syntax = kExplicitLittle) {
  // A 128-byte zero preamble, followed by the four signature bytes.
  Bytes out(128, 0);
  out.insert(out.end(), {'D', 'I', 'C', 'M'});
  // The meta elements are built first so that their total size is known before the group length
  // element is written.
  const Bytes meta = Join({Text(0x0002, 0x0002, "UI", "1.2.840.10008.5.1.4.1.1.7"),
                           Text(0x0002, 0x0010, "UI", syntax)});
  Bytes length;
  // The group length counts only the bytes after the (0002,0000) element itself, including any
  // padding that Text added to the two UI values.
  Put32(length, static_cast<std::uint32_t>(meta.size()));
  // The UL length element goes in front of the meta elements it measures.
  const Bytes group = Join({Element(0x0002, 0x0000, "UL", length), meta});
  out.insert(out.end(), group.begin(), group.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A gray or red-green-blue picture and the elements that describe it.
struct TDicomImage {
  int columns = 3;
  int rows = 1;
  int frames = 1;
  int samples = 1;
  int bitsAllocated = 16;
  int bitsStored = 16;
  int highBit = -1;  // -1: bitsStored - 1
  bool isSigned = false;
  std::string photometric = "MONOCHROME2";
  // These strings are written verbatim as DS text, so backslash-separated multi-values pass
  // through; an unset one leaves its element out.
  std::optional<std::string> windowCenter;
  std::optional<std::string> windowWidth;
  std::optional<std::string> intercept;
  std::optional<std::string> slope;
  std::vector<int> values;  // stored samples, frame after frame
  // The number of bytes cut from the end of the encoded pixel data. ImageFile clamps it to the
  // data size.
  int pixelBytesMissing = 0;
};

inline Bytes ImageFile(const TDicomImage& image) {
  Bytes pixels;
  for (int v : image.values) {
    // With 8 bits allocated, each sample keeps only its low byte. Any other allocation, 32
    // included, writes two little-endian bytes per sample.
    if (image.bitsAllocated == 8) pixels.push_back(static_cast<std::uint8_t>(v));
    else Put16(pixels, static_cast<std::uint16_t>(v));
  }
  // std::min clamps the cut, so asking to drop more bytes than exist leaves an empty vector
  // instead of underflowing.
  pixels.resize(pixels.size() - std::min<std::size_t>(pixels.size(), image.pixelBytesMissing));
  Bytes body = Join({Text(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.7"),
                     Text(0x0008, 0x0018, "UI", "1.2.3.4.5"),
                     Short(0x0028, 0x0002, static_cast<std::uint16_t>(image.samples)),
                     Text(0x0028, 0x0004, "CS", image.photometric)});
  // The planar configuration element (value 0) is written only for three-sample images; all others
  // omit it.
  if (image.samples == 3) body = Join({body, Short(0x0028, 0x0006, 0)});
  // The frame count goes in as IS text, for example "3"; rows and columns are truncated to 16
  // bits.
  body = Join({body, Text(0x0028, 0x0008, "IS", std::to_string(image.frames)),
               Short(0x0028, 0x0010, static_cast<std::uint16_t>(image.rows)),
               Short(0x0028, 0x0011, static_cast<std::uint16_t>(image.columns)),
               Short(0x0028, 0x0100, static_cast<std::uint16_t>(image.bitsAllocated)),
               Short(0x0028, 0x0101, static_cast<std::uint16_t>(image.bitsStored)),
               Short(0x0028, 0x0102,
                     static_cast<std::uint16_t>(image.highBit < 0 ? image.bitsStored - 1
                                                                  : image.highBit)),
               Short(0x0028, 0x0103, image.isSigned ? 1 : 0)});
  if (image.windowCenter) body = Join({body, Text(0x0028, 0x1050, "DS", *image.windowCenter)});
  if (image.windowWidth) body = Join({body, Text(0x0028, 0x1051, "DS", *image.windowWidth)});
  if (image.intercept) body = Join({body, Text(0x0028, 0x1052, "DS", *image.intercept)});
  if (image.slope) body = Join({body, Text(0x0028, 0x1053, "DS", *image.slope)});
  // Pixel data comes last, as OB for 8-bit samples and OW otherwise. Its length comes from the
  // possibly shortened, even-padded pixels.
  body = Join({body, Element(0x7FE0, 0x0010, image.bitsAllocated == 8 ? "OB" : "OW", pixels)});
  // Image files always use DicomFile's default explicit little endian syntax.
  return DicomFile(body);
}

}  // namespace dicom_test
