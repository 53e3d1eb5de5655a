// The platform bitmap and its canvas.
#include "platform/bitmap.h"

#include <gtest/gtest.h>

#include "platform/sysutils.h"

namespace ie {
namespace {

// Row lengths are rounded up to whole 4-byte words. For example, 33 one-bit pixels need 33 bits,
// which round up to 64 bits or 8 bytes, and 9 four-bit pixels need 36 bits, which also give 8. The
// indexed formats carry a table of 2, 16 or 256 entries, one per possible pixel value; the direct
// formats carry none.
TEST(TBitmap, RowBytesFollowTheFormat) {
  struct Case {
    TPixelFormat pf;
    std::int32_t w, rowBytes, tableSize;
  };
  const Case cases[] = {{pf1bit, 33, 8, 2},   {pf4bit, 9, 8, 16},   {pf8bit, 5, 8, 256},
                        {pf24bit, 3, 12, 0},  {pf32bit, 3, 12, 0},  {pfDevice, 1, 4, 0}};
  for (const Case& c : cases) {
    TBitmap bmp;
    bmp.SetPixelFormat(c.pf);
    bmp.SetSize(c.w, 2);
    EXPECT_EQ(bmp.RowBytes(), c.rowBytes) << int(c.pf);
    EXPECT_EQ(bmp.ColorTableSize(), c.tableSize) << int(c.pf);
    // Rows are laid out one after another, a whole stride apart, so ScanLine of the next row is
    // exactly RowBytes further on.
    EXPECT_EQ(bmp.ScanLine(1) - bmp.ScanLine(0), c.rowBytes);
  }
}

TEST(TBitmap, ResizeKeepsTheTopLeftPart) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf8bit);
  bmp.SetSize(4, 3);
  bmp.ScanLine(0)[0] = 1;
  bmp.ScanLine(2)[3] = 2;
  bmp.ScanLine(1)[1] = 3;
  const auto gen = bmp.Generation();
  // From 4x3 to 2x5, only x < 2 and y < 3 carry over, so the byte written at (3, 2) is lost and
  // the new rows 3 and 4 start as zero. Any resize must raise Generation.
  bmp.SetSize(2, 5);
  EXPECT_GT(bmp.Generation(), gen);
  EXPECT_EQ(bmp.ScanLine(0)[0], 1);
  EXPECT_EQ(bmp.ScanLine(1)[1], 3);
  EXPECT_EQ(bmp.ScanLine(4)[1], 0);
  // A negative width is held as zero rather than refused.
  bmp.SetSize(-3, 2);
  EXPECT_EQ(bmp.Width(), 0);
}

// Setting a new format wipes the pixel bytes and puts back that format's own table. The 1-bit
// table starts black and white, while the 8-bit table is read back as all-zero entries here.
TEST(TBitmap, FormatChangeClearsPixelsAndResetsTheTable) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf1bit);
  EXPECT_EQ(bmp.ColorTableEntry(1), (TRGBQuad{255, 255, 255, 0}));
  bmp.SetSize(8, 1);
  bmp.ScanLine(0)[0] = 0xFF;
  bmp.SetPixelFormat(pf8bit);
  EXPECT_EQ(bmp.RowBytes(), 8);
  EXPECT_EQ(bmp.ScanLine(0)[0], 0);
  EXPECT_EQ(bmp.ColorTableEntry(1), TRGBQuad{});
}

// Writes and reads of the colour table are cut to the format's entry count. Starting at entry 1 of
// a two-entry table lets only one of the four entries through, and a start at 2 or below 0 stores
// nothing. A format with no table reads back nothing.
TEST(TBitmap, ColourTableAccessIsClippedToTheFormat) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf1bit);
  TRGBQuad q[4] = {{1, 1, 1, 0}, {2, 2, 2, 0}, {3, 3, 3, 0}, {4, 4, 4, 0}};
  EXPECT_EQ(bmp.SetColorTable(1, 4, q), 1);
  EXPECT_EQ(bmp.ColorTableEntry(1), q[0]);
  EXPECT_EQ(bmp.SetColorTable(2, 1, q), 0);
  EXPECT_EQ(bmp.SetColorTable(-1, 1, q), 0);
  TRGBQuad out[4];
  EXPECT_EQ(bmp.GetColorTable(0, 4, out), 2);
  bmp.SetPixelFormat(pf24bit);
  EXPECT_EQ(bmp.GetColorTable(0, 4, out), 0);
}

// An oversized request throws EInvalidGraphic before anything changes, so the 3x3 24-bit bitmap
// keeps its width and its 12-byte rows.
TEST(TBitmap, SizeThatCannotBeHeldRaisesAndChangesNothing) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(3, 3);
  EXPECT_THROW(bmp.SetSize(INT32_MAX, 2), EInvalidGraphic);
  EXPECT_THROW(bmp.SetSize(1'000'000, 1'000'000), EInvalidGraphic);  // beyond any machine's memory
  EXPECT_EQ(bmp.Width(), 3);
  EXPECT_EQ(bmp.RowBytes(), 12);
}

