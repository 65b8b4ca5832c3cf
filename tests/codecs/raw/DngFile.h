/*
 * Builds little-endian TIFF-structured DNG files in memory for the raw tests. Build writes the
 * 8-byte header with a zero IFD offset, appends the sensor samples and an EXIF IFD, then either a
 * separate sensor IFD plus preview pixels referenced from the main IFD, or the sensor entries
 * inside the main IFD, and finally patches byte 4 with the main IFD's offset. Place and Ifd append
 * to out_ and return where they wrote, so every offset is known before the entry that refers to it
 * is written. The entry helpers encode values with TIFF type codes 2, 3, 4, 5 and 10.
 */
#pragma once

// Small DNG files for the camera raw tests: a 12-bit RGGB sensor image in
// a sub-IFD, and a 16 x 12 RGB preview as the main IFD.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Endian.h"

namespace raw_test {

// The defaults give the 64 x 48 sensor the size tests expect.
struct TDngOptions {
  std::uint32_t width = 64;
  std::uint32_t height = 48;
  bool preview = true;
  // Claimed sensor size when not 0; the data stay width x height.
  std::uint32_t claimedWidth = 0;
  std::uint32_t claimedHeight = 0;
};

constexpr int kPreviewWidth = 16;
constexpr int kPreviewHeight = 12;

// Wraps to 0 to 255: sample 5 is 300 % 256 = 44.
inline std::uint8_t PreviewSample(int i) { return static_cast<std::uint8_t>(i * 60 % 256); }

// Every value stays below 4096, inside 12 bits.
inline std::uint16_t SensorSample(std::uint32_t x, std::uint32_t y) {
  return static_cast<std::uint16_t>((x + y) % 3 ? (x * 53 + y * 31) % 4096 : (x * 7) % 4096);
}

class TDngWriter {
 public:
  std::vector<std::uint8_t> Build(const TDngOptions& o) {
    // 'II' and 42 mark a little-endian TIFF; bytes 4 to 7 stay zero until the main IFD's offset is
    // known.
    out_ = {'I', 'I', 42, 0, 0, 0, 0, 0};
    std::vector<std::uint8_t> sensor;
    for (std::uint32_t y = 0; y < o.height; ++y)
      for (std::uint32_t x = 0; x < o.width; ++x) Put16(sensor, SensorSample(x, y));
    const std::uint32_t sensorAt = Place(sensor);
    const std::uint32_t exifAt =
        Ifd({Short(34855, {400}), Text(36867, "2024:05:06 07:08:09")});
    // A claim changes only the entries built from w and h; the byte count entry still gives
    // sensor.size().
    const std::uint32_t w = o.claimedWidth ? o.claimedWidth : o.width;
    const std::uint32_t h = o.claimedHeight ? o.claimedHeight : o.height;
    std::vector<Entry> rawIfd = {
        Long(254, 0), Long(256, w), Long(257, h), Short(258, {16}), Short(259, {1}),
        Short(262, {32803}), Long(273, sensorAt), Short(277, {1}), Long(278, h),
        Long(279, static_cast<std::uint32_t>(sensor.size())), Short(284, {1}),
        Short(33421, {2, 2}), {33422, 1, 4, {0, 1, 1, 2}}, Short(50717, {4095})};
    std::vector<Entry> common = {
        Text(271, "Veilpix"), Text(272, "Test Camera"), Text(306, "2024:05:06 07:08:09"),
        Rationals(33434, {1, 125}), Rationals(33437, {28, 10}), Long(34665, exifAt),
        {50706, 1, 4, {1, 4, 0, 0}}, Text(50708, "Veilpix Test"),
        SignedRationals(50721, {10, 10, 0, 1, 0, 1, 0, 1, 10, 10, 0, 1, 0, 1, 0, 1, 10, 10}),
        Rationals(50728, {1, 2, 1, 1, 7, 10}), Short(50778, {21})};
    // The camera entries go into the main IFD in both layouts.
    std::vector<Entry> main = common;
    if (o.preview) {
      // The sensor IFD is written before the main IFD so its offset can go into the main IFD.
      const std::uint32_t rawAt = Ifd(rawIfd);
      std::vector<std::uint8_t> pixels;
      for (int i = 0; i < kPreviewWidth * kPreviewHeight * 3; ++i) pixels.push_back(PreviewSample(i));
      const std::uint32_t pixelsAt = Place(pixels);
      main.insert(main.end(),
                  {Long(254, 1), Long(256, kPreviewWidth), Long(257, kPreviewHeight),
                   Short(258, {8, 8, 8}), Short(259, {1}), Short(262, {2}), Long(273, pixelsAt),
                   Short(277, {3}), Long(278, kPreviewHeight),
                   Long(279, static_cast<std::uint32_t>(pixels.size())), Long(330, rawAt)});
    } else {
      main.insert(main.end(), rawIfd.begin(), rawIfd.end());
    }
    // Overwrites the zero placeholder the header left at byte 4.
    StoreLE32(&out_[4], Ifd(main));
    return out_;
  }

