// Pictures with transparency as they print: blended over white paper on the
// page, whichever way the page is drawn, and in the dialog's page preview;
// the loaded picture itself keeps its colours and alpha.
#include "image/on_paper.h"

#include <gtest/gtest.h>

#include <memory>

#include "image/iebitmap.h"
#include "platform/bitmap.h"
#include "print/print_image.h"
#include "print/raster_printer.h"

namespace ie {
namespace {

TRGB PixelAt(TBitmap& bmp, int x, int y) {
  const std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
  return TRGB{p[0], p[1], p[2]};
}

constexpr TRGB kWhite{255, 255, 255};

// Colour (x, y) at alpha 255, 0, 128, 64 or 200 by column: what the
// readers leave in the container for a picture with transparency.
constexpr std::uint8_t kAlphas[] = {255, 0, 128, 64, 200};
TRGB Colour(int x, int y) {
  return TRGB{static_cast<std::uint8_t>(20 + 40 * x), static_cast<std::uint8_t>(200 - 30 * y),
              static_cast<std::uint8_t>(90 + 7 * x * y)};
}
TRGB Blended(int x, int y) {
  const TRGB c = Colour(x, y);
  const std::uint8_t a = kAlphas[x];
  // The exact blend over white, rounded, written out independently.
  const auto on = [a](int v) { return static_cast<std::uint8_t>((v * a + 255 * (255 - a) + 127) / 255); };
  return TRGB{on(c.b), on(c.g), on(c.r)};
}

std::unique_ptr<TIEBitmap> WithAlpha() {
  auto img = std::make_unique<TIEBitmap>(5, 3, ie24RGB);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      img->SetPixels_ie24RGB(x, y, Colour(x, y));
      img->SetAlpha(x, y, kAlphas[x]);
    }
  return img;
}

TEST(OnPaper, BlendsEachPixelOverWhiteAndLeavesThePictureAlone) {
  auto img = WithAlpha();
  ASSERT_TRUE(ShowsPaper(*img));
  TIEBitmap out;
  ASSERT_TRUE(CompositeOnPaper(*img, out));
  EXPECT_EQ(out.PixelFormat(), ie24RGB);
  EXPECT_FALSE(out.HasAlphaChannel());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(out.GetPixels_ie24RGB(x, y), Blended(x, y)) << x << "," << y;
      EXPECT_EQ(img->GetPixels_ie24RGB(x, y), Colour(x, y)) << x << "," << y;
      EXPECT_EQ(img->GetAlpha(x, y), kAlphas[x]);
    }
  EXPECT_EQ(out.GetPixels_ie24RGB(0, 2), Colour(0, 2));  // opaque: unchanged
  EXPECT_EQ(out.GetPixels_ie24RGB(1, 2), kWhite);        // transparent: paper
}

TEST(OnPaper, OpaquePicturesShowNoPaper) {
  TIEBitmap plain(4, 2, ie24RGB);
  EXPECT_FALSE(ShowsPaper(plain));
  TIEBitmap full(4, 2, ie24RGB);
  full.AlphaChannel()->Fill(255);  // a channel, every value opaque
  ASSERT_TRUE(full.HasAlphaChannel());
  EXPECT_FALSE(ShowsPaper(full));
  full.SetAlpha(3, 1, 254);
  EXPECT_TRUE(ShowsPaper(full));
}

TEST(OnPaper, PalettesKeepTheirIndicesWhenEachIndexHasOneAlpha) {
  // A GIF's transparent index: the palette entry becomes white, the
  // indices stay, so the picture is reduced as palettes are.
  TIEBitmap gif(3, 2, ie8p);
  gif.SetPalette(0, TRGB{10, 20, 30});
  gif.SetPalette(1, TRGB{200, 100, 0});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      gif.SetPixels_ie8(x, y, static_cast<std::uint8_t>((x + y) % 2));
      gif.SetAlpha(x, y, (x + y) % 2 ? 0 : 255);
    }
  TIEBitmap out;
  ASSERT_TRUE(CompositeOnPaper(gif, out));
  ASSERT_EQ(out.PixelFormat(), ie8p);
  EXPECT_EQ(out.GetPalette(0), (TRGB{10, 20, 30}));
  EXPECT_EQ(out.GetPalette(1), kWhite);
  EXPECT_EQ(out.GetPixels_ie8(1, 0), 1);
  EXPECT_EQ(gif.GetPalette(1), (TRGB{200, 100, 0}));

  // One index at two alphas cannot be one palette entry: colour instead.
  gif.SetAlpha(2, 0, 128);  // index 0, elsewhere opaque
  TIEBitmap mixed;
  ASSERT_TRUE(CompositeOnPaper(gif, mixed));
  ASSERT_EQ(mixed.PixelFormat(), ie24RGB);
  EXPECT_EQ(mixed.GetPixels_ie24RGB(0, 0), (TRGB{10, 20, 30}));
  EXPECT_EQ(mixed.GetPixels_ie24RGB(2, 0), (TRGB{132, 137, 142}));
  EXPECT_EQ(mixed.GetPixels_ie24RGB(1, 0), kWhite);
}

