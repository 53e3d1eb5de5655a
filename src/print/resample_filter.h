// The resampling filters an image can be drawn with. Printing uses only
// rfNone and rfFastLinear; rfProjectBW and rfProjectWB keep a 1-bit image
// 1-bit when it is reduced.
#pragma once

#include <cstdint>

namespace ie {

enum TResampleFilter : std::uint8_t {
  rfNone = 0,
  rfTriangle = 1,
  rfHermite = 2,
  rfBell = 3,
  rfBSpline = 4,
  rfLanczos3 = 5,
  rfMitchell = 6,
  rfNearest = 7,
  rfLinear = 8,
  rfFastLinear = 9,
  rfBilinear = 10,
  rfBicubic = 11,
  rfProjectBW = 12,
  rfProjectWB = 13,
};

}  // namespace ie
