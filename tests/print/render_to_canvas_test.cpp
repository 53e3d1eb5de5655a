#include "print/render_to_canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "image/iebitmap.h"
#include "image/iesettings.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "print/gamma_table.h"
#include "print/resample_ex.h"

namespace ie {
namespace {

TEST(StripHeight, QuarterOfMinFileSizeWithin40MiBAndOneRowAtLeast) {
  struct Case {
    const char* what;
    std::int32_t dx, dy, align;
    std::int64_t minFileSize;
    std::int32_t want;
  };
  const Case cases[] = {
      {"whole image in one strip", 3600, 2400, 32, std::int64_t{1} << 40, 2400},
      {"40 MiB limit", 3600, 10000, 32, std::int64_t{1} << 40, 41943040 / 10800},
      {"a quarter of MinFileSize", 3600, 2400, 32, 4 * 10800 * 10 + 3, 10},
      {"never below one row", 3600, 2400, 32, 0, 1},
      {"negative MinFileSize", 3600, 2400, 32, -5, 1},
      {"one row above 40 MiB", 15'000'000, 20, 32, std::int64_t{1} << 40, 1},
      {"byte alignment: 15-byte rows", 5, 100, 8, 4 * 15 * 3, 3},
      {"word alignment: 16-byte rows", 5, 100, 32, 4 * 15 * 3, 2},
      {"a row too long to have a size", INT32_MAX, 2, 32, std::int64_t{1} << 40, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StripHeight(c.dx, c.dy, c.align, c.minFileSize), c.want) << c.what;
}

std::unique_ptr<TBitmap> Page(int w, int h) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(w, h);
  bmp->Canvas().Brush = TBrush{clWhite, bsSolid};
  bmp->Canvas().FillRect(TRect{0, 0, w, h});
  return bmp;
}

std::unique_ptr<TIEBitmap> Noise24(int w, int h, unsigned seed) {
  auto img = std::make_unique<TIEBitmap>(w, h, ie24RGB);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < 3 * w; ++i) img->GetScanLine(y)[i] = std::uint8_t(rng());
  return img;
}

bool SamePixels(TBitmap& a, TBitmap& b) {
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), 3 * a.Width()) != 0) return false;
  return true;
}

TEST(RenderToCanvas, StripsDrawnOneByOneEqualTheResampledImage) {
  auto img = Noise24(37, 23, 1);
  // The reference: the resampled image itself, placed at (3, 2).
  TIEBitmap scaled(20, 13, ie24RGB);
  ASSERT_TRUE(ResampleEx(*img, scaled));
  auto want = Page(26, 17);
  for (int y = 0; y < 13; ++y) std::memcpy(want->ScanLine(2 + y) + 9, scaled.GetScanLine(y), 60);
  // 60-byte rows: strips of 1, 3 (the last one 1) and all 13 rows.
  for (const std::int64_t minFileSize : {std::int64_t{0}, std::int64_t{4 * 60 * 3}, std::int64_t{1} << 40}) {
    img->MinFileSize = minFileSize;
    auto page = Page(26, 17);
    RenderToCanvas(*img, page->Canvas(), 3, 2, 20, 13, rfFastLinear, 1);
    EXPECT_TRUE(SamePixels(*page, *want)) << minFileSize;
  }
}

TEST(RenderToCanvas, GammaOnlyWhereThePixelsAre24Bit) {
  const TGammaTable t = MakeGammaTable(2);
  // 24-bit, unfiltered and enlarged: corrected, each pixel repeated.
  {
    TIEBitmap img(1, 1, ie24RGB);
    img.SetPixels_ie24RGB(0, 0, TRGB{128, 1, 0});
    auto page = Page(3, 3);
    RenderToCanvas(img, page->Canvas(), 1, 1, 2, 2, rfNone, 2);
    EXPECT_EQ(page->ScanLine(2)[6], t[128]);
    EXPECT_EQ(page->ScanLine(2)[7], t[1]);
    EXPECT_EQ(page->ScanLine(0)[3], 255);
  }
  // 8-bit palette: drawn through its palette, uncorrected, filtered or not.
  for (const TResampleFilter f : {rfNone, rfFastLinear}) {
    TIEBitmap img(4, 4, ie8p);
    img.Fill(3);
    img.SetPalette(3, TRGB{128, 128, 128});
    auto page = Page(4, 4);
    RenderToCanvas(img, page->Canvas(), 0, 0, 2, 2, f, 2);
    EXPECT_EQ(page->ScanLine(1)[3], 128) << int(f);
    EXPECT_EQ(page->ScanLine(2)[3], 255) << int(f);
  }
  // 1-bit reduced: grey levels in a 24-bit scratch, which is corrected.
  {
    TIEBitmap img(4, 4, ie1g);
    img.Fill(1);
    img.SetPixels_ie1g(0, 0, false);
    auto page = Page(2, 2);
    RenderToCanvas(img, page->Canvas(), 0, 0, 2, 2, rfFastLinear, 2);
    EXPECT_EQ(page->ScanLine(0)[0], t[191]);
    EXPECT_EQ(page->ScanLine(1)[3], 255);
  }
}

