// The few EXIF facts a picture's print depends on: which way is up, the
// resolution, and when it was taken (for a caption). Read from an EXIF block (a TIFF structure, with or without the
// "Exif\0\0" prefix of a JPEG APP1 segment), every offset checked against
// the block's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ie {

struct TExifFacts {
  std::int32_t Orientation = 1;  // 1 to 8, as the EXIF tag; 1 = upright
  double XResolution = 0, YResolution = 0;  // 0: none given
  std::int32_t ResolutionUnit = 2;          // 2 inches, 3 centimetres
  bool Found = false;                       // a readable TIFF structure was there
  // DateTimeOriginal, "YYYY:MM:DD HH:MM:SS" as EXIF writes it; empty when
  // the block has none, or one not of that form (unknown parts may be
  // spaces).
  std::string DateTaken;
};

TExifFacts ReadExifFacts(std::span<const std::uint8_t> block);

// The EXIF block of a PNG text chunk "Raw profile type exif" (or "APP1"),
// as ImageMagick writes a JPEG's EXIF into a PNG: a line with the profile's
// name, a line with its length in bytes, then the bytes in hexadecimal over
// many lines. Empty when the text is not such a profile.
std::vector<std::uint8_t> ExifFromRawProfile(std::string_view text);

// Dots per inch of an EXIF or TIFF resolution in its unit (1 none, 2 inch,
// 3 centimetre), exact; 0 when there is none or it has no unit.
double DpiFromResolution(double value, std::int32_t unit);

}  // namespace ie
