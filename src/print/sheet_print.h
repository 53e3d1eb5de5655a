// Printing sheets of several pictures: the job's plan (its cells, and
// which picture each cell of each sheet holds), a sheet drawn on any
// canvas, and its reduced picture for the print dialog, by the same
// arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "print/print_image.h"
#include "print/sheet_layout.h"

namespace ie {

class TBitmap;
class TCanvas;
class TPrinter;

// A picture of a sheet job: what prints, and where it lies in a cell it
// overflows (crop).
struct TSheetPicture {
  TPrintSource Source;
  TCellOffset Offset;
};

// The job: its layout, its cells (in inches from the printable area's
// corner, the same on every sheet), and per sheet the picture of each
// cell (-1: none).
struct TSheetJob {
  TSheetLayout Layout;
  TMargins Margins;
  TSheetCells Cells;
  std::vector<std::vector<std::int32_t>> Sheets;
};

// The plan for `pictures` pictures on the printer's pages (none: the
// global printer). ESheetLayout when the layout cannot be made there.
TSheetJob PlanSheets(const TSheetLayout& layout, const TMargins& margins, std::size_t pictures,
                     TPrinter* printer);
// The same on a page of pageWidth x pageHeight inches at dpiX x dpiY.
TSheetJob PlanSheets(const TSheetLayout& layout, const TMargins& margins, std::size_t pictures,
                     double pageWidth, double pageHeight, int dpiX, int dpiY);

// The picture of sheet job `picture`, when it is at hand (null: none, and
// its cells stay blank). Asked cell by cell, in order; what it returns is
// used only until it is asked again, so a caller may hold one picture at
// a time.
using TSheetPictures = std::function<const TSheetPicture*(std::int32_t picture)>;

// Draws the caption of picture `picture` in `band` (device pixels), the
// foot of its cell that the layout keeps for it (CaptionHeight), under the
// picture's box: the caller's, as text needs a font.
using TCaptionDraw =
    std::function<void(TCanvas& canvas, std::int32_t picture, const TDeviceRect& band, const TDeviceRect& box)>;

// Where picture `p` lies in cell `cell` of the job, in inches (its Cell is
// the part of the cell above the caption band): for a dialog that shows
// the cells and lets the user drag a cropped picture.
TCellPicture SheetCellPicture(const TSheetJob& job, std::size_t cell, const TSheetPicture& p, int dpiX, int dpiY);

// Sheet `sheet` drawn on `canvas` at dpiX x dpiY: each picture in its
// cell, cropped ones clipped to it, then the cut marks and the captions.
// Copies of a picture on the sheet are drawn from one turned copy when
// they turn.
void DrawSheet(const TSheetJob& job, std::size_t sheet, const TSheetPictures& pictures, TCanvas& canvas,
               int dpiX, int dpiY, double gamma, const TCaptionDraw& caption = {});

// Sheet `sheet` drawn on the current page of the printer's canvas (none:
// the global printer's) at its resolution.
void PrintSheet(const TSheetJob& job, std::size_t sheet, const TSheetPictures& pictures, TCanvas* canvas,
                double gamma, const TCaptionDraw& caption = {});

// `dest` redrawn as the reduced picture of sheet `sheet` on the printer's
// page (none: the global printer), as PreviewPrintImage draws a page.
void PreviewSheet(const TSheetJob& job, std::size_t sheet, const TSheetPictures& pictures, TBitmap& dest,
                  std::int32_t maxWidth, std::int32_t maxHeight, TPrinter* printer, double gamma,
                  const TCaptionDraw& caption = {});

}  // namespace ie
