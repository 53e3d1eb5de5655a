// The print operations of the input/output object, on whatever image and
// resolution it gives them: laying the image out on a page, on a device
// rectangle, or on the reduced page picture of the print dialog, and handing
// it to RenderToCanvas.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "print/print_layout.h"
#include "print/resample_filter.h"

namespace ie {

class TBitmap;
class TCanvas;
class TIEBitmap;
class TPrinter;

struct TEncodedPicture;

// What is printed: the image (none when there is nothing to print), its
// exact resolution in dots per inch (1 or less: that of the target), the
// filter for reducing it, and the file's own data when a device may take
// that instead of the pixels.
struct TPrintSource {
  TIEBitmap* Image = nullptr;
  double DpiX = 0, DpiY = 0;
  TResampleFilter FilterOnSubsampling = rfFastLinear;
  std::shared_ptr<const TEncodedPicture> Encoded;
  // The size in pixels the layout reckons with, 0: the image's own. A
  // stand-in (a reduced decode shown while the whole picture loads) is laid
  // out as the picture it stands for, its fewer pixels stretched over it.
  std::int32_t Width = 0, Height = 0;
};

// The image laid out on the current page of `canvas` (none: the global
// printer's) at the canvas's resolution; margins and sizes in inches.
void PrintImage(const TPrintSource& src, TCanvas* canvas, double MarginLeft, double MarginTop,
                double MarginRight, double MarginBottom, int VerticalPos, int HorizontalPos,
                int Size, double SpecWidth, double SpecHeight, double GammaCorrection);

// The image's box in inches on the printer's page (none: the global
// printer's), as PrintImage lays it out there; empty without an image.
TInchRect PrintedBox(const TPrintSource& src, TPrinter* printer, double MarginLeft,
                     double MarginTop, double MarginRight, double MarginBottom, int VerticalPos,
                     int HorizontalPos, int Size, double SpecWidth, double SpecHeight);

// True when `box` (as PrintedBox gives it) reaches beyond the printer's
// printable area: the printer cuts the picture there.
bool PrintedBoxIsCut(const TInchRect& box, TPrinter& printer);

// `dest` redrawn as a 24-bit picture of the printer's page (none: the global
// printer) of at most maxWidth - 5 by maxHeight - 5 pixels: white paper, the
// image as it would print, and a dashed inverting frame along the margins.
void PreviewPrintImage(const TPrintSource& src, TBitmap& dest, std::int32_t maxWidth,
                       std::int32_t maxHeight, TPrinter* printer, double MarginLeft,
                       double MarginTop, double MarginRight, double MarginBottom, int VerticalPos,
                       int HorizontalPos, int Size, double SpecWidth, double SpecHeight,
                       double GammaCorrection);

// What a page shows, drawn on `canvas` at dpiX x dpiY on a page of
// pageWidth x pageHeight inches.
using TPageContent =
    std::function<void(TCanvas& canvas, int dpiX, int dpiY, double pageWidth, double pageHeight)>;

// `dest` redrawn as PreviewPrintImage draws it, with `draw` drawing the
// page's content at the preview's resolution.
void PreviewPrinterPage(TBitmap& dest, std::int32_t maxWidth, std::int32_t maxHeight, TPrinter* printer,
                        const TMargins& margins, const TPageContent& draw);

// The image into the box (x, y, width, height), in inches, at the canvas's
// own resolution.
void PrintImagePos(const TPrintSource& src, TCanvas& canvas, double x, double y, double width,
                   double height, double GammaCorrection);

// The layout on a page of pageWidth x pageHeight inches at dpiX x dpiY.
void PrintImageEx(const TPrintSource& src, TCanvas& canvas, int dpiX, int dpiY, double pageWidth,
                  double pageHeight, double MarginLeft, double MarginTop, double MarginRight,
                  double MarginBottom, int VerticalPos, int HorizontalPos, int Size,
                  double SpecWidth, double SpecHeight, double GammaCorrection);

// The box in device pixels and the filter, then RenderToCanvas.
void PrintImagePosEx(const TPrintSource& src, TCanvas& canvas, int dpiX, int dpiY, double x,
                     double y, double width, double height, double GammaCorrection);

// The image into the device rectangle `r`, with the filter its size needs.
void PrintImageInRect(const TPrintSource& src, TCanvas& canvas, const TDeviceRect& r, double GammaCorrection);

}  // namespace ie
