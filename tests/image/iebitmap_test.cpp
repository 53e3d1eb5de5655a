// The image container itself: geometry, allocation rules, memory blocks,
// palette, alpha channel, masks, copying, filling and one-pixel access.
#include "image/iebitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>

#include "image/container_fixture.h"
#include "image/iemask.h"
#include "image/iememory.h"
#include "platform/sysutils.h"

namespace ie::test {
namespace {

using Bitmap = ContainerTest;

TEST_F(Bitmap, RowLengthFollowsWidthBitsAndAlignment) {
  struct Case {
    std::int32_t w;
    TIEPixelFormat pf;
    std::int32_t align, rowLen, bits, channels;
  };
  // Row length is width times bits rounded up to the alignment, in bytes: 33 one-bit pixels round
  // to 64 bits, giving 8 bytes; 7 pixels of ie48RGB make 336 bits, giving 352 bits or 44 bytes; 10
  // pixels of ie16g at 64-bit alignment make 160 bits, giving 192 bits or 24 bytes; 3 pixels of
  // ie24RGB at 8-bit alignment need no padding, giving 9 bytes.
  const Case cases[] = {
      {1, ie1g, 32, 4, 1, 1},      {1, ie8g, 32, 4, 8, 1},      {1, ie24RGB, 32, 4, 24, 3},
      {5, ie8g, 32, 8, 8, 1},      {3, ie24RGB, 32, 12, 24, 3}, {33, ie1g, 32, 8, 1, 1},
      {7, ie48RGB, 32, 44, 48, 3}, {3, ieCIELab, 32, 12, 24, 3}, {2, ieCMYK, 32, 8, 32, 4},
      {3, ie24RGB, 8, 9, 24, 3},   {3, ie1g, 16, 2, 1, 1},      {10, ie16g, 64, 24, 16, 1},
  };
  for (const Case& c : cases) {
    TIEBitmap bmp;
    bmp.SetBitAlignment(c.align);
    ASSERT_TRUE(bmp.Allocate(c.w, 2, c.pf)) << c.w << " " << int(c.pf);
    EXPECT_EQ(bmp.RowLen(), c.rowLen) << c.w << " " << int(c.pf) << " align " << c.align;
    EXPECT_EQ(bmp.BitCount(), c.bits);
    EXPECT_EQ(bmp.ChannelCount(), c.channels);
  }
}

TEST_F(Bitmap, BitAlignmentThatCannotHoldPixelsIsIgnored) {
  TIEBitmap bmp;
  // None of these values is taken, so the alignment keeps its default of 32.
  for (std::int32_t bad : {0, -8, 12, 1}) bmp.SetBitAlignment(bad);
  EXPECT_EQ(bmp.BitAlignment(), 32);
}

TEST_F(Bitmap, AllocateRefusesWhatCannotBeStored) {
  struct Case {
    std::int32_t w, h;
    TIEPixelFormat pf;
  };
  // Each case starts from an allocated 4x4 image, so a refused Allocate must also free the old
  // image; ienull and the value 11 are not formats that can be allocated.
  const Case cases[] = {
      {0, 10, ie24RGB},         {10, 0, ie24RGB},          {-1, 5, ie8g},
      {5, -5, ie8g},            {5, 5, ienull},            {5, 5, static_cast<TIEPixelFormat>(11)},
      {INT32_MAX, 1, ie48RGB},  // the row length does not fit in 32 bits
      {INT32_MAX, INT32_MAX, ie24RGB},
  };
  for (const Case& c : cases) {
    TIEBitmap bmp(4, 4, ie8g);
    EXPECT_FALSE(bmp.Allocate(c.w, c.h, c.pf)) << c.w << "x" << c.h;
    EXPECT_EQ(bmp.Width(), 0);
    EXPECT_EQ(bmp.Height(), 0);
    EXPECT_TRUE(bmp.IsEmpty());
    EXPECT_EQ(bmp.GetScanLine(0), nullptr);
  }
  // No refused allocation may leave a temporary file behind.
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(Bitmap, HugeImageFailsCleanlyWhenNoStorageIsLeft) {
  // 2^60 bytes: neither memory, fragments nor the file system can hold it.
  TIEBitmap bmp;
  EXPECT_FALSE(bmp.Allocate(1 << 30, 1 << 30, ie8g));
  EXPECT_EQ(bmp.Width(), 0);
  EXPECT_TRUE(TempFiles().empty());
  // A failed allocation leaves nothing for the next one to reuse.
  EXPECT_FALSE(bmp.Allocate(1 << 30, 1 << 30, ie8g));
}

TEST_F(Bitmap, MinFileSizeChoosesBetweenMemoryAndFile) {
  TIEBitmap small;
  ASSERT_TRUE(small.Allocate(100, 100, ie8g));
  // 10,000 bytes stay below the default threshold, so the image is held in memory.
  EXPECT_EQ(small.Location(), ieMemory);

  TIEBitmap big;
  big.MinFileSize = 1000;
  // 100 x 100 one-byte pixels make 10,000 bytes (100-byte rows need no padding), which is above
  // 1000, so the image goes to a file.
  ASSERT_TRUE(big.Allocate(100, 100, ie8g));
  EXPECT_EQ(big.Location(), ieFile);

  TIEBitmap exact;  // a size equal to the threshold keeps the location
  exact.MinFileSize = 10000;
  ASSERT_TRUE(exact.Allocate(100, 100, ie8g));
  EXPECT_EQ(exact.Location(), ieFile);
}

TEST_F(Bitmap, MinFileSizeStartsFromTheProcessDefault) {
  IEGlobalSettings().DefaultMinFileSize = 12345;
  // A new container copies DefaultMinFileSize from the process settings.
  EXPECT_EQ(TIEBitmap().MinFileSize, 12345);
  // -1 asks for a threshold derived from physical memory: the total divided by 1.3, or 33554432
  // when the total reads as 0.
  IEGlobalSettings().DefaultMinFileSize = -1;
  const std::uint64_t total = TotalPhysicalMemory();
  const std::int64_t expected =
      total == 0 ? 33554432 : static_cast<std::int64_t>(static_cast<double>(total) / 1.3);
  EXPECT_EQ(TIEBitmap().MinFileSize, expected);
}

TEST_F(Bitmap, OneBlockHoldsRowsBottomUpOn64ByteBoundary) {
  struct Case {
    TIEMemoryAllocator alloc;
    std::int32_t w, h;
  };
  // Below and above the 1 MiB line between the heap and system blocks.
  const Case cases[] = {{iemaAuto, 10, 7}, {iemaAuto, 1024, 1100}, {iemaVCL, 13, 5}, {iemaSystem, 13, 5}};
  for (const Case& c : cases) {
    TIEBitmap bmp;
    bmp.MemoryAllocator = c.alloc;
    ASSERT_TRUE(bmp.Allocate(c.w, c.h, ie24RGB));
    ASSERT_EQ(bmp.Location(), ieMemory);
    const std::uint8_t* top = bmp.GetScanLine(0);
    const std::uint8_t* bottom = bmp.GetScanLine(c.h - 1);
    // Rows are stored bottom-up: the last row is at the start of the block, on a 64-byte boundary,
    // and row 0 lies (h - 1) row lengths above it; for 10x7 ie24RGB the rows are 32 bytes, so row
    // 0 is 192 bytes above.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bottom) % 64, 0u);
    EXPECT_EQ(top - bottom, static_cast<std::ptrdiff_t>(bmp.RowLen()) * (c.h - 1));
    // With the default bottom-left origin, GetRow and GetScanLine give the same row.
    EXPECT_EQ(bmp.GetRow(0), top);
    // The whole area is writable (ASan checks the bounds).
    for (std::int32_t r = 0; r < c.h; ++r) std::memset(bmp.GetScanLine(r), 0xAB, static_cast<size_t>(bmp.RowLen()));
  }
  TIEBitmap sys;
  sys.MemoryAllocator = iemaSystem;
  ASSERT_TRUE(sys.Allocate(50, 50, ie8g));
  // A block from iemaSystem must start zeroed.
  for (std::int32_t r = 0; r < 50; ++r)
    for (std::int32_t x = 0; x < 50; ++x) ASSERT_EQ(sys.GetScanLine(r)[x], 0);
}

TEST_F(Bitmap, TopLeftOriginReversesTheRows) {
  TIEBitmap bmp(3, 4, ie8g);
  bmp.Origin = ieboTOPLEFT;
  EXPECT_EQ(bmp.GetScanLine(0), bmp.GetRow(3));
  EXPECT_EQ(bmp.GetScanLine(3), bmp.GetRow(0));
}

TEST_F(Bitmap, FragmentsTakeOverWhenOneBlockIsRefused) {
  IEMaxBlockSize() = 64 * 1024;  // 200000 bytes cannot be one block
  TIEBitmap bmp;
  ASSERT_TRUE(bmp.Allocate(200, 1000, ie8g));
  EXPECT_EQ(bmp.Location(), ieMemory);
  // 200,000 bytes in halves of 100,000 would still exceed 65,536, so the image takes 4 fragments
  // of 250 rows, 50,000 bytes each.
  EXPECT_EQ(bmp.FragmentsCount(), 4);
  // Rows of one fragment follow each other top-down.
  EXPECT_EQ(bmp.GetScanLine(1) - bmp.GetScanLine(0), 200);
  EXPECT_EQ(bmp.GetScanLine(249) - bmp.GetScanLine(0), 249 * 200);
  WritePattern(bmp, 3);
  TIEBitmap copy;
  copy.Assign(&bmp);
  // Assign lays out the copy in the same 4 fragments.
  EXPECT_EQ(copy.FragmentsCount(), 4);
  EXPECT_EQ(Rows(copy), Rows(bmp));
}

TEST_F(Bitmap, FragmentsSplitFurtherOnlyWhileTheyStayLarge) {
  // 8 fragments of 100 rows x 110000 bytes = 11 MB each, under a 15 MB limit.
  IEMaxBlockSize() = 15'000'000;
  TIEBitmap large;
  ASSERT_TRUE(large.Allocate(110000, 800, ie8g));
  EXPECT_EQ(large.FragmentsCount(), 8);
  EXPECT_EQ(large.Location(), ieMemory);
  large.GetScanLine(799)[109999] = 1;  // the last byte is inside the last fragment

  // 4 fragments refused, 8 would be under 10 MiB: the image goes to a file.
  IEMaxBlockSize() = 30000;
  TIEBitmap toFile;
  ASSERT_TRUE(toFile.Allocate(200, 1000, ie8g));
  EXPECT_EQ(toFile.Location(), ieFile);
  // An image held in a file has no fragments.
  EXPECT_EQ(toFile.FragmentsCount(), 0);
}

TEST_F(Bitmap, MemoryRefusalFollowsTheProcessSettings) {
  IEMaxBlockSize() = 1000;
  struct Case {
    bool fragments, fallback;
    bool ok;
    TIELocation loc;
  };
  // Without fragments but with the fallback, the image goes to a file; with neither, or with
  // fragments but no fallback, Allocate fails, leaving width 0 and location ieMemory.
  const Case cases[] = {{false, true, true, ieFile}, {false, false, false, ieMemory}, {true, false, false, ieMemory}};
  for (const Case& c : cases) {
    IEGlobalSettings().AllowFragmentedMemory = c.fragments;
    IEGlobalSettings().AllowFileFallback = c.fallback;
    TIEBitmap bmp;
    EXPECT_EQ(bmp.Allocate(100, 100, ie8g), c.ok);  // 4 fragments of 2500 bytes are refused too
    EXPECT_EQ(bmp.Location(), c.loc);
    EXPECT_EQ(bmp.Width(), c.ok ? 100 : 0);
  }
}

TEST_F(Bitmap, SecondAllocateWithSameArgumentsKeepsEverything) {
  TIEBitmap bmp(4, 3, ie8g);
  bmp.GetScanLine(1)[2] = 77;
  bmp.SetAlpha(0, 0, 9);
  // An Allocate with the same size and format keeps both the pixels and the alpha channel.
  ASSERT_TRUE(bmp.Allocate(4, 3, ie8g));
  EXPECT_EQ(bmp.GetScanLine(1)[2], 77);
  ASSERT_TRUE(bmp.HasAlphaChannel());
  EXPECT_EQ(bmp.GetAlpha(0, 0), 9);
  // Another size, or the same after an Assign or a Location write, starts over.
  ASSERT_TRUE(bmp.Allocate(4, 4, ie8g));
  EXPECT_FALSE(bmp.HasAlphaChannel());

  TIEBitmap other(4, 4, ie8g);
  bmp.AlphaChannel();
  other.Assign(&bmp);
  ASSERT_TRUE(other.HasAlphaChannel());
  ASSERT_TRUE(other.Allocate(4, 4, ie8g));
  EXPECT_FALSE(other.HasAlphaChannel());

  other.AlphaChannel();
  other.MinFileSize = 0;
  ASSERT_TRUE(other.SetLocation(ieFile));
  ASSERT_TRUE(other.Allocate(4, 4, ie8g));
  EXPECT_FALSE(other.HasAlphaChannel());
}

TEST_F(Bitmap, FreeImageKeepsFormatAndLocation) {
  // The flag decides only whether the alpha channel is freed; the format and location stay either
  // way.
  for (bool freeAlpha : {true, false}) {
    TIEBitmap bmp(5, 5, ie8p);
    bmp.AlphaChannel();
    bmp.FreeImage(freeAlpha);
    EXPECT_TRUE(bmp.IsEmpty());
    EXPECT_EQ(bmp.RowLen(), 0);
    EXPECT_EQ(bmp.BitCount(), 0);
    EXPECT_EQ(bmp.PixelFormat(), ie8p);
    EXPECT_EQ(bmp.Location(), ieMemory);
    EXPECT_EQ(bmp.PaletteLength(), 0);
    EXPECT_EQ(bmp.HasAlphaChannel(), !freeAlpha);
  }
}

TEST_F(Bitmap, PaletteBelongsToPaletteImagesAndIgnoresBadIndices) {
  // An ie8p image always has 256 entries; indices 256 and -1 are ignored, so entry 255 keeps the
  // value set before them.
  TIEBitmap pal(2, 2, ie8p);
  EXPECT_EQ(pal.PaletteLength(), 256);
  ASSERT_NE(pal.PaletteBuffer(), nullptr);
  pal.SetPalette(255, TRGB{1, 2, 3});
  pal.SetPalette(256, TRGB{9, 9, 9});
  pal.SetPalette(-1, TRGB{9, 9, 9});
  EXPECT_EQ(pal.GetPalette(255), (TRGB{1, 2, 3}));
  EXPECT_EQ(pal.PaletteBuffer()[255], (TRGB{1, 2, 3}));

  for (TIEPixelFormat pf : {ie1g, ie8g, ie24RGB, ie32RGB}) {
    TIEBitmap bmp(2, 2, pf);
    EXPECT_EQ(bmp.PaletteLength(), 0);
    EXPECT_EQ(bmp.PaletteBuffer(), nullptr);
  }
}

TEST_F(Bitmap, CopyPaletteToReplacesOrDropsTheTargetPalette) {
  TIEBitmap src(2, 2, ie8p), dst(2, 2, ie8p), grey(2, 2, ie8g);
  src.PaletteUsed = 16;
  src.SetPalette(3, TRGB{4, 5, 6});
  grey.CopyPaletteTo(&dst);  // no palette to give: dst drops its own
  EXPECT_EQ(dst.PaletteLength(), 0);
  // Dropping the palette also resets PaletteUsed to 256.
  EXPECT_EQ(dst.PaletteUsed, 256);
  src.CopyPaletteTo(&grey);  // any container may receive one
  EXPECT_EQ(grey.PaletteLength(), 256);
  EXPECT_EQ(grey.PaletteUsed, 16);
  EXPECT_EQ(grey.GetPalette(3), (TRGB{4, 5, 6}));
  // A null target is accepted.
  src.CopyPaletteTo(nullptr);
}

TEST_F(Bitmap, ReadingAlphaChannelCreatesAnOpaqueOne) {
  TIEBitmap bmp(5, 4, ie24RGB);
  EXPECT_FALSE(bmp.HasAlphaChannel());
  TIEBitmap* a = bmp.AlphaChannel();
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(bmp.HasAlphaChannel());
  EXPECT_TRUE(a->IsAlphaChannel());
  // The channel created on first read is an ie8g image of the same size, filled with 255 and
  // marked Full.
  EXPECT_EQ(a->PixelFormat(), ie8g);
  EXPECT_EQ(a->Width(), 5);
  EXPECT_EQ(a->Height(), 4);
  EXPECT_TRUE(a->Full);
  for (std::int32_t y = 0; y < 4; ++y)
    for (std::int32_t x = 0; x < 5; ++x) EXPECT_EQ(bmp.GetAlpha(x, y), 255);
  EXPECT_EQ(a->AlphaChannel(), nullptr);  // an alpha channel has none
  EXPECT_FALSE(a->HasAlphaChannel());

  // Writing 255 keeps Full, while any lower value clears it, both in the channel and through
  // GetAlpha.
  bmp.SetAlpha(2, 1, 255);
  EXPECT_TRUE(a->Full);
  bmp.SetAlpha(2, 1, 40);
  EXPECT_EQ(bmp.GetAlpha(2, 1), 40);
  EXPECT_EQ(a->GetPixels_ie8(2, 1), 40);
  EXPECT_FALSE(a->Full);
}

TEST_F(Bitmap, AlphaChannelCanBeGivenAndIsOwned) {
  TIEBitmap bmp(3, 3, ie24RGB);
  auto given = std::make_unique<TIEBitmap>(3, 3, ie8g);
  given->Fill(7);
  TIEBitmap* raw = given.get();
  // The container keeps the given object itself, not a copy, and marks it as an alpha channel.
  bmp.SetAlphaChannel(std::move(given));
  EXPECT_EQ(bmp.AlphaChannel(), raw);
  EXPECT_TRUE(raw->IsAlphaChannel());
  EXPECT_EQ(bmp.GetAlpha(1, 1), 7);
  // nullptr removes the channel.
  bmp.SetAlphaChannel(nullptr);
  EXPECT_FALSE(bmp.HasAlphaChannel());
}

TEST_F(Bitmap, RemoveAlphaChannelBlendsOverTheBackground) {
  struct Case {
    TRGB pixel;
    std::uint8_t alpha;
    TColor bg;
    TRGB expected;
  };
  // Expected values are pixel·a/255 + background·(255 − a)/255 per channel, rounded down and
  // within one level; for example, blue 200 at alpha 64 over background blue 30 gives 50.2 + 22.5,
  // which is 72.
  const Case cases[] = {
      {{0, 0, 0}, 0, clWhite, {255, 255, 255}},
      {{0, 0, 0}, 255, clWhite, {0, 0, 0}},
      {{0, 0, 0}, 128, clWhite, {127, 127, 127}},
      {{255, 255, 255}, 255, clBlack, {254, 254, 254}},  // within one level
      {{200, 100, 50}, 0, RGBColor(10, 20, 30), {30, 20, 10}},  // TColor: red in the low byte
      {{200, 100, 50}, 64, RGBColor(10, 20, 30), {72, 40, 20}},
  };
  for (const Case& c : cases) {
    TIEBitmap bmp(2, 1, ie24RGB);
    bmp.SetPixels_ie24RGB(0, 0, c.pixel);
    // The second pixel keeps alpha 255, so it checks that an opaque pixel changes by at most one
    // level.
    bmp.SetPixels_ie24RGB(1, 0, c.pixel);
    bmp.SetAlpha(0, 0, c.alpha);
    bmp.RemoveAlphaChannel(true, c.bg);
    EXPECT_EQ(bmp.GetPixels_ie24RGB(0, 0), c.expected) << int(c.alpha);
    const TRGB opaque = bmp.GetPixels_ie24RGB(1, 0);  // alpha 255 keeps a pixel within one level
    EXPECT_NEAR(opaque.b, c.pixel.b, 1);
    EXPECT_NEAR(opaque.g, c.pixel.g, 1);
    EXPECT_NEAR(opaque.r, c.pixel.r, 1);
    EXPECT_FALSE(bmp.HasAlphaChannel());
  }
}

TEST_F(Bitmap, RemoveAlphaChannelWithoutMergeOrChannelTouchesNoPixel) {
  TIEBitmap bmp(2, 1, ie24RGB);
  bmp.SetPixels_ie24RGB(0, 0, TRGB{1, 2, 3});
  bmp.RemoveAlphaChannel(true, clWhite);  // no channel: nothing
  bmp.SetAlpha(0, 0, 0);
  // With merge false the channel is dropped without blending, even where alpha is 0.
  bmp.RemoveAlphaChannel(false, clBlack);
  EXPECT_EQ(bmp.GetPixels_ie24RGB(0, 0), (TRGB{1, 2, 3}));
  EXPECT_FALSE(bmp.HasAlphaChannel());
}

TEST_F(Bitmap, MergeReadsOneBitAlpha) {
  TIEBitmap bmp(9, 1, ie24RGB);
  bmp.Fill(clBlack);
  TIEMask mask;
  // A one-bit mask of 9 pixels with only the last set: each alpha value is either transparent or
  // fully opaque.
  mask.AllocateBits(9, 1, 1);
  mask.SetPixel(8, 0, 1);
  // AlphaChannel() creates the channel before it takes the mask's rows.
  bmp.AlphaChannel()->CopyFromTIEMask(&mask);
  bmp.RemoveAlphaChannel(true, clWhite);
  EXPECT_EQ(bmp.GetPixels_ie24RGB(0, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(bmp.GetPixels_ie24RGB(8, 0), (TRGB{0, 0, 0}));
}

TEST_F(Bitmap, CopyFromMaskTakesItsRowsAndDepth) {
  TIEBitmap a;
  a.CopyFromTIEMask(nullptr);  // nothing to fill on an empty container
  EXPECT_TRUE(a.IsEmpty());

  TIEMask m8;
  m8.AllocateBits(4, 3, 8);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) m8.SetPixel(x, y, 10 * y + x + 1);
  a.CopyFromTIEMask(&m8);
  ASSERT_EQ(a.PixelFormat(), ie8g);
  ASSERT_EQ(a.Width(), 4);
  ASSERT_EQ(a.Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(a.GetPixels_ie8(x, y), 10 * y + x + 1);
  EXPECT_FALSE(a.Full);

  m8.Fill(255);
  a.CopyFromTIEMask(&m8);
  EXPECT_TRUE(a.Full);
  a.Fill(3);
  // With a null mask a container that is not empty is filled with 255.
  a.CopyFromTIEMask(nullptr);
  EXPECT_EQ(a.GetPixels_ie8(3, 2), 255);

  TIEMask m1;
  m1.AllocateBits(10, 2, 1);
  m1.SetPixel(9, 1, 1);
  // A one-bit mask turns the container into ie1g at the mask's size.
  a.CopyFromTIEMask(&m1);
  ASSERT_EQ(a.PixelFormat(), ie1g);
  EXPECT_TRUE(a.GetPixels_ie1g(9, 1));
  EXPECT_FALSE(a.GetPixels_ie1g(9, 0));

  TIEMask other;
  other.AllocateBits(2, 2, 4);
  a.CopyFromTIEMask(&other);  // an unknown depth changes nothing
  EXPECT_EQ(a.PixelFormat(), ie1g);
  EXPECT_EQ(a.Width(), 10);
}

TEST_F(Bitmap, CopyToMaskGivesTheSameRows) {
  TIEBitmap g(3, 2, ie8g);
  g.Fill(0);
  g.SetPixels_ie8(2, 1, 200);
  TIEMask m;
  g.CopyToTIEMask(&m);
  EXPECT_EQ(m.BitsPerPixel(), 8);
  EXPECT_EQ(m.GetPixel(2, 1), 200);
  EXPECT_EQ(m.GetPixel(0, 0), 0);
  EXPECT_EQ(m.X1, 2);
  EXPECT_EQ(m.Y1, 1);

  TIEBitmap rgb(2, 1, ie24RGB);
  rgb.SetPixels_ie24RGB(0, 0, TRGB{0, 0, 255});  // pure red: luma 76
  rgb.SetPixels_ie24RGB(1, 0, TRGB{255, 255, 255});
  rgb.CopyToTIEMask(&m);
  EXPECT_EQ(m.GetPixel(0, 0), 76);
  EXPECT_EQ(m.GetPixel(1, 0), 255);

  TIEBitmap pal(2, 2, ie8p);
  pal.CopyToTIEMask(&m);  // not a mask format: the mask stays
  EXPECT_EQ(m.Width(), 2);
  EXPECT_EQ(m.Height(), 1);
}

TEST_F(Bitmap, AssignCopiesImagePaletteAlphaAndSettings) {
  TIEBitmap src(6, 5, ie8p);
  WritePattern(src, 1);
  src.SetPalette(7, TRGB{7, 8, 9});
  src.PaletteUsed = 16;
  // Assign carries settings such as PaletteUsed and DefaultDitherMethod along with the alpha
  // channel, not only the pixels.
  src.DefaultDitherMethod = ieOrdered;
  src.SetAlpha(1, 1, 50);

  TIEBitmap dst(2, 2, ie24RGB);
  dst.Assign(&src);
  EXPECT_EQ(dst.Width(), 6);
  EXPECT_EQ(dst.PixelFormat(), ie8p);
  EXPECT_EQ(Rows(dst), Rows(src));
  EXPECT_EQ(dst.GetPalette(7), (TRGB{7, 8, 9}));
  EXPECT_EQ(dst.PaletteUsed, 16);
  EXPECT_EQ(dst.DefaultDitherMethod, ieOrdered);
  EXPECT_EQ(dst.GetAlpha(1, 1), 50);
  EXPECT_NE(dst.AlphaChannel(), src.AlphaChannel());  // a copy, not a share

  TIEBitmap plain(6, 5, ie8g);
  dst.Assign(&plain);  // a source without alpha removes ours
  EXPECT_FALSE(dst.HasAlphaChannel());
  EXPECT_EQ(dst.PaletteLength(), 0);

  // The pointer constructor copies the image as Assign does.
  TIEBitmap ctorCopy(&src);
  EXPECT_EQ(Rows(ctorCopy), Rows(src));
}

TEST_F(Bitmap, AssignFromOwnAlphaChannelIsSafe) {
  TIEBitmap bmp(4, 4, ie24RGB);
  bmp.SetAlpha(3, 3, 17);
  // The source is the container's own alpha channel: the result holds its former alpha as an ie8g
  // image and has no channel of its own.
  bmp.Assign(bmp.AlphaChannel());
  EXPECT_EQ(bmp.PixelFormat(), ie8g);
  EXPECT_EQ(bmp.GetPixels_ie8(3, 3), 17);
  EXPECT_FALSE(bmp.HasAlphaChannel());
}

TEST_F(Bitmap, AssignNeverCopiesIntoStorageItDidNotGet) {
  TIEBitmap src(100, 100, ie8g);
  WritePattern(src, 0);
  // With no block allowed and no file fallback, no storage can be obtained, so the destination
  // must end empty with no rows.
  IEMaxBlockSize() = 0;
  IEGlobalSettings().AllowFileFallback = false;
  TIEBitmap dst(2, 2, ie8g);
  dst.Assign(&src);
  EXPECT_TRUE(dst.IsEmpty());
  EXPECT_EQ(dst.GetScanLine(0), nullptr);
}

TEST_F(Bitmap, AssignImageKeepsOwnAlphaAndSettings) {
  TIEBitmap src(3, 3, ie8g);
  src.Fill(255);
  src.SetBitAlignment(8);
  src.DefaultDitherMethod = ieOrdered;
  src.SetAlpha(0, 0, 1);

  TIEBitmap dst(3, 3, ie24RGB);
  dst.SetAlpha(2, 2, 99);
  // AssignImage takes only pixels and format: the alignment stays 32, the dither method stays
  // ieThreshold, the destination keeps its own alpha, and Full is not taken from the all-255
  // source.
  dst.AssignImage(&src);
  EXPECT_EQ(dst.PixelFormat(), ie8g);
  EXPECT_FALSE(dst.Full);
  EXPECT_EQ(dst.BitAlignment(), 32);
  EXPECT_EQ(dst.DefaultDitherMethod, ieThreshold);
  EXPECT_EQ(dst.GetAlpha(2, 2), 99);
  // (0, 0) reads 255 because the 1 there was only in the source's alpha.
  EXPECT_EQ(dst.GetAlpha(0, 0), 255);

  TIEBitmap empty;
  dst.AssignImage(&empty);  // an empty source changes nothing
  EXPECT_EQ(dst.Width(), 3);
}

TEST_F(Bitmap, FillSetsEveryPixelAndFull) {
  struct Case {
    TIEPixelFormat pf;
    double value;
    std::vector<std::uint8_t> firstPixel;
    bool full;
  };
  // Fill takes a double and stores it per format. For ie8p, 7.9 is cut to 7. For ie8g, 511 keeps
  // its low byte, 255, but is not Full. 70000 is 0x11170, whose low 16 bits are stored low byte
  // first as 0x70, 0x11. ie32RGB adds alpha 255, and NaN gives 0. Full is true only when the value
  // is exactly the format maximum.
  const Case cases[] = {
      {ie1g, 1, {255}, true},
      {ie1g, 0, {0}, false},
      {ie8g, 255, {255}, true},
      {ie8p, 7.9, {7}, false},
      {ie8g, 511, {255}, false},  // the low byte, but not 255 itself
      {ie16g, 65535, {255, 255}, true},
      {ie16g, 70000, {0x70, 0x11}, false},
      {ie24RGB, clWhite, {255, 255, 255}, true},
      {ie24RGB, RGBColor(1, 2, 3), {3, 2, 1}, false},
      {ie32RGB, RGBColor(1, 2, 3), {3, 2, 1, 255}, false},
      {ie8g, std::nan(""), {0}, false},
  };
  for (const Case& c : cases) {
    TIEBitmap bmp(5, 3, c.pf);
    bmp.Fill(c.value);
    EXPECT_EQ(bmp.Full, c.full) << int(c.pf) << " " << c.value;
    const std::size_t px = c.firstPixel.size();
    // For ie1g only the first byte is compared, since it holds all five pixels.
    for (std::int32_t r = 0; r < 3; ++r)
      for (std::size_t x = 0; x < (c.pf == ie1g ? 1 : 5); ++x)
        EXPECT_EQ(std::vector<std::uint8_t>(bmp.GetScanLine(r) + x * px, bmp.GetScanLine(r) + (x + 1) * px),
                  c.firstPixel)
            << int(c.pf) << " row " << r << " pixel " << x;
  }
  TIEBitmap padded(5, 1, ie8g);
  padded.Fill(9);
  // Rows are 8 bytes for 5 pixels, so byte 7 lies in the padding.
  EXPECT_EQ(padded.GetScanLine(0)[7], 9);  // padding included

  TIEBitmap f(2, 1, ie32f);
  f.Fill(1.0);
  // For ie32f, Full follows a value of exactly 1.0.
  EXPECT_TRUE(f.Full);
  EXPECT_EQ(f.GetPixels_ie32f(1, 0), 1.0f);
  f.Fill(0.25);
  EXPECT_FALSE(f.Full);
  EXPECT_EQ(f.GetPixels_ie32f(0, 0), 0.25f);
}

TEST_F(Bitmap, OnePixelAccessAddressesTheRightBytes) {
  TIEBitmap g1(17, 2, ie1g);
  g1.Fill(0);
  g1.SetPixels_ie1g(9, 1, true);
  // Pixel 9 is in byte 1, second bit from the top, because the highest bit holds the leftmost
  // pixel: 0x80 >> 1 is 0x40.
  EXPECT_EQ(g1.GetScanLine(1)[1], 0x40);
  EXPECT_TRUE(g1.GetPixels_ie1g(9, 1));
  EXPECT_FALSE(g1.GetPixels_ie1g(8, 1));

  TIEBitmap g16(3, 1, ie16g);
  g16.SetPixels_ie16g(2, 0, 0x1234);
  // Pixel 2 starts at byte 4, and 0x1234 is stored low byte first.
  EXPECT_EQ(g16.GetScanLine(0)[4], 0x34);
  EXPECT_EQ(g16.GetScanLine(0)[5], 0x12);

  TIEBitmap rgb(3, 1, ie24RGB);
  rgb.SetPixels_ie24RGB(2, 0, TRGB{1, 2, 3});
  // The first field of TRGB is stored first, so byte 6 is 1, while the r field holds 3.
  EXPECT_EQ(rgb.GetScanLine(0)[6], 1);
  EXPECT_EQ(rgb.GetPPixels_ie24RGB(2, 0)->r, 3);

  TIEBitmap rgba(3, 1, ie32RGB);
  rgba.SetPixels_ie32RGB(1, 0, TRGBA{1, 2, 3, 4});
  // Pixel 1 takes bytes 4 to 7, with alpha last.
  EXPECT_EQ(rgba.GetScanLine(0)[7], 4);
  EXPECT_EQ(rgba.GetPPixels_ie32RGB(1, 0)->a, 4);

  TIEBitmap c(2, 1, ieCMYK);
  c.SetPixels_ieCMYK(1, 0, TCMYK{5, 6, 7, 8});
  EXPECT_EQ(c.GetScanLine(0)[4], 5);
  EXPECT_EQ(c.GetPixels_ieCMYK(1, 0), (TCMYK{5, 6, 7, 8}));

  TIEBitmap lab(2, 1, ieCIELab);
  lab.SetPixels_ieCIELab(1, 0, TCIELab{50, -3, 4});
  // A Lab pixel is 3 bytes, so pixel 1 starts at byte 3 with its first value.
  EXPECT_EQ(lab.GetScanLine(0)[3], 50);
  EXPECT_EQ(lab.GetPixels_ieCIELab(1, 0), (TCIELab{50, -3, 4}));

  TIEBitmap w(2, 1, ie48RGB);
  w.SetPixels_ie48RGB(1, 0, TRGB48{0x0102, 3, 4});
  // A pixel is 6 bytes, so pixel 1 starts at byte 6 with the low byte of 0x0102.
  EXPECT_EQ(w.GetScanLine(0)[6], 0x02);  // red first
  EXPECT_EQ(w.GetPPixels_ie48RGB(1, 0)->b, 4);

  TIEBitmap f(2, 1, ie32f);
  f.SetPixels_ie32f(1, 0, 0.5f);
  EXPECT_EQ(f.GetPixels_ie32f(1, 0), 0.5f);
}

TEST_F(Bitmap, SettersClearFullBelowTheMaximum) {
  TIEBitmap g1(8, 1, ie1g), g8(2, 1, ie8g), g16(2, 1, ie16g), f(2, 1, ie32f);
  // Full is set by hand: writing the maximum (and 2.0 for ie32f) leaves it, while each lower value
  // clears it.
  for (TIEBitmap* b : {&g1, &g8, &g16, &f}) b->Full = true;
  g1.SetPixels_ie1g(0, 0, true);
  g8.SetPixels_ie8(0, 0, 255);
  g16.SetPixels_ie16g(0, 0, 65535);
  f.SetPixels_ie32f(0, 0, 2.0f);
  for (TIEBitmap* b : {&g1, &g8, &g16, &f}) EXPECT_TRUE(b->Full);
  g1.SetPixels_ie1g(0, 0, false);
  g8.SetPixels_ie8(0, 0, 254);
  g16.SetPixels_ie16g(0, 0, 1);
  f.SetPixels_ie32f(0, 0, 0.99f);
  for (TIEBitmap* b : {&g1, &g8, &g16, &f}) EXPECT_FALSE(b->Full);
}

TEST_F(Bitmap, SwitchToHandsOverTheWholeStorage) {
  TIEBitmap src(4, 3, ie8p);
  src.SetPalette(1, TRGB{1, 1, 1});
  src.SetAlpha(0, 0, 5);
  src.Origin = ieboTOPLEFT;
  std::uint8_t* row0 = src.GetScanLine(0);
  TIEBitmap dst(9, 9, ie24RGB);
  // SwitchTo moves the rows without copying them (row 0 keeps its address), along with the
  // palette, alpha and origin. It then resets the source to an empty container: ienull, no
  // palette, bottom-left origin, in memory.
  src.SwitchTo(dst);
  EXPECT_EQ(dst.GetScanLine(0), row0);
  EXPECT_EQ(dst.Width(), 4);
  EXPECT_EQ(dst.PixelFormat(), ie8p);
  EXPECT_EQ(dst.GetPalette(1), (TRGB{1, 1, 1}));
  EXPECT_EQ(dst.GetAlpha(0, 0), 5);
  EXPECT_EQ(dst.Origin, ieboTOPLEFT);

  EXPECT_TRUE(src.IsEmpty());
  EXPECT_EQ(src.PixelFormat(), ienull);
  EXPECT_EQ(src.PaletteLength(), 0);
  EXPECT_FALSE(src.HasAlphaChannel());
  EXPECT_EQ(src.Origin, ieboBOTTOMLEFT);
  EXPECT_EQ(src.Location(), ieMemory);
}

TEST_F(Bitmap, EncapsulatedMemoryStaysItsOwners) {
  std::vector<std::uint8_t> block(3 * 8, 0);
  block[8] = 42;  // second stored row
  {
    TIEBitmap bmp;
    bmp.EncapsulateMemory(block.data(), 5, 3, ie8g, true, ieboTOPLEFT);
    EXPECT_TRUE(bmp.EncapsulatedFromMemory());
    EXPECT_EQ(bmp.Location(), ieMemory);
    EXPECT_EQ(bmp.GetScanLine(1), block.data() + 8);
    EXPECT_EQ(bmp.GetPixels_ie8(0, 1), 42);
    bmp.Origin = ieboBOTTOMLEFT;
    EXPECT_EQ(bmp.GetScanLine(0), block.data() + 16);
  }  // destruction must not release the block (ASan would report it)
  // The vector still owns the block after the container is gone, so writing to it is valid.
  block[0] = 1;

  TIEBitmap pal;
  pal.EncapsulateMemory(block.data(), 2, 2, ie8p, true, ieboBOTTOMLEFT);
  // Wrapped ie8p memory still gets a 256-entry palette.
  EXPECT_EQ(pal.PaletteLength(), 256);
}

TEST_F(Bitmap, ResizingKeepsTheTopLeftPartAndTheAlpha) {
  TIEBitmap bmp(4, 4, ie8g);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) bmp.SetPixels_ie8(x, y, static_cast<std::uint8_t>(y * 4 + x));
  bmp.SetAlpha(1, 1, 11);
  // Narrowing and then heightening keeps the overlapping top-left pixels, and the alpha channel is
  // resized with the image.
  bmp.SetWidth(2);
  bmp.SetHeight(6);
  EXPECT_EQ(bmp.Width(), 2);
  EXPECT_EQ(bmp.Height(), 6);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(bmp.GetPixels_ie8(x, y), y * 4 + x);
  EXPECT_EQ(bmp.AlphaChannel()->Width(), 2);
  EXPECT_EQ(bmp.AlphaChannel()->Height(), 6);
  EXPECT_EQ(bmp.GetAlpha(1, 1), 11);
}

TEST_F(Bitmap, InvertBitsFlipsEveryBit) {
  TIEBitmap bmp(9, 2, ie1g);
  bmp.Fill(0);
  bmp.SetPixels_ie1g(3, 1, true);
  bmp.InvertBits();
  EXPECT_FALSE(bmp.GetPixels_ie1g(3, 1));
  EXPECT_TRUE(bmp.GetPixels_ie1g(8, 0));
  // Byte 0 of row 0 held pixels 0 to 7, all zero, so every bit of it is now set.
  EXPECT_EQ(bmp.GetScanLine(0)[3], 0xFF);
}

}  // namespace
}  // namespace ie::test
