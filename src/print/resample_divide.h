// The mean of a box of c bytes, floor(s / c), without a divide: the
// resampler takes one per output byte.
//
// Why a multiply by m = ceil(2^k / c) and a shift by k is exact: write
// m c = 2^k + d with 0 <= d < c and s = q c + r with 0 <= r < c. Then
// s m / 2^k = q + r / c + s d / (c 2^k), and the floor is q as long as
// r + s d / 2^k < c, which holds when s d < 2^k because r <= c - 1. With
// s <= 255 c and d <= c - 1 that is 255 c (c - 1) < 2^k:
//   k = 24 for c <= 256 (255 * 256 * 255 < 2^24), and s m < 2^32;
//   k = 16 + BoxShift16(c), the least such k from 16 on, for
//   2 <= c <= 128: then 2^k < 2 * 255 c (c - 1), so m < 510 (c - 1) + 1
//   fits 16 bits, and so does s <= 255 * 128. A vector unit takes the high
//   half of the 16-bit product and shifts it by BoxShift16(c).
#pragma once

#include <cstdint>

namespace ie {

inline constexpr std::uint32_t kMaxBox32 = 256;
inline constexpr std::uint32_t kMaxBox16 = 128;

constexpr std::uint32_t BoxReciprocal32(std::uint32_t c) { return ((1u << 24) + c - 1) / c; }
constexpr std::uint32_t BoxMean32(std::uint32_t s, std::uint32_t m) { return (s * m) >> 24; }

// For 2 <= c <= kMaxBox16.
constexpr std::uint32_t BoxShift16(std::uint32_t c) {
  std::uint32_t shift = 0;
  while (255 * c * (c - 1) >= (1u << (16 + shift))) ++shift;
  return shift;
}
constexpr std::uint16_t BoxReciprocal16(std::uint32_t c) {
  return static_cast<std::uint16_t>(((1u << (16 + BoxShift16(c))) + c - 1) / c);
}
constexpr std::uint32_t BoxMean16(std::uint32_t s, std::uint16_t m, std::uint32_t shift) {
  return ((s * m) >> 16) >> shift;
}

}  // namespace ie
