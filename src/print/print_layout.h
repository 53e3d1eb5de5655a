// Where and how large an image goes on a page: the page in inches from the
// device's resolution, the image's box in inches from margins, position and
// size mode, that box in device pixels with the filter it needs, and the
// geometry of the reduced page picture of the print dialog. Pure functions,
// so that the preview and the printout go through the same arithmetic.
#pragma once

#include <cstdint>

#include "platform/canvas.h"
#include "platform/checked.h"
#include "print/resample_filter.h"

namespace ie {

enum TIEVerticalPos : std::uint8_t { ievpTOP = 0, ievpCENTER = 1, ievpBOTTOM = 2 };
enum TIEHorizontalPos : std::uint8_t { iehpLEFT = 0, iehpCENTER = 1, iehpRIGHT = 2 };
enum TIESize : std::uint8_t {
  iesNORMAL = 0,           // natural size from the image's resolution
  iesFITTOPAGE = 1,        // largest size that fits, aspect kept
  iesFITTOPAGESTRETCH = 2, // the whole area inside the margins
  iesSPECIFIEDSIZE = 3,    // width and height given in inches
};

struct TMargins {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// A box in inches from the top-left corner of the printable area.
struct TInchRect {
  double X = 0, Y = 0, Width = 0, Height = 0;
};

// A box in device pixels.
struct TDeviceRect {
  std::int32_t X = 0, Y = 0, Width = 0, Height = 0;
  friend bool operator==(const TDeviceRect&, const TDeviceRect&) = default;
};

struct TImageLayoutInput {
  std::int32_t ImageWidth = 0, ImageHeight = 0;
  // The image's own resolution, exact (a file may give 101.6 dots per
  // inch); 1 or less means "that of the target".
  double ImageDpiX = 0, ImageDpiY = 0;
  // The target's resolution and its page in inches.
  std::int32_t DpiX = 0, DpiY = 0;
  double PageWidth = 0, PageHeight = 0;
  TMargins Margins;
  // Ordinals as passed: values outside the enumerations are allowed and put
  // the image at the page's edge (position) or give it no size (size).
  int VerticalPos = ievpCENTER, HorizontalPos = iehpCENTER, Size = iesFITTOPAGE;
  double SpecWidth = 0, SpecHeight = 0;
};

// The page in inches: the printable area over the resolution.
double PageInches(int deviceSize, int dpi);

// The image's box in inches. Nothing is clamped: a box larger than the area
// inside the margins overhangs them.
TInchRect LayoutImage(const TImageLayoutInput& in);

// The box in device pixels, each value truncated separately (a value within
// 1e-6 of a whole pixel is that pixel: what the inches meant).
TDeviceRect DeviceRect(int dpiX, int dpiY, const TInchRect& box);

// The filter for drawing an image of imageWidth pixels dxDst pixels wide:
// the configured one only when the image is reduced; the width alone decides.
TResampleFilter ChooseFilter(std::int32_t dxDst, std::int32_t imageWidth,
                             TResampleFilter onSubsampling);

// The reduced page of the print dialog.
struct TPreviewGeometry {
  std::int32_t Width = 0, Height = 0;  // the page picture in pixels
  std::int32_t DpiX = 0, DpiY = 0;     // its resolution
  friend bool operator==(const TPreviewGeometry&, const TPreviewGeometry&) = default;
};

// The largest picture of a page of pageWidth x pageHeight device pixels at
// logPixelsX x logPixelsY that fits maxWidth - 5 by maxHeight - 5.
TPreviewGeometry PreviewGeometry(std::int32_t maxWidth, std::int32_t maxHeight,
                                 std::int32_t pageWidth, std::int32_t pageHeight,
                                 int logPixelsX, int logPixelsY);

// The preview's scale for a page of pageWidth x pageHeight device pixels in
// maxWidth - 5 by maxHeight - 5: preview pixels per device pixel.
double PreviewScale(std::int32_t maxWidth, std::int32_t maxHeight, std::int32_t pageWidth,
                    std::int32_t pageHeight);

// True when `box` (inches from the printable area's corner) reaches beyond
// the printable area of pageWidth x pageHeight inches by more than half a
// device pixel at dpiX x dpiY: the device cuts the picture there.
bool PictureIsCut(const TInchRect& box, double pageWidth, double pageHeight, int dpiX, int dpiY);

// The margin frame on a preview page, as the corners given to Rectangle.
TRect MarginFrame(const TPreviewGeometry& page, const TMargins& margins);

}  // namespace ie
