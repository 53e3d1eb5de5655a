#include "image/orientation.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "image/iebitmap.h"

namespace ie {

namespace {

// Where destination pixel (x, y) of a w x h result comes from, for each
// orientation: the EXIF value says how the stored rows must be turned to
// show the picture upright.
std::pair<std::int32_t, std::int32_t> SourceOf(std::int32_t o, std::int32_t x, std::int32_t y,
                                               std::int32_t w, std::int32_t h) {
  switch (o) {
    case 2: return {w - 1 - x, y};          // mirrored left to right
    case 3: return {w - 1 - x, h - 1 - y};  // half a turn
    case 4: return {x, h - 1 - y};          // mirrored top to bottom
    case 5: return {y, x};                  // mirrored along the main diagonal
    case 6: return {y, h - 1 - x};          // stored a quarter turn anticlockwise
    case 7: return {w - 1 - y, h - 1 - x};  // mirrored along the other diagonal
    case 8: return {w - 1 - y, x};          // stored a quarter turn clockwise
    default: return {x, y};
  }
}

void Turn(TIEBitmap& src, TIEBitmap& dst, std::int32_t o) {
  const std::int32_t w = dst.Width(), h = dst.Height();
  const std::int32_t sw = src.Width(), sh = src.Height();
  const std::int32_t bytes = src.BitCount() / 8;  // 0 for 1-bit pixels
  for (std::int32_t y = 0; y < h; ++y) {
    std::uint8_t* out = dst.GetScanLine(y);
    for (std::int32_t x = 0; x < w; ++x) {
      const auto [sx, sy] = SourceOf(o, x, y, sw, sh);
      const std::uint8_t* in = src.GetScanLine(sy);
      if (bytes == 0) {
        const bool bit = (in[sx >> 3] >> (7 - (sx & 7))) & 1;
        const std::uint8_t m = static_cast<std::uint8_t>(0x80 >> (x & 7));
        out[x >> 3] = bit ? (out[x >> 3] | m) : (out[x >> 3] & ~m);
      } else {
        std::memcpy(out + static_cast<std::int64_t>(x) * bytes, in + static_cast<std::int64_t>(sx) * bytes,
                    static_cast<std::size_t>(bytes));
      }
    }
  }
}

// The first w pixels of a row in reverse order, in place.
void ReversePixels(std::uint8_t* row, std::int32_t w, std::int32_t bitCount) {
  if (bitCount == 1) {
    const auto bit = [row](std::int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; };
    const auto set = [row](std::int32_t x, int v) {
      const std::uint8_t m = static_cast<std::uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = v ? (row[x >> 3] | m) : (row[x >> 3] & ~m);
    };
    for (std::int32_t i = 0, j = w - 1; i < j; ++i, --j) {
      const int a = bit(i), b = bit(j);
      set(i, b);
      set(j, a);
    }
    return;
  }
  const std::int64_t n = bitCount / 8;
  for (std::int64_t i = 0, j = w - 1; i < j; ++i, --j)
    std::swap_ranges(row + i * n, row + (i + 1) * n, row + j * n);
}

// Mirrors (2, 4) and the half turn (3) keep the size: rows change places in
// pairs through two row buffers, so the picture needs no second copy, and a
// file-backed container, which hands out one row at a time, works alike.
void TurnInPlace(TIEBitmap& b, std::int32_t o) {
  const std::int32_t w = b.Width(), h = b.Height(), bits = b.BitCount();
  const bool mirror = o == 2 || o == 3, flip = o == 3 || o == 4;
  const auto len = static_cast<std::size_t>(b.RowLen());
  std::vector<std::uint8_t> top(len), bottom(len);
  for (std::int32_t y = 0; y < h && (!flip || y <= h - 1 - y); ++y) {
    const std::int32_t y2 = flip ? h - 1 - y : y;
    std::memcpy(top.data(), b.GetScanLine(y), len);
    std::memcpy(bottom.data(), b.GetScanLine(y2), len);
    if (mirror) {
      ReversePixels(top.data(), w, bits);
      ReversePixels(bottom.data(), w, bits);
    }
    std::memcpy(b.GetScanLine(y), bottom.data(), len);
    std::memcpy(b.GetScanLine(y2), top.data(), len);
  }
}

}  // namespace

bool ApplyExifOrientation(TIEBitmap& bitmap, std::int32_t o) {
  if (o < 2 || o > 8 || bitmap.IsEmpty()) return true;
  if (o <= 4) {
    try {
      TurnInPlace(bitmap, o);
      if (bitmap.HasAlphaChannel()) TurnInPlace(*bitmap.AlphaChannel(), o);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }
  const bool swap = o >= 5;
  const std::int32_t w = swap ? bitmap.Height() : bitmap.Width();
  const std::int32_t h = swap ? bitmap.Width() : bitmap.Height();
  // The source must be in memory whole: a file-backed container hands out
  // one row at a time.
  TIEBitmap turned;
  if (!turned.Allocate(w, h, bitmap.PixelFormat())) return false;
  for (std::int32_t i = 0; i < bitmap.PaletteLength() && i < turned.PaletteLength(); ++i)
    turned.SetPalette(i, bitmap.GetPalette(i));
  turned.PaletteUsed = bitmap.PaletteUsed;
  Turn(bitmap, turned, o);
  if (bitmap.HasAlphaChannel()) {
    TIEBitmap* alpha = bitmap.AlphaChannel();
    TIEBitmap* out = turned.AlphaChannel();
    if (out == nullptr || out->Width() != w) return false;
    Turn(*alpha, *out, o);
  }
  bitmap.Assign(&turned);
  return true;
}

std::int32_t QuarterTurned(std::int32_t orientation) {
  // Worked out from SourceOf: a mirror followed by the turn is the other
  // mirror's turn, and four turns come round to the start.
  constexpr std::int32_t kTurned[9] = {kQuarterTurn, kQuarterTurn, 7, 8, 5, 2, 3, 4, 1};
  return orientation >= 1 && orientation <= 8 ? kTurned[orientation] : kQuarterTurn;
}

}  // namespace ie
