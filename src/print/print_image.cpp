/*
 * Prints an image, or draws a reduced picture of the printer's page with it, by sending every call
 * down one chain. PrintImage and PrintImageEx work out the page in inches from the device,
 * ImageBox turns the source, page and options into an inch box through LayoutImage,
 * PrintImagePosEx converts that box to device pixels, and PrintImageInRect picks the filter and
 * calls RenderToCanvas. PrintedBox runs the same layout against a printer without drawing, so its
 * box can be tested with PrintedBoxIsCut. The preview draws the page content into a bitmap at a
 * scaled resolution and, when the printer has an unprintable border, pastes it into a shaded
 * picture of the whole sheet.
 */
#include "print/print_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "image/iebitmap.h"
#include "image/pixel_convert.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/checked.h"
#include "print/print_trace.h"
#include "print/printer.h"
#include "print/render_to_canvas.h"

namespace ie {

namespace {

// Writes a closing trace line however the operation ends.
class TTraceEnd {
 public:
  // Only the pointer is kept, so the text must outlive the object; every caller here passes a
  // string literal.
  explicit TTraceEnd(const char* line) : fLine(line) {}
  // Writing the line in the destructor means it appears after an early return for a missing image
  // and when an exception leaves the scope.
  ~TTraceEnd() { PrintTrace(fLine); }
  // Copies are deleted so that one operation can never write its end line twice.
  TTraceEnd(const TTraceEnd&) = delete;
  TTraceEnd& operator=(const TTraceEnd&) = delete;

