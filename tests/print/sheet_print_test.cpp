#include "print/sheet_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "image/iebitmap.h"
#include "image/orientation.h"
#include "platform/bitmap.h"
#include "print/raster_printer.h"

namespace ie {
namespace {

// A picture whose every pixel differs from its neighbours.
std::unique_ptr<TIEBitmap> Picture(std::int32_t w, std::int32_t h) {
  auto image = std::make_unique<TIEBitmap>();
  EXPECT_TRUE(image->Allocate(w, h, ie24RGB));
  for (std::int32_t y = 0; y < h; ++y)
    for (std::int32_t x = 0; x < w; ++x) {
      std::uint8_t* p = image->GetScanLine(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(x * 7 + 1);
      p[1] = static_cast<std::uint8_t>(y * 5 + 2);
      p[2] = static_cast<std::uint8_t>(x * y + 3);
    }
  return image;
}

std::unique_ptr<TBitmap> WhitePage(int w, int h, int dpi) {
  auto page = std::make_unique<TBitmap>();
  page->SetPixelFormat(pf24bit);
  page->SetSize(w, h);
  page->Canvas().Brush = TBrush{clWhite, bsSolid};
  page->Canvas().FillRect(TRect{0, 0, w, h});
  page->BitmapCanvas().PixelsPerInchX = page->BitmapCanvas().PixelsPerInchY = dpi;
  return page;
}

std::uint32_t At(TBitmap& b, int x, int y) {
  const std::uint8_t* p = b.ScanLine(y) + 3 * x;
  return p[0] | p[1] << 8 | p[2] << 16;
}

bool Inside(const TDeviceRect& r, int x, int y) {
  return x >= r.X && x < r.X + r.Width && y >= r.Y && y < r.Y + r.Height;
}

// Each cell of a sheet holds its picture as PrintImageInRect draws that
// picture alone at its box (turned first when it turns), clipped to the
// cell; outside the cells the paper is white but for the cut marks.
TEST(SheetPrint, EachCellIsItsPictureDrawnAloneAndClipped) {
  constexpr int kDpi = 50;
  const auto wide = Picture(120, 50), tall = Picture(40, 90), small = Picture(9, 7);
  std::vector<TSheetPicture> pictures(3);
  pictures[0].Source.Image = wide.get();
  pictures[1].Source.Image = tall.get();
  pictures[2].Source.Image = small.get();
  pictures[0].Offset = TCellOffset{0.5, 0};
  pictures[1].Offset = TCellOffset{0, -1};
  const auto lookup = [&](std::int32_t i) { return &pictures.at(static_cast<std::size_t>(i)); };

  const struct {
    const char* name;
    TSheetLayout layout;
  } cases[] = {
      {"3x1 grid, crop", {.Kind = skGrid, .Columns = 3, .Rows = 1, .Gap = 0.2, .Fill = sfCrop, .CutMarks = true}},
      {"1x3 grid, fit", {.Kind = skGrid, .Columns = 1, .Rows = 3, .Gap = 0.1, .CutMarks = true}},
      {"2x3 in photos, crop, two copies",
       {.Kind = skPhotoSize, .PhotoWidth = 2, .PhotoHeight = 3, .Fill = sfCrop, .Copies = 2, .CutMarks = true}},
      {"2x2 in photos, fit", {.Kind = skPhotoSize, .PhotoWidth = 2, .PhotoHeight = 2, .Gap = 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TSheetJob job = PlanSheets(c.layout, TMargins{0.3, 0.2, 0.1, 0.4}, pictures.size(), 8.5, 11, kDpi, kDpi);
    for (std::size_t s = 0; s < job.Sheets.size(); ++s) {
      const auto sheet = WhitePage(425, 550, kDpi);
      DrawSheet(job, s, lookup, sheet->Canvas(), kDpi, kDpi, 1);
      std::vector<TDeviceRect> cells;
      for (const TInchRect& cell : job.Cells.Cells) cells.push_back(DeviceRect(kDpi, kDpi, cell));
      std::vector<bool> covered(425 * 550, false);
      for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::int32_t held = job.Sheets[s][i];
        if (held < 0) continue;
        const TSheetPicture& p = pictures[static_cast<std::size_t>(held)];
        const TCellPicture placed = SheetCellPicture(job, i, p, kDpi, kDpi);
        TIEBitmap upright(p.Source.Image);
        if (placed.Turned) {
          ASSERT_TRUE(ApplyExifOrientation(upright, kQuarterTurn));
        }
        TPrintSource alone;
        alone.Image = &upright;
        const auto want = WhitePage(425, 550, kDpi);
        PrintImageInRect(alone, want->Canvas(), CellPictureRect(placed, kDpi, kDpi), 1);
        int differ = 0;
        for (int y = cells[i].Y; y < cells[i].Y + cells[i].Height; ++y)
          for (int x = cells[i].X; x < cells[i].X + cells[i].Width; ++x) {
            differ += At(*sheet, x, y) != At(*want, x, y);
            covered[static_cast<std::size_t>(y * 425 + x)] = true;
          }
        EXPECT_EQ(differ, 0) << "cell " << i;
      }
      // Outside the cells: white, or black where a cut mark runs.
      std::vector<TDeviceRect> marks;
      if (c.layout.CutMarks)
        for (std::size_t i = 0; i < cells.size(); ++i)
          if (job.Sheets[s][i] >= 0)
            for (const TDeviceRect& m : CutMarks(cells[i], cells, 425, 550, DeviceRect(kDpi, kDpi, {0, 0, 0.125, 0}).Width))
              marks.push_back(m);
      int wrong = 0, black = 0;
      for (int y = 0; y < 550; ++y)
        for (int x = 0; x < 425; ++x) {
          if (covered[static_cast<std::size_t>(y * 425 + x)]) continue;
          const bool mark = std::any_of(marks.begin(), marks.end(), [&](const TDeviceRect& m) { return Inside(m, x, y); });
          black += mark;
          wrong += At(*sheet, x, y) != (mark ? 0u : 0xFFFFFFu);
        }
      EXPECT_EQ(wrong, 0) << "sheet " << s;
      if (c.layout.CutMarks) {
        EXPECT_GT(black, 0);
      }
    }
  }
}

// A caption band at the foot of each cell: the picture keeps above it,
// and the caller's drawer is given the band of each picture on the sheet.
TEST(SheetPrint, CaptionsHaveTheirBandUnderThePicture) {
  constexpr int kDpi = 40;
  const auto picture = Picture(50, 80);
  TSheetPicture p;
  p.Source.Image = picture.get();
  const TSheetLayout layout{
      .Kind = skGrid, .Columns = 2, .Rows = 2, .Fill = sfCrop, .Copies = 3, .CaptionHeight = 0.5};
  const TSheetJob job = PlanSheets(layout, TMargins{0.5, 0.5, 0.5, 0.5}, 1, 8.5, 11, kDpi, kDpi);
  const auto sheet = WhitePage(340, 440, kDpi);
  std::vector<TDeviceRect> bands;
  DrawSheet(job, 0, [&](std::int32_t) { return &p; }, sheet->Canvas(), kDpi, kDpi, 1,
            [&](TCanvas&, std::int32_t picture, const TDeviceRect& band, const TDeviceRect& box) {
              EXPECT_EQ(picture, 0);
              EXPECT_GT(box.Y + box.Height, band.Y);  // cropped: the box overflows into the band...
              bands.push_back(band);
            });
  ASSERT_EQ(bands.size(), 3u);
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const TInchRect& cell = job.Cells.Cells[i];
    EXPECT_EQ(bands[i], DeviceRect(kDpi, kDpi, TInchRect{cell.X, cell.Y + cell.Height - 0.5, cell.Width, 0.5}));
    // ...but the picture fills the cell down to the band, and not into it.
    const TDeviceRect above = DeviceRect(kDpi, kDpi, PictureArea(cell, layout));
    for (int x = above.X; x < above.X + above.Width; ++x) {
      EXPECT_NE(At(*sheet, x, above.Y + above.Height - 1), 0xFFFFFFu) << x;
      for (int y = bands[i].Y; y < bands[i].Y + bands[i].Height; ++y) EXPECT_EQ(At(*sheet, x, y), 0xFFFFFFu) << x << "," << y;
    }
  }
}

// Stored pixels turned by an orientation and then a quarter are those the
// composed orientation gives: a JPEG's own data can be placed turned.
TEST(SheetPrint, QuarterTurnedComposesWithEveryOrientation) {
  const auto stored = Picture(5, 3);
  for (int o = 1; o <= 8; ++o) {
    TIEBitmap twice(stored.get()), once(stored.get());
    ASSERT_TRUE(ApplyExifOrientation(twice, o));
    ASSERT_TRUE(ApplyExifOrientation(twice, kQuarterTurn));
    ASSERT_TRUE(ApplyExifOrientation(once, QuarterTurned(o)));
    ASSERT_EQ(twice.Width(), once.Width()) << o;
    ASSERT_EQ(twice.Height(), once.Height()) << o;
    for (int y = 0; y < once.Height(); ++y)
      EXPECT_EQ(std::memcmp(twice.GetScanLine(y), once.GetScanLine(y), 3u * once.Width()), 0) << o << " row " << y;
  }
}

// The preview draws the job's cells, those planned on the printer's page,
// at its own resolution, not cells planned anew on the preview's page
// (4.04 x 6.06 inches here: its pixels over its truncated resolution).
TEST(SheetPrint, PreviewShowsThePrintedCells) {
  TRasterPrinter printer(4, 6, 600, 600);
  const auto picture = Picture(30, 20);
  TSheetPicture p;
  p.Source.Image = picture.get();
  const TSheetLayout layout{.Kind = skGrid, .Columns = 2, .Rows = 2, .Fill = sfCrop, .Copies = 4};
  const TSheetJob job = PlanSheets(layout, TMargins{}, 1, &printer);
  ASSERT_EQ(job.Cells.Cells.size(), 4u);
  TBitmap preview;
  PreviewSheet(job, 0, [&](std::int32_t) { return &p; }, preview, 203, 303, &printer, 1);
  // The same cells at the preview's resolution.
  const int dpi = static_cast<int>(600 * PreviewScale(203, 303, 2400, 3600));
  ASSERT_GT(dpi, 0);
  const auto want = WhitePage(preview.Width(), preview.Height(), dpi);
  DrawSheet(job, 0, [&](std::int32_t) { return &p; }, want->Canvas(), dpi, dpi, 1);
  // The margin frame (at the page's edge) inverts what lies under it.
  const TRect frame = MarginFrame(TPreviewGeometry{preview.Width(), preview.Height(), dpi, dpi}, job.Margins);
  int compared = 0;
  for (const TInchRect& cell : job.Cells.Cells) {
    const TDeviceRect d = DeviceRect(dpi, dpi, cell);
    ASSERT_LE(d.Y + d.Height, preview.Height());
    for (int y = d.Y; y < d.Y + d.Height; ++y)
      for (int x = d.X; x < d.X + d.Width; ++x) {
        if (x == frame.Left || x == frame.Right - 1 || y == frame.Top || y == frame.Bottom - 1) continue;
        ASSERT_EQ(At(preview, x, y), At(*want, x, y)) << x << "," << y;
        ++compared;
      }
  }
  EXPECT_GT(compared, 1000);
}

}  // namespace
}  // namespace ie