TEST(RenderToCanvas, EightBitReducedByNearestNeighbour) {
  TIEBitmap img(4, 1, ie8g);
  const std::uint8_t px[4] = {10, 20, 30, 40};
  std::memcpy(img.GetScanLine(0), px, 4);
  auto page = Page(2, 1);
  RenderToCanvas(img, page->Canvas(), 0, 0, 2, 1, rfFastLinear, 1);
  EXPECT_EQ(page->ScanLine(0)[0], 10);
  EXPECT_EQ(page->ScanLine(0)[3], 30);  // columns 0 and 2, no mean
}

TEST(RenderToCanvas, EmptyOrNegativeRectanglesDrawNothing) {
  auto img = Noise24(8, 8, 2);
  TIEBitmap empty;
  auto blank = Page(10, 10);
  struct Case {
    int x, y, w, h;
  };
  for (const TResampleFilter f : {rfNone, rfFastLinear})
    for (const Case& c : {Case{0, 0, 0, 5}, Case{0, 0, 5, 0}, Case{5, 5, -3, 4},
                          Case{9, 9, -20, -20}, Case{0, 0, 4, -1}}) {
      auto page = Page(10, 10);
      RenderToCanvas(*img, page->Canvas(), c.x, c.y, c.w, c.h, f, 1);
      RenderToCanvas(empty, page->Canvas(), 0, 0, 5, 5, f, 1);
      EXPECT_TRUE(SamePixels(*page, *blank)) << c.w << "x" << c.h << " filter " << int(f);
    }
}

TEST(RenderToCanvas, RectanglesHangingOffTheDeviceAreClipped) {
  auto img = Noise24(6, 6, 3);
  for (const TResampleFilter f : {rfNone, rfFastLinear}) {
    const int size = f == rfNone ? 12 : 3;
    auto page = Page(4, 4);
    RenderToCanvas(*img, page->Canvas(), -2, -2, size, size, f, 1);
    RenderToCanvas(*img, page->Canvas(), INT32_MAX - 1, INT32_MAX - 1, size, size, f, 1);
    auto whole = Page(size, size);
    RenderToCanvas(*img, whole->Canvas(), 0, 0, size, size, f, 1);
    for (int y = 0; y < std::min(4, size - 2); ++y)
      EXPECT_EQ(std::memcmp(page->ScanLine(y), whole->ScanLine(y + 2) + 6, 3 * std::min(4, size - 2)), 0);
  }
}

