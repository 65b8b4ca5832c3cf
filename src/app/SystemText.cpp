/*
 * Converts between byte strings and QString. Decoding tries UTF-8 and, if the decoder reports any
 * error, decodes the whole input again as Windows-1252, one character per byte. Encoding always
 * writes UTF-8.
 */
#include "app/SystemText.h"

#include <QStringDecoder>
#include <array>

namespace {

// Windows-1252 bytes 0x80 to 0x9F; the rest match Latin-1. Unassigned
// bytes keep their Latin-1 control character.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
constexpr unsigned char kFirstHigh = 0x80;

QString FromWindows1252(const std::string& bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // kFirstHigh plus the table size is 0xA0, so only bytes 0x80 to 0x9F use the table; every
    // other byte becomes the code point of the same value.
    const bool high = byte >= kFirstHigh && byte < kFirstHigh + kWindows1252High.size();
    text += QChar(high ? kWindows1252High[byte - kFirstHigh] : char16_t{byte});
  }
  return text;
}

}  // namespace

QString FromSystemText(const std::string& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return decoder.hasError() ? FromWindows1252(bytes) : text;
}

std::string ToSystemText(const QString& text) { return text.toStdString(); }
