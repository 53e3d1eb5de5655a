/*
 * Resizes 24-bit rows in two passes: each source row is resized across into a work image of the
 * new width and the old height, then the work image's columns are resized into the destination
 * rows. A pass whose scale is above 1 interpolates between two neighbouring pixels with 17-bit
 * fixed-point fractions. Otherwise it averages a box of pixels whose last pixel is the first of
 * the next box. Column positions are built once in tables reused for every row, while row
 * positions are worked out per destination row.
 */
#include "print/resample_fast_linear.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/iebitmap.h"
#include "platform/checked.h"

namespace ie {

namespace {

constexpr std::int32_t kOne = 131072;  // 1.0 in 17-bit fixed point
constexpr int kShift = 17;

// Since |b - a| <= 255 and f < kOne, the product stays within int32 and the result lies between a
// and b. Example: a = 10, b = 20, f = 65536 (one half) gives 10 + (655360 >> 17) = 15.
inline std::uint8_t Lerp(std::int32_t a, std::int32_t b, std::int32_t f) {
  // An arithmetic shift: the division rounds towards minus infinity.
  return static_cast<std::uint8_t>(a + (((b - a) * f) >> kShift));
}

}  // namespace

void ResampleFastLinear(std::int32_t W, std::int32_t H, const TConstRowFn& srcRow, std::int32_t W2,
                        std::int32_t H2, const TRowFn& dstRow) {
  if (W < 1 || H < 1 || W2 < 1 || H2 < 1) return;
  const double sx = static_cast<double>(W2) / W;
  const double sy = static_cast<double>(H2) / H;
  const std::size_t srcBytes = 3 * static_cast<std::size_t>(W);
  const std::size_t dstBytes = 3 * static_cast<std::size_t>(W2);
  if (sx == 1.0 && sy == 1.0) {
    for (std::int32_t y = 0; y < H; ++y) std::memcpy(dstRow(y), srcRow(y), srcBytes);
    return;
  }

  // Column tables: start r, fraction f, and the last column e of each box.
  std::vector<std::int32_t> r(static_cast<std::size_t>(W2)), f(r.size()), e(r.size());
  // Example: W = 10, W2 = 4, sx = 0.4 gives boxes 0..2, 2..5, 5..7 and 7..7; the last box ends at
  // its own start because j + 1 is held to W2 - 1. The 1e-10 keeps a quotient that should be whole
  // from truncating one column short.
  for (std::int32_t j = 0; j < W2; ++j) {
    const double d = j / sx;
    const auto rj = std::clamp(static_cast<std::int32_t>(d), 0, W - 1);
    r[j] = rj;
    f[j] = static_cast<std::int32_t>((d - rj) * kOne);
    const auto ej = static_cast<std::int32_t>(std::min(j + 1, W2 - 1) / sx + 1e-10);
    e[j] = std::clamp(ej, rj, W - 1);
  }

  // Horizontal pass into a work image of W2 x H.
  const auto workSize = CheckedMul<std::size_t>(dstBytes, static_cast<std::size_t>(H));
  if (!workSize) throw std::bad_alloc();
  std::vector<std::uint8_t> work(*workSize);
  for (std::int32_t y = 0; y < H; ++y) {
    const std::uint8_t* s = srcRow(y);
    std::uint8_t* w = work.data() + dstBytes * static_cast<std::size_t>(y);
    // With sx exactly 1 (only the height changes) this is false, so column j becomes the mean of
    // columns j and j + 1, and the last column is copied.
    if (sx > 1.0) {
      for (std::int32_t j = 0; j < W2; ++j) {
        const std::uint8_t* a = s + 3 * static_cast<std::size_t>(r[j]);
        // Past the last column b repeats a, so the edge is extended. Example: W = 2, W2 = 4, j = 3
        // gives d = 1.5 and r = 1, with both ends at column 1.
        const std::uint8_t* b = s + 3 * static_cast<std::size_t>(std::min(r[j] + 1, W - 1));
        for (int c = 0; c < 3; ++c) w[3 * j + c] = Lerp(a[c], b[c], f[j]);
      }
    } else {
      // Boxes overlap: each reaches the first pixel of the next.
      for (std::int32_t j = 0; j < W2; ++j) {
        std::uint32_t sum[3] = {0, 0, 0};
        for (std::int32_t i = r[j]; i <= e[j]; ++i)
          for (int c = 0; c < 3; ++c) sum[c] += s[3 * static_cast<std::size_t>(i) + c];
        const std::uint32_t n = static_cast<std::uint32_t>(e[j] - r[j] + 1);
        for (int c = 0; c < 3; ++c) w[3 * j + c] = static_cast<std::uint8_t>(sum[c] / n);
      }
    }
  }

  // Vertical pass.
  std::vector<std::uint32_t> sum(dstBytes);
  for (std::int32_t j = 0; j < H2; ++j) {
    std::uint8_t* d = dstRow(j);
    if (sy > 1.0) {
      const double pos = j / sy;
      const auto row = std::clamp(static_cast<std::int32_t>(pos), 0, H - 1);
      const auto fr = static_cast<std::int32_t>((pos - row) * kOne);
      const std::uint8_t* a = work.data() + dstBytes * static_cast<std::size_t>(row);
      const std::uint8_t* b = work.data() + dstBytes * static_cast<std::size_t>(std::min(row + 1, H - 1));
      for (std::size_t k = 0; k < dstBytes; ++k) d[k] = Lerp(a[k], b[k], fr);
    } else {
      const auto r0 = std::clamp(static_cast<std::int32_t>(j / sy), 0, H - 1);
      const auto r1 = std::clamp(static_cast<std::int32_t>(std::min(j + 1, H2 - 1) / sy), r0, H - 1);
      std::fill(sum.begin(), sum.end(), 0u);
      for (std::int32_t y = r0; y <= r1; ++y) {
        const std::uint8_t* w = work.data() + dstBytes * static_cast<std::size_t>(y);
        for (std::size_t k = 0; k < dstBytes; ++k) sum[k] += w[k];
      }
      const std::uint32_t n = static_cast<std::uint32_t>(r1 - r0 + 1);
      for (std::size_t k = 0; k < dstBytes; ++k) d[k] = static_cast<std::uint8_t>(sum[k] / n);
    }
  }
}

void ResampleFastLinear(TIEBitmap& src, TIEBitmap& dst) {
  ResampleFastLinear(
      src.Width(), src.Height(), [&](std::int32_t y) -> const std::uint8_t* { return src.GetScanLine(y); },
      dst.Width(), dst.Height(), [&](std::int32_t y) { return dst.GetScanLine(y); });
}

}  // namespace ie
