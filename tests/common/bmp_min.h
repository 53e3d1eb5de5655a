// A tiny uncompressed 24-bit BMP file, for tests that need a valid picture
// without caring how it was made.
#pragma once

#include <cstdint>
#include <string>

namespace ie::test {

// w x h pixels, bottom-up, 96 dpi, every pixel (b, g, r).
std::string TinyBmp24(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r);

}  // namespace ie::test
