/*
 * Pure page arithmetic shared by printing and preview, with no state. Device sizes become page
 * inches through PageInches, LayoutImage places the image in inches and DeviceRect converts that
 * box to device pixels, while ChooseFilter picks the filter from the widths. PreviewScale feeds
 * PreviewGeometry, whose resolution MarginFrame uses for the dashed frame, and PictureIsCut tests
 * a box against the printable area.
 */
#include "print/print_layout.h"

#include <cmath>

namespace ie {

double PageInches(int deviceSize, int dpi) {
  // Division is in doubles, so a resolution of 0 gives infinity or NaN rather than a trap.
  return static_cast<double>(deviceSize) / static_cast<double>(dpi);
}

// "The smaller of a and b", where a NaN comparison keeps a.
static double SmallerOrFirst(double a, double b) { return a > b ? b : a; }

TInchRect LayoutImage(const TImageLayoutInput& in) {
  // A resolution of 1 or less takes the target's, so iesNORMAL then prints one image pixel per
  // device pixel.
  const double ix = in.ImageDpiX <= 1 ? in.DpiX : in.ImageDpiX;
  const double iy = in.ImageDpiY <= 1 ? in.DpiY : in.ImageDpiY;
  const TMargins& m = in.Margins;
  // Nothing is clamped: margins wider than the page leave a negative area.
  const double availW = in.PageWidth - (m.Left + m.Right);
  const double availH = in.PageHeight - (m.Top + m.Bottom);
  const double imageW = in.ImageWidth, imageH = in.ImageHeight;

  double w = 0, h = 0;
  switch (in.Size) {
    case iesNORMAL:
      w = imageW / ix;
      h = imageH / iy;
      break;
    case iesFITTOPAGE: {
      // The target's resolution, not the image's: the pixel grid keeps its
      // aspect, whatever the image says about its own pixels.
      const double w0 = imageW / in.DpiX, h0 = imageH / in.DpiY;
      // A zero-sized image makes 0/0 NaN ratios; the width ratio is then kept.
      const double s = SmallerOrFirst(availW / w0, availH / h0);
      w = w0 * s;
      h = h0 * s;
      break;
    }
    case iesFITTOPAGESTRETCH:
      w = availW;
      h = availH;
      break;
    case iesSPECIFIEDSIZE:
      w = in.SpecWidth;
      h = in.SpecHeight;
      break;
    // An unknown size mode leaves a 0 by 0 box, which is still positioned.
    default: break;
  }

  TInchRect r{0, 0, w, h};
  switch (in.HorizontalPos) {
    case iehpLEFT: r.X = m.Left; break;
    // With a 7.5-inch area, a 4-inch image and a 0.5-inch left margin, X is 2.25.
    case iehpCENTER: r.X = (availW - w) / 2 + m.Left; break;
    case iehpRIGHT: r.X = m.Left + availW - w; break;
    // An unknown position leaves X at 0, the printable area's edge, not the margin.
    default: break;
  }
  switch (in.VerticalPos) {
    case ievpTOP: r.Y = m.Top; break;
    case ievpCENTER: r.Y = (availH - h) / 2 + m.Top; break;
    case ievpBOTTOM: r.Y = m.Top + availH - h; break;
    default: break;
  }
  return r;
}

// Device pixels of an edge at `inches`, truncated; a sum of inches that
// misses a whole pixel only by the doubles' rounding (1999.99999...) is
// that pixel.
static std::int32_t DevicePixels(int dpi, double inches) {
  // 1999.9999999 becomes 2000, but 1999.5 truncates to 1999.
  const double v = dpi * inches, whole = std::round(v);
  return TruncToInt(std::abs(v - whole) < 1e-6 ? whole : v);
}

TDeviceRect DeviceRect(int dpiX, int dpiY, const TInchRect& box) {
  return TDeviceRect{DevicePixels(dpiX, box.X), DevicePixels(dpiY, box.Y), DevicePixels(dpiX, box.Width),
                     DevicePixels(dpiY, box.Height)};
}

TResampleFilter ChooseFilter(std::int32_t dxDst, std::int32_t imageWidth,
                             TResampleFilter onSubsampling) {
  // With a zero image width, a dxDst of 0 or more gives NaN or infinity, neither below 1, so
  // rfNone.
  const double ratio = static_cast<double>(dxDst) / static_cast<double>(imageWidth);
  return onSubsampling != rfNone && ratio < 1 ? onSubsampling : rfNone;
}

double PreviewScale(std::int32_t maxWidth, std::int32_t maxHeight, std::int32_t pageWidth,
                    std::int32_t pageHeight) {
  // The zoom is a percentage with 5 pixels held back: 515 over a 5100-pixel page gives 510 / 51 =
  // 10, a scale of 0.1.
  const double zoomW = (maxWidth - 5.0) / (pageWidth / 100.0);
  const double zoomH = (maxHeight - 5.0) / (pageHeight / 100.0);
  // The smaller zoom wins; a NaN on either side picks zoomH.
  const double zoom = zoomW > zoomH || std::isnan(zoomW) || std::isnan(zoomH) ? zoomH : zoomW;
  return zoom / 100;
}

bool PictureIsCut(const TInchRect& box, double pageWidth, double pageHeight, int dpiX, int dpiY) {
  // The negated test also treats NaN sizes as nothing drawn.
  if (!(box.Width > 0 && box.Height > 0)) return false;  // nothing drawn, nothing cut
  // Half a device pixel of slack, 1/1200 inch at 600 dpi; a resolution of 0 allows none.
  const double slackX = dpiX > 0 ? 0.5 / dpiX : 0, slackY = dpiY > 0 ? 0.5 / dpiY : 0;
  return box.X < -slackX || box.Y < -slackY || box.X + box.Width > pageWidth + slackX ||
         box.Y + box.Height > pageHeight + slackY;
}

TPreviewGeometry PreviewGeometry(std::int32_t maxWidth, std::int32_t maxHeight,
                                 std::int32_t pageWidth, std::int32_t pageHeight,
                                 int logPixelsX, int logPixelsY) {
  const double scale = PreviewScale(maxWidth, maxHeight, pageWidth, pageHeight);
  // The resolution is scaled with the page, so content drawn at it fills the page picture.
  return TPreviewGeometry{TruncToInt(pageWidth * scale), TruncToInt(pageHeight * scale),
                          TruncToInt(logPixelsX * scale), TruncToInt(logPixelsY * scale)};
}

TRect MarginFrame(const TPreviewGeometry& page, const TMargins& margins) {
  // Right and bottom are measured back from the page's edges: width 480 at 60 dpi with 1-inch
  // margins gives a left of 60 and a right of 420.
  return TRect{TruncToInt(page.DpiX * margins.Left), TruncToInt(page.DpiY * margins.Top),
               TruncToInt(page.Width - page.DpiX * margins.Right),
               TruncToInt(page.Height - page.DpiY * margins.Bottom)};
}

}  // namespace ie
