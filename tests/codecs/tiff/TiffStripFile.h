/*
 * BuildTiff turns a StripImage into a one-strip little-endian file. Tiffcp writes such a file into
 * a TempDir, runs tiffcp on it, and returns the output's first IFD through ParseTiff and
 * ReadValues. DecodeWithLibtiff and EncodeWithLibtiff wrap that round trip to get libtiff's
 * decoded pixels or its compressed strip. Joined concatenates strips so results compare as plain
 * rows whatever strip count tiffcp chose. RandomBytes and PhotoLikeRgb make repeatable pixel
 * input.
 */
#pragma once

// Single-strip TIFF files for checking the strip codecs against libtiff:
// a tiny writer (header, strip, one IFD), a reader that joins the strips
// of a little-endian file, and a runner for tiffcp.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/ByteCursor.h"
#include "base/Endian.h"
#include "support/CommandOutput.h"

namespace tiff_test {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kTiffcp = "/usr/bin/tiffcp";

// Tag numbers from the TIFF specification, in the ascending order an IFD must list them.
enum Tag : std::uint16_t {
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kFillOrder = 266,
  kStripOffsets = 273,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kPlanarConfig = 284,
  kT4Options = 292,
  kT6Options = 293,
  kPredictor = 317,
};
// TIFF field types: 3 is a 16-bit SHORT and 4 a 32-bit LONG. ReadValues treats any type other than
// SHORT as 4 bytes wide.
enum FieldType : std::uint16_t { kShort = 3, kLong = 4 };

constexpr std::uint16_t kNoCompression = 1;
constexpr std::uint16_t kWhiteIsZero = 0;
constexpr std::uint16_t kBlackIsZero = 1;
constexpr std::uint16_t kRgb = 2;

// Everything BuildTiff writes. strip is the single strip's bytes as stored, already compressed
// when compression is not 1.
struct StripImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t bitsPerSample = 8;
  std::uint16_t samplesPerPixel = 1;
  std::uint16_t compression = kNoCompression;
  std::uint16_t photometric = kBlackIsZero;
  // 1 means most significant bit first.
  std::uint16_t fillOrder = 1;
  std::uint32_t t4Options = 0;  // written with compression 3
  std::uint32_t t6Options = 0;  // written with compression 4
  Bytes strip = {};

  // Bytes per packed row; for example, 37 pixels of 1 bit give (37 + 7) / 8 = 5.
  std::size_t RowBytes() const { return (width * bitsPerSample * samplesPerPixel + 7) / 8; }
};

// Header "II", the strip at 8, then one IFD with sorted entries.
inline Bytes BuildTiff(const StripImage& image) {
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t value;
  };
  // The strip starts right after the 8-byte header. The IFD follows it, moved to an even offset as
  // TIFF requires: a 5-byte strip puts the IFD at 14, not 13.
  const std::uint32_t stripAt = 8;
  std::uint32_t ifdAt = stripAt + static_cast<std::uint32_t>(image.strip.size());
  ifdAt += ifdAt & 1;
  std::vector<Entry> entries = {
      {kImageWidth, kLong, image.width},
      {kImageLength, kLong, image.height},
      {kBitsPerSample, kShort, image.bitsPerSample},
      {kCompression, kShort, image.compression},
      {kPhotometric, kShort, image.photometric},
      {kFillOrder, kShort, image.fillOrder},
      {kStripOffsets, kLong, stripAt},
      {kSamplesPerPixel, kShort, image.samplesPerPixel},
      {kRowsPerStrip, kLong, image.height},
      {kStripByteCounts, kLong, static_cast<std::uint32_t>(image.strip.size())},
      {kPlanarConfig, kShort, 1},
  };
  // T4 and T6 options (tags 292 and 293) are added only with compressions 3 and 4. Predictor (317)
  // is pushed after them, which keeps the entries in tag order.
  if (image.compression == 3) entries.push_back({kT4Options, kLong, image.t4Options});
  if (image.compression == 4) entries.push_back({kT6Options, kLong, image.t6Options});
  entries.push_back({kPredictor, kShort, 1});
  // More than one sample: the BitsPerSample values follow the IFD.
  const std::uint32_t bitsAt = ifdAt + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;

  // Zero-filled, so gaps, the pad byte and the next-IFD offset are all 0. Two bytes per sample are
  // reserved for BitsPerSample even when a single sample keeps its value inline.
  Bytes file(bitsAt + 2u * image.samplesPerPixel, 0);
  file[0] = file[1] = 'I';
  StoreLE16(&file[2], 42);
  StoreLE32(&file[4], ifdAt);
  std::copy(image.strip.begin(), image.strip.end(), file.begin() + stripAt);
  StoreLE16(&file[ifdAt], static_cast<std::uint16_t>(entries.size()));
  std::uint8_t* p = &file[ifdAt + 2];
  for (const Entry& e : entries) {
    // Several BitsPerSample values do not fit the 4-byte value field, so that entry holds their
    // offset. Every other entry has count 1 and its value inline, with a SHORT in the first two
    // bytes.
    const bool bitsArray = e.tag == kBitsPerSample && image.samplesPerPixel > 1;
    StoreLE16(p, e.tag);
    StoreLE16(p + 2, e.type);
    StoreLE32(p + 4, bitsArray ? image.samplesPerPixel : 1);
    if (bitsArray) {
      StoreLE32(p + 8, bitsAt);
    } else if (e.type == kShort) {
      StoreLE16(p + 8, static_cast<std::uint16_t>(e.value));
    } else {
      StoreLE32(p + 8, e.value);
    }
    p += 12;
  }
  // This runs for every sample count; with one sample these two bytes are never referenced.
  for (int s = 0; s < image.samplesPerPixel; ++s) StoreLE16(&file[bitsAt + 2 * s], image.bitsPerSample);
  return file;
}

