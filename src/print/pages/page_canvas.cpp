#include "print/pages/page_canvas.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <utility>

#include "platform/bitmap.h"
#include "platform/encoded_picture.h"
#include "platform/termination.h"
#include "print/pages/page_image.h"
#include "print/printer.h"

namespace ie {

namespace {

// The finest margin between a device pixel's centre and the nearest edge
// of a source pixel that a renderer's fixed point surely tells apart, in
// device pixels (Ghostscript counts in 256ths).
constexpr double kMinMargin = 1.0 / 64;

// A renderer with interpolation off gives each device pixel the source
// pixel under its centre; the raster canvas gives device pixel c of an
// axis of `src` pixels enlarged to `dest` the source pixel c * src / dest
// (rounded down). They agree when the image starts this many device
// pixels in: half a pixel, less half a step of the lattice that the
// source pixels' edges and the device pixels' centres make (gcd / 2 src),
// which leaves every centre that half step from the nearest edge. A whole
// factor needs no shift. None for a reduction, or for a step too fine for
// a renderer's fixed point (kMinMargin).
std::optional<double> SourceShift(std::int64_t dest, std::int64_t src) {
  if (src <= 0 || dest < src) return std::nullopt;
  const double margin = static_cast<double>(std::gcd(dest, src)) / (2.0 * static_cast<double>(src));
  if (margin < kMinMargin) return std::nullopt;
  return 0.5 - margin;
}

}  // namespace

struct TPageCanvas::TImpl {
  TPageGeometry geometry;
  std::int64_t stripBytes;
  std::unique_ptr<TPageWriter> pages;
  std::unique_ptr<TBitmap> strip;
  std::int64_t rowsDrawn = 0;

  // The part of a destination rectangle on the page, in 64 bits so that
  // nothing wraps: left, top, right, bottom (empty when right <= left or
  // bottom <= top).
  std::array<std::int64_t, 4> Visible(const TCanvas& canvas, std::int64_t x, std::int64_t y, std::int64_t w,
                                      std::int64_t h) const {
    const TDrawnArea a = DrawnArea(canvas, x, y, w, h, geometry.Width, geometry.Height);
    return {a.Left, a.Top, a.Right, a.Bottom};
  }

};

TPageCanvas::TPageCanvas(const TPageGeometry& geometry, std::unique_ptr<TPageWriter> pages,
                         std::int64_t stripBytes)
    : f(std::make_unique<TImpl>()) {
  f->geometry = geometry;
  f->stripBytes = std::max<std::int64_t>(stripBytes, 1);
  f->pages = std::move(pages);
}

TPageCanvas::~TPageCanvas() = default;

int TPageCanvas::GetDeviceCaps(int index) const {
  switch (index) {
    case HORZRES: return f->geometry.Width;
    case VERTRES: return f->geometry.Height;
    case LOGPIXELSX: return f->geometry.DpiX;
    case LOGPIXELSY: return f->geometry.DpiY;
    default: return 0;
  }
}

void TPageCanvas::FillRect(const TRect& rect) {
  if (Brush.Style == bsClear) return;
  const auto [left, top, right, bottom] =
      f->Visible(*this, rect.Left, rect.Top, std::int64_t{rect.Right} - rect.Left,
                 std::int64_t{rect.Bottom} - rect.Top);
  if (left >= right || top >= bottom) return;
  f->pages->Fill(Brush.Color, left, top, right - left, bottom - top);
}

void TPageCanvas::Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 == x2 || y1 == y2) return;
  if (std::int64_t{x2} - x1 > 2 && std::int64_t{y2} - y1 > 2)
    FillRect(TRect{x1 + 1, y1 + 1, x2 - 1, y2 - 1});
  // The bitmap's own path; its runs of pen pixels become fills. A page
  // cannot be read back, so an inverting pen draws black.
  const TBrush brush = Brush;
  Brush = TBrush{Pen.Mode == pmNot ? clBlack : Pen.Color, bsSolid};
  RectangleOutline(x1, y1, x2, y2, f->geometry.Width, f->geometry.Height, Pen.Style,
                   [&](const TPenRun& r) {
                     FillRect(TRect{r.X, r.Y, r.X + (r.Horizontal ? r.Length : 1),
                                    r.Y + (r.Horizontal ? 1 : r.Length)});
                   });
  Brush = brush;
}

int TPageCanvas::SetStretchBltMode(int mode) { return std::exchange(fStretchBltMode, mode); }

