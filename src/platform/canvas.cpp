/*
 * Draws into a TBitmap for the print code: it reports the bitmap's size and resolution, fills
 * rectangles, outlines them, and scales DIBs into the bitmap. Every drawing call first trims its
 * target to the bitmap and to the canvas's ClipRect, either with DrawnArea or, for outlines, per
 * pixel. Bitmaps of 8 bits or less take the nearest colour-table index from NearestIndex and write
 * it with PutIndex. Deeper bitmaps take the colour bytes in blue, green, red order. Drawing calls
 * set the bitmap's Modified flag.
 */
#include "platform/canvas.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/bitmap.h"

namespace ie {

// The size is read from the bitmap on each call, so it follows later size changes; the resolution
// comes from the public PixelsPerInch fields.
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
static int NearestIndex(const TBitmap& bmp, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Uses squared distance in RGB. The strict < keeps the lowest index on a tie, and the -1 start
  // takes entry 0 first. With the table black, white and colour (200,200,200): black gives 120000,
  // white gives 9075, so the result is 1. With no table (above 8 bits) the result is 0.
  int best = 0;
  long bestDist = -1;
  for (int i = 0; i < bmp.ColorTableSize(); ++i) {
    const TRGBQuad q = bmp.ColorTableEntry(i);
    // Each difference is within ±255, so the sum is at most 195075 and fits in a long.
    const long dr = q.rgbRed - r, dg = q.rgbGreen - g, db = q.rgbBlue - b;
    const long dist = dr * dr + dg * dg + db * db;
    if (bestDist < 0 || dist < bestDist) {
      bestDist = dist;
      best = i;
    }
  }
  return best;
}

static int NearestIndex(const TBitmap& bmp, TColor color) {
  return NearestIndex(bmp, GetRValue(color), GetGValue(color), GetBValue(color));
}

// Stores colour-table index `index` at pixel x of a row of 1, 4 or 8 bits.
static void PutIndex(std::uint8_t* row, int bits, std::int32_t x, int index) {
  // Bits are packed with the leftmost pixel in the high bit: x = 10 at 1 bit is byte 1, mask 0x20,
  // and any nonzero index sets it. At 4 bits an even x takes the high nibble, so x = 3 is the low
  // nibble of byte 1.
  switch (bits) {
    case 1: {
      const std::uint8_t m = static_cast<std::uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = index ? (row[x >> 3] | m) : (row[x >> 3] & ~m);
      break;
    }
    case 4: {
      std::uint8_t& b = row[x >> 1];
      b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | (index & 15))
                  : static_cast<std::uint8_t>((b & 0x0F) | ((index & 15) << 4));
      break;
    }
    default: row[x] = static_cast<std::uint8_t>(index); break;
  }
}

TDrawnArea DrawnArea(const TCanvas& canvas, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                     std::int64_t width, std::int64_t height) {
  // Right and Bottom come from 64-bit sums, so a large x + w cannot wrap. A negative w gives Right
  // < Left, which is empty. Example: x = -5, w = 10, width 3 gives Left 0, Right 3.
  TDrawnArea a{std::max<std::int64_t>(x, 0), std::max<std::int64_t>(y, 0), std::min(x + w, width),
               std::min(y + h, height)};
  if (const auto& clip = canvas.ClipRect) {
    a.Left = std::max<std::int64_t>(a.Left, clip->Left);
    a.Top = std::max<std::int64_t>(a.Top, clip->Top);
    a.Right = std::min<std::int64_t>(a.Right, clip->Right);
    a.Bottom = std::min<std::int64_t>(a.Bottom, clip->Bottom);
  }
  return a;
}

void TBitmapCanvas::FillRect(const TRect& rect) {
  if (Brush.Style == bsClear) return;
  // The widths are taken in 64 bits: Right - Left in 32 bits would overflow for Right = INT32_MAX,
  // Left = -1.
  const TDrawnArea a = DrawnArea(*this, rect.Left, rect.Top, std::int64_t{rect.Right} - rect.Left,
                                 std::int64_t{rect.Bottom} - rect.Top, fBitmap.Width(), fBitmap.Height());
  if (a.Empty()) return;
  // A non-empty area lies inside the bitmap, so these narrowing casts keep their values.
  const auto left = static_cast<std::int32_t>(a.Left), top = static_cast<std::int32_t>(a.Top);
  const auto right = static_cast<std::int32_t>(a.Right), bottom = static_cast<std::int32_t>(a.Bottom);
  const TColor c = Brush.Color;
  const int bits = fBitmap.BitsPerPixel();
  // The index is looked up once for the whole fill, not per pixel.
  const int index = bits <= 8 ? NearestIndex(fBitmap, c) : 0;
  for (std::int32_t y = top; y < bottom; ++y) {
    std::uint8_t* row = fBitmap.ScanLine(y);
    for (std::int32_t x = left; x < right; ++x) {
      if (bits <= 8) {
        PutIndex(row, bits, x, index);
      } else if (bits == 24) {
        std::uint8_t* p = row + 3 * static_cast<std::int64_t>(x);
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
      } else {
        std::uint8_t* p = row + 4 * static_cast<std::int64_t>(x);
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
        p[3] = 0;
      }
    }
  }
  fBitmap.Modified = true;
}

