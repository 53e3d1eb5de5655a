// The Qt canvas gives the raster canvas's pixels.
#include "print/qt/qt_canvas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "platform/bitmap.h"
#include "print/qt/random_dib.h"

namespace ie {
namespace {

using test::TDib;

// One StretchDIBits call: a dibW × dibH source DIB, drawn from the source rectangle sx, sy, sw, sh
// into the destination x, y, w, h.
struct TStretch {
  const char* name;
  int dibW, dibH;
  std::int32_t x, y, w, h;          // destination
  std::int32_t sx, sy, sw, sh;      // source rectangle
};

// Draws the same thing on the raster canvas and on the Qt canvas (over a
// QImage), both W x H and white, and compares every pixel and the result.
void ExpectSamePixels(const TStretch& c, int bitCount, bool topDown, std::int64_t stripBytes) {
  constexpr int W = 61, H = 47;
  const TDib dib(c.dibW, c.dibH, bitCount, topDown);
  // A DIB without a color table passes null instead of an empty array.
  const TRGBQuad* colors = dib.colors.empty() ? nullptr : dib.colors.data();

  TBitmap raster;
  raster.SetPixelFormat(pf32bit);
  raster.SetSize(W, H);
  raster.BitmapCanvas().FillRect(TRect{0, 0, W, H});
  // The raster canvas is the reference, both for the row count returned and for every pixel.
  const int wantRows = raster.Canvas().StretchDIBits(c.x, c.y, c.w, c.h, c.sx, c.sy, c.sw, c.sh,
                                                     dib.bits, dib.header, colors, DIB_RGB_COLORS,
                                                     SRCCOPY);

  QImage page(W, H, QImage::Format_RGB32);
  page.fill(Qt::white);
  int gotRows = 0;
  {
    // The painter lives only in this block, so it has ended before the image's pixels are
    // compared.
    QPainter painter(&page);
    // The strip size passed in must not change the pixels or the returned row count.
    TQtCanvas canvas(painter, W, H, 300, 300, stripBytes);
    gotRows = canvas.StretchDIBits(c.x, c.y, c.w, c.h, c.sx, c.sy, c.sw, c.sh, dib.bits, dib.header,
                                   colors, DIB_RGB_COLORS, SRCCOPY);
  }
  const std::string what = std::string(c.name) + ", " + std::to_string(bitCount) + " bits" +
                           (topDown ? ", top-down" : "") + ", strips of " +
                           std::to_string(stripBytes) + " bytes";
  EXPECT_EQ(gotRows, wantRows) << what;
  int differ = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const std::uint8_t* p = raster.ScanLine(y) + 4 * x;
      const QRgb q = page.pixel(x, y);
      // The 32-bit raster rows store blue, green, red per pixel, so byte 2 is red and byte 0 is
      // blue.
      if (qRed(q) != p[2] || qGreen(q) != p[1] || qBlue(q) != p[0]) {
        // Only the first differing pixel is reported; the total is checked below.
        if (differ++ == 0)
          ADD_FAILURE() << what << ": first difference at " << x << "," << y;
      }
    }
  EXPECT_EQ(differ, 0) << what;
}

TEST(QtCanvas, StretchGivesTheRasterCanvasPixels) {
  // "past every edge" puts an 80 × 62 destination at -9, -7, so it overhangs the 61 × 47 page on
  // all four sides; "source part" draws only a 17 × 11 piece starting at 3, 5.
  const TStretch cases[] = {
      {"enlarged", 7, 5, 3, 4, 23, 17, 0, 0, 7, 5},
      {"reduced", 40, 30, 2, 1, 13, 11, 0, 0, 40, 30},
      {"wider and shorter", 20, 6, 5, 2, 9, 19, 0, 0, 20, 6},
      {"one to one", 33, 21, 10, 9, 33, 21, 0, 0, 33, 21},
      {"past every edge", 30, 25, -9, -7, 80, 62, 0, 0, 30, 25},
      {"source part", 30, 25, 4, 6, 40, 30, 3, 5, 17, 11},
      {"source part one to one", 30, 25, -2, 5, 17, 11, 3, 5, 17, 11},
      {"one to one past the edges", 90, 70, -7, -9, 90, 70, 0, 0, 90, 70},
  };
  // 8 cases × 5 bit depths × 2 row orders × 3 strip sizes make 240 comparisons; 61 × 4 × 5 bytes
  // is five 4-byte-per-pixel rows of the 61-pixel page.
  for (const TStretch& c : cases)
    for (int bits : {1, 4, 8, 24, 32})
      for (bool topDown : {false, true})
        // Strips of one row, of a few rows, and the whole picture at once.
        for (std::int64_t strip : {std::int64_t{1}, std::int64_t{61 * 4 * 5}, TQtCanvas::kStripBytes})
          ExpectSamePixels(c, bits, topDown, strip);
}

// Each call must return 0 and leave the 16 × 16 page white.
TEST(QtCanvas, RefusesWhatTheRasterCanvasRefuses) {
  TDib dib(8, 8, 24, false);
  QImage page(16, 16, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  TQtCanvas canvas(painter, 16, 16, 96, 96);
  TBitmapInfoHeader bad16 = dib.header;
  bad16.biBitCount = 16;
  const std::vector<std::uint8_t> shortBits(dib.bits.begin(), dib.bits.end() - 1);
  // A 16-bit DIB is not accepted.
  EXPECT_EQ(canvas.StretchDIBits(0, 0, 16, 16, 0, 0, 8, 8, dib.bits, bad16, nullptr, DIB_RGB_COLORS, SRCCOPY), 0);
  // The bits are one byte short of what the header needs.
  EXPECT_EQ(canvas.StretchDIBits(0, 0, 16, 16, 0, 0, 8, 8, shortBits, dib.header, nullptr, DIB_RGB_COLORS, SRCCOPY), 0);
  // Source x 2 plus width 8 runs past the 8-pixel-wide DIB.
  EXPECT_EQ(canvas.StretchDIBits(0, 0, 16, 16, 2, 0, 8, 8, dib.bits, dib.header, nullptr, DIB_RGB_COLORS, SRCCOPY), 0);
  // The destination starts at x 20, right of the 16-pixel page.
  EXPECT_EQ(canvas.StretchDIBits(20, 0, 16, 16, 0, 0, 8, 8, dib.bits, dib.header, nullptr, DIB_RGB_COLORS, SRCCOPY), 0);
  // The same at 1:1, which takes a shorter road.
  EXPECT_EQ(canvas.StretchDIBits(0, 0, 8, 8, 0, 0, 8, 8, shortBits, dib.header, nullptr, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(canvas.StretchDIBits(0, 0, 8, 8, 1, 0, 8, 8, dib.bits, dib.header, nullptr, DIB_RGB_COLORS, SRCCOPY), 0);
  // A raster operation of 0 instead of SRCCOPY.
  EXPECT_EQ(canvas.StretchDIBits(0, 0, 8, 8, 0, 0, 8, 8, dib.bits, dib.header, nullptr, DIB_RGB_COLORS, 0), 0);
  TBitmapInfoHeader rle = dib.header;
  // A header that declares compression is refused.
  rle.biCompression = 1;
  EXPECT_EQ(canvas.StretchDIBits(0, 0, 8, 8, 0, 0, 8, 8, dib.bits, rle, nullptr, DIB_RGB_COLORS, SRCCOPY), 0);
  // Ending the painter flushes its drawing into the image before it is read.
  painter.end();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(page.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

TEST(QtCanvas, FillsAndOutlinesAsTheRasterCanvas) {
  constexpr int W = 64, H = 40;
  struct Case {
    const char* name;
    TPenStyle style;
    TBrushStyle brush;
    std::int32_t x1, y1, x2, y2;
  };
  const Case cases[] = {
      {"solid, filled", psSolid, bsSolid, 3, 4, 50, 30},
      {"dashed, clear", psDash, bsClear, 1, 2, 62, 38},
      {"dashed past the edges", psDash, bsSolid, -10, -5, 70, 33},
      {"corners swapped", psSolid, bsClear, 40, 30, 5, 6},
      {"one pixel high", psDash, bsClear, 2, 10, 60, 11},
  };
  for (const Case& c : cases) {
    TBitmap raster;
    raster.SetPixelFormat(pf32bit);
    raster.SetSize(W, H);
    raster.BitmapCanvas().FillRect(TRect{0, 0, W, H});
    QImage page(W, H, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    TQtCanvas qt(painter, W, H, 96, 96);
    // The same calls go through the TCanvas interface to both canvases, so any difference comes
    // from the canvases themselves.
    for (TCanvas* canvas : {static_cast<TCanvas*>(&raster.Canvas()), static_cast<TCanvas*>(&qt)}) {
      canvas->Brush = TBrush{RGBColor(200, 30, 90), bsSolid};
      // This fill reaches past the left and bottom edges of the 64 × 40 page, so both canvases
      // must clip it alike.
      canvas->FillRect(TRect{-3, 20, 30, 60});
      canvas->Brush = TBrush{RGBColor(10, 180, 40), c.brush};
      canvas->Pen = TPen{RGBColor(20, 40, 250), pmCopy, c.style, 1};
      // The rectangle is drawn over the earlier fill, so overlaps, swapped corners and a
      // one-pixel-high box must all match the raster result.
      canvas->Rectangle(c.x1, c.y1, c.x2, c.y2);
    }
    painter.end();
    int differ = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const std::uint8_t* p = raster.ScanLine(y) + 4 * x;
        const QRgb q = page.pixel(x, y);
        // A pixel counts once, however many of its channels differ.
        differ += qRed(q) != p[2] || qGreen(q) != p[1] || qBlue(q) != p[0];
      }
    EXPECT_EQ(differ, 0) << c.name;
  }
}

}  // namespace
}  // namespace ie