int TPageCanvas::StretchDIBits(std::int32_t xDest, std::int32_t yDest, std::int32_t destWidth,
                              std::int32_t destHeight, std::int32_t xSrc, std::int32_t ySrc,
                              std::int32_t srcWidth, std::int32_t srcHeight,
                              std::span<const std::uint8_t> bits, const TBitmapInfoHeader& header,
                              const TRGBQuad* colors, unsigned usage, std::uint32_t rop) {
  if (destWidth <= 0 || destHeight <= 0) return 0;
  const auto [x0, y0, x1, y1] = f->Visible(*this, xDest, yDest, destWidth, destHeight);
  if (x0 >= x1 || y0 >= y1) return 0;

  const std::optional<TDibSource> dib =
      ReadableDib(bits, header, colors, usage, rop, xSrc, ySrc, srcWidth, srcHeight);
  const auto shiftX = SourceShift(destWidth, srcWidth), shiftY = SourceShift(destHeight, srcHeight);
  if (dib && shiftX && shiftY) {
    // The source pixels once, only those that show: the ones the visible
    // device pixels take; in bands of rows where the pages ask for them.
    const std::int64_t sx0 = (x0 - xDest) * srcWidth / destWidth, sx1 = (x1 - 1 - xDest) * srcWidth / destWidth + 1;
    const std::int64_t sy0 = (y0 - yDest) * srcHeight / destHeight,
                       sy1 = (y1 - 1 - yDest) * srcHeight / destHeight + 1;
    const std::int64_t bandRows =
        f->pages->BandsPictures() ? std::clamp<std::int64_t>(f->stripBytes / (4 * (sx1 - sx0)), 1, sy1 - sy0)
                                  : sy1 - sy0;
    // Device pixels from the destination's corner to source pixel n's.
    const auto across = [&](std::int64_t n) { return static_cast<double>(n * destWidth) / static_cast<double>(srcWidth); };
    const auto down = [&](std::int64_t n) { return static_cast<double>(n * destHeight) / static_cast<double>(srcHeight); };
    const double left = xDest + *shiftX + across(sx0), w = across(sx1) - across(sx0);
    for (std::int64_t b0 = sy0; b0 < sy1; b0 += bandRows) {
      CheckTermination();
      const std::int64_t b1 = std::min(sy1, b0 + bandRows);
      const TPageImage image = MakePageImage(sx1 - sx0, b1 - b0, [&](std::int64_t y, std::uint8_t* bgr) {
        if ((y & 255) == 0) StillDrawing();
        const std::uint8_t* row = dib->Row(b0 + y);
        for (std::int64_t x = xSrc + sx0; x < xSrc + sx1; ++x, bgr += 3) {
          const TRGBQuad q = dib->At(row, x);
          bgr[0] = q.rgbBlue, bgr[1] = q.rgbGreen, bgr[2] = q.rgbRed;
        }
      }, f->pages->LosslessFilter());
      // Each band's edges lie on source pixels' edges, which no device
      // pixel's centre is near: every device pixel is the one band's.
      const double top = yDest + *shiftY + down(b0), h = down(b1) - down(b0);
      f->pages->Place(image, {w, 0, 0, -h, left, top + h}, x0, y0, x1 - x0, y1 - y0);
      RowsDrawn(std::clamp<std::int64_t>(yDest + static_cast<std::int64_t>(down(b1)), y0, y1));
    }
    RowsDrawn(y1);
    return static_cast<int>(y1 - y0);
  }

  // Any other stretch: the device pixels, made by the raster canvas itself
  // a strip at a time, so that they are exactly the raster printer's.
  const std::int64_t width = x1 - x0;
  const std::int64_t stripRows = std::clamp<std::int64_t>(f->stripBytes / (4 * width), 1, y1 - y0);
  if (!f->strip) {
    f->strip = std::make_unique<TBitmap>();
    f->strip->SetPixelFormat(pf32bit);
  }
  int drawn = 0;
  for (std::int64_t y = y0; y < y1; y += stripRows) {
    // A large page takes a while: a stop signal ends it between strips.
    CheckTermination();
    const std::int64_t rows = std::min(stripRows, y1 - y);
    TBitmap& strip = *f->strip;
    strip.SetSize(static_cast<std::int32_t>(width), static_cast<std::int32_t>(rows));
    const int n = strip.BitmapCanvas().StretchDIBits(
        static_cast<std::int32_t>(xDest - x0), static_cast<std::int32_t>(yDest - y), destWidth,
        destHeight, xSrc, ySrc, srcWidth, srcHeight, bits, header, colors, usage, rop);
    if (n == 0) return drawn;  // a DIB the raster canvas refuses: nothing more to draw
    drawn += n;
    const TPageImage image = MakePageImage(width, rows, [&](std::int64_t r, std::uint8_t* bgr) {
      if ((r & 255) == 0) StillDrawing();
      const std::uint8_t* p = strip.ScanLine(static_cast<std::int32_t>(r));
      for (std::int64_t i = 0; i < width; ++i, p += 4, bgr += 3) bgr[0] = p[0], bgr[1] = p[1], bgr[2] = p[2];
    }, f->pages->LosslessFilter());
    f->pages->Place(image, {static_cast<double>(width), 0, 0, -static_cast<double>(rows), static_cast<double>(x0),
                             static_cast<double>(y + rows)},
                    x0, y, width, rows);
    RowsDrawn(y + rows);
  }
  return drawn;
}

