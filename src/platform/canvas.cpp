#include "platform/canvas.h"

#include <algorithm>
#include <cstring>

#include "platform/bitmap.h"

namespace ie {

int TBitmapCanvas::GetDeviceCaps(int index) const {
  switch (index) {
    case HORZRES: return fBitmap.Width();
    case VERTRES: return fBitmap.Height();
    case LOGPIXELSX: return PixelsPerInchX;
    case LOGPIXELSY: return PixelsPerInchY;
    default: return 0;
  }
}

// The colour-table entry nearest to a colour, for bitmaps of 8 bits or less.
static int NearestIndex(const TBitmap& bmp, TColor color) {
  const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  int best = 0;
  long bestDist = -1;
  for (int i = 0; i < bmp.ColorTableSize(); ++i) {
    const TRGBQuad q = bmp.ColorTableEntry(i);
    const long dr = q.rgbRed - r, dg = q.rgbGreen - g, db = q.rgbBlue - b;
    const long dist = dr * dr + dg * dg + db * db;
    if (bestDist < 0 || dist < bestDist) {
      bestDist = dist;
      best = i;
    }
  }
  return best;
}

void TBitmapCanvas::FillRect(const TRect& rect) {
  if (Brush.Style == bsClear) return;
  const std::int32_t left = std::max(rect.Left, 0);
  const std::int32_t top = std::max(rect.Top, 0);
  const std::int32_t right = std::min(rect.Right, fBitmap.Width());
  const std::int32_t bottom = std::min(rect.Bottom, fBitmap.Height());
  if (left >= right || top >= bottom) return;
  const TColor c = Brush.Color;
  const int bits = fBitmap.BitsPerPixel();
  const int index = bits <= 8 ? NearestIndex(fBitmap, c) : 0;
  for (std::int32_t y = top; y < bottom; ++y) {
    std::uint8_t* row = fBitmap.ScanLine(y);
    for (std::int32_t x = left; x < right; ++x) {
      switch (bits) {
        case 1: {
          const std::uint8_t m = static_cast<std::uint8_t>(0x80 >> (x & 7));
          row[x >> 3] = index ? (row[x >> 3] | m) : (row[x >> 3] & ~m);
          break;
        }
        case 4: {
          std::uint8_t& b = row[x >> 1];
          b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | index)
                      : static_cast<std::uint8_t>((b & 0x0F) | (index << 4));
          break;
        }
        case 8: row[x] = static_cast<std::uint8_t>(index); break;
        case 24: {
          std::uint8_t* p = row + 3 * static_cast<std::int64_t>(x);
          p[0] = GetBValue(c);
          p[1] = GetGValue(c);
          p[2] = GetRValue(c);
          break;
        }
        default: {
          std::uint8_t* p = row + 4 * static_cast<std::int64_t>(x);
          p[0] = GetBValue(c);
          p[1] = GetGValue(c);
          p[2] = GetRValue(c);
          p[3] = 0;
          break;
        }
      }
    }
  }
  fBitmap.Modified = true;
}

}  // namespace ie
