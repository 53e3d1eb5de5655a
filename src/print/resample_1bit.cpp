#include "print/resample_1bit.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/iebitmap.h"
#include "print/print_layout.h"

namespace ie {

namespace {

constexpr std::int32_t kOne = 131072;  // 1.0 in 17-bit fixed point

std::uint8_t Level(const std::uint8_t* row, std::int32_t x) {
  return (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
}

// Writes one row of levels into the destination's format.
void PutLevels(const std::vector<std::uint8_t>& levels, TIEPixelFormat pf, TResampleFilter filter,
               std::uint8_t* out) {
  const auto n = static_cast<std::int32_t>(levels.size());
  if (pf == ie24RGB) {
    for (std::int32_t i = 0; i < n; ++i)
      std::memset(out + 3 * static_cast<std::int64_t>(i), levels[static_cast<std::size_t>(i)], 3);
    return;
  }
  std::memset(out, 0, static_cast<std::size_t>((n + 7) / 8));
  for (std::int32_t i = 0; i < n; ++i) {
    const std::uint8_t v = levels[static_cast<std::size_t>(i)];
    const bool white = filter == rfProjectWB ? v > 0 : v == 255;
    if (white) out[i >> 3] |= static_cast<std::uint8_t>(0x80 >> (i & 7));
  }
}

// Interpolation of one axis at destination index j: source index and
// 17-bit fraction.
struct TAxisPoint {
  std::int32_t lo = 0, hi = 0, f = 0;
};

TAxisPoint AxisPoint(std::int32_t j, std::int32_t n, std::int32_t n2) {
  const double s = static_cast<double>(n2) / n;
  const double d = j / s;
  const std::int32_t r = TruncToInt(d);
  TAxisPoint p;
  p.f = TruncToInt((d - r) * kOne);
  p.lo = std::clamp(r, 0, n - 1);
  p.hi = std::min(p.lo + 1, n - 1);
  return p;
}

// The tables of one axis, for the columns.
struct TAxis {
  std::vector<std::int32_t> lo, hi, f;
  TAxis(std::int32_t n, std::int32_t n2) {
    lo.resize(static_cast<std::size_t>(n2));
    hi.resize(lo.size());
    f.resize(lo.size());
    for (std::int32_t j = 0; j < n2; ++j) {
      const TAxisPoint p = AxisPoint(j, n, n2);
      const auto k = static_cast<std::size_t>(j);
      lo[k] = p.lo;
      hi[k] = p.hi;
      f[k] = p.f;
    }
  }
};

std::uint8_t Lerp(std::uint8_t a, std::uint8_t b, std::int32_t f) {
  return static_cast<std::uint8_t>(a + (((b - a) * f) >> 17));
}

// Destination rows first .. first + dest.Height() - 1 of h2.
void Interpolate(TIEBitmap& source, TIEBitmap& dest, std::int32_t h2, std::int32_t first,
                 TResampleFilter filter) {
  const std::int32_t w = source.Width(), h = source.Height();
  const std::int32_t w2 = dest.Width(), rows = dest.Height();
  const TAxis cols(w, w2);
  // Work rows (levels along a source row) for the upper and lower source
  // row of the current destination row; neighbouring destination rows
  // mostly share them, so they are kept and swapped rather than rebuilt.
  std::vector<std::uint8_t> upper(static_cast<std::size_t>(w2)), lower(upper.size()), out(upper.size());
  std::int32_t upperRow = -1, lowerRow = -1;
  auto build = [&](std::int32_t y, std::vector<std::uint8_t>& work) {
    const std::uint8_t* src = source.GetScanLine(y);
    for (std::int32_t j = 0; j < w2; ++j) {
      const auto k = static_cast<std::size_t>(j);
      work[k] = Lerp(Level(src, cols.lo[k]), Level(src, cols.hi[k]), cols.f[k]);
    }
  };
  for (std::int32_t j = 0; j < rows; ++j) {
    const TAxisPoint r = AxisPoint(first + j, h, h2);
    if (upperRow != r.lo) {
      if (lowerRow == r.lo) {
        std::swap(upper, lower);
        std::swap(upperRow, lowerRow);
      } else {
        build(r.lo, upper);
        upperRow = r.lo;
      }
    }
    if (lowerRow != r.hi) {
      build(r.hi, lower);
      lowerRow = r.hi;
    }
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = Lerp(upper[i], lower[i], r.f);
    PutLevels(out, dest.PixelFormat(), filter, dest.GetScanLine(j));
  }
}

// Destination rows first .. first + dest.Height() - 1 of h2.
void BoxMeans(TIEBitmap& source, TIEBitmap& dest, std::int32_t h2, std::int32_t first,
              TResampleFilter filter) {
  const std::int32_t w = source.Width(), h = source.Height();
  const std::int32_t w2 = dest.Width(), rows = dest.Height();
  const double xr = static_cast<double>(w) / w2, yr = static_cast<double>(h) / h2;
  std::vector<std::int32_t> c0(static_cast<std::size_t>(w2)), c1(c0.size());
  for (std::int32_t j = 0; j < w2; ++j) {
    c0[static_cast<std::size_t>(j)] = std::clamp(TruncToInt(j * xr - xr / 2), 0, w - 1);
    c1[static_cast<std::size_t>(j)] = std::clamp(TruncToInt(xr / 2 + j * xr), 0, w - 1);
  }
  // Set bits per source column over the rows of the current box, and their
  // running sum, so that each box is two look-ups.
  std::vector<std::int64_t> ones(static_cast<std::size_t>(w) + 1);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w2));
  for (std::int32_t row = 0; row < rows; ++row) {
    const std::int32_t i = first + row;
    const std::int32_t r0 = std::clamp(TruncToInt(i * yr - yr / 2), 0, h - 1);
    const std::int32_t r1 = std::clamp(TruncToInt(TruncToInt(yr) / 2.0 + i * yr), 0, h - 1);
    std::fill(ones.begin(), ones.end(), 0);
    for (std::int32_t y = r0; y <= r1; ++y) {
      const std::uint8_t* src = source.GetScanLine(y);
      for (std::int32_t x = 0; x < w; ++x)
        if (src[x >> 3] & (0x80 >> (x & 7))) ++ones[static_cast<std::size_t>(x) + 1];
    }
    for (std::size_t x = 1; x < ones.size(); ++x) ones[x] += ones[x - 1];
    // A box whose bounds cross (a negative row span) holds no pixel: black.
    const std::int64_t boxRows = std::max(0, r1 - r0 + 1);
    for (std::int32_t j = 0; j < w2; ++j) {
      const auto k = static_cast<std::size_t>(j);
      const std::int64_t boxCols = std::max(0, c1[k] - c0[k] + 1);
      const std::int64_t pixels = boxRows * boxCols;
      const std::int64_t set =
          boxCols > 0 ? ones[static_cast<std::size_t>(c1[k]) + 1] - ones[static_cast<std::size_t>(c0[k])] : 0;
      out[k] = pixels > 0 ? static_cast<std::uint8_t>(255 * set / pixels) : 0;
    }
    PutLevels(out, dest.PixelFormat(), filter, dest.GetScanLine(row));
  }
}

}  // namespace

