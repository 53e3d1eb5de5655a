/*
 * Checks the PWG raster canvas against a reference bitmap. The same drawing goes to both, and the
 * canvas's output is read back through libcups. Each row must then match a white sheet with the
 * reference pasted at the printable area's offset, in colour or converted to grey. A second test
 * checks that a folder where no file can be created raises EPrinter naming the file's description.
 */
#include "print/pages/pwg_canvas.h"

#include <cups/raster.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "image/ietypes.h"
#include "image/pixel_convert.h"
#include "platform/bitmap.h"
#include "print/printer.h"
#include "print/pages/page_reading.h"
#include "random_dib.h"

namespace ie {
namespace {

using test::ReadRaster;
using test::TRasterPage;
using test::Written;

// The same drawing on any canvas: fills, outlines (inverting and dashed
// pens too) and stretches of DIBs of every depth, some reaching past the
// page's edges. `seed` varies it.
void Draw(TCanvas& c, int seed) {
  // seed shifts the colours and positions, so the two pages of one job differ.
  c.Brush.Color = static_cast<TColor>(0x3060C0 + seed);
  c.FillRect(TRect{-5, 3, 20, 19});
  for (int bits : {1, 4, 8, 24, 32}) {
    // Widths of 10, 13, 12, 13 and 11 for 1, 4, 8, 24 and 32 bits; whole-byte depths are top-down,
    // the others bottom-up.
    const test::TDib dib(9 + bits % 5, 7 + seed, bits, bits % 8 == 0);
    const int w = dib.header.biWidth, h = std::abs(dib.header.biHeight);
    // The source skips the first column and row (w - 2 by h - 1 from 1, 1). For 1 bit and seed 0,
    // the destination is 14 x 31 at -5, -7, past the top and left edges.
    c.StretchDIBits(bits - 6, 2 * bits - 9 + seed, 13 + bits, 31 - bits / 2, 1, 1, w - 2, h - 1, dib.bits,
                    dib.header, dib.colors.data(), DIB_RGB_COLORS, SRCCOPY);
  }
  const test::TDib big(8, 6, 24, false);
  // An 8 x 6 picture stretched to 25 x 50, starting 7 rows above the page.
  c.StretchDIBits(20, -7, 25, 50, 0, 0, 8, 6, big.bits, big.header, nullptr, DIB_RGB_COLORS, SRCCOPY);
  // Clipped, across several bands: a picture cropped to its cell.
  c.ClipRect = TRect{3, 4 + seed, 22, 26};
  c.StretchDIBits(-2, -5, 40, 45, 0, 0, 8, 6, big.bits, big.header, nullptr, DIB_RGB_COLORS, SRCCOPY);
  c.Brush.Color = static_cast<TColor>(0x10E0A0);
  c.FillRect(TRect{0, 20, 30, 29});
  c.ClipRect.reset();
  c.Pen = TPen{clBlack, pmNot, psDash, 1};
  c.Brush.Style = bsClear;
  c.Rectangle(2, 27, 25, 1);
  c.Pen = TPen{static_cast<TColor>(0x00FF00), pmCopy, psSolid, 1};
  c.Brush = TBrush{static_cast<TColor>(0x808080), bsSolid};
  c.Rectangle(18, 10 + seed, 26, 26);
}

TEST(PwgCanvas, PagesAreTheRasterCanvasPixelsOnTheSheet) {
  TPwgPageGeometry g;
  g.PaperWidth = 36, g.PaperHeight = 33;  // points: at 72 dpi, pixels
  g.SheetWidth = 36, g.SheetHeight = 33;
  // Printable area of 30 x 29 at (3, 2) on a 36 x 33 sheet; the rows and columns outside it must
  // come back white.
  g.Left = 3, g.Top = 2, g.Width = 30, g.Height = 29;
  g.Dpi = 72;
  // The second form also wants the last page first.
  for (const TPwgForm form : {TPwgForm{false, false, false, false}, TPwgForm{true, true, true, true}}) {
    // Bands of 7 rows: every operation crosses several.
    TPwgCanvas canvas(g, form, "/tmp", "the test's raster", 7);
    // References cover the printable area only, in 24 bits.
    TBitmap want[2];
    for (int page = 0; page < 2; ++page) {
      want[page].SetPixelFormat(pf24bit);
      want[page].SetSize(g.Width, g.Height);
      TBitmapCanvas& ref = want[page].BitmapCanvas();
      ref.Brush = TBrush{clWhite, bsSolid};
      ref.FillRect(TRect{0, 0, g.Width, g.Height});
      // The canvas starts on its first page; only the second needs NewPage.
      if (page == 1) canvas.NewPage();
      Draw(ref, page * 3);
      Draw(canvas, page * 3);
    }
    const std::vector<TRasterPage> pages = ReadRaster(Written(canvas));
    ASSERT_EQ(pages.size(), 2u);
    for (int page = 0; page < 2; ++page) {
      // With Reverse the raster holds the last page first.
      const TRasterPage& got = pages[static_cast<std::size_t>(form.Reverse ? 1 - page : page)];
      const cups_page_header2_t& h = got.Header;
      EXPECT_EQ(h.cupsWidth, 36u);
      EXPECT_EQ(h.cupsHeight, 33u);
      EXPECT_EQ(h.HWResolution[0], 72u);
      EXPECT_EQ(h.PageSize[0], 36u);
      EXPECT_EQ(h.PageSize[1], 33u);
      EXPECT_EQ(h.cupsColorSpace, form.Grey ? CUPS_CSPACE_SW : CUPS_CSPACE_SRGB);
      EXPECT_EQ(h.Duplex, form.Duplex ? 1u : 0u);
      EXPECT_EQ(h.Tumble, form.Tumble ? 1u : 0u);
      int wrong = 0;
      for (int y = 0; y < g.SheetHeight; ++y) {
        const std::vector<std::uint8_t>& row = got.Rows[static_cast<std::size_t>(y)];
        std::vector<TRGB> sheet(static_cast<std::size_t>(g.SheetWidth), TRGB{255, 255, 255});
        // Example: y = 1 lies above Top = 2 and stays all white; y = 2 takes reference row 0 into
        // columns 3 to 32.
        if (y >= g.Top && y < g.Top + g.Height)
          std::memcpy(&sheet[static_cast<std::size_t>(g.Left)], want[page].ScanLine(y - g.Top), 3u * g.Width);
        std::vector<std::uint8_t> expect(row.size());
        if (form.Grey) {
          // Grey rows are the library's own 24-bit to 8-bit grey conversion of the expected sheet,
          // one byte a pixel.
          RowFrom24RGB(ie8g, sheet.data(), g.SheetWidth, expect.data());
        } else {
          for (std::size_t x = 0; x < sheet.size(); ++x) {
            expect[3 * x] = sheet[x].r;
            expect[3 * x + 1] = sheet[x].g;
            expect[3 * x + 2] = sheet[x].b;
          }
        }
        // Counts whole rows that differ, not pixels.
        wrong += row != expect;
      }
      EXPECT_EQ(wrong, 0) << "rows differ on page " << page + 1 << (form.Grey ? " (grey)" : " (colour)");
    }
  }
}

TEST(PwgCanvas, AFolderThatTakesNoFileIsToldByName) {
  TPwgPageGeometry g;
  g.SheetWidth = g.SheetHeight = g.Width = g.Height = 10;
  try {
    // The description given here must appear in the error's text after "Cannot create ".
    TPwgCanvas canvas(g, TPwgForm{}, "/nonexistent/folder", "the job's file in \"/nonexistent/folder\"");
    FAIL() << "no error";
  } catch (const EPrinter& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot create the job's file in \"/nonexistent/folder\""), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace ie
