// Expanding one BMP row of packed pixels into a container row: palette
// lookups for 4 and 8 bits, colour masks for 16 bits, dropping (or keeping
// aside) the fourth byte of 32-bit pixels.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "image/ietypes.h"

namespace ie {

// A 256-entry lookup of palette colours. Indices at or beyond the file's
// palette read black: the colour map itself is never read beyond its end.
struct TBmpPaletteLut {
  explicit TBmpPaletteLut(const std::vector<TRGB>& colorMap);
  // Blue, green, red in the low three bytes, so one 4-byte store writes a pixel.
  std::array<std::uint32_t, 256> fPacked{};
};

// `width` pixels; dst holds 3 * width bytes.
void ExpandBmp8ToRGB(const std::uint8_t* src, std::int32_t width, const TBmpPaletteLut& lut,
                     std::uint8_t* dst);
void ExpandBmp4ToRGB(const std::uint8_t* src, std::int32_t width, const TBmpPaletteLut& lut,
                     std::uint8_t* dst);
// One index byte per pixel, high nibble first.
void ExpandBmp4ToIndex(const std::uint8_t* src, std::int32_t width, std::uint8_t* dst);
// 1-bit pixels, most significant bit first, to the colours of entries 0 and 1.
void ExpandBmp1ToRGB(const std::uint8_t* src, std::int32_t width, const TBmpPaletteLut& lut,
                     std::uint8_t* dst);

// One colour channel of a 16-bit pixel: the run of set bits that starts at
// the mask's lowest set bit, scaled to 8 bits. Channels narrower than 8 bits
// get zero low bits (a 5-bit 31 gives 248); wider ones keep their top 8 bits.
// An empty mask gives 0. Bits of the mask above a gap are ignored.
struct TBmpChannel {
  explicit TBmpChannel(std::uint32_t mask);
  std::uint8_t operator()(std::uint32_t w) const {
    return static_cast<std::uint8_t>((((w >> fLow) & fValueMask) << fUp) >> fDown);
  }
  std::uint32_t fLow = 0, fValueMask = 0, fUp = 0, fDown = 0;
  std::int32_t fBits = 0;
};

// Whether a mask is one run of set bits, as every channel mask of a sane file is.
bool BmpMaskIsContiguous(std::uint32_t mask);

// The three channels. A channel only selects and shifts bits, so a pixel's
// colour is that of its low byte OR that of its high byte: two tables of 256
// colours (2 KiB, cache-resident) give every 16-bit value's colour.
struct TBmpBitfields {
  TBmpBitfields(std::uint32_t red, std::uint32_t green, std::uint32_t blue);
  TBmpChannel r, g, b;
  // blue | green << 8 | red << 16 of the low byte and of the high byte
  std::array<std::uint32_t, 256> fLow{}, fHigh{};
};

// The instruction sets a row kernel may use, each including those before
// it. kSse2 is the x86-64 baseline; the others are taken only when the
// processor has them.
enum class TRowKernel { kPortable, kSse2, kSsse3, kAvx2 };
// The fastest kernel this build and this processor can run, within
// VectorLevel().
TRowKernel BestRowKernel();

// 16-bit little-endian pixels to blue, green, red, with the best kernel, or
// with `kernel` (which the processor must support: at most BestRowKernel()).
void ExpandBmp16ToRGB(const std::uint8_t* src, std::int32_t width, const TBmpBitfields& bf,
                      std::uint8_t* dst);
void ExpandBmp16ToRGB(const std::uint8_t* src, std::int32_t width, const TBmpBitfields& bf,
                      std::uint8_t* dst, TRowKernel kernel);
// 32-bit blue, green, red, alpha pixels to blue, green, red; with `alpha`,
// the fourth bytes go there, one per pixel.
void ExpandBmp32ToRGB(const std::uint8_t* src, std::int32_t width, std::uint8_t* dst,
                      std::uint8_t* alpha);

// The channels of 32-bit pixels whose masks are not blue, green, red from
// the low byte up (red in the top byte, say), each through its mask as a
// 16-bit channel is. Without an alpha mask the alpha is the fourth byte.
struct TBmp32Masks {
  TBmp32Masks(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha)
      : r(red), g(green), b(blue), a(alpha != 0 ? alpha : 0xFF000000u) {}
  TBmpChannel r, g, b, a;
};
void ExpandBmp32MaskedToRGB(const std::uint8_t* src, std::int32_t width, const TBmp32Masks& m,
                            std::uint8_t* dst, std::uint8_t* alpha);

}  // namespace ie
