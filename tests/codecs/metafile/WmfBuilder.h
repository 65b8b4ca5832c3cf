/*
 * Assembles a Windows Metafile in memory. Record appends each record as a 32-bit size in 16-bit
 * words, then the function, then one 16-bit word per parameter, and it tracks the largest record
 * for the header. File copies the records and closes them with an end record. In front it puts an
 * optional placeable header with its checksum, then the standard 9-word header. Brush and Pen are
 * shorthands for the create records, and every value is written little-endian.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

// A Windows Metafile put together record by record.
class TWmfBuilder {
 public:
  enum : std::uint16_t {
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kCreateBrush = 0x02FC,
    kCreatePen = 0x02FA,
    kSelectObject = 0x012D,
    kDeleteObject = 0x01F0,
    kRectangle = 0x041B,
    kEllipse = 0x0418,
    kMoveTo = 0x0214,
    kLineTo = 0x0213,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kStretchDib = 0x0F43,
    kEnd = 0x0000,
  };

  void Record(std::uint16_t function, std::initializer_list<int> params) {
    Record(function, std::vector<int>(params));
  }
  void Record(std::uint16_t function, const std::vector<int>& params) {
    Put32(records_, static_cast<std::uint32_t>(3 + params.size()));
    Put16(records_, function);
    // Each parameter is truncated to 16 bits, so negatives go in as two's complement.
    for (int p : params) Put16(records_, static_cast<std::uint16_t>(p));
    maxRecord_ = std::max<std::uint32_t>(maxRecord_, static_cast<std::uint32_t>(3 + params.size()));
  }
  // A solid brush or pen of colour 0x00BBGGRR.
  void Brush(std::uint32_t colour) {
    // The colour is split into its low word (red, green) and its high word (blue); the leading 0
    // is the solid style.
    Record(kCreateBrush, {0, int(colour & 0xFFFF), int(colour >> 16), 0});
  }
  void Pen(int width, std::uint32_t colour) {
    Record(kCreatePen, {0, width, 0, int(colour & 0xFFFF), int(colour >> 16)});
  }

  // The file: with a placeable header for a box of width x height units at
  // `unitsPerInch`, or without one when `unitsPerInch` is 0.
  std::vector<std::uint8_t> File(int width, int height, int unitsPerInch) const {
    std::vector<std::uint8_t> records = records_;
    Put32(records, 3);
    Put16(records, kEnd);
    std::vector<std::uint8_t> file;
    if (unitsPerInch > 0) {
      Put32(file, 0x9AC6CDD7);
      for (int v : {0, 0, 0, width, height, unitsPerInch}) Put16(file, static_cast<std::uint16_t>(v));
      Put32(file, 0);
      std::uint16_t sum = 0;
      // The checksum XORs the ten little-endian words written so far: key, handle, box, units and
      // reserved.
      for (std::size_t i = 0; i < file.size(); i += 2) sum ^= static_cast<std::uint16_t>(file[i] | file[i + 1] << 8);
      Put16(file, sum);
    }
    for (int v : {1, 9, 0x300}) Put16(file, static_cast<std::uint16_t>(v));
    // The size counts the standard header's 9 words and the records, not the placeable header.
    Put32(file, static_cast<std::uint32_t>(9 + records.size() / 2));
    Put16(file, 8);  // objects
    // At least 3, the size of the end record.
    Put32(file, std::max<std::uint32_t>(maxRecord_, 3));
    Put16(file, 0);
    file.insert(file.end(), records.begin(), records.end());
    return file;
  }

 private:
  static void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  static void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    Put16(b, static_cast<std::uint16_t>(v));
    Put16(b, static_cast<std::uint16_t>(v >> 16));
  }

  std::vector<std::uint8_t> records_;
  std::uint32_t maxRecord_ = 0;
};
