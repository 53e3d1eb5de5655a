// The container over a platform bitmap: wrapping, refreshing from it, and
// keeping its colour table in step.
#include <gtest/gtest.h>

#include <tuple>

#include "image/container_fixture.h"
#include "image/iebitmap.h"
#include "platform/bitmap.h"

namespace ie::test {
namespace {

using PlatformLocation = ContainerTest;

TEST_F(PlatformLocation, WrappingTakesSizeFormatAndRowAddresses) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(7, 2);
  TIEBitmap ie;
  ie.EncapsulateTBitmap(&bmp, true);
  EXPECT_EQ(ie.Width(), 7);
  EXPECT_EQ(ie.Height(), 2);
  EXPECT_EQ(ie.PixelFormat(), ie24RGB);
  // 7 pixels of 3 bytes make 21 bytes, padded to 24 so that each row is a multiple of 32 bits.
  EXPECT_EQ(ie.RowLen(), 24);
  EXPECT_EQ(ie.Location(), ieTBitmap);
  EXPECT_TRUE(ie.EncapsulatedFromTBitmap());
  // The rows are the bitmap's own memory: the container holds no copy.
  EXPECT_EQ(ie.GetScanLine(0), bmp.ScanLine(0));
  EXPECT_EQ(ie.GetScanLine(1), bmp.ScanLine(1));
  EXPECT_EQ(ie.VclBitmap(), &bmp);
}

TEST_F(PlatformLocation, FormatIsDerivedFromThePlatformBitmap) {
  struct Case {
    TPixelFormat pf;
    bool greyTable;
    TIEPixelFormat expected;
  };
  // An 8-bit bitmap reads as ie8g only when its colour table is a grey ramp, and a device bitmap
  // is read as 32-bit RGB.
  const Case cases[] = {
      {pf1bit, false, ie1g},   {pf8bit, false, ie8p},  {pf8bit, true, ie8g},
      {pf24bit, false, ie24RGB}, {pf32bit, false, ie32RGB}, {pfDevice, false, ie32RGB},
  };
  for (const Case& c : cases) {
    TBitmap bmp;
    bmp.SetPixelFormat(c.pf);
    bmp.SetSize(3, 3);
    if (c.greyTable) {
      TRGBQuad ramp[256];
      // Entry i is (i, i, i), the ramp that makes an 8-bit bitmap read as grey.
      for (int i = 0; i < 256; ++i) ramp[i] = TRGBQuad{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
      bmp.SetColorTable(0, 256, ramp);
    }
    TIEBitmap ie;
    ie.EncapsulateTBitmap(&bmp, true);
    EXPECT_EQ(ie.PixelFormat(), c.expected) << int(c.pf);
    // For every format the container's row length is the bitmap's own.
    EXPECT_EQ(ie.RowLen(), bmp.RowBytes());
  }
}

TEST_F(PlatformLocation, PaletteIsReadFromAndWrittenToTheColourTable) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf8bit);
  bmp.SetSize(2, 2);
  const TRGBQuad q{10, 20, 30, 0};
  // Only entry 5 is set, so a correct GetPalette(5) shows that the palette is read from the colour
  // table.
  bmp.SetColorTable(5, 1, &q);
  TIEBitmap ie;
  ie.EncapsulateTBitmap(&bmp, true);
  ASSERT_EQ(ie.PixelFormat(), ie8p);
  EXPECT_EQ(ie.GetPalette(5), (TRGB{10, 20, 30}));
  ie.SetPalette(6, TRGB{1, 2, 3});
  // SetPalette writes through to the colour table, with 0 in the fourth byte.
  EXPECT_EQ(bmp.ColorTableEntry(6), (TRGBQuad{1, 2, 3, 0}));
}

TEST_F(PlatformLocation, FourBitBitmapIsWidenedKeepingIndicesAndColours) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf4bit);
  bmp.SetSize(3, 1);
  // Two 4-bit pixels per byte, high nibble first: 0x9A gives indices 9 and 10, and 0xF0 gives 15,
  // its low nibble lying past the third pixel.
  bmp.ScanLine(0)[0] = 0x9A;
  bmp.ScanLine(0)[1] = 0xF0;
  TIEBitmap ie;
  ie.EncapsulateTBitmap(&bmp, true);
  EXPECT_EQ(ie.PixelFormat(), ie8p);
  // Wrapping converted the caller's bitmap itself to 8 bits.
  EXPECT_EQ(bmp.PixelFormat(), pf8bit);
  EXPECT_EQ(ie.GetPixels_ie8(0, 0), 9);
  EXPECT_EQ(ie.GetPixels_ie8(1, 0), 10);
  EXPECT_EQ(ie.GetPixels_ie8(2, 0), 15);
  EXPECT_EQ(ie.GetPalette(15), (TRGB{255, 255, 255}));
  EXPECT_EQ(ie.GetPalette(9), (TRGB{0, 0, 255}));  // bright red of the standard 16
}

