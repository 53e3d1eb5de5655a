#include "print/print_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace ie {
namespace {

// An 8 x 11 inch printable area at 600 dpi with 1-inch margins.
TImageLayoutInput Page600(int w, int h) {
  TImageLayoutInput in;
  in.ImageWidth = w;
  in.ImageHeight = h;
  in.ImageDpiX = in.ImageDpiY = 300;
  in.DpiX = in.DpiY = 600;
  in.PageWidth = PageInches(4800, 600);
  in.PageHeight = PageInches(6600, 600);
  in.Margins = TMargins{1, 1, 1, 1};
  return in;
}

TEST(PrintLayout, FitToPageWorkedExample) {
  TImageLayoutInput in = Page600(3000, 2000);
  in.Size = iesFITTOPAGE;
  const TInchRect box = LayoutImage(in);
  EXPECT_DOUBLE_EQ(box.X, 1);
  EXPECT_DOUBLE_EQ(box.Y, 3.5);
  EXPECT_DOUBLE_EQ(box.Width, 6);
  EXPECT_DOUBLE_EQ(box.Height, 4);
  EXPECT_EQ(DeviceRect(600, 600, box), (TDeviceRect{600, 2100, 3600, 2400}));
  EXPECT_EQ(ChooseFilter(3600, 3000, rfFastLinear), rfNone);  // ratio 1.2
}

// Letter at 600 dpi with 1-inch margins: a 3 x 2 picture fitted lands at
// 600, 2000, 6.5 x 4 1/3 inches. Sums of inches that are a device pixel
// less a rounding error (1999.99999...) are that pixel; edges that truly
// fall inside a pixel are still truncated.
TEST(PrintLayout, EdgesOnAWholeDevicePixelAreThatPixel) {
  for (const auto& [w, h] : {std::pair{3000, 2000}, {1500, 1000}, {6000, 4000}, {12240, 8160}, {600, 400},
                             {2400, 1600}, {3, 2}}) {
    TImageLayoutInput in = Page600(w, h);
    in.PageWidth = PageInches(5100, 600);
    in.Size = iesFITTOPAGE;
    EXPECT_EQ(DeviceRect(600, 600, LayoutImage(in)), (TDeviceRect{600, 2000, 3900, 2600})) << w << " x " << h;
  }
  const struct {
    TInchRect box;
    TDeviceRect want;
  } cases[] = {
      {{1999.9999999 / 600, 3.5, 0.1 + 0.2, 1.0 / 3 * 3}, {2000, 2100, 180, 600}},
      {{1999.99 / 600, 1999.5 / 600, 1.0 / 600 - 1e-5, 2.0000001 / 600}, {1999, 1999, 0, 2}},
      {{-1999.9999999 / 600, -0.5 / 600, 0, 0}, {-2000, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(DeviceRect(600, 600, c.box), c.want) << c.box.X << ", " << c.box.Y;
}

TEST(PrintLayout, SizesAndPositions) {
  struct Case {
    const char* what;
    int w, h, dpiX, dpiY, v, hz, size;
    double specW, specH;
    TDeviceRect want;
  };
  const Case cases[] = {
      {"natural, top left", 600, 300, 300, 300, ievpTOP, iehpLEFT, iesNORMAL, 0, 0,
       {600, 600, 1200, 600}},
      {"natural, dpi 0 and 1: one pixel per device pixel", 600, 300, 0, 1, ievpTOP, iehpLEFT,
       iesNORMAL, 0, 0, {600, 600, 600, 300}},
      {"natural, 300 x 150 dpi: pixels twice as tall", 600, 300, 300, 150, ievpTOP, iehpLEFT,
       iesNORMAL, 0, 0, {600, 600, 1200, 1200}},
      {"natural, bottom right", 600, 300, 300, 300, ievpBOTTOM, iehpRIGHT, iesNORMAL, 0, 0,
       {4200 - 1200, 6000 - 600, 1200, 600}},
      {"fit ignores the image's dpi", 3000, 2000, 300, 100, ievpTOP, iehpLEFT, iesFITTOPAGE, 0,
       0, {600, 600, 3600, 2400}},
      {"fit, tall image limited by height", 1000, 3000, 300, 300, ievpTOP, iehpCENTER,
       iesFITTOPAGE, 0, 0, {600 + 900, 600, 1800, 5400}},
      {"stretch", 10, 10, 300, 300, ievpCENTER, iehpCENTER, iesFITTOPAGESTRETCH, 0, 0,
       {600, 600, 3600, 5400}},
      {"specified", 10, 10, 300, 300, ievpTOP, iehpLEFT, iesSPECIFIEDSIZE, 2.5, 0.5,
       {600, 600, 1500, 300}},
      {"centred wider than the margins overhangs both", 3000, 300, 300, 300, ievpTOP,
       iehpCENTER, iesNORMAL, 0, 0, {600 - 1200, 600, 6000, 600}},
      {"position 3 and more: edge of the printable area", 600, 300, 300, 300, 3, 7, iesNORMAL,
       0, 0, {0, 0, 1200, 600}},
      {"size 4: nothing", 600, 300, 300, 300, ievpTOP, iehpLEFT, 4, 0, 0, {600, 600, 0, 0}},
  };
  for (const Case& c : cases) {
    TImageLayoutInput in = Page600(c.w, c.h);
    in.ImageDpiX = c.dpiX;
    in.ImageDpiY = c.dpiY;
    in.VerticalPos = c.v;
    in.HorizontalPos = c.hz;
    in.Size = c.size;
    in.SpecWidth = c.specW;
    in.SpecHeight = c.specH;
    EXPECT_EQ(DeviceRect(600, 600, LayoutImage(in)), c.want) << c.what;
  }
}

// Every place of the grid on margins that all differ, so that a place
// measured from the wrong margin shows.
TEST(PrintLayout, PositionsWithUnequalMargins) {
  // Left 0.5, top 1.5, right 2, bottom 0.25 inch on 8 x 11: the area is
  // 3300 x 5550 device pixels from (300, 900); the image is 1200 x 600.
  const int xs[] = {300, 300 + (3300 - 1200) / 2, 4800 - 1200 - 1200};
  const int ys[] = {900, 900 + (5550 - 600) / 2, 6600 - 150 - 600};
  for (int v = 0; v < 3; ++v)
    for (int h = 0; h < 3; ++h) {
      TImageLayoutInput in = Page600(600, 300);
      in.Margins = TMargins{0.5, 1.5, 2, 0.25};
      in.Size = iesNORMAL;
      in.VerticalPos = v;
      in.HorizontalPos = h;
      EXPECT_EQ(DeviceRect(600, 600, LayoutImage(in)), (TDeviceRect{xs[h], ys[v], 1200, 600}))
          << "v " << v << " h " << h;
    }
  // Fit and stretch fill the unequal area itself.
  TImageLayoutInput in = Page600(10, 10);
  in.Margins = TMargins{0.5, 1.5, 2, 0.25};
  in.Size = iesFITTOPAGESTRETCH;
  EXPECT_EQ(DeviceRect(600, 600, LayoutImage(in)), (TDeviceRect{300, 900, 3300, 5550}));
  in.Size = iesFITTOPAGE;
  in.VerticalPos = ievpBOTTOM;
  EXPECT_EQ(DeviceRect(600, 600, LayoutImage(in)), (TDeviceRect{300, 900 + 5550 - 3300, 3300, 3300}));
}

TEST(PrintLayout, OnlyTheWidthRatioChoosesTheFilter) {
  EXPECT_EQ(ChooseFilter(2999, 3000, rfFastLinear), rfFastLinear);
  EXPECT_EQ(ChooseFilter(3000, 3000, rfFastLinear), rfNone);
  EXPECT_EQ(ChooseFilter(1000, 3000, rfNone), rfNone);
  // Reduced in height but enlarged in width: no filter.
  TImageLayoutInput in = Page600(100, 10000);
  in.Size = iesFITTOPAGESTRETCH;
  const TDeviceRect r = DeviceRect(600, 600, LayoutImage(in));
  EXPECT_LT(r.Height, 10000);
  EXPECT_GT(r.Width, 100);
  EXPECT_EQ(ChooseFilter(r.Width, 100, rfFastLinear), rfNone);
}

TEST(PrintLayout, PreviewOfALetterPage) {
  const TPreviewGeometry g = PreviewGeometry(309, 328, 5100, 6600, 600, 600);
  EXPECT_EQ(g, (TPreviewGeometry{249, 323, 29, 29}));
  EXPECT_NEAR(PageInches(g.Width, g.DpiX), 8.586, 0.001);
  // The margin frame, 1 inch all round.
  EXPECT_EQ(MarginFrame(g, TMargins{1, 1, 1, 1}), (TRect{29, 29, 249 - 29, 323 - 29}));
  // A wide page is limited by its width.
  const TPreviewGeometry wide = PreviewGeometry(309, 328, 6600, 5100, 600, 600);
  EXPECT_EQ(wide.Width, 304);
}

TEST(PrintLayout, AbsurdInputsStayInRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(TruncToInt(nan), 0);
  EXPECT_EQ(TruncToInt(inf), INT32_MAX);
  EXPECT_EQ(TruncToInt(-1e300), INT32_MIN);
  EXPECT_EQ(TruncToInt(-2.9), -2);
  // A zero resolution gives an infinite page: nothing wraps around.
  const TPreviewGeometry g = PreviewGeometry(6, 6, 5100, 6600, 600, 600);
  EXPECT_EQ(g.DpiX, 0);
  TImageLayoutInput in = Page600(3000, 2000);
  in.DpiX = in.DpiY = 0;
  in.PageWidth = PageInches(100, 0);
  in.Size = iesFITTOPAGE;
  const TDeviceRect r = DeviceRect(0, 0, LayoutImage(in));
  EXPECT_EQ(r, (TDeviceRect{0, 0, 0, 0}));
  // Margins wider than the page give negative sizes, which the layout keeps.
  in = Page600(3000, 2000);
  in.Margins = TMargins{5, 7, 5, 7};
  in.Size = iesFITTOPAGESTRETCH;
  const TDeviceRect neg = DeviceRect(600, 600, LayoutImage(in));
  EXPECT_EQ(neg.Width, -1200);
  EXPECT_EQ(neg.Height, -1800);
}

}  // namespace
}  // namespace ie

namespace ie {
namespace {

// The printer cuts what lies beyond its printable area (8 x 10 inches
// here, at 100 dpi): half a device pixel is rounding, not a cut.
TEST(PrintLayout, APictureIsCutWhereItLeavesThePrintableArea) {
  const struct {
    TInchRect box;
    bool cut;
  } cases[] = {{{0, 0, 8, 10}, false},        {{1, 1, 2, 2}, false},      {{-0.004, 0, 8, 10}, false},
               {{-0.006, 0, 2, 2}, true},     {{0, -1, 2, 2}, true},      {{7, 0, 1.006, 2}, true},
               {{0, 9, 2, 1.004}, false},     {{0, 9.5, 2, 1}, true},     {{-1, -1, 10, 12}, true},
               {{-5, -5, 0, 0}, false}};  // nothing drawn, nothing cut
  for (const auto& c : cases)
    EXPECT_EQ(PictureIsCut(c.box, 8, 10, 100, 100), c.cut)
        << c.box.X << "," << c.box.Y << " " << c.box.Width << "x" << c.box.Height;
}

}  // namespace
}  // namespace ie
