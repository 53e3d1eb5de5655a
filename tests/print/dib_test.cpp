// Packed DIBs of image rectangles, and drawing them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "image/iebitmap.h"
#include "platform/bitmap.h"
#include "print/copy_bitmap_to_dib.h"
#include "print/dib_draw_to.h"

namespace ie {
namespace {

// Rows of a DIB are padded to whole 4-byte words. For 3 pixels at 8 bits, (24 + 31) / 32 * 4 gives
// 4 bytes per row. memoryRow counts in storage order, so for a bottom-up DIB row 0 is the image's
// last row.
const std::uint8_t* Row(const TPackedDib& dib, int memoryRow) {
  const TBitmapInfoHeader h = dib.Header();
  const int rowBytes = (h.biWidth * h.biBitCount + 31) / 32 * 4;
  return dib.Bits().data() + rowBytes * memoryRow;
}

TEST(TPackedDib, BlocksOnEitherSideOfThePageThresholdAreZeroAndOwned) {
  // Below the threshold the heap, from it on pages of the system: both
  // zero, both writable to the last byte, both handed over by a move.
  for (const std::size_t size : {std::size_t{1}, std::size_t{4096}, kBigBufferThreshold - 1,
                                 kBigBufferThreshold, kBigBufferThreshold * 5 + 123}) {
    TPackedDib dib = TPackedDib::Allocate(size);
    ASSERT_FALSE(dib.Empty()) << size;
    ASSERT_EQ(dib.Size(), size);
    // A step of 4093 is under 4096, so every 4096-byte page of the block gets at least one sampled
    // byte. The last byte is checked on the next line.
    for (std::size_t i = 0; i < size; i += 4093) ASSERT_EQ(dib.Data()[i], 0) << size << " " << i;
    EXPECT_EQ(dib.Data()[size - 1], 0);
    dib.Data()[size - 1] = 0xAB;
    TPackedDib moved = std::move(dib);
    // The move must leave the source empty, so that only `moved` owns the block.
    EXPECT_TRUE(dib.Empty());
    ASSERT_EQ(moved.Size(), size);
    EXPECT_EQ(moved.Data()[size - 1], 0xAB);
  }
  // A size no system grants gives an empty block, not a crash.
  for (const std::size_t size : {SIZE_MAX - 10, std::size_t{1} << 62}) {
    // Both sizes are far beyond any allocation; the test expects failure to come back as an empty
    // block of size 0.
    const TPackedDib dib = TPackedDib::Allocate(size);
    EXPECT_TRUE(dib.Empty());
    EXPECT_EQ(dib.Size(), 0u);
  }
}

// For each pixel format the test checks the 40-byte header and the total size: the header, then 4
// bytes per palette entry, then the padded rows. For ie1g at 33×3, rows take (33 + 31) / 32 * 4 =
// 8 bytes, so the size is 40 + 8 + 24 = 72. ie32RGB and ie16g both come out at 24 bits with no
// palette.
TEST(CopyBitmaptoDIBEx, HeaderAndSizeByFormat) {
  struct Case {
    TIEPixelFormat pf;
    int w, h, bitCount, colors;
  };
  const Case cases[] = {{ie1g, 33, 3, 1, 2},
                        {ie8p, 5, 2, 8, 256},
                        {ie8g, 5, 2, 8, 256},
                        {ie24RGB, 3, 4, 24, 0},
                        {ie32RGB, 3, 4, 24, 0},
                        {ie16g, 7, 1, 24, 0}};
  for (const Case& c : cases) {
    TIEBitmap img(c.w, c.h, c.pf);
    ASSERT_FALSE(img.IsEmpty());
    const TPackedDib dib = CopyBitmaptoDIBEx(img, 0, 0, c.w, c.h);
    ASSERT_FALSE(dib.Empty());
    const TBitmapInfoHeader h = dib.Header();
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, c.w);
    EXPECT_EQ(h.biHeight, c.h);  // positive: bottom-up
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, c.bitCount);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biSizeImage, 0u);
    EXPECT_EQ(h.biXPelsPerMeter, 7874);
    EXPECT_EQ(h.biYPelsPerMeter, 7874);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biClrImportant, 0u);
    const std::size_t rowBytes = (c.w * c.bitCount + 31) / 32 * 4;
    EXPECT_EQ(dib.Size(), 40 + 4 * c.colors + rowBytes * c.h) << int(c.pf);
  }
}

// The 8-bit palette is copied entry by entry with a zero fourth byte. Rows are stored bottom-up,
// so memory row 0 holds the image's bottom scan line.
TEST(CopyBitmaptoDIBEx, PalettesAndBottomUpPaddedRows) {
  TIEBitmap img(3, 2, ie8p);
  for (int i = 0; i < 256; ++i) img.SetPalette(i, TRGB{std::uint8_t(i), 1, 2});
  const std::uint8_t top[3] = {1, 2, 3}, bottom[3] = {4, 5, 6};
  std::memcpy(img.GetScanLine(0), top, 3);
  std::memcpy(img.GetScanLine(1), bottom, 3);
  const TPackedDib dib = CopyBitmaptoDIBEx(img, 0, 0, 3, 2);
  EXPECT_EQ(dib.Colors()[7], (TRGBQuad{7, 1, 2, 0}));
  EXPECT_EQ(std::memcmp(Row(dib, 0), bottom, 3), 0);
  EXPECT_EQ(std::memcmp(Row(dib, 1), top, 3), 0);
  // 3 bytes of pixels are padded to 4, and the padding byte is 0.
  EXPECT_EQ(Row(dib, 0)[3], 0);  // padding

  TIEBitmap grey(1, 1, ie8g);
  const TPackedDib g = CopyBitmaptoDIBEx(grey, 0, 0, 1, 1);
  // An ie8g image gets a grey ramp as its palette: entry i is (i, i, i).
  EXPECT_EQ(g.Colors()[200], (TRGBQuad{200, 200, 200, 0}));

  TIEBitmap mono(1, 1, ie1g);
  const TPackedDib m = CopyBitmaptoDIBEx(mono, 0, 0, 1, 1);
  EXPECT_EQ(m.Colors()[0], (TRGBQuad{0, 0, 0, 0}));
  // An ie1g image gets black and white; only the white entry has 255 in its fourth byte.
  EXPECT_EQ(m.Colors()[1], (TRGBQuad{255, 255, 255, 255}));
}

