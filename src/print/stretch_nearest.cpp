/*
 * Scales one picture into another of the same format by taking the nearest source pixel, as a
 * whole or as a horizontal band of a taller result. StretchNearest is the band that starts at row
 * 0 and is as tall as dst. A column table is built once; each source row is copied aside once and
 * reused while consecutive destination rows map to it.
 */
#include "print/stretch_nearest.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/iebitmap.h"

namespace ie {

void StretchNearest(TIEBitmap& src, TIEBitmap& dst) { StretchNearestRows(src, dst, dst.Height(), 0); }

void StretchNearestRows(TIEBitmap& src, TIEBitmap& dst, std::int32_t fullHeight, std::int32_t firstRow) {
  const std::int32_t W = src.Width(), H = src.Height(), W2 = dst.Width(), H2 = fullHeight;
  const std::int32_t rows = dst.Height();
  if (W < 1 || H < 1 || W2 < 1 || H2 < 1 || src.PixelFormat() != dst.PixelFormat()) return;
  // The band must lie within the full stretch; the sum is taken in 64 bits so that a large
  // firstRow cannot overflow it.
  if (firstRow < 0 || rows < 1 || std::int64_t{firstRow} + rows > H2) return;
  const std::int32_t bits = src.BitCount();
  const double xr = static_cast<double>(W) / W2, yr = static_cast<double>(H) / H2;
  std::vector<std::int32_t> col(static_cast<std::size_t>(W2));
  // The min keeps a column that rounds up off the source's end. Example: W 3 and W2 5 give xr 0.6
  // and columns 0, 0, 1, 1, 2.
  for (std::int32_t i = 0; i < W2; ++i) col[i] = std::min(static_cast<std::int32_t>(i * xr), W - 1);
  // One source row at a time is copied aside, so containers that hand out a
  // single row buffer (file storage) work too.
  std::vector<std::uint8_t> line(static_cast<std::size_t>(src.RowLen()));
  std::int32_t have = -1;
  for (std::int32_t j = 0; j < rows; ++j) {
    // The row is counted from the top of the full stretch, so a band's rows are the same as those
    // rows of the whole stretch.
    const std::int32_t sy = std::min(static_cast<std::int32_t>((firstRow + j) * yr), H - 1);
    if (sy != have) {
      std::memcpy(line.data(), src.GetScanLine(sy), line.size());
      have = sy;
    }
    std::uint8_t* d = dst.GetScanLine(j);
    // With one bit per pixel, bits run from the high end of each byte; each destination bit is set
    // or cleared, and the other bits of its byte are kept.
    if (bits == 1) {
      for (std::int32_t i = 0; i < W2; ++i) {
        const bool on = (line[col[i] >> 3] >> (7 - (col[i] & 7))) & 1;
        const auto m = static_cast<std::uint8_t>(0x80 >> (i & 7));
        d[i >> 3] = on ? (d[i >> 3] | m) : (d[i >> 3] & ~m);
      }
    } else {
      const std::size_t bpp = static_cast<std::size_t>(bits) / 8;
      for (std::int32_t i = 0; i < W2; ++i)
        std::memcpy(d + bpp * static_cast<std::size_t>(i), line.data() + bpp * static_cast<std::size_t>(col[i]), bpp);
    }
  }
  src.CopyPaletteTo(&dst);
}

}  // namespace ie
