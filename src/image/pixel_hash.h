// A fingerprint of a picture's pixels: whether they are still those some
// earlier step saw.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ie {

class TIEBitmap;

// Of the size, the pixel format and every pixel byte (not the rows'
// padding); any change of a pixel changes it, save by a 2^-64 chance.
std::uint64_t PixelHash(TIEBitmap& image);

// A fingerprint of bytes that come in pieces (FNV-1a): the same for the
// same bytes however they are cut.
class TBytesHash {
 public:
  void Add(const std::uint8_t* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) fValue = (fValue ^ data[i]) * 0x100000001B3ull;
  }
  std::uint64_t Value() const { return fValue; }

 private:
  std::uint64_t fValue = 0xCBF29CE484222325ull;
};

}  // namespace ie
