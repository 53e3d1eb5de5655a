/*
 * Holds a paper size, printable area and resolution, and during a job a list of white 24-bit
 * bitmaps, one per page. BeginDoc clears the old pages and makes the first one, NewPage adds
 * another, and Canvas draws on the newest. EndDoc keeps the pages for Pages(), while Abort drops
 * them. Check compares each call with the printing state, so during a job a paper change, a reset
 * or a second BeginDoc throws EPrinter. Landscape swaps the axes in every size the printer
 * reports.
 */
#include "print/raster_printer.h"

#include <utility>

#include "print/print_layout.h"

namespace ie {

TRasterPrinter::TRasterPrinter(double paperWidth, double paperHeight, int dpiX, int dpiY)
    : TRasterPrinter(paperWidth, paperHeight, TPaperArea{0, 0, paperWidth, paperHeight}, dpiX,
                     dpiY) {}

TRasterPrinter::TRasterPrinter(double paperWidth, double paperHeight, const TPaperArea& printable,
                               int dpiX, int dpiY)
    : fDefault{paperWidth, paperHeight, printable, dpiX, dpiY} {
  // The values kept as fDefault pass the same checks here, so invalid defaults make the
  // constructor throw EPrinter.
  SetPaper(paperWidth, paperHeight, printable, dpiX, dpiY);
}

void TRasterPrinter::SetPaper(double paperWidth, double paperHeight, const TPaperArea& printable,
                              int dpiX, int dpiY) {
  Check(false, "Printing in progress");
  // Written as a negated conjunction, so NaN sizes are rejected too, because every comparison with
  // NaN is false.
  if (!(paperWidth > 0 && paperHeight > 0 && printable.Width > 0 && printable.Height > 0 &&
        dpiX > 0 && dpiY > 0))
    throw EPrinter("Invalid paper size or resolution");
  fPaperWidth = paperWidth;
  fPaperHeight = paperHeight;
  fPrintable = printable;
  fDpiX = dpiX;
  fDpiY = dpiY;
}

bool TRasterPrinter::Setup() { return OnSetup ? OnSetup(*this) : false; }

void TRasterPrinter::Check(bool printing, const char* message) const {
  if (fPrinting != printing) throw EPrinter(message);
}

int TRasterPrinter::PageWidth() const {
  // For example, 8 by 10 printable inches at 300 by 150 dpi is 2400 pixels wide in portrait and
  // 1500 (10 × 150) in landscape. A fractional pixel is truncated.
  return Orientation == poLandscape ? TruncToInt(fPrintable.Height * fDpiY)
                                    : TruncToInt(fPrintable.Width * fDpiX);
}

TRect TRasterPrinter::Sheet() const {
  // The paper around the printable area; turned with it in landscape.
  const double left = fPrintable.Left, top = fPrintable.Top;
  const double right = fPaperWidth - fPrintable.Left - fPrintable.Width;
  const double bottom = fPaperHeight - fPrintable.Top - fPrintable.Height;
  // Turned a quarter: the paper's top margin lies left of the page, its right margin above, its
  // bottom margin to the right and its left margin below. The offsets are negative because the
  // page's origin is the printable corner.
  if (Orientation == poLandscape)
    return TRect{-TruncToInt(top * fDpiY), -TruncToInt(right * fDpiX), PageWidth() + TruncToInt(bottom * fDpiY),
                 PageHeight() + TruncToInt(left * fDpiX)};
  return TRect{-TruncToInt(left * fDpiX), -TruncToInt(top * fDpiY), PageWidth() + TruncToInt(right * fDpiX),
               PageHeight() + TruncToInt(bottom * fDpiY)};
}

int TRasterPrinter::PageHeight() const {
  return Orientation == poLandscape ? TruncToInt(fPrintable.Width * fDpiX)
                                    : TruncToInt(fPrintable.Height * fDpiY);
}

int TRasterPrinter::GetDeviceCaps(int index) const {
  const bool landscape = Orientation == poLandscape;
  switch (index) {
    case HORZRES: return PageWidth();
    case VERTRES: return PageHeight();
    case LOGPIXELSX: return landscape ? fDpiY : fDpiX;
    case LOGPIXELSY: return landscape ? fDpiX : fDpiY;
    default: return 0;
  }
}

void TRasterPrinter::BeginDoc() {
  Check(false, "Printing in progress");
  fPages.clear();
  fPrinting = true;
  // Without Abort, a failed first page would leave the printer stuck in its printing state.
  try {
    NewPage();
  } catch (...) {
    Abort();
    throw;
  }
}

void TRasterPrinter::NewPage() {
  Check(true, "Printing not in progress");
  auto page = std::make_unique<TBitmap>();
  page->SetPixelFormat(pf24bit);
  // Each page takes the orientation in force when it is made.
  page->SetSize(PageWidth(), PageHeight());
  auto& canvas = page->BitmapCanvas();
  canvas.PixelsPerInchX = GetDeviceCaps(LOGPIXELSX);
  canvas.PixelsPerInchY = GetDeviceCaps(LOGPIXELSY);
  canvas.Brush = TBrush{clWhite, bsSolid};
  canvas.FillRect(TRect{0, 0, page->Width(), page->Height()});
  // Restores the default brush, so later drawing does not inherit the white fill.
  canvas.Brush = TBrush{};
  fPages.push_back(std::move(page));
}

void TRasterPrinter::EndDoc() {
  Check(true, "Printing not in progress");
  fPrinting = false;
}

void TRasterPrinter::Abort() noexcept {
  fPages.clear();
  fPrinting = false;
}

TCanvas& TRasterPrinter::Canvas() {
  Check(true, "Printing not in progress");
  // The list is never empty here, because BeginDoc either makes a page or aborts.
  return fPages.back()->Canvas();
}

void TRasterPrinter::ResetToDefaults() {
  // During a job this throws before Copies and Orientation change.
  SetPaper(fDefault.Width, fDefault.Height, fDefault.Printable, fDefault.DpiX, fDefault.DpiY);
  Copies = 1;
  Orientation = poPortrait;
}

}  // namespace ie
