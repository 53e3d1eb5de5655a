/*
 * Reads the orientation, resolution and original date from an EXIF block, and turns a PNG text
 * profile back into such a block. TTiffBytes reads the block in its byte order and answers 0 for
 * anything past the end, so ReadExifFacts and DateTaken walk the first directory and the EXIF
 * subdirectory without checking each offset themselves: a damaged offset reads as zero instead of
 * failing. ExifFromRawProfile yields the bytes ReadExifFacts takes, and DpiFromResolution turns
 * the resolution and unit it reports into dots per inch.
 */
#include "io/exif.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace ie {

namespace {

class TTiffBytes {
 public:
  TTiffBytes(std::span<const std::uint8_t> b, bool little) : fB(b), fLittle(little) {}
  // Written as n <= size - at so that a huge offset cannot wrap at + n around and pass.
  bool Has(std::uint64_t at, std::uint64_t n) const { return at <= fB.size() && n <= fB.size() - at; }
  std::uint32_t U16(std::uint64_t at) const {
    if (!Has(at, 2)) return 0;
    const std::uint8_t* p = fB.data() + at;
    return fLittle ? (p[0] | (p[1] << 8)) : ((p[0] << 8) | p[1]);
  }
  std::uint8_t Byte(std::uint64_t at) const { return Has(at, 1) ? fB[at] : 0; }
  std::uint32_t U32(std::uint64_t at) const {
    if (!Has(at, 4)) return 0;
    // Built from two 16-bit halves in file order: bytes 01 02 03 04 give 0x04030201 little-endian
    // and 0x01020304 big-endian.
    const std::uint32_t a = U16(at), b = U16(at + 2);
    return fLittle ? (a | (b << 16)) : ((a << 16) | b);
  }

 private:
  std::span<const std::uint8_t> fB;
  bool fLittle;
};

constexpr std::uint16_t kOrientation = 0x0112, kXResolution = 0x011A, kYResolution = 0x011B,
                        kResolutionUnit = 0x0128, kExifIfd = 0x8769, kDateTimeOriginal = 0x9003;
constexpr std::uint16_t kAscii = 2, kShort = 3, kLong = 4, kRational = 5;

// "YYYY:MM:DD HH:MM:SS": digits, or spaces for what is unknown, between
// the fixed separators.
bool IsExifDate(std::string_view s) {
  static constexpr std::string_view kForm = "dddd:dd:dd dd:dd:dd";
  if (s.size() != kForm.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool digit = (s[i] >= '0' && s[i] <= '9') || s[i] == ' ';
    if (kForm[i] == 'd' ? !digit : s[i] != kForm[i]) return false;
  }
  return true;
}

// DateTimeOriginal in the EXIF directory at `ifd`, if it holds one.
std::string DateTaken(const TTiffBytes& t, std::uint64_t ifd) {
  if (!t.Has(ifd, 2)) return {};
  const std::uint32_t count = t.U16(ifd);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Each entry is 12 bytes after the 2-byte count: tag, type, count, then a 4-byte value or
    // offset.
    const std::uint64_t e = ifd + 2 + 12ull * i;
    if (!t.Has(e, 12)) break;
    if (t.U16(e) != kDateTimeOriginal || t.U16(e + 2) != kAscii) continue;
    // 20 bytes with the ending NUL, never inside the entry.
    const std::uint32_t n = t.U32(e + 4);
    const std::uint64_t at = t.U32(e + 8);
    // Only the 19 characters are copied; the NUL is neither read nor needed. The first
    // DateTimeOriginal entry decides, even when it is unreadable.
    if (n < 19 || !t.Has(at, 19)) return {};
    std::string s(19, ' ');
    for (std::size_t k = 0; k < 19; ++k) s[k] = static_cast<char>(t.Byte(at + k));
    return IsExifDate(s) ? s : std::string();
  }
  return {};
}

}  // namespace

