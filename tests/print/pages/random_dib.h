// A DIB of pseudo-random pixels, as the print path hands it to a canvas.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/bitmap.h"
#include "platform/dib_info.h"

namespace ie::test {

// A DIB of w x h pseudo-random pixels with a colour table of distinct
// colours, as the print path hands it to a canvas.
struct TDib {
  TBitmapInfoHeader header;
  std::vector<TRGBQuad> colors;
  std::vector<std::uint8_t> bits;

  TDib(int w, int h, int bitCount, bool topDown) {
    header.biWidth = w;
    header.biHeight = topDown ? -h : h;
    header.biBitCount = static_cast<std::uint16_t>(bitCount);
    const std::int64_t row = *DibRowBytes(w, bitCount);
    bits.resize(static_cast<std::size_t>(row * h));
    std::uint32_t x = 0x9E3779B9u ^ static_cast<std::uint32_t>(w * 131 + h * 7 + bitCount);
    for (auto& b : bits) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      b = static_cast<std::uint8_t>(x);
    }
    for (int i = 0; i < DibColorCount(bitCount); ++i)
      colors.push_back(TRGBQuad{static_cast<std::uint8_t>(i * 37 + 5),
                                static_cast<std::uint8_t>(i * 101 + 17),
                                static_cast<std::uint8_t>(255 - i * 13), 0});
  }
};

}  // namespace ie::test
