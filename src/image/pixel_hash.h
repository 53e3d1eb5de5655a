// A fingerprint of a picture's pixels: whether they are still those some
// earlier step saw.
#pragma once

#include <cstdint>

namespace ie {

class TIEBitmap;

// Of the size, the pixel format and every pixel byte (not the rows'
// padding); any change of a pixel changes it, save by a 2^-64 chance.
std::uint64_t PixelHash(TIEBitmap& image);

}  // namespace ie