 private:
  const char* fLine;
};

// The image's box on a page of pageWidth x pageHeight inches at dpiX x dpiY.
TInchRect ImageBox(const TPrintSource& src, int dpiX, int dpiY, double pageWidth,
                   double pageHeight, double MarginLeft, double MarginTop, double MarginRight,
                   double MarginBottom, int VerticalPos, int HorizontalPos, int Size,
                   double SpecWidth, double SpecHeight) {
  TImageLayoutInput in;
  // A source width or height of 0 or less means the image's own pixel count; with Width 2000 a
  // 500-pixel reduced decode is laid out as a 2000-pixel image. src.Image is dereferenced here, so
  // every caller checks it first.
  in.ImageWidth = src.Width > 0 ? src.Width : src.Image->Width();
  in.ImageHeight = src.Height > 0 ? src.Height : src.Image->Height();
  // Passed as given; LayoutImage swaps a resolution of 1 or less for the target's.
  in.ImageDpiX = src.DpiX;
  in.ImageDpiY = src.DpiY;
  in.DpiX = dpiX;
  in.DpiY = dpiY;
  in.PageWidth = pageWidth;
  in.PageHeight = pageHeight;
  in.Margins = TMargins{MarginLeft, MarginTop, MarginRight, MarginBottom};
  in.VerticalPos = VerticalPos;
  in.HorizontalPos = HorizontalPos;
  in.Size = Size;
  in.SpecWidth = SpecWidth;
  in.SpecHeight = SpecHeight;
  return LayoutImage(in);
}

}  // namespace

TInchRect PrintedBox(const TPrintSource& src, TPrinter* printer, double MarginLeft,
                     double MarginTop, double MarginRight, double MarginBottom, int VerticalPos,
                     int HorizontalPos, int Size, double SpecWidth, double SpecHeight) {
  // Without an image the box is all zeros, which PictureIsCut reports as not cut.
  if (src.Image == nullptr) return {};
  const TPrinter& p = printer != nullptr ? *printer : Printer();
  const int dpiX = p.GetDeviceCaps(LOGPIXELSX), dpiY = p.GetDeviceCaps(LOGPIXELSY);
  // Page inches are the printable area over the resolution: 4800 pixels at 600 dpi is 8 inches.
  return ImageBox(src, dpiX, dpiY, PageInches(p.GetDeviceCaps(HORZRES), dpiX),
                  PageInches(p.GetDeviceCaps(VERTRES), dpiY), MarginLeft, MarginTop, MarginRight,
                  MarginBottom, VerticalPos, HorizontalPos, Size, SpecWidth, SpecHeight);
}

void PrintImage(const TPrintSource& src, TCanvas* canvas, double MarginLeft, double MarginTop,
                double MarginRight, double MarginBottom, int VerticalPos, int HorizontalPos,
                int Size, double SpecWidth, double SpecHeight, double GammaCorrection) {
  PrintTrace("TImageIO.PrintImage: begin");
  TTraceEnd end("TImageIO.PrintImage: end");
  // The resolution is read from the same canvas that is drawn on, so the layout and the drawing
  // agree.
  TCanvas& c = canvas != nullptr ? *canvas : Printer().Canvas();
  const int dpiX = c.GetDeviceCaps(LOGPIXELSX), dpiY = c.GetDeviceCaps(LOGPIXELSY);
  // The printable area's offset from the paper's edge is not read: margins
  // count from the edge of the printable area.
  PrintImageEx(src, c, dpiX, dpiY, PageInches(c.GetDeviceCaps(HORZRES), dpiX),
               PageInches(c.GetDeviceCaps(VERTRES), dpiY), MarginLeft, MarginTop, MarginRight,
               MarginBottom, VerticalPos, HorizontalPos, Size, SpecWidth, SpecHeight,
               GammaCorrection);
}

void PrintImageEx(const TPrintSource& src, TCanvas& canvas, int dpiX, int dpiY, double pageWidth,
                  double pageHeight, double MarginLeft, double MarginTop, double MarginRight,
                  double MarginBottom, int VerticalPos, int HorizontalPos, int Size,
                  double SpecWidth, double SpecHeight, double GammaCorrection) {
  PrintTrace("TImageIO.PrintImageEx: begin");
  TTraceEnd end("TImageIO.PrintImageEx: end");
  // Tested after the begin line, so even an empty call leaves a begin and end pair in the trace.
  if (src.Image == nullptr) return;
  PrintTrace("TImageIO.PrintImageEx: setting page sizes");
  const TInchRect box =
      ImageBox(src, dpiX, dpiY, pageWidth, pageHeight, MarginLeft, MarginTop, MarginRight,
               MarginBottom, VerticalPos, HorizontalPos, Size, SpecWidth, SpecHeight);
  PrintImagePosEx(src, canvas, dpiX, dpiY, box.X, box.Y, box.Width, box.Height, GammaCorrection);
}

void PrintImagePosEx(const TPrintSource& src, TCanvas& canvas, int dpiX, int dpiY, double x,
                     double y, double width, double height, double GammaCorrection) {
  PrintTrace("TImageIO.PrintImagePosEx: begin");
  TTraceEnd end("TImageIO.PrintImagePosEx: end");
  if (src.Image == nullptr) return;
  // Each inch value is truncated to pixels separately: x = 1.5 inches at 300 dpi gives 450.
  PrintImageInRect(src, canvas, DeviceRect(dpiX, dpiY, TInchRect{x, y, width, height}), GammaCorrection);
}

void PrintImageInRect(const TPrintSource& src, TCanvas& canvas, const TDeviceRect& r, double GammaCorrection) {
  if (src.Image == nullptr) return;
  // The actual pixel width of the image decides, not src.Width: 1000 device pixels from a
  // 3000-pixel image is a ratio of 0.333 and takes the configured filter, while 3000 from 1000
  // takes rfNone.
  const TResampleFilter filter = ChooseFilter(r.Width, src.Image->Width(), src.FilterOnSubsampling);
  PrintTrace(filter != rfNone
                 ? "TImageIO.PrintImagePosEx: calling RenderToCanvas with subsampling filter"
                 : "TImageIO.PrintImagePosEx: calling RenderToCanvas without subsampling filter");
  // An empty Encoded pointer passes null.
  RenderToCanvas(*src.Image, canvas, r.X, r.Y, r.Width, r.Height, filter, GammaCorrection,
                 src.Encoded.get());
}

void PrintImagePos(const TPrintSource& src, TCanvas& canvas, double x, double y, double width,
                   double height, double GammaCorrection) {
  PrintImagePosEx(src, canvas, canvas.GetDeviceCaps(LOGPIXELSX), canvas.GetDeviceCaps(LOGPIXELSY),
                  x, y, width, height, GammaCorrection);
}

bool PrintedBoxIsCut(const TInchRect& box, TPrinter& printer) {
  const int dpiX = printer.GetDeviceCaps(LOGPIXELSX), dpiY = printer.GetDeviceCaps(LOGPIXELSY);
  // The printer's page size in device pixels over its resolution gives the inches; PictureIsCut
  // allows half a device pixel of slack.
  return PictureIsCut(box, PageInches(printer.PageWidth(), dpiX), PageInches(printer.PageHeight(), dpiY), dpiX,
                      dpiY);
}

namespace {

// Where the device cannot print, in the preview of the sheet.
constexpr TColor kUnprintable = 0xDCDCDC;

// The preview of the printable area, `page` in preview pixels: white
// paper, what `draw` draws at the preview's resolution (grey when the
// printer prints grey), and a dashed inverting frame along the margins.
void DrawPreviewPage(TBitmap& dest, const TPreviewGeometry& page, bool grey, const TMargins& margins,
                     const TPageContent& draw) {
  // The bitmap is shrunk to one pixel before the format change, then sized in 24 bits; the grey
  // pass and the copy in PreviewPrinterPage both read rows as 3 bytes per pixel.
  dest.SetSize(1, 1);
  dest.SetPixelFormat(pf24bit);
  dest.SetSize(page.Width, page.Height);
  TCanvas& canvas = dest.Canvas();
  canvas.Brush = TBrush{clWhite, bsSolid};
  canvas.FillRect(TRect{0, 0, dest.Width(), dest.Height()});

  // The content is drawn at the preview's reduced resolution on a page measured from it: 300
  // pixels at 30 dpi is 10 inches, so the layout matches the printout's.
  draw(canvas, page.DpiX, page.DpiY, PageInches(page.Width, page.DpiX), PageInches(page.Height, page.DpiY));
  // Each row is turned into 8-bit grey levels and written back as equal red, green and blue, so
  // the bitmap stays 24-bit.
  if (grey) {
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(dest.Width()));
    for (std::int32_t y = 0; y < dest.Height(); ++y) {
      auto* row = reinterpret_cast<TRGB*>(dest.ScanLine(y));
      RowFrom24RGB(ie8g, row, dest.Width(), levels.data());
      for (std::int32_t x = 0; x < dest.Width(); ++x) row[x] = TRGB{levels[x], levels[x], levels[x]};
    }
  }

