/*
 * Parses the header of a portable map from a byte span into a TPxPxmHeader. ParsePxmHeader reads
 * the magic token and passes the same TPxPxmTokens to ParseClassic for P1 to P6 or to
 * ParseArbitrary for P7. ParseArbitrary uses TupleOf to set the tuple and alpha flag from TUPLTYPE
 * and DEPTH. After either one, ParsePxmHeader checks the size, the largest value and that
 * dataStart lies inside the span.
 */
#include <charconv>
#include <string_view>

#include "codecs/pxm/Pxm.h"
#include "codecs/pxm/PxmTokens.h"

namespace {

// Each side may be at most 2^30 pixels.
constexpr int kMaxSide = 1 << 30;
constexpr int kMaxDepth = 4;

// A leading digit is required, so from_chars never sees a sign. The whole token must be consumed,
// so "12abc" fails, and a value that overflows int fails.
bool ToNumber(std::string_view token, int& value) {
  if (token.empty() || token[0] < '0' || token[0] > '9') return false;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
  return error == std::errc{} && end == token.data() + token.size();
}

// P1 to P6: width, height and (but for bitmaps) the largest value, then one
// white space character.
bool ParseClassic(TPxPxmTokens& tokens, TPxPxmHeader& h, std::string& why) {
  const bool bits = h.kind == '1' || h.kind == '4';
  if (!ToNumber(tokens.Next(), h.width) || !ToNumber(tokens.Next(), h.height) ||
      (!bits && !ToNumber(tokens.Next(), h.maxValue))) {
    why = "the header's width, height or largest value is not a number";
    return false;
  }
  // P1 and P4 have no largest-value token; their samples are 0 or 1.
  if (bits) h.maxValue = 1;
  const bool gray = h.kind == '2' || h.kind == '5';
  h.depth = gray || bits ? 1 : 3;
  h.tuple = bits ? TPxPxmTuple::BlackAndWhite : gray ? TPxPxmTuple::Gray : TPxPxmTuple::Rgb;
  // Position is just past the last number, and +1 skips the one white space character after it.
  // For "P5\n2 2\n255\n", "255" ends at 10, so the data starts at 11.
  h.dataStart = tokens.Position() + 1;
  return true;
}

// The name must match and its depth must equal DEPTH. For example, TUPLTYPE RGB with DEPTH 4 is
// refused.
bool TupleOf(std::string_view type, TPxPxmHeader& h) {
  struct Known {
    std::string_view name;
    TPxPxmTuple tuple;
    int depth;
    bool alpha;
  };
  static constexpr Known kKnown[] = {
      {"BLACKANDWHITE", TPxPxmTuple::BlackAndWhite, 1, false},
      {"BLACKANDWHITE_ALPHA", TPxPxmTuple::BlackAndWhite, 2, true},
      {"GRAYSCALE", TPxPxmTuple::Gray, 1, false},
      {"GRAYSCALE_ALPHA", TPxPxmTuple::Gray, 2, true},
      {"RGB", TPxPxmTuple::Rgb, 3, false},
      {"RGB_ALPHA", TPxPxmTuple::Rgb, 4, true},
  };
  for (const Known& k : kKnown) {
    if (k.name == type && k.depth == h.depth) {
      h.tuple = k.tuple;
      h.alpha = k.alpha;
      return true;
    }
  }
  // Without a known type the depth decides.
  if (!type.empty()) return false;
  // Depth 1 is gray and 2 is gray with alpha, 3 is RGB and 4 is RGB with alpha.
  h.tuple = h.depth <= 2 ? TPxPxmTuple::Gray : TPxPxmTuple::Rgb;
  h.alpha = h.depth == 2 || h.depth == 4;
  return true;
}

// P7: "WIDTH", "HEIGHT", "DEPTH", "MAXVAL" and "TUPLTYPE" lines up to
// "ENDHDR".
bool ParseArbitrary(TPxPxmTokens& tokens, TPxPxmHeader& h, std::string& why) {
  // When a key is repeated, the last value wins; if TUPLTYPE is absent, the type stays empty.
  std::string_view type;
  for (std::string_view key = tokens.Next();; key = tokens.Next()) {
    // An empty token means the bytes, or the line limit, ran out before ENDHDR.
    if (key.empty()) {
      why = "the header has no ENDHDR line";
      return false;
    }
    if (key == "ENDHDR") break;
    const std::string_view value = tokens.Next();
    bool ok = true;
    if (key == "WIDTH") ok = ToNumber(value, h.width);
    else if (key == "HEIGHT") ok = ToNumber(value, h.height);
    else if (key == "DEPTH") ok = ToNumber(value, h.depth);
    else if (key == "MAXVAL") ok = ToNumber(value, h.maxValue);
    else if (key == "TUPLTYPE") type = value;
    else ok = false;
    if (!ok) {
      why = "the header line " + std::string(key) + " is not understood";
      return false;
    }
  }
  // SkipLine stops on the newline that ends the ENDHDR line, and +1 moves past it. If that newline
  // is missing, dataStart becomes one more than the span's size, which the final check refuses.
  tokens.SkipLine();
  h.dataStart = tokens.Position() + 1;
  // A missing DEPTH leaves depth 0 and fails here.
  if (h.depth < 1 || h.depth > kMaxDepth || !TupleOf(type, h)) {
    why = "tuple type \"" + std::string(type) + "\" of depth " + std::to_string(h.depth) +
          " is not supported";
    return false;
  }
  return true;
}

}  // namespace

std::int64_t TPxPxmHeader::RowBytes() const {
  // P4 rounds up to whole bytes: a width of 10 needs 2 bytes. For other kinds, a width of 10 with
  // depth 3 and MAXVAL 65535 needs 60 bytes.
  if (PackedBits()) return (std::int64_t{width} + 7) / 8;
  return std::int64_t{width} * depth * SampleBytes();
}

bool ParsePxmHeader(std::span<const std::uint8_t> bytes, TPxPxmHeader& h, std::string& why) {
  TPxPxmTokens tokens(bytes);
  const std::string_view magic = tokens.Next();
  if (magic.size() != 2 || magic[0] != 'P' || magic[1] < '1' || magic[1] > '7') {
    why = "the file does not start with P1 to P7";
    return false;
  }
  h.kind = magic[1];
  const bool parsed = h.kind == '7' ? ParseArbitrary(tokens, h, why) : ParseClassic(tokens, h, why);
  if (!parsed) return false;
  // A missing WIDTH or HEIGHT in P7 leaves 0 and fails here.
  if (h.width < 1 || h.height < 1 || h.width > kMaxSide || h.height > kMaxSide) {
    why = "the header gives no usable size (" + std::to_string(h.width) + " x " +
          std::to_string(h.height) + ")";
    return false;
  }
  if (h.maxValue < 1 || h.maxValue > kPxmMaxValue) {
    why = "the largest value " + std::to_string(h.maxValue) + " is outside 1 to 65535";
    return false;
  }
  // This catches a header whose data would start beyond the bytes given, for example one cut off
  // by the reader's 64 KiB limit.
  if (h.dataStart > bytes.size()) {
    why = "the file ends inside the header";
    return false;
  }
  return true;
}
