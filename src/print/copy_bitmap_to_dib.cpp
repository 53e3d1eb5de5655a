/*
 * Builds packed DIBs: a header, a colour table of 2 or 256 entries for 1- and 8-bit formats, then
 * bottom-up rows spaced DibRowBytes apart. NewDib sizes the block and writes the header. The image
 * overload fills the table and copies rows directly for ie1g, ie8p, ie8g and ie24RGB, shifting
 * 1-bit rows with CopyBits. Other formats go through ConvertedDib, which converts the rectangle to
 * 24 bits and calls that overload again. The filler overload hands its caller top-down row
 * pointers into the same 24-bit layout.
 */
#include "print/copy_bitmap_to_dib.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image/iebitmap.h"
#include "image/pixel_convert.h"
#include "platform/checked.h"
#include "print/print_trace.h"

namespace ie {

// Every DIB says 200 dpi: Trunc(200 * 39.3700787) pixels per metre.
static constexpr std::int32_t kPelsPerMeter = 7874;

// The rectangle's pixels in 24 bits, for formats a device is not given as
// they are.
static TPackedDib ConvertedDib(TIEBitmap& image, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                               std::int32_t y2) {
  const std::int32_t w = x2 - x1, h = y2 - y1;
  TIEBitmap copy;
  if (!copy.Allocate(w, h, ie24RGB)) return {};
  const TIEPixelFormat pf = image.PixelFormat();
  // The rectangle's left edge in source bytes: with 4 bytes a pixel and x1 = 10, each row is read
  // from byte 40.
  const std::int64_t offset = static_cast<std::int64_t>(IEBitsPerPixel(pf) / 8) * x1;
  for (std::int32_t r = 0; r < h; ++r) {
    const std::uint8_t* src = image.GetScanLine(y1 + r) + offset;
    RowTo24RGB(pf, src, w, image.PaletteBuffer(), image.PaletteLength(),
               reinterpret_cast<TRGB*>(copy.GetScanLine(r)));
  }
  // The copy is ie24RGB and exactly the rectangle's size, so this call takes the direct 24-bit
  // path at 0, 0.
  return CopyBitmaptoDIBEx(copy, 0, 0, w, h);
}

// Bits x1 .. x1 + width - 1 of a 1-bit row, moved to start at bit 0; the
// bits after the last pixel are cleared.
static void CopyBits(const std::uint8_t* src, std::int64_t srcBytes, std::int64_t x1,
                     std::int64_t width, std::uint8_t* dst) {
  // Example: x1 = 13, width 10 gives first = 1, shift = 5, bytes = 2; dst[0] = src[1] << 5 |
  // src[2] >> 3, which is bits 13 to 20.
  const std::int64_t first = x1 >> 3;
  const int shift = static_cast<int>(x1 & 7);
  const std::int64_t bytes = (width + 7) / 8;
  if (shift == 0) {
    std::memcpy(dst, src + first, static_cast<std::size_t>(bytes));
  } else {
    for (std::int64_t k = 0; k < bytes; ++k) {
      const std::int64_t i = first + k;
      const unsigned hi = src[i];
      // Past the row's last byte the low part is 0, so nothing beyond srcBytes is read.
      const unsigned lo = i + 1 < srcBytes ? src[i + 1] : 0u;
      dst[k] = static_cast<std::uint8_t>((hi << shift) | (lo >> (8 - shift)));
    }
  }
  // For width 10, tail = 2 and 0xFF00 >> 2 = 0x3FC0, which becomes 0xC0 as a byte: only the top
  // two bits of the last byte are kept.
  if (const int tail = static_cast<int>(width & 7))
    dst[bytes - 1] &= static_cast<std::uint8_t>(0xFF00 >> tail);
}

// A zeroed block with the header filled in, or empty; traces its size.
static TPackedDib NewDib(std::int32_t w, std::int32_t h, int bitCount, int colors) {
  // Each step yields nullopt on overflow and the following steps pass it on, so one overflow
  // anywhere makes the result empty.
  const auto rowBytes = DibRowBytes(w, bitCount);
  const auto pixelBytes = rowBytes ? ImageBytes(*rowBytes, h) : std::nullopt;
  // Four bytes for each colour-table entry follow the header: 8 for ie1g, 1024 for the 8-bit
  // formats.
  const auto total = pixelBytes ? CheckedAdd<std::int64_t>(*pixelBytes, 40 + 4 * colors)
                                : std::nullopt;
  if (!total || static_cast<std::uint64_t>(*total) > SIZE_MAX / 2) return {};
  PrintTrace("_CopyBitmaptoDIBEx: allocate " + std::to_string(*total) + " bytes");
  TPackedDib dib = TPackedDib::Allocate(static_cast<std::size_t>(*total));
  if (dib.Empty()) return {};
  TBitmapInfoHeader header;
  header.biWidth = w;
  header.biHeight = h;
  header.biBitCount = static_cast<std::uint16_t>(bitCount);
  header.biXPelsPerMeter = kPelsPerMeter;
  header.biYPelsPerMeter = kPelsPerMeter;
  // Fields not set here keep TBitmapInfoHeader's own defaults.
  std::memcpy(dib.Data(), &header, sizeof header);
  return dib;
}

TPackedDib CopyBitmaptoDIBEx(std::int32_t width, std::int32_t height, const TDibRowFiller& fill) {
  PrintTrace("_CopyBitmaptoDIBEx: begin");
  if (width <= 0 || height <= 0) return {};
  TPackedDib dib = NewDib(width, height, 24, 0);
  if (dib.Empty()) return {};
  PrintTrace("_CopyBitmaptoDIBEx: ie24RGB");
  // Unchecked because NewDib just succeeded with the same width and bit count, which means this
  // value exists.
  const std::int64_t rowBytes = *DibRowBytes(width, 24);
  std::vector<std::uint8_t*> rows(static_cast<std::size_t>(height));
  std::uint8_t* bits = dib.Data() + sizeof(TBitmapInfoHeader);
  // Bottom-up: the top row is the last in the block.
  for (std::int32_t i = 0; i < height; ++i)
    rows[static_cast<std::size_t>(i)] = bits + rowBytes * (height - 1 - i);
  // A failed fill drops the whole block rather than returning half-filled rows.
  if (!fill(rows.data())) return {};
  return dib;
}

TPackedDib CopyBitmaptoDIBEx(TIEBitmap& image, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                             std::int32_t y2) {
  PrintTrace("_CopyBitmaptoDIBEx: begin");
  const std::int32_t imageW = image.Width(), imageH = image.Height();
  // A rectangle with no width or no height counts as outside, as does one reaching past the image.
  if (x1 < 0 || y1 < 0 || x2 <= x1 || y2 <= y1 || x2 > imageW || y2 > imageH) return {};
  const TIEPixelFormat pf = image.PixelFormat();
  int bitCount = 0, colors = 0;
  switch (pf) {
    case ie1g: bitCount = 1; colors = 2; break;
    case ie8p:
    case ie8g: bitCount = 8; colors = 256; break;
    case ie24RGB: bitCount = 24; break;
    default:
      PrintTrace("_CopyBitmaptoDIBEx: not supported pixel format, converting to 24bit and recurse");
      return ConvertedDib(image, x1, y1, x2, y2);
  }
  const std::int32_t w = x2 - x1, h = y2 - y1;
  TPackedDib dib = NewDib(w, h, bitCount, colors);
  if (dib.Empty()) return {};
  // Safe to dereference: NewDib succeeded with these same arguments.
  const std::int32_t rowBytes = *DibRowBytes(w, bitCount);

  auto* table = reinterpret_cast<TRGBQuad*>(dib.Data() + sizeof(TBitmapInfoHeader));
  switch (pf) {
    case ie1g:
      PrintTrace("_CopyBitmaptoDIBEx: ie1g");
      // Pixel bit 0 is black and bit 1 is white.
      table[0] = TRGBQuad{0, 0, 0, 0};
      table[1] = TRGBQuad{255, 255, 255, 255};
      break;
    case ie8p: {
      PrintTrace("_CopyBitmaptoDIBEx: ie8g or ie8p");
      // Entries past a shorter palette are left as allocated.
      const std::int32_t n = std::min(image.PaletteLength(), 256);
      for (std::int32_t i = 0; i < n; ++i) {
        const TRGB c = image.GetPalette(i);
        // Quads are stored blue, green, red, then a reserved byte.
        table[i] = TRGBQuad{c.b, c.g, c.r, 0};
      }
      break;
    }
    case ie8g:
      PrintTrace("_CopyBitmaptoDIBEx: ie8g or ie8p");
      for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        table[i] = TRGBQuad{v, v, v, 0};
      }
      break;
    default: PrintTrace("_CopyBitmaptoDIBEx: ie24RGB"); break;
  }

  std::uint8_t* bits = dib.Data() + sizeof(TBitmapInfoHeader) + 4 * colors;
  // The image's full row length in bytes, which bounds CopyBits' look-ahead.
  const std::int64_t srcBytes = (static_cast<std::int64_t>(imageW) * bitCount + 7) / 8;
  const std::int64_t copyBytes = (static_cast<std::int64_t>(w) * bitCount + 7) / 8;
  // Used for 8 and 24 bits only; for example x1 = 5 at 24 bits starts at byte 15. 1-bit rows take
  // x1 itself.
  const std::int64_t offset = static_cast<std::int64_t>(x1) * bitCount / 8;
  // Bottom-up: the rectangle's last row comes first.
  for (std::int32_t i = 0; i < h; ++i) {
    // DIB row i holds image row y2 - 1 - i.
    const std::uint8_t* src = image.GetScanLine(y2 - 1 - i);
    std::uint8_t* dst = bits + static_cast<std::int64_t>(rowBytes) * i;
    if (bitCount == 1)
      CopyBits(src, srcBytes, x1, w, dst);
    else
      std::memcpy(dst, src + offset, static_cast<std::size_t>(copyBytes));
  }
  return dib;
}

}  // namespace ie