  // The frame is drawn last, with an inverting pen and a clear brush, so its dashes show over both
  // paper and image and the inside is not filled.
  const TRect frame = MarginFrame(page, margins);
  canvas.Brush.Style = bsClear;
  canvas.Pen = TPen{clBlack, pmNot, psDash, 1};
  canvas.Rectangle(frame.Left, frame.Top, frame.Right, frame.Bottom);
}

}  // namespace

void PreviewPrintImage(const TPrintSource& src, TBitmap& dest, std::int32_t maxWidth,
                       std::int32_t maxHeight, TPrinter* printer, double MarginLeft,
                       double MarginTop, double MarginRight, double MarginBottom, int VerticalPos,
                       int HorizontalPos, int Size, double SpecWidth, double SpecHeight,
                       double GammaCorrection) {
  // The margins serve both the frame and the layout inside the lambda; it captures by reference
  // and PreviewPrinterPage calls it before returning.
  PreviewPrinterPage(dest, maxWidth, maxHeight, printer, TMargins{MarginLeft, MarginTop, MarginRight, MarginBottom},
                     [&](TCanvas& canvas, int dpiX, int dpiY, double pageWidth, double pageHeight) {
                       PrintImageEx(src, canvas, dpiX, dpiY, pageWidth, pageHeight, MarginLeft, MarginTop,
                                    MarginRight, MarginBottom, VerticalPos, HorizontalPos, Size, SpecWidth,
                                    SpecHeight, GammaCorrection);
                     });
}

void PreviewPrinterPage(TBitmap& dest, std::int32_t maxWidth, std::int32_t maxHeight, TPrinter* printer,
                        const TMargins& margins, const TPageContent& draw) {
  TPrinter& p = printer != nullptr ? *printer : Printer();
  const int dpiX = p.GetDeviceCaps(LOGPIXELSX), dpiY = p.GetDeviceCaps(LOGPIXELSY);
  const TRect sheet = p.Sheet();
  // A sheet equal to the page rectangle at the origin means there is no unprintable border.
  if (sheet == TRect{0, 0, p.PageWidth(), p.PageHeight()}) {
    // The device prints to every edge: the page is the sheet.
    const TPreviewGeometry page = PreviewGeometry(maxWidth, maxHeight, p.PageWidth(), p.PageHeight(), dpiX, dpiY);
    DrawPreviewPage(dest, page, p.PrintsGrey(), margins, draw);
    return;
  }
  // The whole sheet, its unprintable border shaded, and the printable area
  // in its place on it, at one scale.
  const double scale = PreviewScale(maxWidth, maxHeight, sheet.Width(), sheet.Height());
  const TPreviewGeometry page{TruncToInt(p.PageWidth() * scale), TruncToInt(p.PageHeight() * scale),
                              TruncToInt(dpiX * scale), TruncToInt(dpiY * scale)};
  TBitmap area;
  DrawPreviewPage(area, page, p.PrintsGrey(), margins, draw);
  dest.SetSize(1, 1);
  dest.SetPixelFormat(pf24bit);
  // At least one pixel each way, even for a tiny scale.
  dest.SetSize(std::max(1, TruncToInt(sheet.Width() * scale)), std::max(1, TruncToInt(sheet.Height() * scale)));
  TCanvas& canvas = dest.Canvas();
  canvas.Brush = TBrush{kUnprintable, bsSolid};
  canvas.FillRect(TRect{0, 0, dest.Width(), dest.Height()});
  // The printable area sits at the sheet's negated offset: a sheet left edge of -100 device pixels
  // at 0.1 puts it 10 pixels in.
  const std::int32_t left = TruncToInt(-sheet.Left * scale), top = TruncToInt(-sheet.Top * scale);
  for (std::int32_t y = 0; y < area.Height(); ++y) {
    // Rows that fall outside the sheet picture are skipped, and from and to clip the columns to
    // its left and right edges.
    if (top + y < 0 || top + y >= dest.Height()) continue;
    const std::int32_t from = std::max(0, -left), to = std::min(area.Width(), dest.Width() - left);
    if (from >= to) continue;
    std::memcpy(dest.ScanLine(top + y) + 3 * static_cast<std::size_t>(left + from),
                area.ScanLine(y) + 3 * static_cast<std::size_t>(from), 3 * static_cast<std::size_t>(to - from));
  }
}

}  // namespace ie