// x1 runs from 0 to 7, covering every bit offset in the first byte, so the copy must shift bits
// left so that column x1 becomes bit 0. The rectangle's right and bottom edges are exclusive, so
// rows 1 to 2 are one row and its width is x2 - x1.
TEST(CopyBitmaptoDIBEx, OneBitRectangleIsShiftedToItsFirstColumn) {
  // 20 pixels: 0b10110011 0b10001111 0b0101....
  TIEBitmap img(20, 2, ie1g);
  const std::uint8_t bits[3] = {0xB3, 0x8F, 0x50};
  std::memcpy(img.GetScanLine(0), bits, 3);
  std::memcpy(img.GetScanLine(1), bits, 3);
  for (int x1 = 0; x1 < 8; ++x1) {
    const int x2 = 19;
    const TPackedDib dib = CopyBitmaptoDIBEx(img, x1, 1, x2, 2);
    ASSERT_FALSE(dib.Empty());
    const std::uint8_t* row = Row(dib, 0);
    // 32 bits cover the whole padded row: at x1 0 the width is 19, and (19 + 31) / 32 * 4 is 4
    // bytes.
    for (int x = 0; x < 32; ++x) {
      const bool got = row[x >> 3] & (0x80 >> (x & 7));
      const int sx = x1 + x;
      // The `&&` stops the read of `bits` once x passes the width, since sx reaches 38 while
      // `bits` holds only 24 bits.
      const bool want = x < x2 - x1 && (bits[sx >> 3] & (0x80 >> (sx & 7)));
      EXPECT_EQ(got, want) << "x1 " << x1 << " bit " << x;  // bits past the width are 0
    }
  }
}

TEST(CopyBitmaptoDIBEx, OtherFormatsBecome24BitAndBadRectanglesNothing) {
  TIEBitmap img(2, 1, ie32RGB);
  img.SetPixels_ie32RGB(0, 0, TRGBA{1, 2, 3, 4});
  img.SetPixels_ie32RGB(1, 0, TRGBA{5, 6, 7, 8});
  // The rectangle from column 1 to 2 is the second pixel alone; its alpha value does not appear in
  // the 24-bit result.
  const TPackedDib dib = CopyBitmaptoDIBEx(img, 1, 0, 2, 1);
  EXPECT_EQ(dib.Header().biBitCount, 24);
  EXPECT_EQ(dib.Header().biWidth, 1);
  EXPECT_EQ(Row(dib, 0)[0], 5);
  EXPECT_EQ(Row(dib, 0)[2], 7);
  // The rectangles tested are: a negative left edge; a right edge past the width of 2; zero width;
  // zero height, starting past the last row; and a bottom edge past the height of 1. Each must
  // give an empty DIB.
  for (const auto& r : {std::array{-1, 0, 1, 1}, std::array{0, 0, 3, 1}, std::array{1, 0, 1, 1},
                        std::array{0, 1, 2, 1}, std::array{0, 0, 2, 2}})
    EXPECT_TRUE(CopyBitmaptoDIBEx(img, r[0], r[1], r[2], r[3]).Empty());
}

// Each source pixel should become a 2×2 block, with the source's top row landing at the top
// despite the bottom-up storage. The mode is set to 1 first, and the next check expects
// COLORONCOLOR, so DIBDrawTo must set the mode itself.
TEST(DIBDrawTo, StretchesTheWholeDibColourOnColour) {
  TIEBitmap img(2, 2, ie24RGB);
  img.SetPixels_ie24RGB(0, 0, TRGB{1, 1, 1});
  img.SetPixels_ie24RGB(1, 0, TRGB{2, 2, 2});
  img.SetPixels_ie24RGB(0, 1, TRGB{3, 3, 3});
  img.SetPixels_ie24RGB(1, 1, TRGB{4, 4, 4});
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(4, 4);
  static_cast<TBitmapCanvas&>(bmp.Canvas()).SetStretchBltMode(1);
  DIBDrawTo(bmp.Canvas(), CopyBitmaptoDIBEx(img, 0, 0, 2, 2), 0, 0, 4, 4);
  EXPECT_EQ(bmp.BitmapCanvas().StretchBltMode(), COLORONCOLOR);
  const int want[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(bmp.ScanLine(y)[3 * x], want[y][x]) << x << "," << y;
  // An empty DIB must draw nothing; the test only requires that the call returns.
  DIBDrawTo(bmp.Canvas(), TPackedDib(), 0, 0, 4, 4);  // nothing to draw
}

}  // namespace
}  // namespace ie
