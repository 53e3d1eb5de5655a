// The same container behaviour in every location, and moves between them.
#include <gtest/gtest.h>

#include <tuple>

#include "image/container_fixture.h"
#include "image/iebitmap.h"
#include "platform/bitmap.h"

namespace ie::test {
namespace {

// Each test of this suite runs once per location that GetParam gives: memory, file and platform
// bitmap.
class InEveryLocation : public ContainerTest, public ::testing::WithParamInterface<TIELocation> {};

TEST_P(InEveryLocation, RowsWrittenAreReadBackInEveryFormat) {
  for (TIEPixelFormat pf : {ie1g, ie8p, ie8g, ie24RGB, ie32RGB}) {
    auto bmp = MakeIn(GetParam(), 13, 9, pf);
    WritePattern(*bmp, static_cast<int>(pf));
    const auto first = Rows(*bmp);
    // Read again in another order: every row must come from the store.
    for (std::int32_t r = bmp->Height() - 1; r >= 0; --r) {
      const std::uint8_t* row = bmp->GetScanLine(r);
      // The expected byte repeats WritePattern's formula r*31 + i*7 + seed, cut to 8 bits; row 2,
      // byte 3 with seed 0 gives 62 + 21 = 83.
      for (std::int32_t i = 0; i < bmp->RowLen(); ++i)
        ASSERT_EQ(row[i], static_cast<std::uint8_t>(r * 31 + i * 7 + static_cast<int>(pf)))
            << LocationName(GetParam()) << " format " << int(pf) << " row " << r;
    }
    // Reading the rows out of order must not change them, so the first full read and this one must
    // agree byte for byte.
    EXPECT_EQ(Rows(*bmp), first);
  }
}

TEST_P(InEveryLocation, FillAndPixelsWork) {
  auto bmp = MakeIn(GetParam(), 6, 4, ie24RGB);
  // RGBColor(10, 20, 30) keeps red in the low byte while TRGB is stored blue first, so the filled
  // pixels read back as {30, 20, 10}.
  bmp->Fill(RGBColor(10, 20, 30));
  bmp->SetPixels_ie24RGB(5, 3, TRGB{1, 2, 3});
  EXPECT_EQ(bmp->GetPixels_ie24RGB(0, 0), (TRGB{30, 20, 10}));
  EXPECT_EQ(bmp->GetPixels_ie24RGB(4, 3), (TRGB{30, 20, 10}));
  EXPECT_EQ(bmp->GetPixels_ie24RGB(5, 3), (TRGB{1, 2, 3}));
  bmp->SetAlpha(2, 2, 77);
  EXPECT_EQ(bmp->GetAlpha(2, 2), 77);
  // The first SetAlpha creates the channel fully opaque, so a pixel that was never set reads 255.
  EXPECT_EQ(bmp->GetAlpha(1, 2), 255);
}

TEST_P(InEveryLocation, PaletteSurvivesReads) {
  auto bmp = MakeIn(GetParam(), 4, 4, ie8p);
  bmp->SetPalette(1, TRGB{10, 20, 30});
  // Index 200 checks that all 256 entries are kept, not only the first few.
  bmp->SetPalette(200, TRGB{1, 2, 3});
  EXPECT_EQ(bmp->PixelFormat(), ie8p);
  EXPECT_EQ(bmp->GetPalette(1), (TRGB{10, 20, 30}));
  EXPECT_EQ(bmp->GetPalette(200), (TRGB{1, 2, 3}));
}

TEST_P(InEveryLocation, NoTemporaryFileOutlivesTheImage) {
  {
    auto bmp = MakeIn(GetParam(), 20, 20, ie24RGB);
    // Reading the alpha channel creates it, and it may need storage of its own.
    bmp->AlphaChannel();
    // The alpha channel is small enough for memory, whatever its image does.
    EXPECT_EQ(TempFiles().size(), GetParam() == ieFile ? 1u : 0u);
    // FreeImage(true) frees the alpha channel too; no temporary file may remain after it, and the
    // container must still accept a new Allocate.
    bmp->FreeImage(true);
    EXPECT_TRUE(TempFiles().empty());
    ASSERT_TRUE(bmp->Allocate(20, 20, ie24RGB));
  }
  EXPECT_TRUE(TempFiles().empty());
  // This image leaves its scope by an exception, so its destructor must remove any temporary file
  // during unwinding.
  try {
    auto bmp = MakeIn(GetParam(), 20, 20, ie8g);
    bmp->GetScanLine(3)[0] = 1;
    throw std::runtime_error("passing through");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(TempFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Locations, InEveryLocation, ::testing::Values(ieMemory, ieFile, ieTBitmap),
                         [](const auto& info) { return std::string(LocationName(info.param)); });

class BetweenLocations : public ContainerTest,
                         public ::testing::WithParamInterface<std::tuple<TIELocation, TIELocation>> {};

// An 8-bit palette image with a pattern, a palette and an alpha value.
std::unique_ptr<TIEBitmap> Sample(TIELocation loc) {
  auto bmp = MakeIn(loc, 11, 7, ie8p);
  WritePattern(*bmp, 5);
  // Every entry differs (red rises while blue falls), so entries copied to the wrong index are
  // caught; PaletteUsed 16 checks that the count travels apart from the 256 entries.
  for (int i = 0; i < 256; ++i) bmp->SetPalette(i, TRGB{static_cast<std::uint8_t>(i), 7, static_cast<std::uint8_t>(255 - i)});
  bmp->PaletteUsed = 16;
  // One alpha value below 255 makes the sample carry an alpha channel that is not all opaque.
  bmp->SetAlpha(3, 4, 66);
  return bmp;
}

void ExpectSameImage(TIEBitmap& a, TIEBitmap& b) {
  EXPECT_EQ(a.Width(), b.Width());
  EXPECT_EQ(a.Height(), b.Height());
  EXPECT_EQ(a.PixelFormat(), b.PixelFormat());
  EXPECT_EQ(Rows(a), Rows(b));
  // Stops before the loop when the lengths differ, so GetPalette is never called past the shorter
  // palette.
  ASSERT_EQ(a.PaletteLength(), b.PaletteLength());
  for (int i = 0; i < a.PaletteLength(); ++i) EXPECT_EQ(a.GetPalette(i), b.GetPalette(i)) << i;
  EXPECT_EQ(a.PaletteUsed, b.PaletteUsed);
  ASSERT_EQ(a.HasAlphaChannel(), b.HasAlphaChannel());
  if (a.HasAlphaChannel()) {
    EXPECT_EQ(Rows(*a.AlphaChannel()), Rows(*b.AlphaChannel()));
  }
}

TEST_P(BetweenLocations, AssignKeepsPixelsPaletteAndAlpha) {
  const auto [from, to] = GetParam();
  auto src = Sample(from);
  // The destination starts with another size and format, so Assign must replace both while keeping
  // the destination's own location.
  auto dst = MakeIn(to, 3, 3, ie24RGB);
  dst->Assign(src.get());
  EXPECT_EQ(dst->Location(), to);
  ExpectSameImage(*dst, *src);
  // The source is still readable and unchanged by the copy.
  auto again = Sample(from);
  // A freshly built sample stands for the source as it was, so this shows that Assign left the
  // source's rows unchanged.
  EXPECT_EQ(Rows(*src), Rows(*again));
}

TEST_P(BetweenLocations, LocationWriteKeepsPixelsPaletteAndAlpha) {
  const auto [from, to] = GetParam();
  auto bmp = Sample(from);
  auto reference = Sample(ieMemory);
  if (to == ieFile) bmp->MinFileSize = 0;  // so that a move to a file stays there
  // A 1 MiB threshold is far above this image (7 rows of 12 bytes, 11 pixels padded to 32 bits),
  // so a move to memory is not sent straight back to a file.
  if (to == ieMemory) bmp->MinFileSize = 1 << 20;
  ASSERT_TRUE(bmp->SetLocation(to));
  EXPECT_EQ(bmp->Location(), to);
  ExpectSameImage(*bmp, *reference);
  // The alpha channel that moved with the image must still be marked as an alpha channel.
  EXPECT_EQ(bmp->AlphaChannel()->IsAlphaChannel(), true);
}

INSTANTIATE_TEST_SUITE_P(Locations, BetweenLocations,
                         ::testing::Combine(::testing::Values(ieMemory, ieFile, ieTBitmap),
                                            ::testing::Values(ieMemory, ieFile, ieTBitmap)),
                         [](const auto& info) {
                           // Test names become, for example, FileToTBitmap.
                           return std::string(LocationName(std::get<0>(info.param))) + "To" +
                                  LocationName(std::get<1>(info.param));
                         });

using Locations = ContainerTest;

TEST_F(Locations, SmallImageMovedToAFileSettlesBackInMemory) {
  TIEBitmap bmp(10, 10, ie8g);  // far below the default threshold
  WritePattern(bmp, 2);
  const std::uint8_t* before = bmp.GetScanLine(0);
  // SetLocation still reports success although the image ends up in memory, because it is smaller
  // than MinFileSize.
  ASSERT_TRUE(bmp.SetLocation(ieFile));
  EXPECT_EQ(bmp.Location(), ieMemory);
  EXPECT_EQ(bmp.GetScanLine(0), before);  // the storage was handed back
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(Locations, MoveThatCannotBeHeldKeepsTheImage) {
  TIEBitmap bmp(4, 4, ie32f);
  bmp.Fill(0.5);
  // ie32f has no platform bitmap format, so the move is refused and the format, pixels and
  // location must stay as they were.
  EXPECT_FALSE(bmp.SetLocation(ieTBitmap));
  EXPECT_EQ(bmp.Location(), ieMemory);
  EXPECT_EQ(bmp.PixelFormat(), ie32f);
  EXPECT_EQ(bmp.GetPixels_ie32f(3, 3), 0.5f);
  EXPECT_EQ(bmp.VclBitmap(), nullptr);
}

TEST_F(Locations, AssignOfAFormatThePlatformCannotHoldLeavesThePlatformBitmap) {
  auto dst = MakeIn(ieTBitmap, 2, 2, ie24RGB);
  TIEBitmap src(5, 2, ie48RGB);
  src.SetPixels_ie48RGB(4, 1, TRGB48{1, 2, 3});
  // The destination is a platform bitmap but the 48-bit source cannot be held there, so Assign
  // moves the destination to memory instead of failing.
  dst->Assign(&src);
  EXPECT_EQ(dst->Location(), ieMemory);
  EXPECT_EQ(dst->PixelFormat(), ie48RGB);
  EXPECT_EQ(dst->GetPixels_ie48RGB(4, 1), (TRGB48{1, 2, 3}));
}

TEST_F(Locations, SixteenBitGreyMovedToThePlatformBecomesEightBit) {
  TIEBitmap bmp(3, 1, ie16g);
  // Only the high byte of each 16-bit value is kept: 0xAB12 becomes 0xAB and 0x0100 becomes 0x01.
  bmp.SetPixels_ie16g(0, 0, 0xAB12);
  bmp.SetPixels_ie16g(2, 0, 0x0100);
  ASSERT_TRUE(bmp.SetLocation(ieTBitmap));
  EXPECT_EQ(bmp.PixelFormat(), ie8g);
  EXPECT_EQ(bmp.GetPixels_ie8(0, 0), 0xAB);
  EXPECT_EQ(bmp.GetPixels_ie8(2, 0), 0x01);
}

}  // namespace
}  // namespace ie::test
