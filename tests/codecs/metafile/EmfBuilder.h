#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// An Enhanced Metafile put together record by record; the header's frame
// is width x height hundredths of a millimetre on a 96 dpi reference device.
class TEmfBuilder {
 public:
  enum : std::uint32_t {
    kPolygon = 3,
    kPolyline = 4,
    kSetWindowExt = 9,
    kSetWindowOrg = 10,
    kSetViewportExt = 11,
    kSetViewportOrg = 12,
    kSetMapMode = 17,
    kMoveTo = 27,
    kSelectObject = 37,
    kCreatePen = 38,
    kCreateBrush = 39,
    kDeleteObject = 40,
    kEllipse = 42,
    kRectangle = 43,
    kLineTo = 54,
    kStretchDiBits = 81,
    kPolygon16 = 86,
  };

  void Record(std::uint32_t type, std::initializer_list<std::int32_t> values) {
    Record(type, Words(values));
  }
  void Record(std::uint32_t type, const std::vector<std::uint8_t>& payload) {
    Put32(records_, type);
    Put32(records_, static_cast<std::uint32_t>(8 + payload.size()));
    records_.insert(records_.end(), payload.begin(), payload.end());
    ++count_;
  }
  // A 24-bit picture of width x height, rows given top first as blue,
  // green, red bytes, drawn at (x, y) in cx x cy logical units.
  void Picture(int x, int y, int cx, int cy, int width, int height, const std::vector<std::uint8_t>& bgr) {
    const int stride = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> info = Words({40, width, height, 0x00180001, 0, stride * height, 0, 0, 0, 0});
    std::vector<std::uint8_t> bits;
    for (int row = height - 1; row >= 0; --row) {
      bits.insert(bits.end(), bgr.begin() + row * width * 3, bgr.begin() + (row + 1) * width * 3);
      bits.resize(bits.size() + stride - width * 3, 0);
    }
    constexpr int kFixed = 8 + 72;  // record header and fields before the picture
    std::vector<std::uint8_t> payload = Words({0, 0, 0, 0, x, y, 0, 0, width, height, kFixed,
                                               static_cast<std::int32_t>(info.size()),
                                               static_cast<std::int32_t>(kFixed + info.size()),
                                               static_cast<std::int32_t>(bits.size()), 0,
                                               0x00CC0020, cx, cy});
    payload.insert(payload.end(), info.begin(), info.end());
    payload.insert(payload.end(), bits.begin(), bits.end());
    Record(kStretchDiBits, payload);
  }

  std::vector<std::uint8_t> File(int width, int height) const {
    std::vector<std::uint8_t> records = records_;
    Put32(records, 14);  // end of file
    Put32(records, 20);
    for (int v : {0, 0, 20}) Put32(records, static_cast<std::uint32_t>(v));
    // 96 pixels an inch: 3780 pixels on 1000 millimetres.
    std::vector<std::uint8_t> file = Words({1, 88, 0, 0, width * 96 / 2540, height * 96 / 2540, 0, 0,
                                            width, height, 0x464D4520, 0x10000, 0,
                                            static_cast<std::int32_t>(count_ + 2), 16, 0, 0, 0, 3780,
                                            3780, 1000, 1000});
    file.insert(file.end(), records.begin(), records.end());
    const auto total = static_cast<std::uint32_t>(file.size());
    for (int i = 0; i < 4; ++i) file[48 + i] = static_cast<std::uint8_t>(total >> (8 * i));
    return file;
  }

  static std::vector<std::uint8_t> Words(std::initializer_list<std::int32_t> values) {
    std::vector<std::uint8_t> bytes;
    for (std::int32_t v : values) Put32(bytes, static_cast<std::uint32_t>(v));
    return bytes;
  }

 private:
  static void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }

  std::vector<std::uint8_t> records_;
  int count_ = 0;
};