TEST(OnPaper, GreyAndBilevelPicturesAndOneBitMasks) {
  TIEBitmap grey(2, 1, ie8g);
  grey.SetPixels_ie8(0, 0, 0);
  grey.SetPixels_ie8(1, 0, 100);
  grey.SetAlpha(0, 0, 51);  // a fifth black
  grey.SetAlpha(1, 0, 255);
  TIEBitmap out;
  ASSERT_TRUE(CompositeOnPaper(grey, out));
  EXPECT_EQ(out.GetPixels_ie24RGB(0, 0), (TRGB{204, 204, 204}));
  EXPECT_EQ(out.GetPixels_ie24RGB(1, 0), (TRGB{100, 100, 100}));

  // A 1-bit channel: set bits opaque, clear ones transparent.
  TIEBitmap bw(9, 1, ie1g);
  for (int x = 0; x < 9; ++x) bw.SetPixels_ie1g(x, 0, false);  // black
  auto mask = std::make_unique<TIEBitmap>(9, 1, ie1g);
  for (int x = 0; x < 9; ++x) mask->SetPixels_ie1g(x, 0, x != 8);
  bw.SetAlphaChannel(std::move(mask));
  ASSERT_TRUE(ShowsPaper(bw));
  TIEBitmap bwOut;
  ASSERT_TRUE(CompositeOnPaper(bw, bwOut));
  EXPECT_EQ(bwOut.GetPixels_ie24RGB(7, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(bwOut.GetPixels_ie24RGB(8, 0), kWhite);
}

// The page at 300 dpi with the picture at 300 dpi: one device pixel a
// picture pixel, drawn by the device's stretch; at a ninth of that the
// picture is reduced by our filter. Both show the blend, not the colours.
TEST(OnPaper, ThePrintedPageShowsThePictureOnPaper) {
  auto img = WithAlpha();
  TRasterPrinter printer(1, 1, 300, 300);
  PrintDocument(printer, [&] {
    PrintImage(TPrintSource{img.get(), 300, 300, rfFastLinear}, &printer.Canvas(), 0, 0, 0, 0, ievpTOP, iehpLEFT,
               iesNORMAL, 0, 0, 1);
  });
  ASSERT_EQ(printer.Pages().size(), 1u);
  TBitmap& page = *printer.Pages()[0];
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(PixelAt(page, x, y), Blended(x, y)) << x << "," << y;
  EXPECT_EQ(img->GetAlpha(1, 0), 0);  // printing changed nothing of the picture

  // Reduced: a transparent picture of any colour prints as paper.
  TIEBitmap black(90, 90, ie24RGB);
  black.Fill(0);
  black.AlphaChannel()->Fill(0);
  TRasterPrinter small(1, 1, 30, 30);
  PrintDocument(small, [&] {
    PrintImage(TPrintSource{&black, 300, 300, rfFastLinear}, &small.Canvas(), 0, 0, 0, 0, ievpTOP, iehpLEFT,
               iesFITTOPAGE, 0, 0, 1);
  });
  TBitmap& reduced = *small.Pages()[0];
  for (int y = 0; y < 30; y += 7)
    for (int x = 0; x < 30; x += 7) EXPECT_EQ(PixelAt(reduced, x, y), kWhite) << x << "," << y;
}

TEST(OnPaper, TheDialogsPreviewShowsThePaperToo) {
  // A logo drawn on a transparent black canvas: a blue square in the
  // middle, nothing around it.
  TIEBitmap logo(60, 40, ie24RGB);
  logo.Fill(0);
  logo.AlphaChannel()->Fill(0);
  for (int y = 10; y < 30; ++y)
    for (int x = 20; x < 40; ++x) {
      logo.SetPixels_ie24RGB(x, y, TRGB{220, 120, 30});
      logo.SetAlpha(x, y, 255);
    }
  TRasterPrinter printer(8.5, 11, 100, 100);
  TBitmap dest;
  PreviewPrintImage(TPrintSource{&logo, 100, 100, rfFastLinear}, dest, 309, 328, &printer, 1, 1, 1, 1, ievpCENTER,
                    iehpCENTER, iesFITTOPAGE, 0, 0, 1);
  ASSERT_GT(dest.Width(), 100);
  // Down the middle column of the picture's box (6.5 x 4.33 inches,
  // centred): paper, the blue square, paper; never black.
  int blue = 0;
  for (int y = dest.Height() / 2 - 55; y < dest.Height() / 2 + 55; ++y) {
    const TRGB p = PixelAt(dest, dest.Width() / 2, y);
    EXPECT_NE(p, (TRGB{0, 0, 0})) << y;
    if (p == TRGB{220, 120, 30}) ++blue;
  }
  EXPECT_GT(blue, 10);
}

}  // namespace
}  // namespace ie
