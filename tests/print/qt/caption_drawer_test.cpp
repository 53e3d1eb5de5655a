// Captions as the device prints them: black on white and nothing between,
// inside their band and centred in it, as tall as their point size at the
// device's resolution, narrowed with the device's pixels.
#include "print/qt/caption_drawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/bitmap.h"
#include "platform/canvas.h"

namespace ie {
namespace {

// The ink a caption left on a white page, and whether anything else came.
struct TInk {
  std::int32_t Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;  // inclusive
  bool OnlyBlackAndWhite = true;
  bool Any() const { return Right >= 0; }
};

TInk Draw(const std::string& text, double points, int dpiX, int dpiY, const TDeviceRect& band) {
  TBitmap page;
  page.SetPixelFormat(pf24bit);
  page.SetSize(1000, 300);
  for (std::int32_t y = 0; y < page.Height(); ++y) std::memset(page.ScanLine(y), 255, 3 * 1000);
  TBitmapCanvas canvas(page);
  canvas.PixelsPerInchX = dpiX;
  canvas.PixelsPerInchY = dpiY;
  CaptionDrawer([&](std::int32_t picture) { return picture == 7 ? text : std::string("wrong picture"); }, points)(
      canvas, 7, band, TDeviceRect{band.X, 0, band.Width, band.Y});
  TInk ink;
  for (std::int32_t y = 0; y < page.Height(); ++y)
    for (std::int32_t x = 0; x < page.Width(); ++x) {
      const std::uint8_t* p = page.ScanLine(y) + 3 * x;
      const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255, black = p[0] == 0 && p[1] == 0 && p[2] == 0;
      ink.OnlyBlackAndWhite = ink.OnlyBlackAndWhite && (white || black);
      if (!black) continue;
      ink.Left = std::min(ink.Left, x), ink.Right = std::max(ink.Right, x);
      ink.Top = std::min(ink.Top, y), ink.Bottom = std::max(ink.Bottom, y);
    }
  return ink;
}

TEST(CaptionDrawer, CrispCentredInItsBandAndSizedByTheDevice) {
  const TDeviceRect band{100, 150, 800, 80};
  // 10 points at 300 dpi: letters about 42 pixels high.
  const TInk ink = Draw("Holiday 2024", 10, 300, 300, band);
  ASSERT_TRUE(ink.Any());
  EXPECT_TRUE(ink.OnlyBlackAndWhite);
  EXPECT_GE(ink.Left, band.X);
  EXPECT_GE(ink.Top, band.Y);
  EXPECT_LT(ink.Right, band.X + band.Width);
  EXPECT_LT(ink.Bottom, band.Y + band.Height);
  EXPECT_NEAR((ink.Left + ink.Right) / 2.0, band.X + band.Width / 2.0, 6);
  const int high = ink.Bottom - ink.Top + 1;  // "H" to the foot of "y"
  EXPECT_GT(high, 30);
  EXPECT_LT(high, 50);
  // Twice the resolution across: twice as wide, as high.
  const TInk wide = Draw("Holiday 2024", 10, 600, 300, band);
  EXPECT_NEAR(wide.Right - wide.Left, 2 * (ink.Right - ink.Left), 8);
  EXPECT_EQ(wide.Bottom - wide.Top, ink.Bottom - ink.Top);
  // Too long for its band: cut, and still inside it.
  const TDeviceRect narrow{400, 150, 150, 80};
  const TInk cut = Draw("a_very_long_file_name_from_a_camera_0001.jpg", 10, 300, 300, narrow);
  ASSERT_TRUE(cut.Any());
  EXPECT_GE(cut.Left, narrow.X);
  EXPECT_LT(cut.Right, narrow.X + narrow.Width);
  // Nothing to say, or no room: nothing drawn.
  EXPECT_FALSE(Draw("", 10, 300, 300, band).Any());
  EXPECT_FALSE(Draw("Holiday", 10, 300, 300, TDeviceRect{100, 150, 0, 80}).Any());
}

}  // namespace
}  // namespace ie