// The X resolution is written through BitmapCanvas and read back through the const Canvas. Y keeps
// its default of 96, and an unknown capability index gives 0.
TEST(TCanvas, DeviceCapsDescribeTheBitmap) {
  TBitmap bmp;
  bmp.SetSize(30, 20);
  bmp.BitmapCanvas().PixelsPerInchX = 300;
  const TCanvas& c = bmp.Canvas();
  EXPECT_EQ(c.GetDeviceCaps(HORZRES), 30);
  EXPECT_EQ(c.GetDeviceCaps(VERTRES), 20);
  EXPECT_EQ(c.GetDeviceCaps(LOGPIXELSX), 300);
  EXPECT_EQ(c.GetDeviceCaps(LOGPIXELSY), 96);
  EXPECT_EQ(c.GetDeviceCaps(12345), 0);
}

// The rectangle from x 1 to 10 is cut to the 4-pixel width, so on row 1 only pixels 1 to 3 are
// painted. The colour is stored blue, green, red, with the fourth byte of a 32-bit pixel left at
// 0.
TEST(TCanvas, FillRectPaintsTheClippedAreaInEveryFormat) {
  struct Case {
    TPixelFormat pf;
    TColor color;
    std::vector<std::uint8_t> pixel;  // bytes of pixel (1, 1) .. for whole-byte formats
  };
  const Case cases[] = {
      {pf24bit, RGBColor(1, 2, 3), {3, 2, 1}},
      {pf32bit, RGBColor(1, 2, 3), {3, 2, 1, 0}},
      {pfDevice, RGBColor(9, 8, 7), {7, 8, 9, 0}},
  };
  for (const Case& c : cases) {
    TBitmap bmp;
    bmp.SetPixelFormat(c.pf);
    bmp.SetSize(4, 3);
    bmp.Canvas().Brush.Color = c.color;
    bmp.Canvas().FillRect(TRect{1, 1, 10, 2});
    const std::size_t n = c.pixel.size();
    for (std::int32_t x = 0; x < 4; ++x) {
      const std::vector<std::uint8_t> got(bmp.ScanLine(1) + x * n, bmp.ScanLine(1) + (x + 1) * n);
      EXPECT_EQ(got, x >= 1 ? c.pixel : std::vector<std::uint8_t>(n, 0)) << int(c.pf) << " x " << x;
    }
    EXPECT_EQ(bmp.ScanLine(0)[n], 0);
    EXPECT_EQ(bmp.ScanLine(2)[n], 0);
  }
}

// Indexed pixels are packed from the high bit down. With one bit per pixel, x 7 is the lowest bit
// of byte 0 and x 8 is the top bit of byte 1. With four bits, x 1 is the low nibble of byte 0 and
// x 2 is the high nibble of byte 1.
TEST(TCanvas, FillRectPicksTheNearestTableColourForIndexedFormats) {
  TBitmap one;
  one.SetPixelFormat(pf1bit);
  one.SetSize(10, 1);
  one.Canvas().Brush.Color = RGBColor(200, 200, 200);
  one.Canvas().FillRect(TRect{7, 0, 9, 1});
  EXPECT_EQ(one.ScanLine(0)[0], 0x01);
  EXPECT_EQ(one.ScanLine(0)[1], 0x80);

  TBitmap four;
  four.SetPixelFormat(pf4bit);
  four.SetSize(3, 1);
  four.Canvas().Brush.Color = RGBColor(250, 0, 0);  // bright red, entry 9
  four.Canvas().FillRect(TRect{1, 0, 3, 1});
  EXPECT_EQ(four.ScanLine(0)[0], 0x09);
  EXPECT_EQ(four.ScanLine(0)[1], 0x90);

  TBitmap eight;
  eight.SetPixelFormat(pf8bit);
  eight.SetSize(2, 1);
  const TRGBQuad q{0, 255, 0, 0};
  // Entry 42 is made pure green, so the brush at green 240 lands on index 42.
  eight.SetColorTable(42, 1, &q);
  eight.Canvas().Brush.Color = RGBColor(0, 240, 0);
  eight.Canvas().FillRect(TRect{0, 0, 2, 1});
  EXPECT_EQ(eight.ScanLine(0)[1], 42);

  // With a clear brush, FillRect leaves the pixels as they were.
  eight.Canvas().Brush.Style = bsClear;
  eight.Canvas().Brush.Color = clBlack;
  eight.Canvas().FillRect(TRect{0, 0, 2, 1});
  EXPECT_EQ(eight.ScanLine(0)[0], 42);
  eight.Canvas().Brush.Style = bsSolid;
  eight.Canvas().FillRect(TRect{5, 5, -1, -1});  // empty: nothing, no crash
}

}  // namespace
}  // namespace ie
