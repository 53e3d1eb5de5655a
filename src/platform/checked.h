// Checked size arithmetic. Every product of widths, heights, bit counts and
// row lengths in the core goes through here, so that a hostile header can
// never wrap a size around into a small allocation.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

namespace ie {

// a * b, or nothing when the result does not fit in T.
template <typename T>
constexpr std::optional<T> CheckedMul(T a, T b) {
  T r{};
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}

template <typename T>
constexpr std::optional<T> CheckedAdd(T a, T b) {
  T r{};
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}

// Bytes of one row of `width` pixels of `bitCount` bits, padded to whole
// units of `alignBits` bits (32 gives the usual 4-byte padding). Nothing when
// the inputs are negative, alignment is not a positive multiple of 8, or the
// result does not fit in 32 signed bits (the container's RowLen type).
constexpr std::optional<std::int32_t> RowLength(std::int64_t width, std::int64_t bitCount,
                                                std::int64_t alignBits = 32) {
  if (width < 0 || bitCount < 0 || alignBits <= 0 || alignBits % 8 != 0) return std::nullopt;
  auto bits = CheckedMul<std::int64_t>(width, bitCount);
  if (!bits) return std::nullopt;
  auto padded = CheckedAdd<std::int64_t>(*bits, alignBits - 1);
  if (!padded) return std::nullopt;
  const std::int64_t len = (*padded / alignBits) * (alignBits / 8);
  if (len > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(len);
}

// RowLen * Height as a 64-bit byte count, or nothing on overflow or negatives.
constexpr std::optional<std::int64_t> ImageBytes(std::int64_t rowLen, std::int64_t height) {
  if (rowLen < 0 || height < 0) return std::nullopt;
  return CheckedMul<std::int64_t>(rowLen, height);
}

// Conversion toward zero, saturated to the 32-bit range (NaN gives 0), so
// that absurd sizes or a zero resolution cannot overflow.
inline std::int32_t TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

}  // namespace ie
