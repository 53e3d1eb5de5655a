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

}  // namespace ie
