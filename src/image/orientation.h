// Turning a picture upright by its EXIF orientation (1 to 8): mirrored,
// turned half round, or turned a quarter either way and mirrored. The
// alpha channel turns with it.
#pragma once

#include <cstdint>

namespace ie {

class TIEBitmap;

// False when the turned picture could not be allocated (the picture is then
// left as it was). Orientation 1, and values outside 1 to 8, change nothing.
bool ApplyExifOrientation(TIEBitmap& bitmap, std::int32_t orientation);

// A quarter turn clockwise.
constexpr std::int32_t kQuarterTurn = 6;

// The orientation that turns stored pixels as `orientation` does and then
// a quarter clockwise, so that a picture shown upright from its own data
// can be shown turned from the same data. Values outside 1 to 8 count as
// 1, as ApplyExifOrientation takes them.
std::int32_t QuarterTurned(std::int32_t orientation);

}  // namespace ie