bool TPageCanvas::DrawEncoded(const TEncodedPicture& picture, std::int32_t xDest,
                             std::int32_t yDest, std::int32_t destWidth, std::int32_t destHeight,
                             const std::function<bool()>& unchanged) {
  if (picture.Jpeg.empty() || picture.Width <= 0 || picture.Height <= 0 ||
      (picture.Components != 1 && picture.Components != 3) || picture.Orientation < 1 ||
      picture.Orientation > 8 || destWidth <= 0 || destHeight <= 0)
    return false;
  const bool turned = picture.Orientation >= 5;
  const std::int64_t uprightW = turned ? picture.Height : picture.Width;
  const std::int64_t uprightH = turned ? picture.Width : picture.Height;
  const auto shiftX = SourceShift(destWidth, uprightW), shiftY = SourceShift(destHeight, uprightH);
  if (!shiftX || !shiftY) return false;
  const auto [x0, y0, x1, y1] = f->Visible(*this, xDest, yDest, destWidth, destHeight);
  if (!unchanged()) return false;
  if (x0 >= x1 || y0 >= y1) return true;  // nothing shows: nothing to draw
  CheckTermination();
  TPageImage image;
  image.Width = picture.Width;
  image.Height = picture.Height;
  image.ColorSpace = picture.Components == 1 ? pcsGray : pcsRgb;
  image.Filter = pfDct;
  image.Data.assign(picture.Jpeg.begin(), picture.Jpeg.end());
  image.YCbCr = picture.YCbCr;
  // Where the stored picture's corners go: (sx, sy) across and down the
  // stored picture, in 0..1, land at (ux, uy) of the upright one.
  const auto upright = [&](double sx, double sy) -> std::pair<double, double> {
    switch (picture.Orientation) {
      case 2: return {1 - sx, sy};
      case 3: return {1 - sx, 1 - sy};
      case 4: return {sx, 1 - sy};
      case 5: return {sy, sx};
      case 6: return {1 - sy, sx};
      case 7: return {1 - sy, 1 - sx};
      case 8: return {sy, 1 - sx};
      default: return {sx, sy};
    }
  };
  // The image's unit square has its first row at v = 1.
  const auto at = [&](double u, double v) {
    const auto [ux, uy] = upright(u, 1 - v);
    return std::pair<double, double>{xDest + *shiftX + ux * destWidth, yDest + *shiftY + uy * destHeight};
  };
  const auto [e, fy] = at(0, 0);
  const auto [ux, uy] = at(1, 0);
  const auto [vx, vy] = at(0, 1);
  f->pages->Place(image, {ux - e, uy - fy, vx - e, vy - fy, e, fy}, x0, y0, x1 - x0, y1 - y0);
  RowsDrawn(y1);
  return true;
}

void TPageCanvas::NewPage() {
  f->pages->EndPage();
  f->rowsDrawn = 0;
}

void TPageCanvas::Write(const std::function<void(const unsigned char*, std::size_t)>& write) {
  f->pages->Write(write);
}

void TPageCanvas::RowsDrawn(std::int64_t bottom) {
  f->rowsDrawn = std::max(f->rowsDrawn, bottom);
  StillDrawing();
}

void TPageCanvas::RowsMade(std::int64_t bottom) {
  RowsDrawn(std::clamp<std::int64_t>(bottom, 0, f->geometry.Height));
}

void TPageCanvas::StillDrawing() {
  if (OnRows) OnRows(f->rowsDrawn, f->geometry.Height);
}

}  // namespace ie