void TBitmapCanvas::PenPixel(std::int32_t x, std::int32_t y) {
  std::uint8_t* row = fBitmap.ScanLine(y);
  const int bits = fBitmap.BitsPerPixel();
  // Pen.Color is ignored here. At 8 bits or less it is the colour-table index that is inverted,
  // not the colour it stands for: at 4 bits index i becomes 15 - i.
  if (Pen.Mode == pmNot) {
    switch (bits) {
      case 1: row[x >> 3] ^= static_cast<std::uint8_t>(0x80 >> (x & 7)); break;
      case 4: row[x >> 1] ^= static_cast<std::uint8_t>((x & 1) ? 0x0F : 0xF0); break;
      case 8: row[x] = static_cast<std::uint8_t>(~row[x]); break;
      default: {
        // The fourth byte of a 32-bit pixel is not a colour: leave it.
        std::uint8_t* p = row + static_cast<std::int64_t>(bits / 8) * x;
        for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>(~p[i]);
        break;
      }
    }
    return;
  }
  // This path leaves the fourth byte of a 32-bit pixel as it was, unlike FillRect, which zeroes
  // it.
  if (bits <= 8) {
    PutIndex(row, bits, x, NearestIndex(fBitmap, Pen.Color));
  } else {
    std::uint8_t* p = row + static_cast<std::int64_t>(bits / 8) * x;
    p[0] = GetBValue(Pen.Color);
    p[1] = GetGValue(Pen.Color);
    p[2] = GetRValue(Pen.Color);
  }
}

void RectangleOutline(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                      std::int64_t width, std::int64_t height, TPenStyle style,
                      const std::function<void(const TPenRun&)>& run) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // A zero-width or zero-height rectangle has no outline.
  if (x1 == x2 || y1 == y2) return;
  // Right and bottom become inclusive pixel coordinates.
  const std::int64_t left = x1, top = y1, right = std::int64_t{x2} - 1, bottom = std::int64_t{y2} - 1;
  // Steps 0 to 17 of each 24 are drawn, 18 to 23 skipped.
  auto on = [style](std::int64_t step) { return style == psSolid || step % 24 < 18; };
  // Pixels p from `from` to `to` (from <= to) of one edge, clipped to
  // [0, limit), whose step number along the path is stepAt(p): the runs of
  // those that the pen draws.
  auto edge = [&](bool horizontal, std::int64_t fixed, std::int64_t from, std::int64_t to,
                  std::int64_t limit, auto stepAt) {
    // After clipping, from may exceed to; the loop then runs once, finds nothing drawn, and emits
    // nothing.
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, limit - 1);
    std::int64_t start = -1;
    // Running to to + 1 gives one undrawn step, which flushes a run that reaches the edge's end.
    for (std::int64_t p = from; p <= to + 1; ++p) {
      const bool drawn = p <= to && on(stepAt(p));
      if (drawn && start < 0) start = p;
      if (!drawn && start >= 0) {
        const auto a = static_cast<std::int32_t>(start), f = static_cast<std::int32_t>(fixed);
        const auto n = static_cast<std::int32_t>(p - start);
        run(horizontal ? TPenRun{a, f, n, true} : TPenRun{f, a, n, false});
        start = -1;
      }
    }
  };
  // Steps follow the path: top edge 0..w-1, right edge w..w+h-1, then bottom and left. For
  // (0,0,4,3): top steps 0–3, right 4–5, bottom 6–8, left 9, which covers all 10 perimeter pixels
  // once. The bottom > top and right > left checks stop a one-row or one-column rectangle from
  // drawing its pixels twice.
  const std::int64_t w = right - left + 1, h = bottom - top;
  // Top edge, left to right.
  if (top >= 0 && top < height)
    edge(true, top, left, right, width, [&](std::int64_t x) { return x - left; });
  // Right edge, downwards.
  if (right >= 0 && right < width)
    edge(false, right, top + 1, bottom, height, [&](std::int64_t y) { return w + y - top - 1; });
  // Bottom edge, right to left.
  if (bottom > top && bottom >= 0 && bottom < height)
    edge(true, bottom, left, right - 1, width,
         [&](std::int64_t x) { return w + h + right - 1 - x; });
  // Left edge, upwards.
  if (right > left && left >= 0 && left < width)
    edge(false, left, top + 1, bottom - 1, height,
         [&](std::int64_t y) { return w + h + (right - left) + bottom - 1 - y; });
}

void TBitmapCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return;
  // The inside first, so that the outline is drawn over what the brush left.
  if (std::int64_t{x2} - x1 > 2 && std::int64_t{y2} - y1 > 2)
    FillRect(TRect{x1 + 1, y1 + 1, x2 - 1, y2 - 1});
  // RectangleOutline clips only to the surface, so ClipRect is checked per pixel. The inside is
  // filled only when it is at least one pixel each way.
  RectangleOutline(x1, y1, x2, y2, fBitmap.Width(), fBitmap.Height(), Pen.Style,
                   [this](const TPenRun& r) {
                     for (std::int32_t i = 0; i < r.Length; ++i) {
                       const std::int32_t x = r.Horizontal ? r.X + i : r.X, y = r.Horizontal ? r.Y : r.Y + i;
                       if (ClipRect && (x < ClipRect->Left || x >= ClipRect->Right || y < ClipRect->Top ||
                                        y >= ClipRect->Bottom))
                         continue;
                       PenPixel(x, y);
                     }
                   });
  // Set even when the whole outline was clipped away.
  fBitmap.Modified = true;
}

int TBitmapCanvas::SetStretchBltMode(int mode) {
  // The mode is only stored; StretchDIBits does not read it.
  return std::exchange(fStretchBltMode, mode);
}

