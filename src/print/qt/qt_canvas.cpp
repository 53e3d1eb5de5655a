#include "print/qt/qt_canvas.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QImage>
#include <QPainter>

#include "platform/bitmap.h"
#include "platform/termination.h"

namespace ie {

TQtCanvas::TQtCanvas(QPainter& painter, int width, int height, int dpiX, int dpiY,
                     std::int64_t stripBytes)
    : fPainter(painter),
      fWidth(width),
      fHeight(height),
      fDpiX(dpiX),
      fDpiY(dpiY),
      fStripBytes(std::max<std::int64_t>(stripBytes, 1)) {}

TQtCanvas::~TQtCanvas() = default;

int TQtCanvas::GetDeviceCaps(int index) const {
  switch (index) {
    case HORZRES: return fWidth;
    case VERTRES: return fHeight;
    case LOGPIXELSX: return fDpiX;
    case LOGPIXELSY: return fDpiY;
    default: return 0;
  }
}

void TQtCanvas::Fill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                     TColor color) {
  fPainter.fillRect(QRect(x, y, w, h), QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
}

void TQtCanvas::FillRect(const TRect& rect) {
  if (Brush.Style == bsClear) return;
  const std::int32_t left = std::max(rect.Left, 0), top = std::max(rect.Top, 0);
  const std::int32_t right = std::min(rect.Right, fWidth), bottom = std::min(rect.Bottom, fHeight);
  if (left >= right || top >= bottom) return;
  Fill(left, top, right - left, bottom - top, Brush.Color);
}

void TQtCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return;
  if (std::int64_t{x2} - x1 > 2 && std::int64_t{y2} - y1 > 2)
    FillRect(TRect{x1 + 1, y1 + 1, x2 - 1, y2 - 1});
  // The bitmap's own path; its runs of pen pixels become fills. A page
  // cannot be read back, so an inverting pen draws black.
  const TColor color = Pen.Mode == pmNot ? clBlack : Pen.Color;
  RectangleOutline(x1, y1, x2, y2, fWidth, fHeight, Pen.Style, [&](const TPenRun& r) {
    Fill(r.X, r.Y, r.Horizontal ? r.Length : 1, r.Horizontal ? 1 : r.Length, color);
  });
}

int TQtCanvas::SetStretchBltMode(int mode) { return std::exchange(fStretchBltMode, mode); }

int TQtCanvas::StretchDIBits(std::int32_t xDest, std::int32_t yDest, std::int32_t destWidth,
                             std::int32_t destHeight, std::int32_t xSrc, std::int32_t ySrc,
                             std::int32_t srcWidth, std::int32_t srcHeight,
                             std::span<const std::uint8_t> bits, const TBitmapInfoHeader& header,
                             const TRGBQuad* colors, unsigned usage, std::uint32_t rop) {
  if (destWidth <= 0 || destHeight <= 0) return 0;
  // The visible part of the destination, in 64 bits so that nothing wraps.
  const std::int64_t x0 = std::max<std::int64_t>(0, xDest);
  const std::int64_t x1 = std::min<std::int64_t>(fWidth, std::int64_t{xDest} + destWidth);
  const std::int64_t y0 = std::max<std::int64_t>(0, yDest);
  const std::int64_t y1 = std::min<std::int64_t>(fHeight, std::int64_t{yDest} + destHeight);
  if (x0 >= x1 || y0 >= y1) return 0;

  // The device pixels are made by the raster canvas itself, a strip at a
  // time, so that they are exactly the raster printer's; each strip then
  // goes to the painter 1:1, losslessly. Reduced pictures arrive already at
  // device size, as 24-bit rows: those are copied straight over, which is
  // all the raster canvas would do with them.
  const std::int64_t width = x1 - x0;
  const int bc = header.biBitCount;
  const std::int64_t dibW = header.biWidth;
  const std::int64_t dibH = header.biHeight < 0 ? -std::int64_t{header.biHeight} : header.biHeight;
  const auto rowBytes = DibRowBytes(dibW, bc);
  const auto total = rowBytes ? ImageBytes(*rowBytes, dibH) : std::nullopt;
  const bool direct =
      srcWidth == destWidth && srcHeight == destHeight && (bc == 24 || bc == 32) &&
      header.biSize >= 40 && header.biPlanes == 1 && header.biCompression == BI_RGB &&
      usage == DIB_RGB_COLORS && rop == SRCCOPY && dibW > 0 && dibH > 0 &&
      header.biHeight != INT32_MIN && total && static_cast<std::uint64_t>(*total) <= bits.size() &&
      xSrc >= 0 && ySrc >= 0 && xSrc + std::int64_t{srcWidth} <= dibW &&
      ySrc + std::int64_t{srcHeight} <= dibH;
  const std::int64_t stripRows = std::clamp<std::int64_t>(fStripBytes / (4 * width), 1, y1 - y0);
  if (!fStrip) {
    fStrip = std::make_unique<TBitmap>();
    fStrip->SetPixelFormat(pf32bit);
  }
  int drawn = 0;
  for (std::int64_t y = y0; y < y1; y += stripRows) {
    // A large page takes a while: a stop signal ends it between strips.
    CheckTermination();
    const std::int64_t rows = std::min(stripRows, y1 - y);
    fStrip->SetSize(static_cast<std::int32_t>(width), static_cast<std::int32_t>(rows));
    if (direct) {
      const std::int64_t bpp = bc / 8;
      for (std::int64_t r = 0; r < rows; ++r) {
        const std::int64_t k = y + r - yDest;  // row of the destination rectangle
        const std::int64_t memRow = header.biHeight > 0 ? ySrc + srcHeight - 1 - k : ySrc + k;
        const std::uint8_t* src = bits.data() + memRow * *rowBytes + bpp * (xSrc + x0 - xDest);
        std::uint8_t* p = fStrip->ScanLine(static_cast<std::int32_t>(r));
        for (std::int64_t i = 0; i < width; ++i, p += 4, src += bpp) {
          p[0] = src[0];
          p[1] = src[1];
          p[2] = src[2];
          p[3] = 0xFF;
        }
      }
      drawn += static_cast<int>(rows);
    } else {
      const int n = fStrip->BitmapCanvas().StretchDIBits(
          static_cast<std::int32_t>(xDest - x0), static_cast<std::int32_t>(yDest - y), destWidth,
          destHeight, xSrc, ySrc, srcWidth, srcHeight, bits, header, colors, usage, rop);
      if (n == 0) return drawn;  // a DIB the raster canvas refuses: nothing more to draw
      drawn += n;
      // Qt's 32-bit RGB format wants the fourth byte 0xFF (some of its
      // conversions take it as opacity); the raster canvas leaves it 0.
      for (std::int32_t r = 0; r < fStrip->Height(); ++r) {
        std::uint8_t* p = fStrip->ScanLine(r);
        for (std::int64_t i = 0; i < width; ++i) p[4 * i + 3] = 0xFF;
      }
    }
    const QImage image(fStrip->ScanLine(0), static_cast<int>(width), static_cast<int>(rows),
                       fStrip->RowBytes(), QImage::Format_RGB32);
    fPainter.drawImage(QPoint(static_cast<int>(x0), static_cast<int>(y)), image);
    fRowsDrawn = std::max(fRowsDrawn, y + rows);
    if (OnRows) OnRows(fRowsDrawn, fHeight);
  }
  return drawn;
}

}  // namespace ie
