// The print side of the input/output object: the print operations on the
// image it holds, at the resolution the view knows for it.
#include "io/imageio.h"

#include <algorithm>
#include <utility>

#include "image/iebitmap.h"
#include "platform/canvas.h"
#include "platform/checked.h"
#include "print/print_trace.h"
#include "print/printer.h"

namespace ie {

namespace {

TPrintPreviewDialogRunner& DialogRunner() {
  // A function-local static shared by every IO object in the process, created on first use.
  static TPrintPreviewDialogRunner runner;
  return runner;
}

bool& RunnerResetsPrinter() {
  static bool resets = false;
  return resets;
}

}  // namespace

void SetPrintPreviewDialogRunner(TPrintPreviewDialogRunner runner, bool resetsPrinter) {
  DialogRunner() = std::move(runner);
  // The flag holds only when a runner is present. Passing an empty runner with resetsPrinter true
  // stores false, so DoPrintPreviewDialog resets the printer itself.
  RunnerResetsPrinter() = resetsPrinter && DialogRunner();
}

bool TImageIO::DoPrintPreviewDialog(TIEDialogType DialogType, const std::string& TaskName,
                                    bool PrintAnnotations, const std::string& Caption) {
  // With ResetPrinter off, nothing resets. When the runner resets, it is told through the
  // request's ResetPrinter. Otherwise the reset happens here, before the image checks, so it
  // happens even when no dialog follows.
  const bool runnerResets = ResetPrinter && RunnerResetsPrinter();
  if (ResetPrinter && !runnerResets) ie::ResetPrinter(Printer());
  if (!EnsureTargetImage(0)) return false;
  // Both sides must be at most one pixel to refuse. For example, 1x1 returns false, while 1x2 goes
  // on to the dialog.
  if (fIEBitmap->Width() <= 1 && fIEBitmap->Height() <= 1) return false;
  if (DialogType != iedtDialog && DialogType != iedtMaxi) return false;
  // The larger variant has no window of its own here: it shows the same one.
  if (!DialogRunner()) return false;
  return DialogRunner()(*this, DialogType, TPrintDialogRequest{TaskName, PrintAnnotations, Caption, runnerResets});
}

TPrintSource TImageIO::PrintSource() {
  TPrintSource src;
  // With no container the source has no image, and the print functions draw nothing.
  src.Image = EnsureTargetImage(0) ? IEBitmap() : nullptr;
  if (fStandIn) {
    src.Width = fParams->Width;
    src.Height = fParams->Height;
  }
  // Loading pushes the image's resolution into the view, so the view's is
  // the one printing uses when there is a view.
  src.DpiX = fParams->ExactDpiX(fView != nullptr ? fView->DPIX() : fParams->DpiX());
  src.DpiY = fParams->ExactDpiY(fView != nullptr ? fView->DPIY() : fParams->DpiY());
  src.FilterOnSubsampling = PrintingFilterOnSubsampling;
  src.Encoded = fParams->Encoded;
  return src;
}

void TImageIO::PrintImage(TCanvas* PrtCanvas, double MarginLeft, double MarginTop,
                          double MarginRight, double MarginBottom, TIEVerticalPos VerticalPos,
                          TIEHorizontalPos HorizontalPos, TIESize Size, double SpecWidth,
                          double SpecHeight, double GammaCorrection) {
  // Each print operation takes a fresh PrintSource, so it reflects the current container, view
  // resolution and filter.
  ie::PrintImage(PrintSource(), PrtCanvas, MarginLeft, MarginTop, MarginRight, MarginBottom,
                 VerticalPos, HorizontalPos, Size, SpecWidth, SpecHeight, GammaCorrection);
}

void TImageIO::PreviewPrintImage(TBitmap& DestBitmap, std::int32_t MaxBitmapWidth,
                                 std::int32_t MaxBitmapHeight, TPrinter* PrinterObj,
                                 double MarginLeft, double MarginTop, double MarginRight,
                                 double MarginBottom, TIEVerticalPos VerticalPos,
                                 TIEHorizontalPos HorizontalPos, TIESize Size, double SpecWidth,
                                 double SpecHeight, double GammaCorrection) {
  ie::PreviewPrintImage(PrintSource(), DestBitmap, MaxBitmapWidth, MaxBitmapHeight, PrinterObj,
                        MarginLeft, MarginTop, MarginRight, MarginBottom, VerticalPos,
                        HorizontalPos, Size, SpecWidth, SpecHeight, GammaCorrection);
}

void TImageIO::FitLoadsToPage(TPrinter& printer, double MarginLeft, double MarginTop, double MarginRight,
                              double MarginBottom) {
  // The page size in device pixels, less the margins converted from inches at the printer's
  // resolution. For example, a page 4800 wide with 0.5 + 0.5 inch margins at 600 dpi gives 4200.
  const double w = printer.PageWidth() - (MarginLeft + MarginRight) * printer.GetDeviceCaps(LOGPIXELSX);
  const double h = printer.PageHeight() - (MarginTop + MarginBottom) * printer.GetDeviceCaps(LOGPIXELSY);
  fParams->LoadFitWidth = std::max(1, TruncToInt(w));
  fParams->LoadFitHeight = std::max(1, TruncToInt(h));
}

TInchRect TImageIO::PrintedBox(TPrinter* PrinterObj, double MarginLeft, double MarginTop,
                               double MarginRight, double MarginBottom,
                               TIEVerticalPos VerticalPos, TIEHorizontalPos HorizontalPos,
                               TIESize Size, double SpecWidth, double SpecHeight) {
  return ie::PrintedBox(PrintSource(), PrinterObj, MarginLeft, MarginTop, MarginRight,
                         MarginBottom, VerticalPos, HorizontalPos, Size, SpecWidth, SpecHeight);
}

void TImageIO::PrintImagePos(TCanvas* PrtCanvas, double x, double y, double Width, double Height,
                             double GammaCorrection) {
  // A null canvas means the global printer's canvas.
  TCanvas& canvas = PrtCanvas != nullptr ? *PrtCanvas : Printer().Canvas();
  ie::PrintImagePos(PrintSource(), canvas, x, y, Width, Height, GammaCorrection);
}

void TImageIO::PrintImageEx(TCanvas& canvas, int dpix, int dpiy, double pageWidth,
                            double pageHeight, double MarginLeft, double MarginTop,
                            double MarginRight, double MarginBottom, TIEVerticalPos VerticalPos,
                            TIEHorizontalPos HorizontalPos, TIESize Size, double SpecWidth,
                            double SpecHeight, double GammaCorrection) {
  ie::PrintImageEx(PrintSource(), canvas, dpix, dpiy, pageWidth, pageHeight, MarginLeft,
                   MarginTop, MarginRight, MarginBottom, VerticalPos, HorizontalPos, Size,
                   SpecWidth, SpecHeight, GammaCorrection);
}

void TImageIO::PrintImagePosEx(TCanvas& canvas, int dpix, int dpiy, double x, double y,
                               double width, double height, double GammaCorrection) {
  ie::PrintImagePosEx(PrintSource(), canvas, dpix, dpiy, x, y, width, height, GammaCorrection);
}

// Both calls forward to the process-wide trace setting, so every IO object shares one file name.
const std::string& TImageIO::PrintLogFile() { return ie::PrintLogFile(); }

void TImageIO::SetPrintLogFile(const std::string& name) { ie::SetPrintLogFile(name); }

}  // namespace ie