TEST_F(PlatformLocation, AllocationFollowsTheFormatTable) {
  struct Case {
    TIEPixelFormat pf;
    bool ok;
    TIEPixelFormat after;
    TPixelFormat platform;
  };
  // ie16g is accepted and stored as 8-bit grey; formats with no platform equivalent are refused
  // with width 0, but the location stays ieTBitmap.
  const Case cases[] = {
      {ie1g, true, ie1g, pf1bit},        {ie8p, true, ie8p, pf8bit},     {ie8g, true, ie8g, pf8bit},
      {ie16g, true, ie8g, pf8bit},       {ie24RGB, true, ie24RGB, pf24bit}, {ie32RGB, true, ie32RGB, pf32bit},
      {ie32f, false, ie32f, pfDevice},   {ieCMYK, false, ieCMYK, pfDevice}, {ie48RGB, false, ie48RGB, pfDevice},
      {ieCIELab, false, ieCIELab, pfDevice},
  };
  for (const Case& c : cases) {
    TIEBitmap ie;
    ie.SetLocation(ieTBitmap);
    EXPECT_EQ(ie.Allocate(5, 4, c.pf), c.ok) << int(c.pf);
    EXPECT_EQ(ie.Location(), ieTBitmap);
    if (!c.ok) {
      EXPECT_EQ(ie.Width(), 0);
      continue;
    }
    EXPECT_EQ(ie.PixelFormat(), c.after) << int(c.pf);
    ASSERT_NE(ie.VclBitmap(), nullptr);
    EXPECT_EQ(ie.VclBitmap()->PixelFormat(), c.platform);
    EXPECT_EQ(ie.VclBitmap()->Width(), 5);
    EXPECT_EQ(ie.GetScanLine(3), ie.VclBitmap()->ScanLine(3));
  }
}

TEST_F(PlatformLocation, AllocateOnAWrappedBitmapReusesIt) {
  TBitmap bmp;
  TIEBitmap ie;
  ie.EncapsulateTBitmap(&bmp, true);
  // Allocating on an empty wrapped bitmap sizes that same bitmap, and ie8g loads a grey ramp into
  // its colour table.
  ASSERT_TRUE(ie.Allocate(9, 8, ie8g));
  EXPECT_EQ(ie.VclBitmap(), &bmp);
  EXPECT_EQ(bmp.Width(), 9);
  EXPECT_EQ(bmp.PixelFormat(), pf8bit);
  EXPECT_EQ(bmp.ColorTableEntry(77), (TRGBQuad{77, 77, 77, 0}));  // grey ramp
  EXPECT_EQ(ie.PixelFormat(), ie8g);

  // Refused before the bitmap is touched: a format it cannot hold, and a
  // size beyond physical memory. The bitmap stays wrapped, so the container
  // reads its size again, and the next allocation still goes into it.
  for (auto [w, h, pf] : {std::tuple{9, 8, ie32f}, std::tuple{1'000'000, 1'000'000, ie8g}}) {
    // Wrapping again on each pass starts both refusals from the same 9x8 grey bitmap.
    ie.EncapsulateTBitmap(&bmp, true);
    // 1,000,000 x 1,000,000 one-byte pixels is 10^12 bytes; like ie32f, it must be refused before
    // the bitmap's size or format changes.
    EXPECT_FALSE(ie.Allocate(w, h, pf));
    EXPECT_EQ(bmp.Width(), 9);
    EXPECT_EQ(bmp.PixelFormat(), pf8bit);
    EXPECT_EQ(ie.Location(), ieTBitmap);
    EXPECT_TRUE(ie.EncapsulatedFromTBitmap());
    EXPECT_EQ(ie.Width(), 9);
    // After a refusal the container still works: the next Allocate resizes the same bitmap in
    // place.
    ASSERT_TRUE(ie.Allocate(3, 2, ie24RGB));
    EXPECT_EQ(ie.VclBitmap(), &bmp);
    EXPECT_EQ(bmp.Width(), 3);
    EXPECT_EQ(ie.GetScanLine(1), bmp.ScanLine(1));
    ASSERT_TRUE(ie.Allocate(9, 8, ie8g));
  }
}

