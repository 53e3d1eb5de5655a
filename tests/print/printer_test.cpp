/*
 * Exercises the raster printer: page size in device pixels comes from the printable area and
 * resolution, and orientation swaps those sizes. The document cycle keeps each page as a white
 * bitmap, and a reset or a setup callback changes the paper. A PrintDocument whose drawing throws
 * must leave no job running and no pages. The process-wide printer starts as Letter at 600 dpi and
 * can be swapped out and back through SetPrinter.
 */
#include "print/printer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/bitmap.h"
#include "print/raster_printer.h"

namespace ie {
namespace {

TEST(RasterPrinter, DeviceCapabilitiesAndOrientation) {
  TRasterPrinter p(8.5, 11, TPaperArea{0.25, 0.25, 8, 10.5}, 600, 300);
  // The printable area, not the paper, sets the size: 8 in × 600 dpi = 4800 across and 10.5 in ×
  // 300 dpi = 3150 down.
  EXPECT_EQ(p.PageWidth(), 4800);
  EXPECT_EQ(p.PageHeight(), 3150);
  EXPECT_EQ(p.GetDeviceCaps(HORZRES), 4800);
  EXPECT_EQ(p.GetDeviceCaps(VERTRES), 3150);
  EXPECT_EQ(p.GetDeviceCaps(LOGPIXELSX), 600);
  EXPECT_EQ(p.GetDeviceCaps(LOGPIXELSY), 300);
  EXPECT_EQ(p.GetDeviceCaps(12345), 0);
  p.Orientation = poLandscape;
  // Landscape swaps both the page sizes and the two resolutions.
  EXPECT_EQ(p.PageWidth(), 3150);
  EXPECT_EQ(p.GetDeviceCaps(LOGPIXELSX), 300);
  p.ResetToDefaults();
  EXPECT_EQ(p.Orientation, poPortrait);
  // A zero paper side or a negative resolution is refused at construction.
  EXPECT_THROW(TRasterPrinter(0, 11, 600, 600), EPrinter);
  EXPECT_THROW(TRasterPrinter(8, 11, 600, -1), EPrinter);
}

TEST(RasterPrinter, JobsKeepTheirPagesAsWhiteBitmaps) {
  TRasterPrinter p(1, 0.5, 20, 20);
  // Outside a job there is no canvas and nothing to end.
  EXPECT_THROW(p.Canvas(), EPrinter);
  EXPECT_THROW(p.EndDoc(), EPrinter);
  p.BeginDoc();
  EXPECT_THROW(p.BeginDoc(), EPrinter);
  EXPECT_EQ(p.Canvas().GetDeviceCaps(HORZRES), 20);
  EXPECT_EQ(p.Canvas().GetDeviceCaps(LOGPIXELSY), 20);
  p.NewPage();
  p.EndDoc();
  ASSERT_EQ(p.Pages().size(), 2u);
  const TBitmap& page = *p.Pages()[1];
  EXPECT_EQ(page.Width(), 20);
  EXPECT_EQ(page.Height(), 10);
  EXPECT_EQ(page.PixelFormat(), pf24bit);
  // 1 × 0.5 inch at 20 dpi gives 20 × 10 pixels; byte 59 of row 9 is the last byte of the last
  // pixel (20 × 3 = 60 bytes), still white.
  EXPECT_EQ(page.ScanLine(9)[59], 255);
}

TEST(RasterPrinter, AnErrorInsideAJobAbortsIt) {
  TRasterPrinter p(1, 1, 10, 10);
  EXPECT_THROW(PrintDocument(p, [] { throw std::runtime_error("drawing failed"); }),
               std::runtime_error);
  // The exception passes through, yet the job is aborted and its pages are dropped.
  EXPECT_FALSE(p.Printing());
  EXPECT_TRUE(p.Pages().empty());
  PrintDocument(p, [] {});  // a new job starts cleanly
  EXPECT_EQ(p.Pages().size(), 1u);
}

TEST(RasterPrinter, ResetKeepsTheJobAndSetupChangesThePaper) {
  TRasterPrinter p(8.5, 11, 600, 600);
  p.Copies = 3;
  p.Orientation = poLandscape;
  p.Title = "job";
  // ResetPrinter keeps the job settings; only ResetToDefaults puts copies and orientation back.
  ResetPrinter(p);
  EXPECT_EQ(p.Copies, 3);
  EXPECT_EQ(p.Orientation, poLandscape);
  EXPECT_EQ(p.Title, "job");
  p.ResetToDefaults();
  EXPECT_EQ(p.Copies, 1);
  EXPECT_EQ(p.Orientation, poPortrait);

  EXPECT_FALSE(p.Setup()) << "no setup to show";
  p.OnSetup = [](TRasterPrinter& r) {
    r.SetPaper(11, 17, TPaperArea{0, 0, 11, 17}, 300, 300);
    return true;
  };
  EXPECT_TRUE(p.Setup());
  EXPECT_EQ(p.PageWidth(), 3300);
  EXPECT_EQ(p.PageHeight(), 5100);
  EXPECT_THROW(p.SetPaper(0, 1, TPaperArea{0, 0, 1, 1}, 300, 300), EPrinter);
  EXPECT_EQ(p.PageWidth(), 3300) << "a refused paper changes nothing";
  p.BeginDoc();
  EXPECT_THROW(p.SetPaper(1, 1, TPaperArea{0, 0, 1, 1}, 300, 300), EPrinter);
  p.Abort();
  // A reset brings back the printer's own paper and resolution.
  p.ResetToDefaults();
  // The printer's own paper is 8.5 × 11 at 600 dpi: 5100 × 6600.
  EXPECT_EQ(p.PageWidth(), 5100);
  EXPECT_EQ(p.PageHeight(), 6600);
  EXPECT_EQ(p.GetDeviceCaps(LOGPIXELSX), 600);
}

TEST(GlobalPrinter, LetterAt600DpiUntilReplaced) {
  EXPECT_EQ(Printer().PageWidth(), 5100);
  EXPECT_EQ(Printer().PageHeight(), 6600);
  auto old = SetPrinter(std::make_unique<TRasterPrinter>(4, 6, 100, 100));
  EXPECT_EQ(Printer().PageWidth(), 400);
  auto mine = SetPrinter(std::move(old));
  EXPECT_EQ(mine->PageWidth(), 400);
  EXPECT_EQ(Printer().PageWidth(), 5100);
  // Passing null brings back the built-in Letter printer.
  SetPrinter(nullptr);
  EXPECT_EQ(Printer().PageHeight(), 6600);
}

}  // namespace
}  // namespace ie