TEST(RenderToCanvas, AnAbsurdlyTallRectangleOnlyCostsWhatTheDeviceShows) {
  auto img = Noise24(8, 4, 4);
  img->MinFileSize = 4 * 12 * 4;  // strips of four 12-byte rows
  auto page = Page(4, 4);
  // Two thousand million rows, reduced across: only the top strip is made.
  RenderToCanvas(*img, page->Canvas(), 0, 0, 4, 2'000'000'000, rfFastLinear, 1);
  auto whole = Page(4, 4);
  // Row 0 of any vertical enlargement is source row 0 reduced across.
  TIEBitmap row0(4, 1, ie24RGB);
  TIEBitmap src0(8, 1, ie24RGB);
  std::memcpy(src0.GetScanLine(0), img->GetScanLine(0), 24);
  ASSERT_TRUE(ResampleEx(src0, row0));
  EXPECT_EQ(std::memcmp(page->ScanLine(0), row0.GetScanLine(0), 12), 0);
  // Rows far below the device: nothing drawn, quickly.
  auto page2 = Page(4, 4);
  RenderToCanvas(*img, page2->Canvas(), 0, 100, 4, 2'000'000'000, rfFastLinear, 1);
  EXPECT_TRUE(SamePixels(*page2, *whole));
  // Far above, only the last rows showing: the bottom of the enlargement is
  // source row 3 reduced across.
  RenderToCanvas(*img, page2->Canvas(), 0, -1'999'999'999, 4, 2'000'000'000, rfFastLinear, 1);
  TIEBitmap row3(4, 1, ie24RGB), src3(8, 1, ie24RGB);
  std::memcpy(src3.GetScanLine(0), img->GetScanLine(3), 24);
  ASSERT_TRUE(ResampleEx(src3, row3));
  EXPECT_EQ(std::memcmp(page2->ScanLine(0), row3.GetScanLine(0), 12), 0);
  EXPECT_EQ(page2->ScanLine(1)[0], 255);
}

// A canvas that counts the DIBs handed to it.
class TCountingCanvas : public TBitmapCanvas {
 public:
  using TBitmapCanvas::TBitmapCanvas;
  int StretchDIBits(std::int32_t xDest, std::int32_t yDest, std::int32_t destWidth, std::int32_t destHeight,
                    std::int32_t xSrc, std::int32_t ySrc, std::int32_t srcWidth, std::int32_t srcHeight,
                    std::span<const std::uint8_t> bits, const TBitmapInfoHeader& header, const TRGBQuad* colors,
                    unsigned usage, std::uint32_t rop) override {
    ++Dibs;
    return TBitmapCanvas::StretchDIBits(xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth, srcHeight, bits,
                                        header, colors, usage, rop);
  }
  int Dibs = 0;
};

// A picture cropped to a cell is drawn whole and clipped: only the strips
// that reach into the clip are made and handed over, and inside it the
// pixels are those of the whole drawing.
TEST(RenderToCanvas, AClippedRectangleOnlyMakesTheStripsTheClipShows) {
  for (const TIEPixelFormat pf : {ie24RGB, ie8g}) {
    auto img = Noise24(40, 60, 5);
    if (pf == ie8g) {
      img = std::make_unique<TIEBitmap>(40, 60, ie8g);
      for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 40; ++x) img->GetScanLine(y)[x] = static_cast<std::uint8_t>(x * 31 + y * 7);
    }
    // Rows of 20 pixels, 60 bytes: strips of four rows.
    img->MinFileSize = 4 * 60 * 4;
    auto whole = Page(20, 50);
    RenderToCanvas(*img, whole->Canvas(), 0, 0, 20, 50, rfFastLinear, 1);
    auto page = Page(20, 50);
    TCountingCanvas canvas(*page);
    canvas.ClipRect = TRect{2, 21, 15, 30};
    RenderToCanvas(*img, canvas, 0, 0, 20, 50, rfFastLinear, 1);
    // Rows 20 to 31: three strips of the thirteen.
    EXPECT_EQ(canvas.Dibs, 3) << pf;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 20; ++x) {
        const bool in = x >= 2 && x < 15 && y >= 21 && y < 30;
        const std::uint8_t* got = page->ScanLine(y) + 3 * x;
        const std::uint8_t* want = whole->ScanLine(y) + 3 * x;
        EXPECT_TRUE(in ? std::memcmp(got, want, 3) == 0 : got[0] == 255 && got[1] == 255 && got[2] == 255)
            << pf << " at " << x << "," << y;
      }
  }
}

TEST(RenderToCanvas, TallRectanglesInOtherFormatsOnlyMakeTheRowsTheDeviceShows) {
  // No fallback storage: a scratch image of the rectangle's full height
  // (over 2^47 bytes here) can then never be had, and nothing would show.
  const TIEGlobalSettings saved = IEGlobalSettings();
  IEGlobalSettings().AllowFileFallback = false;
  IEGlobalSettings().AllowFragmentedMemory = false;
  struct Case {
    const char* what;
    TIEPixelFormat pf;
    std::int32_t width, dx;
    std::uint8_t top, bottom;  // the rows' bytes, and the grey levels they print as
  };
  const Case cases[] = {
      {"1-bit, grey levels", ie1g, 32768, 30000, 255, 0},
      {"8-bit grey, nearest neighbour", ie8g, 100000, 90000, 200, 50},
  };
  for (const Case& c : cases) {
    TIEBitmap img(c.width, 2, c.pf);
    std::memset(img.GetScanLine(0), c.top, static_cast<std::size_t>(img.RowLen()));
    std::memset(img.GetScanLine(1), c.bottom, static_cast<std::size_t>(img.RowLen()));
    // The top of the rectangle on the device: source row 0.
    auto page = Page(c.dx, 8);
    RenderToCanvas(img, page->Canvas(), 0, 0, c.dx, INT32_MAX, rfFastLinear, 1);
    // Its bottom on the device: source row 1.
    auto page2 = Page(c.dx, 8);
    RenderToCanvas(img, page2->Canvas(), 0, 8 - INT32_MAX, c.dx, INT32_MAX, rfFastLinear, 1);
    for (int y = 0; y < 8; ++y)
      for (const int x : {0, c.dx - 1}) {
        EXPECT_EQ(page->ScanLine(y)[3 * x], c.top) << c.what << " row " << y;
        EXPECT_EQ(page2->ScanLine(y)[3 * x + 2], c.bottom) << c.what << " row " << y;
      }
  }
  IEGlobalSettings() = saved;
}

}  // namespace
}  // namespace ie
