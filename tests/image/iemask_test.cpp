/*
 * Tests TIEMask, a plane of 1- or 8-bit pixels with a box X1..Y2 and a Full flag. They cover
 * allocation and row length, how Fill and SetPixel update Full and the box, how out-of-range
 * coordinates are ignored, 1-bit packing, and recomputation by SyncFull and SyncRect. They also
 * check copying with Assign and releasing with FreeBits. Each test builds its own masks, so the
 * tests share no state.
 */
#include <gtest/gtest.h>

#include <climits>

#include "image/iemask.h"

namespace ie {
namespace {

// Row length rounds up to a 4-byte multiple: 3 pixels at 8 bits take 4 bytes, and 33 at 1 bit take
// 5 bytes, rounded to 8.
TEST(Mask, AllocateGivesZeroPlaneAndEmptyBox) {
  TIEMask m;
  EXPECT_EQ(m.Bits(), nullptr);
  m.AllocateBits(3, 2, 8);
  EXPECT_EQ(m.Rowlen(), 4);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(m.Bits()[i], 0);
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_FALSE(m.Full);
  m.AllocateBits(33, 1, 1);
  EXPECT_EQ(m.Rowlen(), 8);
  m.AllocateBits(-5, 2, 8);
  EXPECT_EQ(m.Width(), 0);
  // A size too large to allocate throws bad_alloc and leaves the width at 0.
  EXPECT_THROW(m.AllocateBits(INT_MAX, INT_MAX, 8), std::bad_alloc);
  EXPECT_EQ(m.Width(), 0);
}

// Fill(255) sets Full without touching the box; SetPixel with any other value clears Full and
// grows the box to that pixel.
TEST(Mask, FillAndSetPixelKeepFullAndBox) {
  TIEMask m;
  m.AllocateBits(3, 2, 8);
  m.Fill(255);
  EXPECT_TRUE(m.Full);
  EXPECT_TRUE(m.IsEmpty());
  m.SetPixel(1, 0, 128);
  EXPECT_FALSE(m.Full);
  EXPECT_EQ(m.X1, 1);
  EXPECT_EQ(m.Y1, 0);
  EXPECT_EQ(m.X2, 1);
  EXPECT_EQ(m.Y2, 0);
  // Rows are stored bottom-up: the top row is the second one in the plane.
  EXPECT_EQ(m.Bits()[m.Rowlen() + 1], 128);
  // In a 2-row mask the top row begins one Rowlen into the plane.
  EXPECT_EQ(m.GetScanLine(0), m.Bits() + m.Rowlen());
  m.Fill(0x1FF);  // low 8 bits
  EXPECT_TRUE(m.Full);
  m.Fill(7);
  EXPECT_FALSE(m.Full);
  // Byte 3 is the padding of the first stored row: Fill writes whole bytes.
  EXPECT_EQ(m.Bits()[3], 7);  // padding too
}

// Every pair, including INT_MIN and INT_MAX, lies outside 3 x 2, so the write is ignored, the read
// gives 0 and the box stays empty.
TEST(Mask, OutOfRangeAccessIsHarmless) {
  TIEMask m;
  m.AllocateBits(3, 2, 8);
  const int coords[][2] = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {INT_MIN, INT_MAX}, {INT_MAX, 0}};
  for (const auto& c : coords) {
    m.SetPixel(c[0], c[1], 5);
    EXPECT_EQ(m.GetPixel(c[0], c[1]), 0);
  }
  EXPECT_TRUE(m.IsEmpty());
  for (int i = 0; i < 8; ++i) EXPECT_EQ(m.Bits()[i], 0);
  TIEMask none;
  none.SetPixel(0, 0, 1);
  EXPECT_EQ(none.GetPixel(0, 0), 0);
  none.Fill(255);
  none.SyncFull();
  EXPECT_TRUE(none.Full);
}

// Pixel 9 sits in byte 9 / 8 = 1 at bit 9 % 8 = 1 from the top, so 0x80 >> 1 = 0x40; any nonzero
// value sets it.
TEST(Mask, OneBitPixels) {
  TIEMask m;
  m.AllocateBits(12, 2, 1);
  m.SetPixel(9, 0, 200);
  EXPECT_EQ(m.GetPixel(9, 0), 64);
  EXPECT_TRUE(m.IsPointInside(9, 0));
  EXPECT_FALSE(m.IsPointInside(8, 0));
  EXPECT_EQ(m.GetScanLine(0)[1], 0x40);
  m.SetPixel(9, 0, 0);
  EXPECT_EQ(m.GetPixel(9, 0), 0);
  // Clearing leaves the box; SyncRect shrinks it.
  EXPECT_EQ(m.X1, 9);
  m.SyncRect();
  EXPECT_TRUE(m.IsEmpty());
}

// 10 pixels at 1 bit leave 6 unused bits in the second byte, and SyncFull ignores them and the
// padding.
TEST(Mask, SyncFullChecksOnlyImagePixels) {
  TIEMask m;
  m.AllocateBits(10, 2, 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 10; ++x) m.SetPixel(x, y, 1);
  m.SyncFull();
  EXPECT_TRUE(m.Full);  // padding bits are not looked at
  m.SetPixel(9, 1, 0);
  m.SyncFull();
  EXPECT_FALSE(m.Full);

  TIEMask e;
  e.AllocateBits(0, 4, 8);
  e.SyncFull();
  EXPECT_TRUE(e.Full);

  TIEMask g;
  g.AllocateBits(3, 1, 8);
  g.Fill(255);
  g.GetScanLine(0)[3] = 0;  // padding
  // Full is cleared by hand, so SyncFull must work it out from the pixels alone.
  g.Full = false;
  g.SyncFull();
  EXPECT_TRUE(g.Full);
}

// The box comes from bytes written straight through scan lines: x from 0 to 3, y from 1 to 3.
TEST(Mask, SyncRectRecomputesBoxAndEmptyClearsIt) {
  TIEMask m;
  m.AllocateBits(5, 4, 8);
  m.GetScanLine(1)[3] = 9;
  m.GetScanLine(3)[0] = 1;
  m.SyncRect();
  EXPECT_EQ(m.X1, 0);
  EXPECT_EQ(m.Y1, 1);
  EXPECT_EQ(m.X2, 3);
  EXPECT_EQ(m.Y2, 3);
  m.Empty();
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_EQ(m.GetPixel(3, 1), 0);
}

// Assign copies size, pixels, box and Full; Assign(nullptr) leaves the target as it was.
TEST(Mask, AssignCopiesPlaneBoxAndFull) {
  TIEMask a;
  a.AllocateBits(4, 3, 8);
  a.Fill(255);
  a.SetPixel(2, 1, 17);
  TIEMask b;
  b.Assign(&a);
  EXPECT_EQ(b.Width(), 4);
  EXPECT_EQ(b.GetPixel(2, 1), 17);
  EXPECT_EQ(b.X1, 2);
  EXPECT_EQ(b.Full, a.Full);
  b.Assign(nullptr);
  EXPECT_EQ(b.GetPixel(2, 1), 17);
  b.FreeBits();
  EXPECT_EQ(b.Bits(), nullptr);
  EXPECT_EQ(b.X1, 2);  // box left as it was
}

}  // namespace
}  // namespace ie