// x counts in the whole DIB. The 24- and 32-bit bytes are blue, green, red, matching TRGBQuad's
// field order, and the reserved byte becomes 0.
TRGBQuad TDibSource::At(const std::uint8_t* row, std::int64_t x) const {
  switch (BitCount) {
    case 1: return Colors[(row[x >> 3] >> (7 - (x & 7))) & 1];
    case 4: return Colors[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
    case 8: return Colors[row[x]];
    case 24: return TRGBQuad{row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
    default: return TRGBQuad{row[4 * x], row[4 * x + 1], row[4 * x + 2], 0};
  }
}

std::optional<TDibSource> ReadableDib(std::span<const std::uint8_t> bits, const TBitmapInfoHeader& header,
                                      const TRGBQuad* colors, unsigned usage, std::uint32_t rop,
                                      std::int32_t xSrc, std::int32_t ySrc, std::int32_t srcWidth,
                                      std::int32_t srcHeight) {
  // The header is checked first, then the sizes; any refusal draws nothing.
  const int bc = header.biBitCount;
  if (header.biSize < 40 || header.biPlanes != 1 || header.biCompression != BI_RGB) return std::nullopt;
  if (bc != 1 && bc != 4 && bc != 8 && bc != 24 && bc != 32) return std::nullopt;
  if (usage != DIB_RGB_COLORS || rop != SRCCOPY) return std::nullopt;
  if (bc <= 8 && colors == nullptr) return std::nullopt;
  if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN) return std::nullopt;
  const std::int64_t dibW = header.biWidth;
  const bool bottomUp = header.biHeight > 0;
  const std::int64_t dibH = bottomUp ? header.biHeight : -std::int64_t{header.biHeight};
  const auto rowBytes = DibRowBytes(dibW, bc);
  if (!rowBytes) return std::nullopt;
  const auto total = ImageBytes(*rowBytes, dibH);
  // The whole image, not only the source rectangle, must lie within the span.
  if (!total || static_cast<std::uint64_t>(*total) > bits.size()) return std::nullopt;
  if (srcWidth <= 0 || srcHeight <= 0) return std::nullopt;
  // The sums are in 64 bits, so xSrc + srcWidth cannot wrap past the DIB's width.
  if (xSrc < 0 || ySrc < 0 || xSrc + std::int64_t{srcWidth} > dibW || ySrc + std::int64_t{srcHeight} > dibH)
    return std::nullopt;
  return TDibSource{bits, colors, bc, *rowBytes, bottomUp, ySrc, srcHeight};
}

int TBitmapCanvas::StretchDIBits(std::int32_t xDest, std::int32_t yDest, std::int32_t destWidth,
                                 std::int32_t destHeight, std::int32_t xSrc, std::int32_t ySrc,
                                 std::int32_t srcWidth, std::int32_t srcHeight,
                                 std::span<const std::uint8_t> bits,
                                 const TBitmapInfoHeader& header, const TRGBQuad* colors,
                                 unsigned usage, std::uint32_t rop) {
  const std::optional<TDibSource> dib =
      ReadableDib(bits, header, colors, usage, rop, xSrc, ySrc, srcWidth, srcHeight);
  if (!dib || destWidth <= 0 || destHeight <= 0) return 0;
  const int bc = dib->BitCount;

  // Visible part of the destination, in 64 bits so that no offset wraps.
  const TDrawnArea a = DrawnArea(*this, xDest, yDest, destWidth, destHeight, fBitmap.Width(), fBitmap.Height());
  if (a.Empty()) return 0;
  // These are offsets into the destination rectangle. Example: xDest = -3, destWidth 10 on a
  // 5-wide bitmap gives c0 = 3, c1 = 8.
  const std::int64_t c0 = a.Left - xDest, c1 = a.Right - xDest, r0 = a.Top - yDest, r1 = a.Bottom - yDest;

  // Source column of every visible destination column: whole columns are
  // dropped or repeated, never blended.
  const std::int64_t n = c1 - c0;
  std::vector<std::int64_t> srcCol(static_cast<std::size_t>(n));
  for (std::int64_t c = c0; c < c1; ++c)
    srcCol[static_cast<std::size_t>(c - c0)] = xSrc + c * srcWidth / destWidth;

  const int dstBits = fBitmap.BitsPerPixel();
  std::vector<TRGBQuad> line(static_cast<std::size_t>(n));
  const std::uint8_t* lastSrc = nullptr;
  std::uint8_t* lastDst = nullptr;
  for (std::int64_t r = r0; r < r1; ++r) {
    // k counts from the top of the source rectangle; Row turns it into a memory row for either row
    // order.
    const std::uint8_t* src = dib->Row(r * srcHeight / destHeight);
    std::uint8_t* dst = fBitmap.ScanLine(static_cast<std::int32_t>(yDest + r));
    const std::int64_t dx = xDest + c0;
    // When enlarging, consecutive rows share a source row. At 24 or 32 bits the previous
    // destination row's visible span is then copied whole, instead of being converted again.
    if (src == lastSrc && dstBits >= 24) {
      const std::int64_t bpp = dstBits / 8;
      std::memcpy(dst + bpp * dx, lastDst + bpp * dx, static_cast<std::size_t>(bpp * n));
      continue;
    }
    // With equal widths srcCol[0] is xSrc + c0 and the columns are consecutive, so one copy moves
    // the row.
    if (bc == 24 && dstBits == 24 && srcWidth == destWidth) {
      std::memcpy(dst + 3 * dx, src + 3 * srcCol[0], static_cast<std::size_t>(3 * n));
    } else if (bc == 24 && dstBits == 24) {
      std::uint8_t* p = dst + 3 * dx;
      for (std::int64_t i = 0; i < n; ++i, p += 3) {
        const std::uint8_t* s = src + 3 * srcCol[static_cast<std::size_t>(i)];
        p[0] = s[0];
        p[1] = s[1];
        p[2] = s[2];
      }
    } else {
      // The row is decoded first, then written, with the nearest colour-table index for paletted
      // bitmaps.
      for (std::int64_t i = 0; i < n; ++i)
        line[static_cast<std::size_t>(i)] = dib->At(src, srcCol[static_cast<std::size_t>(i)]);
      for (std::int64_t i = 0; i < n; ++i) {
        const TRGBQuad q = line[static_cast<std::size_t>(i)];
        const std::int64_t x = dx + i;
        if (dstBits <= 8) {
          PutIndex(dst, dstBits, static_cast<std::int32_t>(x),
                   NearestIndex(fBitmap, q.rgbRed, q.rgbGreen, q.rgbBlue));
        } else {
          std::uint8_t* p = dst + (dstBits / 8) * x;
          p[0] = q.rgbBlue;
          p[1] = q.rgbGreen;
          p[2] = q.rgbRed;
          if (dstBits == 32) p[3] = 0;
        }
      }
    }
    lastSrc = src;
    lastDst = dst;
  }
  fBitmap.Modified = true;
  // Counts only the visible rows, which may be fewer than destHeight.
  return static_cast<int>(r1 - r0);
}

}  // namespace ie
