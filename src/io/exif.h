// The few EXIF facts a picture's print depends on: which way is up, and the
// resolution. Read from an EXIF block (a TIFF structure, with or without the
// "Exif\0\0" prefix of a JPEG APP1 segment), every offset checked against
// the block's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ie {

struct TExifFacts {
  std::int32_t Orientation = 1;  // 1 to 8, as the EXIF tag; 1 = upright
  double XResolution = 0, YResolution = 0;  // 0: none given
  std::int32_t ResolutionUnit = 2;          // 2 inches, 3 centimetres
  bool Found = false;                       // a readable TIFF structure was there
};

TExifFacts ReadExifFacts(std::span<const std::uint8_t> block);

// Dots per inch of an EXIF or TIFF resolution in its unit (1 none, 2 inch,
// 3 centimetre), rounded; 0 when there is none or it has no unit.
std::int32_t DpiFromResolution(double value, std::int32_t unit);

}  // namespace ie