TExifFacts ReadExifFacts(std::span<const std::uint8_t> block) {
  TExifFacts facts;
  // With the APP1 prefix stripped, offsets count from the TIFF header.
  if (block.size() >= 6 && std::memcmp(block.data(), "Exif\0\0", 6) == 0) block = block.subspan(6);
  if (block.size() < 8) return facts;
  const bool little = block[0] == 'I' && block[1] == 'I';
  if (!little && !(block[0] == 'M' && block[1] == 'M')) return facts;
  const TTiffBytes t(block, little);
  // 42 follows the byte-order mark in every TIFF header; the first directory's offset is at byte
  // 4.
  if (t.U16(2) != 42) return facts;
  const std::uint64_t ifd = t.U32(4);
  if (!t.Has(ifd, 2)) return facts;
  // Set once the first directory's count is readable, even if it holds none of the tags read here.
  facts.Found = true;
  const std::uint32_t count = t.U16(ifd);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t e = ifd + 2 + 12ull * i;
    if (!t.Has(e, 12)) break;
    const std::uint32_t tag = t.U16(e), type = t.U16(e + 2);
    auto number = [&]() -> double {
      // A SHORT or LONG sits in the entry itself; a RATIONAL's offset points to numerator then
      // denominator, 72 over 1 giving 72.0 and a zero denominator giving 0.
      if (type == kShort) return t.U16(e + 8);
      if (type == kLong) return t.U32(e + 8);
      if (type == kRational) {
        const std::uint64_t at = t.U32(e + 8);
        const std::uint32_t den = t.U32(at + 4);
        return t.Has(at, 8) && den != 0 ? static_cast<double>(t.U32(at)) / den : 0.0;
      }
      return 0;
    };
    switch (tag) {
      case kOrientation: {
        const double v = number();
        // A value outside 1 to 8 leaves the upright default.
        if (v >= 1 && v <= 8) facts.Orientation = static_cast<std::int32_t>(v);
        break;
      }
      case kExifIfd:
        // Only a LONG offset is followed into the EXIF subdirectory, and only the date is sought
        // there.
        if (type == kLong) facts.DateTaken = DateTaken(t, t.U32(e + 8));
        break;
      case kXResolution: facts.XResolution = number(); break;
      case kYResolution: facts.YResolution = number(); break;
      case kResolutionUnit: {
        // Any stored value may come: one the tag does not define is no unit.
        const double v = number();
        facts.ResolutionUnit = v >= 1 && v <= 3 ? static_cast<std::int32_t>(v) : 1;
        break;
      }
      default: break;
    }
  }
  return facts;
}

std::vector<std::uint8_t> ExifFromRawProfile(std::string_view text) {
  std::size_t i = 0;
  const auto skipSpace = [&] {
    while (i < text.size() && (text[i] == '\n' || text[i] == '\r' || text[i] == ' ' || text[i] == '\t')) ++i;
  };
  skipSpace();
  while (i < text.size() && text[i] != '\n') ++i;  // the profile's name
  skipSpace();
  std::size_t length = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true) {
    length = length * 10 + static_cast<std::size_t>(text[i] - '0');
    // Stopping here also keeps a long run of digits from overflowing length.
    if (length > text.size()) return {};  // two hex digits a byte: cannot be there
  }
  if (!digits || length == 0) return {};
  std::vector<std::uint8_t> out;
  out.reserve(length);
  int high = -1;
  // Stops once length bytes are made, so text after the last pair is ignored; line breaks and
  // spaces between digits are skipped, so "45 78\n69 66" with length 4 gives four bytes.
  for (; i < text.size() && out.size() < length; ++i) {
    const char ch = text[i];
    int v;
    if (ch >= '0' && ch <= '9') v = ch - '0';
    else if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
    else if (ch == '\n' || ch == '\r' || ch == ' ') continue;
    else return {};
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  if (out.size() != length) return {};
  return out;
}

double DpiFromResolution(double value, std::int32_t unit) {
  // !(value > 0) also turns away NaN.
  if (!(value > 0) || value > 1e6) return 0;
  // Per centimetre times 2.54: 118.11 gives about 300.
  if (unit == 3) return value * 2.54;
  return unit == 2 ? value : 0;
}

}  // namespace ie