// The first IFD of a little-endian file: its scalar tags and all strips
// joined. Fails the test on anything else.
struct ParsedTiff {
  std::uint32_t width = 0, height = 0, rowsPerStrip = 0;
  std::uint16_t compression = 0, fillOrder = 1;
  std::uint32_t t4Options = 0;
  std::vector<Bytes> strips;
};

inline std::vector<std::uint32_t> ReadValues(const Bytes& file, std::uint16_t type,
                                             std::uint32_t count, std::uint32_t offset) {
  // Values sit inline when count * size is at most 4 bytes; otherwise the field holds a
  // little-endian offset to them. A field ending past the file yields no values. Reading also
  // stops once the cursor is no longer Ok, so the result can be shorter than count.
  const std::uint32_t size = type == kShort ? 2 : 4;
  if (offset + 4 > file.size()) return {};
  TPxByteCursor in(file);
  if (count * size > 4) in.Seek(LoadLE32(&file[offset]));
  else in.Seek(offset);
  std::vector<std::uint32_t> values;
  for (std::uint32_t i = 0; i < count && in.Ok(); ++i) {
    values.push_back(type == kShort ? in.U16LE() : in.U32LE());
  }
  return values;
}

inline ParsedTiff ParseTiff(const Bytes& file) {
  ParsedTiff parsed;
  // Only little-endian files at least a header long are parsed. Anything else fails the test, and
  // a short file returns an empty result.
  EXPECT_TRUE(file.size() >= 8 && file[0] == 'I' && file[1] == 'I');
  if (file.size() < 8) return parsed;
  TPxByteCursor in(file);
  in.Seek(LoadLE32(&file[4]));
  const std::uint16_t count = in.U16LE();
  std::vector<std::uint32_t> offsets, byteCounts;
  for (int i = 0; i < count && in.Ok(); ++i) {
    const std::uint16_t tag = in.U16LE();
    const std::uint16_t type = in.U16LE();
    const std::uint32_t n = in.U32LE();
    // Position is the entry's value field. Skip then moves to the next entry whether the values
    // were inline or not.
    const auto values = ReadValues(file, type, n, static_cast<std::uint32_t>(in.Position()));
    in.Skip(4);
    // Entries whose values cannot be read are passed over, and scalar tags keep only their first
    // value.
    if (values.empty()) continue;
    switch (tag) {
      case kImageWidth: parsed.width = values[0]; break;
      case kImageLength: parsed.height = values[0]; break;
      case kCompression: parsed.compression = static_cast<std::uint16_t>(values[0]); break;
      case kFillOrder: parsed.fillOrder = static_cast<std::uint16_t>(values[0]); break;
      case kRowsPerStrip: parsed.rowsPerStrip = values[0]; break;
      case kT4Options: parsed.t4Options = values[0]; break;
      case kStripOffsets: offsets = values; break;
      case kStripByteCounts: byteCounts = values; break;
      default: break;
    }
  }
  EXPECT_TRUE(in.Ok());
  EXPECT_EQ(offsets.size(), byteCounts.size());
  for (std::size_t s = 0; s < offsets.size() && s < byteCounts.size(); ++s) {
    // The sum is taken in 64 bits so that an offset near 2^32 cannot wrap back into the file. The
    // first bad strip fails the test and stops collection.
    if (offsets[s] + std::uint64_t{byteCounts[s]} > file.size()) {
      ADD_FAILURE() << "strip " << s << " lies outside the file";
      break;
    }
    parsed.strips.emplace_back(file.begin() + offsets[s],
                               file.begin() + offsets[s] + byteCounts[s]);
  }
  return parsed;
}