bool Resample1BitEx(TIEBitmap& source, TIEBitmap& dest, TResampleFilter filter) {
  return Resample1BitExRows(source, dest, dest.Height(), 0, filter);
}

bool Resample1BitExRows(TIEBitmap& source, TIEBitmap& dest, std::int32_t fullHeight,
                        std::int32_t firstRow, TResampleFilter filter) {
  if (source.PixelFormat() != ie1g || source.IsEmpty() || dest.IsEmpty()) return false;
  const TIEPixelFormat pf = dest.PixelFormat();
  if (pf != ie24RGB && pf != ie1g) return false;
  const std::int32_t w = source.Width(), h = source.Height();
  const std::int32_t w2 = dest.Width(), h2 = fullHeight, rows = dest.Height();
  if (firstRow < 0 || std::int64_t{firstRow} + rows > h2) return false;
  if (w == w2 && h == h2) {
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(w));
    for (std::int32_t y = 0; y < rows; ++y) {
      const std::uint8_t* src = source.GetScanLine(firstRow + y);
      for (std::int32_t x = 0; x < w; ++x) levels[static_cast<std::size_t>(x)] = Level(src, x);
      PutLevels(levels, pf, filter, dest.GetScanLine(y));
    }
    return true;
  }
  // Compared as the ratios themselves, as the grid sizes give them.
  const double sx = static_cast<double>(w2) / w, sy = static_cast<double>(h2) / h;
  if (sx >= 1 || sy >= 1)
    Interpolate(source, dest, h2, firstRow, filter);
  else
    BoxMeans(source, dest, h2, firstRow, filter);
  return true;
}

}  // namespace ie