 private:
  // One directory entry, its value already encoded as little-endian bytes.
  struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    std::uint32_t count;
    std::vector<std::uint8_t> bytes;
  };

  static void Put16(std::vector<std::uint8_t>& v, std::uint16_t x) {
    v.push_back(static_cast<std::uint8_t>(x));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
  }
  static void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
  }
  static Entry Short(std::uint16_t tag, std::vector<std::uint16_t> values) {
    Entry e{tag, 3, static_cast<std::uint32_t>(values.size()), {}};
    for (std::uint16_t v : values) Put16(e.bytes, v);
    return e;
  }
  static Entry Long(std::uint16_t tag, std::uint32_t value) {
    Entry e{tag, 4, 1, {}};
    Put32(e.bytes, value);
    return e;
  }
  static Entry Text(std::uint16_t tag, const std::string& text) {
    // The count includes the terminating zero byte.
    Entry e{tag, 2, static_cast<std::uint32_t>(text.size() + 1), {text.begin(), text.end()}};
    e.bytes.push_back(0);
    return e;
  }
  static Entry Rationals(std::uint16_t tag, std::vector<std::uint32_t> parts) {
    // Parts come in numerator and denominator pairs, so the count is half the parts: {28, 10} is
    // one rational.
    Entry e{tag, 5, static_cast<std::uint32_t>(parts.size() / 2), {}};
    for (std::uint32_t p : parts) Put32(e.bytes, p);
    return e;
  }
  static Entry SignedRationals(std::uint16_t tag, std::vector<std::uint32_t> parts) {
    // Same layout as the unsigned rationals under type 10; the parts are stored as unsigned 32-bit
    // values.
    Entry e = Rationals(tag, std::move(parts));
    e.type = 10;
    return e;
  }

  std::uint32_t Place(const std::vector<std::uint8_t>& bytes) {
    // Pads to an even offset, as TIFF offsets must be word-aligned.
    if (out_.size() % 2) out_.push_back(0);
    const auto at = static_cast<std::uint32_t>(out_.size());
    out_.insert(out_.end(), bytes.begin(), bytes.end());
    return at;
  }
  std::uint32_t Ifd(std::vector<Entry> entries) {
    // TIFF requires directory entries in ascending tag order.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    std::vector<std::uint32_t> valueAt;
    // Values longer than 4 bytes are placed before the directory, so its 2 + 12 * n bytes and the
    // next-IFD link stay contiguous; 0 marks an inline value.
    for (const Entry& e : entries) valueAt.push_back(e.bytes.size() > 4 ? Place(e.bytes) : 0);
    if (out_.size() % 2) out_.push_back(0);
    const auto at = static_cast<std::uint32_t>(out_.size());
    Put16(out_, static_cast<std::uint16_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      Put16(out_, e.tag);
      Put16(out_, e.type);
      Put32(out_, e.count);
      if (e.bytes.size() > 4) {
        Put32(out_, valueAt[i]);
      } else {
        std::vector<std::uint8_t> field = e.bytes;
        // Values of up to 4 bytes sit in the offset field itself, left-justified and zero-padded.
        field.resize(4, 0);
        out_.insert(out_.end(), field.begin(), field.end());
      }
    }
    // A next-IFD offset of 0 ends this chain of directories.
    Put32(out_, 0);
    return at;
  }

  std::vector<std::uint8_t> out_;
};

inline std::vector<std::uint8_t> MakeDng(const TDngOptions& options = {}) {
  return TDngWriter().Build(options);
}

}  // namespace raw_test
