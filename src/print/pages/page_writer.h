// What the page canvas hands its pages to, whichever page description
// language they go out in: rectangles filled and images placed, in device
// pixels, a page after another.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/color.h"
#include "print/pages/page_image.h"

namespace ie {

// Where the device pixels lie on the sheet: the paper in points, the
// printable area's top-left corner in points from the paper's, and that
// area in device pixels.
struct TPageGeometry {
  double PaperWidth = 612, PaperHeight = 792;
  double Left = 0, Top = 0;
  int Width = 0, Height = 0;
  int DpiX = 72, DpiY = 72;
};

class TPageWriter {
 public:
  virtual ~TPageWriter() = default;
  // How lossless images are best compressed for this reader.
  virtual TPageFilter LosslessFilter() const { return pfFlate; }
  // Whether a picture's own pixels go in bands of rows as the canvas's
  // strips do, so that no more than a strip of them waits in memory (where
  // they are not much compressed); else the picture goes in once.
  virtual bool BandsPictures() const { return false; }
  // Fills the rectangle of device pixels (left, top, width, height).
  virtual void Fill(TColor color, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) = 0;
  // Draws the image, its unit square (first row at the top, v = 1) mapped
  // into device pixels by the matrix, inside the clip rectangle (left, top,
  // width, height), interpolation off.
  virtual void Place(const TPageImage& image, const std::array<double, 6>& m, std::int64_t cx, std::int64_t cy,
                     std::int64_t cw, std::int64_t ch) = 0;
  // Ends the page being made and starts a blank one.
  virtual void EndPage() = 0;
  // Ends the last page and hands the document to `write` in pieces.
  virtual void Write(const std::function<void(const unsigned char*, std::size_t)>& write) = 0;
  // Errors are EPrinter, with the message to show.
};

// Numbers as page descriptions write them, whatever the locale: the
// shortest text that reads back as the same double.
inline std::string PageNumber(double v) {
  char buffer[64];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, r.ptr);
}

// The six numbers of the page's transform, from device pixels counted from
// the printable area's top-left corner, y down, to the paper's points.
inline std::string PageTransform(const TPageGeometry& g) {
  return PageNumber(72.0 / g.DpiX) + " 0 0 " + PageNumber(-72.0 / g.DpiY) + " " + PageNumber(g.Left) + " " +
         PageNumber(g.PaperHeight - g.Top);
}

// A colour as its red, green and blue, each 0 to 1.
inline std::string ColorNumbers(TColor color) {
  return PageNumber(GetRValue(color) / 255.0) + " " + PageNumber(GetGValue(color) / 255.0) + " " +
         PageNumber(GetBValue(color) / 255.0);
}

// A matrix's six numbers.
inline std::string MatrixNumbers(const std::array<double, 6>& m) {
  std::string text = PageNumber(m[0]);
  for (std::size_t i = 1; i < m.size(); ++i) {
    text += ' ';
    text += PageNumber(m[i]);
  }
  return text;
}

// A rectangle as its left, top, width and height.
inline std::string RectNumbers(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
  return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h);
}

}  // namespace ie
