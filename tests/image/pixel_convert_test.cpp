// Conversion of rows between pixel formats, and of whole images.
#include "image/pixel_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "image/container_fixture.h"
#include "image/iebitmap.h"

namespace ie::test {
namespace {

// Copies the raw bytes of any object, so floats and 16-bit triples can be passed as byte rows in
// machine byte order.
std::vector<std::uint8_t> Bytes(const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  return {b, b + n};
}

// In 1g, 0xA0 is 1010 0000, read from the top bit: white, black, white, black. Palette index 3 is
// past the 3 entries, so it gives black.
TEST(RowTo24RGB, EveryFormatGivesItsColour) {
  const float floats[] = {0.0f, 0.5f, 1.5f, -1.0f, std::numeric_limits<float>::quiet_NaN()};
  const TRGB48 words[] = {{0x1234, 0xABCD, 0xFF00}};
  const TRGB pal[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  struct Case {
    const char* name;
    TIEPixelFormat pf;
    std::vector<std::uint8_t> src;
    std::vector<TRGB> expected;
  };
  const std::vector<Case> cases = {
      {"1g", ie1g, {0xA0}, {{255, 255, 255}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}}},
      {"8p", ie8p, {2, 0, 3}, {{7, 8, 9}, {1, 2, 3}, {0, 0, 0}}},  // 3 is beyond the palette
      {"8g", ie8g, {0, 77}, {{0, 0, 0}, {77, 77, 77}}},
      {"16g", ie16g, {0x34, 0x12, 0xFF, 0xFF}, {{0x12, 0x12, 0x12}, {255, 255, 255}}},
      {"32f", ie32f, Bytes(floats, sizeof floats), {{0, 0, 0}, {128, 128, 128}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}}},
      {"CMYK", ieCMYK, {0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 0, 128, 255, 0}, {{255, 255, 255}, {255, 255, 0}, {0, 0, 0}, {0, 127, 255}}},
      {"48RGB", ie48RGB, Bytes(words, sizeof words), {{0xFF, 0xAB, 0x12}}},
      {"32RGB", ie32RGB, {1, 2, 3, 4, 5, 6, 7, 8}, {{1, 2, 3}, {5, 6, 7}}},
      {"24RGB", ie24RGB, {1, 2, 3}, {{1, 2, 3}}},
  };
  for (const Case& c : cases) {
    std::vector<TRGB> out(c.expected.size());
    ASSERT_TRUE(RowTo24RGB(c.pf, c.src.data(), static_cast<std::int32_t>(out.size()), pal, 3, out.data())) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
  }
  TRGB dummy{};
  // ienull is rejected with false.
  EXPECT_FALSE(RowTo24RGB(ienull, nullptr, 1, nullptr, 0, &dummy));
}

// TRGB holds blue first, so {0,0,255} is red. Red's grey is 76, below the 1-bit cut, which gives
// 1g the bits 0, 1, 0, that is 0x40.
TEST(RowFrom24RGB, EveryFormatStoresItsValue) {
  const std::vector<TRGB> src = {{0, 0, 0}, {255, 255, 255}, {0, 0, 255}};  // black, white, red
  const float f[] = {0.0f, 1.0f, 76.0f / 255.0f};
  const TRGB48 w[] = {{0, 0, 0}, {65535, 65535, 65535}, {65535, 0, 0}};
  struct Case {
    const char* name;
    TIEPixelFormat pf;
    std::vector<std::uint8_t> expected;
  };
  const std::vector<Case> cases = {
      {"1g", ie1g, {0x40}},
      {"8g", ie8g, {0, 255, 76}},
      {"8p", ie8p, {0, 215, 180}},  // the colour cube: r*36 + g*6 + b
      {"16g", ie16g, {0, 0, 255, 255, 76, 76}},
      {"32f", ie32f, Bytes(f, sizeof f)},
      {"CMYK", ieCMYK, {0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 0}},
      {"48RGB", ie48RGB, Bytes(w, sizeof w)},
      {"32RGB", ie32RGB, {0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 255, 255}},
      {"24RGB", ie24RGB, {0, 0, 0, 255, 255, 255, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    // Pre-filling with 0xEE shows up any byte the converter leaves unwritten.
    std::vector<std::uint8_t> out(c.expected.size(), 0xEE);
    ASSERT_TRUE(RowFrom24RGB(c.pf, src.data(), 3, out.data())) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

// Each colour channel is a multiple of 51, so it falls exactly on a cube level; the row holds 4
// pixels at up to 8 bytes each.
TEST(RowConversion, RoundTripsThroughEveryFormatKeepTheColourTheyCanHold) {
  // Colours every format can hold exactly: greys for the grey formats, the
  // cube's levels for the palette format.
  const std::vector<TRGB> colours = {{0, 0, 0}, {51, 102, 255}, {204, 0, 153}, {255, 255, 255}};
  const std::vector<TRGB> greys = {{0, 0, 0}, {17, 17, 17}, {200, 200, 200}, {255, 255, 255}};
  TRGB cube[256];
  FillCubePalette(cube);
  struct Case {
    TIEPixelFormat pf;
    const std::vector<TRGB>* in;
  };
  const Case cases[] = {{ie8g, &greys}, {ie16g, &greys}, {ie32f, &greys}, {ie8p, &colours},
                        {ie24RGB, &colours}, {ie32RGB, &colours}, {ie48RGB, &colours}, {ieCMYK, &colours}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> row(4 * 8);
    std::vector<TRGB> back(4);
    RowFrom24RGB(c.pf, c.in->data(), 4, row.data());
    RowTo24RGB(c.pf, row.data(), 4, cube, 256, back.data());
    EXPECT_EQ(back, *c.in) << int(c.pf);
  }
}

// L is scaled to 0..255, so L 255 is white; a round trip may drift by up to 3 per channel.
TEST(CIELab, MatchesKnownColoursAndRoundTrips) {
  EXPECT_EQ(CIELabToRGB(TCIELab{255, 0, 0}), (TRGB{255, 255, 255}));
  EXPECT_EQ(CIELabToRGB(TCIELab{0, 0, 0}), (TRGB{0, 0, 0}));
  // sRGB red is L* 53.2, a* 80.1, b* 67.2.
  const TCIELab red = RGBToCIELab(TRGB{0, 0, 255});
  EXPECT_NEAR(red.l, 53.24 * 255 / 100, 1);
  EXPECT_NEAR(red.a, 80, 1);
  EXPECT_NEAR(red.b, 67, 1);
  for (TRGB c : {TRGB{30, 60, 90}, TRGB{128, 128, 128}, TRGB{90, 160, 200}}) {
    const TRGB back = CIELabToRGB(RGBToCIELab(c));
    EXPECT_NEAR(back.b, c.b, 3);
    EXPECT_NEAR(back.g, c.g, 3);
    EXPECT_NEAR(back.r, c.r, 3);
  }
}

using ImageConversion = ContainerTest;

// In each location, conversion keeps the image there, drops the palette, keeps alpha and maps
// every index through it.
TEST_F(ImageConversion, PaletteImageBecomesColourInEveryLocation) {
  for (TIELocation loc : {ieMemory, ieFile, ieTBitmap}) {
    auto bmp = MakeIn(loc, 3, 2, ie8p);
    bmp->SetPalette(1, TRGB{10, 20, 30});
    bmp->SetPalette(2, TRGB{40, 50, 60});
    bmp->Fill(1);
    bmp->SetPixels_ie8(2, 1, 2);
    bmp->SetAlpha(0, 0, 5);
    ASSERT_TRUE(ConvertTo24RGB(*bmp)) << LocationName(loc);
    EXPECT_EQ(bmp->PixelFormat(), ie24RGB);
    EXPECT_EQ(bmp->Location(), loc);
    EXPECT_EQ(bmp->PaletteLength(), 0);
    EXPECT_EQ(bmp->GetPixels_ie24RGB(0, 0), (TRGB{10, 20, 30}));
    EXPECT_EQ(bmp->GetPixels_ie24RGB(2, 1), (TRGB{40, 50, 60}));
    EXPECT_EQ(bmp->GetAlpha(0, 0), 5);
  }
}

// Grey 100 lands on the nearest cube level, 2 * 51 = 102, while red lands exactly.
TEST_F(ImageConversion, ColourImageToPaletteUsesTheCube) {
  TIEBitmap bmp(2, 1, ie24RGB);
  bmp.SetPixels_ie24RGB(0, 0, TRGB{0, 0, 255});
  bmp.SetPixels_ie24RGB(1, 0, TRGB{100, 100, 100});
  ASSERT_TRUE(bmp.SetPixelFormat(ie8p));
  EXPECT_EQ(bmp.PaletteLength(), 256);
  EXPECT_EQ(bmp.GetPalette(bmp.GetPixels_ie8(0, 0)), (TRGB{0, 0, 255}));
  EXPECT_EQ(bmp.GetPalette(bmp.GetPixels_ie8(1, 0)), (TRGB{102, 102, 102}));
}

// An ieTBitmap cannot hold 48RGB, so SetPixelFormat fails and the pixels are unchanged; an empty
// image only records the format.
TEST_F(ImageConversion, FormatThatCannotBeStoredLeavesTheImage) {
  auto bmp = MakeIn(ieTBitmap, 2, 2, ie24RGB);
  bmp->SetPixels_ie24RGB(1, 1, TRGB{1, 2, 3});
  EXPECT_FALSE(bmp->SetPixelFormat(ie48RGB));
  EXPECT_EQ(bmp->PixelFormat(), ie24RGB);
  EXPECT_EQ(bmp->GetPixels_ie24RGB(1, 1), (TRGB{1, 2, 3}));

  TIEBitmap empty;
  EXPECT_FALSE(ConvertTo24RGB(empty));
  EXPECT_TRUE(empty.SetPixelFormat(ie8g));  // only recorded
  EXPECT_EQ(empty.PixelFormat(), ie8g);
}

}  // namespace
}  // namespace ie::test