inline Bytes Joined(const std::vector<Bytes>& strips) {
  Bytes all;
  for (const Bytes& s : strips) all.insert(all.end(), s.begin(), s.end());
  return all;
}

// A fresh directory under the system's temporary directory, removed at the
// end of the scope.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "veilpix-tiff-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the directory; path_ is set only when that
    // succeeded.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps removal from throwing inside the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces are the end-of-stream iterator, so the whole file is read.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline bool HaveTiffcp() { return std::filesystem::exists(kTiffcp); }

// Runs tiffcp with the options on `image`; the result's strips, or nothing
// when tiffcp failed (the test then fails).
inline ParsedTiff Tiffcp(const Bytes& image, const std::string& options) {
  TempDir dir;
  WriteFile(dir / "in.tif", image);
  // 2>&1 folds tiffcp's error output into the captured text shown on failure.
  const std::string command = std::string(kTiffcp) + " " + options + " " +
                              (dir / "in.tif").string() + " " + (dir / "out.tif").string() +
                              " 2>&1";
  const CommandOutput output = RunCommand(command);
  EXPECT_EQ(output.status, 0) << command << "\n" << output.text;
  // A failed run returns an empty result with no strips, so Joined of it is empty.
  if (output.status != 0) return {};
  return ParseTiff(ReadFile(dir / "out.tif"));
}

// libtiff's uncompressed copy of a compressed image: its pixel bytes.
inline Bytes DecodeWithLibtiff(const StripImage& image) {
  // -c none -f msb2lsb asks for uncompressed strips, most significant bit first, so bilevel output
  // compares byte for byte with RowBytes-wide rows.
  return Joined(Tiffcp(BuildTiff(image), "-c none -f msb2lsb").strips);
}

// libtiff's compression of uncompressed pixel rows, in one strip.
inline ParsedTiff EncodeWithLibtiff(StripImage image, const Bytes& pixels,
                                    const std::string& options) {
  // image is taken by value, so the caller's compressed settings stay untouched while this copy is
  // written uncompressed. -r with the height asks tiffcp for all rows in one strip.
  image.compression = kNoCompression;
  image.strip = pixels;
  return Tiffcp(BuildTiff(image), options + " -r " + std::to_string(image.height));
}

// Pixel rows for round trips.
inline Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
  // A fixed seed gives the same bytes on every run; each byte is the low 8 bits of one 32-bit
  // draw.
  std::mt19937 random(seed);
  Bytes bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// A smooth RGB picture with mild noise, like a photograph.
inline Bytes PhotoLikeRgb(std::uint32_t width, std::uint32_t height, std::uint32_t seed = 7) {
  std::mt19937 random(seed);
  Bytes bytes(std::size_t{width} * height * 3);
  std::size_t i = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // One noise value from -2 to 2 is shared by all three channels of a pixel. & 0xFF wraps
      // values below zero, so 0 with noise -2 gives 254.
      const int noise = static_cast<int>(random() % 5) - 2;
      // Red ramps across the row; for width 10, x = 9 gives 9 * 255 / 11 = 208. Green ramps down
      // the rows, and blue runs along the diagonal starting from 60.
      bytes[i++] = static_cast<std::uint8_t>((x * 255 / (width + 1) + noise) & 0xFF);
      bytes[i++] = static_cast<std::uint8_t>((y * 255 / (height + 1) + noise) & 0xFF);
      bytes[i++] = static_cast<std::uint8_t>(((x + y) / 4 + 60 + noise) & 0xFF);
    }
  }
  return bytes;
}

}  // namespace tiff_test