TEST_F(PlatformLocation, FreeingTheContainerLeavesTheWrappedBitmap) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(4, 4);
  bmp.ScanLine(2)[5] = 99;
  {
    TIEBitmap ie;
    ie.EncapsulateTBitmap(&bmp, true);
    ie.AlphaChannel();
    // FreeImage ends the wrap, leaving the container empty while the bitmap keeps its contents.
    ie.FreeImage(true);
    EXPECT_FALSE(ie.EncapsulatedFromTBitmap());
    EXPECT_TRUE(ie.IsEmpty());
    // The destructor runs while the bitmap is wrapped with the other flag value, and the bitmap
    // must still keep its size, format and pixel afterwards.
    ie.EncapsulateTBitmap(&bmp, false);
  }
  EXPECT_EQ(bmp.Width(), 4);
  EXPECT_EQ(bmp.PixelFormat(), pf24bit);
  EXPECT_EQ(bmp.ScanLine(2)[5], 99);
}

TEST_F(PlatformLocation, ResizeByTheOwnerIsSeenAtTheNextRead) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf24bit);
  bmp.SetSize(4, 4);
  TIEBitmap ie;
  ie.EncapsulateTBitmap(&bmp, true);
  ie.AlphaChannel();
  // The owner resizes the bitmap directly; the container reads its geometry again from the bitmap,
  // and the alpha channel follows the new size.
  bmp.SetSize(40, 30);
  EXPECT_EQ(ie.Width(), 40);
  EXPECT_EQ(ie.Height(), 30);
  // 40 pixels of 3 bytes make 120, already a multiple of 4.
  EXPECT_EQ(ie.RowLen(), 120);
  EXPECT_EQ(ie.GetScanLine(29), bmp.ScanLine(29));
  EXPECT_EQ(ie.AlphaChannel()->Width(), 40);
  EXPECT_EQ(ie.AlphaChannel()->Height(), 30);

  // A row asked for without a geometry read first still comes from the new pixels.
  bmp.SetSize(5, 50);
  EXPECT_EQ(ie.GetScanLine(49), bmp.ScanLine(49));
  bmp.SetPixelFormat(pf8bit);
  // After the owner's switch to 8 bits with no grey table, the format reads as ie8p, and 5
  // one-byte pixels pad to 8-byte rows.
  EXPECT_EQ(ie.PixelFormat(), ie8p);
  EXPECT_EQ(ie.RowLen(), 8);
}

TEST_F(PlatformLocation, ResizeThroughTheContainerKeepsTheCommonPart) {
  auto ie = MakeIn(ieTBitmap, 3, 3, ie24RGB);
  TBitmap* bmp = ie->VclBitmap();
  ie->SetPixels_ie24RGB(1, 1, TRGB{1, 2, 3});
  // SetWidth resizes the platform bitmap itself, and pixel (1, 1) lies inside both sizes, so it
  // survives.
  ie->SetWidth(6);
  EXPECT_EQ(ie->VclBitmap(), bmp);  // resized in place
  EXPECT_EQ(bmp->Width(), 6);
  EXPECT_EQ(ie->GetPixels_ie24RGB(1, 1), (TRGB{1, 2, 3}));
}

TEST_F(PlatformLocation, VclBitmapMovesAMemoryImageKeepingItsPixels) {
  TIEBitmap ie(5, 3, ie8p);
  WritePattern(ie, 9);
  ie.SetPalette(2, TRGB{2, 4, 6});
  const auto before = Rows(ie);
  // Asking for the platform bitmap moves a memory image into one, without marking it as wrapped,
  // and carries the palette into the colour table.
  TBitmap* bmp = ie.VclBitmap();
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(ie.Location(), ieTBitmap);
  EXPECT_FALSE(ie.EncapsulatedFromTBitmap());
  EXPECT_EQ(bmp->PixelFormat(), pf8bit);
  EXPECT_EQ(bmp->ColorTableEntry(2), (TRGBQuad{2, 4, 6, 0}));
  EXPECT_EQ(Rows(ie), before);
}

TEST_F(PlatformLocation, CopyFromPlatformBitmapTakesItsPixels) {
  TBitmap bmp;
  bmp.SetPixelFormat(pf32bit);
  bmp.SetSize(2, 2);
  bmp.ScanLine(1)[4] = 7;
  TIEBitmap ie(1, 1, ie8g);
  // Assign from a platform bitmap makes a copy: the result lives in memory, in the same format,
  // with rows of its own.
  ie.Assign(&bmp);
  EXPECT_EQ(ie.Location(), ieMemory);
  EXPECT_EQ(ie.PixelFormat(), ie32RGB);
  // Byte 4 of row 1 is the first byte of pixel 1, the blue byte.
  EXPECT_EQ(ie.GetPixels_ie32RGB(1, 1).b, 7);
  EXPECT_NE(ie.GetScanLine(1), bmp.ScanLine(1));
}

}  // namespace
}  // namespace ie::test
