/*
 * Fingerprints a bitmap from its width, height, pixel format and the pixel bytes of each row,
 * leaving row padding out. Four 64-bit lanes start seeded from the size and format. Each full
 * 32-byte block of a row feeds all four lanes, and the row's remaining bytes fold, with the row
 * number, into lane y & 3. The lanes are then mixed into one value.
 */
#include "image/pixel_hash.h"

#include <cstring>

#include "image/iebitmap.h"

namespace ie {

namespace {

constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h ^= v * kMul;
  // Rotating by 31 bits and multiplying by an odd constant spreads every input bit over the whole
  // word.
  h = (h << 31 | h >> 33) * 0xC2B2AE3D27D4EB4Full;
  return h;
}

}  // namespace

std::uint64_t PixelHash(TIEBitmap& image) {
  const std::int32_t w = image.Width(), h = image.Height();
  std::uint64_t lanes[4] = {Mix(1, static_cast<std::uint64_t>(w)), Mix(2, static_cast<std::uint64_t>(h)),
                            Mix(3, static_cast<std::uint64_t>(image.PixelFormat())), 4};
  // When either dimension is not positive, no scan line is read; only the size and format lanes
  // count.
  if (w <= 0 || h <= 0) return lanes[0] ^ lanes[1] ^ lanes[2];
  // This is the pixel bytes per row, rounded up and computed in 64 bits. For example, width 3 at 1
  // bit is 1 byte.
  const std::int64_t bytes = (static_cast<std::int64_t>(w) * image.BitCount() + 7) / 8;
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = image.GetScanLine(y);
    std::int64_t i = 0;
    // Four lanes of words at a time, so the loop runs at memory speed.
    for (; i + 32 <= bytes; i += 32) {
      std::uint64_t v[4];
      std::memcpy(v, row + i, 32);
      for (int k = 0; k < 4; ++k) lanes[k] = Mix(lanes[k], v[k]);
    }
    // Starting from y makes equal tails in different rows hash differently.
    std::uint64_t tail = static_cast<std::uint64_t>(y);
    for (; i < bytes; ++i) tail = tail * 257 + row[i];
    lanes[y & 3] = Mix(lanes[y & 3], tail);
  }
  std::uint64_t out = 0;
  for (std::uint64_t l : lanes) out = Mix(out, l);
  return out;
}

}  // namespace ie
