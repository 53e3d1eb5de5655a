#include "print/stretch_nearest.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/iebitmap.h"
#include "print/print_layout.h"

namespace ie {

// Source index of every destination index; a rounding slip of the ratio
// must not reach past the last source pixel.
static std::vector<std::int32_t> NearestMap(std::int32_t from, std::int32_t to) {
  std::vector<std::int32_t> map(static_cast<std::size_t>(to));
  const double ratio = static_cast<double>(from) / to;
  for (std::int32_t i = 0; i < to; ++i)
    map[static_cast<std::size_t>(i)] = std::clamp(TruncToInt(ratio * i), 0, from - 1);
  return map;
}

bool IEBmpStretchEx(TIEBitmap& source, TIEBitmap& dest) {
  const TIEPixelFormat pf = source.PixelFormat();
  if (pf != dest.PixelFormat() || source.IsEmpty() || dest.IsEmpty()) return false;
  const std::int32_t w = source.Width(), h = source.Height();
  const std::int32_t w2 = dest.Width(), h2 = dest.Height();
  const std::vector<std::int32_t> cols = NearestMap(w, w2);
  const std::vector<std::int32_t> rows = NearestMap(h, h2);
  if (pf == ie8p) source.CopyPaletteTo(&dest);

  const std::int64_t bytes = IEBitsPerPixel(pf) / 8;
  // Rows are copied through this buffer: in a temporary file the source
  // hands out one row at a time, and a repeated row is built once.
  std::vector<std::uint8_t> line(static_cast<std::size_t>(dest.RowLen()));
  std::int32_t built = -1;
  for (std::int32_t j = 0; j < h2; ++j) {
    const std::int32_t sy = rows[static_cast<std::size_t>(j)];
    if (sy != built) {
      const std::uint8_t* src = source.GetScanLine(sy);
      if (pf == ie1g) {
        std::fill(line.begin(), line.end(), std::uint8_t{0});
        for (std::int32_t i = 0; i < w2; ++i) {
          const std::int32_t x = cols[static_cast<std::size_t>(i)];
          if (src[x >> 3] & (0x80 >> (x & 7)))
            line[static_cast<std::size_t>(i >> 3)] |= static_cast<std::uint8_t>(0x80 >> (i & 7));
        }
      } else {
        for (std::int32_t i = 0; i < w2; ++i)
          std::memcpy(line.data() + bytes * i, src + bytes * cols[static_cast<std::size_t>(i)],
                      static_cast<std::size_t>(bytes));
      }
      built = sy;
    }
    std::memcpy(dest.GetScanLine(j), line.data(), line.size());
  }
  return true;
}

}  // namespace ie
