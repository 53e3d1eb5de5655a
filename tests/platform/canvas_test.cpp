#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/bitmap.h"

namespace ie {
namespace {

TRGBQuad PixelAt(TBitmap& bmp, int x, int y) {
  const std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
  return TRGBQuad{p[0], p[1], p[2], 0};
}

std::unique_ptr<TBitmap> WhiteBitmap(int w, int h) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetPixelFormat(pf24bit);
  bmp->SetSize(w, h);
  bmp->Canvas().Brush = TBrush{clWhite, bsSolid};
  bmp->Canvas().FillRect(TRect{0, 0, w, h});
  return bmp;
}

constexpr TRGBQuad kWhite{255, 255, 255, 0}, kBlack{0, 0, 0, 0};

TEST(BitmapCanvas, DashedInvertingFrameTouchesEachOutlinePixelOnce) {
  auto bmp = WhiteBitmap(30, 10);
  // A dark block under part of the right edge: the frame turns it light.
  bmp->Canvas().Brush = TBrush{RGBColor(10, 20, 30), bsSolid};
  bmp->Canvas().FillRect(TRect{25, 0, 30, 10});
  TCanvas& c = bmp->Canvas();
  c.Brush.Style = bsClear;
  c.Pen = TPen{clBlack, pmNot, psDash, 1};
  c.Rectangle(0, 0, 30, 10);

  // Clockwise from the top-left corner, 18 pixels on, 6 off, running on
  // around the corners.
  for (int x = 0; x < 18; ++x) EXPECT_EQ(PixelAt(*bmp, x, 0), kBlack) << x;
  for (int x = 18; x < 24; ++x) EXPECT_EQ(PixelAt(*bmp, x, 0), kWhite) << x;
  EXPECT_EQ(PixelAt(*bmp, 24, 0), kBlack);
  // Step 29 is the corner, on a dark pixel: inverted once, so light.
  const TRGBQuad light{255 - 30, 255 - 20, 255 - 10, 0};
  for (int y = 0; y < 10; ++y) EXPECT_EQ(PixelAt(*bmp, 29, y), light) << y;
  // Bottom row runs right to left: steps 39..41 on, 42..47 off, 48..65 on.
  EXPECT_EQ(PixelAt(*bmp, 26, 9), light);                 // step 41
  EXPECT_EQ(PixelAt(*bmp, 25, 9), (TRGBQuad{30, 20, 10, 0}));  // step 42, dark left alone
  EXPECT_EQ(PixelAt(*bmp, 20, 9), kWhite);                // step 47
  EXPECT_EQ(PixelAt(*bmp, 19, 9), kBlack);                // step 48
  EXPECT_EQ(PixelAt(*bmp, 2, 9), kBlack);                 // step 65
  EXPECT_EQ(PixelAt(*bmp, 1, 9), kWhite);                 // step 66
  // Left column bottom to top: steps 68..71 off, 72..75 on.
  for (int y = 5; y <= 8; ++y) EXPECT_EQ(PixelAt(*bmp, 0, y), kWhite) << y;
  for (int y = 1; y <= 4; ++y) EXPECT_EQ(PixelAt(*bmp, 0, y), kBlack) << y;
  // The clear brush leaves the inside alone.
  EXPECT_EQ(PixelAt(*bmp, 10, 5), kWhite);
  EXPECT_EQ(PixelAt(*bmp, 27, 5), (TRGBQuad{30, 20, 10, 0}));
}

TEST(BitmapCanvas, RectangleClipsAndNormalisesCorners) {
  auto bmp = WhiteBitmap(8, 6);
  TCanvas& c = bmp->Canvas();
  c.Pen = TPen{RGBColor(255, 0, 0), pmCopy, psSolid, 1};
  c.Brush = TBrush{RGBColor(0, 0, 255), bsSolid};
  // Corners swapped and partly outside the bitmap.
  c.Rectangle(5, 4, -3, -2);
  const TRGBQuad red{0, 0, 255, 0}, blue{255, 0, 0, 0};
  EXPECT_EQ(PixelAt(*bmp, 4, 0), red);  // right edge at x2 - 1
  EXPECT_EQ(PixelAt(*bmp, 0, 3), red);  // bottom edge at y2 - 1
  EXPECT_EQ(PixelAt(*bmp, 2, 1), blue);
  EXPECT_EQ(PixelAt(*bmp, 5, 0), kWhite);
  EXPECT_EQ(PixelAt(*bmp, 0, 4), kWhite);
  // Far outside, or an outline all round outside: nothing drawn.
  c.Brush.Style = bsClear;
  c.Rectangle(-100000, -100000, -90000, -90000);
  c.Rectangle(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
  EXPECT_EQ(PixelAt(*bmp, 7, 5), kWhite);
}

// A bottom-up 24-bit DIB of w x h whose pixel (x, y from the top) is
// (blue x, green y, red 7).
struct TTestDib {
  TBitmapInfoHeader header;
  std::vector<std::uint8_t> bits;
  TTestDib(int w, int h) {
    header.biWidth = w;
    header.biHeight = h;
    header.biBitCount = 24;
    const int row = (w * 3 + 3) / 4 * 4;
    bits.assign(static_cast<std::size_t>(row * h), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::uint8_t* p = bits.data() + (h - 1 - y) * row + 3 * x;
        p[0] = static_cast<std::uint8_t>(x);
        p[1] = static_cast<std::uint8_t>(y);
        p[2] = 7;
      }
  }
};

TEST(BitmapCanvas, StretchDropsOrRepeatsWholeRowsAndColumns) {
  struct Case {
    int srcW, srcH, dstW, dstH;
    std::vector<int> cols, rows;  // expected source column / row per destination one
  };
  const Case cases[] = {
      {2, 2, 5, 5, {0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}},
      {5, 4, 3, 2, {0, 1, 3}, {0, 2}},
      {3, 3, 3, 3, {0, 1, 2}, {0, 1, 2}},
      {4, 1, 7, 3, {0, 0, 1, 1, 2, 2, 3}, {0, 0, 0}},
  };
  for (const Case& k : cases) {
    TTestDib dib(k.srcW, k.srcH);
    auto bmp = WhiteBitmap(k.dstW + 2, k.dstH + 2);
    const int rows = bmp->Canvas().StretchDIBits(1, 1, k.dstW, k.dstH, 0, 0, k.srcW, k.srcH,
                                                 dib.bits, dib.header, nullptr, DIB_RGB_COLORS,
                                                 SRCCOPY);
    EXPECT_EQ(rows, k.dstH);
    for (int y = 0; y < k.dstH; ++y)
      for (int x = 0; x < k.dstW; ++x) {
        const TRGBQuad want{static_cast<std::uint8_t>(k.cols[x]),
                            static_cast<std::uint8_t>(k.rows[y]), 7, 0};
        EXPECT_EQ(PixelAt(*bmp, x + 1, y + 1), want) << k.srcW << "x" << k.srcH << " at " << x
                                                     << "," << y;
      }
    EXPECT_EQ(PixelAt(*bmp, 0, 0), kWhite);
    EXPECT_EQ(PixelAt(*bmp, k.dstW + 1, k.dstH + 1), kWhite);
  }
}

TEST(BitmapCanvas, StretchReadsPalettesAndClipsToTheBitmap) {
  // 1-bit, 3 x 2, rows bottom-up: bottom row 101, top row 010.
  TBitmapInfoHeader h;
  h.biWidth = 3;
  h.biHeight = 2;
  h.biBitCount = 1;
  const std::vector<std::uint8_t> bits = {0xA0, 0, 0, 0, 0x40, 0, 0, 0};
  const TRGBQuad colors[2] = {{1, 2, 3, 0}, {200, 201, 202, 0}};
  auto bmp = WhiteBitmap(4, 4);
  // Shifted one pixel up and left: the first row and column fall off.
  EXPECT_EQ(bmp->Canvas().StretchDIBits(-1, -1, 3, 2, 0, 0, 3, 2, bits, h, colors, DIB_RGB_COLORS,
                                        SRCCOPY),
            1);
  // What shows is the bottom row "101" from its second column on.
  EXPECT_EQ(PixelAt(*bmp, 0, 0), (TRGBQuad{1, 2, 3, 0}));
  EXPECT_EQ(PixelAt(*bmp, 1, 0), (TRGBQuad{200, 201, 202, 0}));
  EXPECT_EQ(PixelAt(*bmp, 2, 0), kWhite);
  EXPECT_EQ(PixelAt(*bmp, 0, 1), kWhite);
}

TEST(BitmapCanvas, StretchRefusesWhatItCannotReadSafely) {
  TTestDib dib(4, 3);
  auto bmp = WhiteBitmap(4, 3);
  TCanvas& c = bmp->Canvas();
  auto draw = [&](const TBitmapInfoHeader& h, std::span<const std::uint8_t> bits, int sx, int sy,
                  int sw, int sh, int dw, int dh) {
    return c.StretchDIBits(0, 0, dw, dh, sx, sy, sw, sh, bits, h, nullptr, DIB_RGB_COLORS,
                           SRCCOPY);
  };
  TBitmapInfoHeader h = dib.header;
  EXPECT_EQ(draw(h, std::span(dib.bits).first(dib.bits.size() - 1), 0, 0, 4, 3, 4, 3), 0);
  EXPECT_EQ(draw(h, dib.bits, 1, 0, 4, 3, 4, 3), 0);   // source past the right edge
  EXPECT_EQ(draw(h, dib.bits, 0, -1, 4, 3, 4, 3), 0);  // source above the DIB
  EXPECT_EQ(draw(h, dib.bits, 0, 0, 4, 3, -4, 3), 0);  // negative destination
  EXPECT_EQ(draw(h, dib.bits, 0, 0, 4, 3, 4, 0), 0);
  h.biCompression = 1;
  EXPECT_EQ(draw(h, dib.bits, 0, 0, 4, 3, 4, 3), 0);
  h = dib.header;
  h.biBitCount = 8;  // needs a colour table that is not there
  EXPECT_EQ(draw(h, dib.bits, 0, 0, 4, 3, 4, 3), 0);
  h = dib.header;
  h.biWidth = INT32_MAX;
  EXPECT_EQ(draw(h, dib.bits, 0, 0, 4, 3, 4, 3), 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(PixelAt(*bmp, x, y), kWhite);
}

// A clip rectangle keeps every kind of drawing inside it: within it the
// pixels are those of the same drawing unclipped, outside it the bitmap is
// as it was.
TEST(BitmapCanvas, ClipRectKeepsEveryDrawingInside) {
  const auto draw = [](TCanvas& c) {
    c.Brush = TBrush{RGBColor(200, 40, 90), bsSolid};
    c.FillRect(TRect{-4, 2, 17, 30});
    c.Pen = TPen{RGBColor(0, 120, 0), pmCopy, psSolid, 1};
    c.Rectangle(1, 6, 28, 10);  // across the clip's sides
    c.Pen = TPen{clBlack, pmNot, psDash, 1};
    c.Brush.Style = bsClear;
    c.Rectangle(3, 0, 25, 20);
    // 3 x 2 pixels stretched and reduced, over the clip's edges.
    const std::uint8_t bits[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0,
                                 15, 25, 35, 45, 55, 65, 75, 85, 95, 0, 0, 0};
    TBitmapInfoHeader h;
    h.biWidth = 3;
    h.biHeight = 2;
    h.biBitCount = 24;
    c.StretchDIBits(-2, 4, 30, 11, 0, 0, 3, 2, bits, h, nullptr, DIB_RGB_COLORS, SRCCOPY);
    c.StretchDIBits(20, 12, 2, 1, 0, 0, 3, 2, bits, h, nullptr, DIB_RGB_COLORS, SRCCOPY);
  };
  const TRect clip{5, 3, 21, 14};
  auto whole = WhiteBitmap(30, 20), clipped = WhiteBitmap(30, 20);
  draw(whole->Canvas());
  clipped->Canvas().ClipRect = clip;
  draw(clipped->Canvas());
  int inside = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool in = x >= clip.Left && x < clip.Right && y >= clip.Top && y < clip.Bottom;
      const TRGBQuad want = in ? PixelAt(*whole, x, y) : kWhite, got = PixelAt(*clipped, x, y);
      inside += in && !(want.rgbBlue == 255 && want.rgbGreen == 255 && want.rgbRed == 255);
      EXPECT_TRUE(got.rgbBlue == want.rgbBlue && got.rgbGreen == want.rgbGreen && got.rgbRed == want.rgbRed)
          << x << "," << y;
    }
  EXPECT_GT(inside, 100);  // the drawing does reach inside the clip
  // A clip outside the bitmap draws nothing, and no pixel out of bounds.
  auto none = WhiteBitmap(30, 20);
  none->Canvas().ClipRect = TRect{40, -10, 90, -2};
  draw(none->Canvas());
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) EXPECT_EQ(PixelAt(*none, x, y).rgbRed, 255) << x << "," << y;
}

}  // namespace
}  // namespace ie
