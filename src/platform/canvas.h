// An abstract drawing surface: what the print code draws with, whether the
// target is a bitmap in memory, a preview or a real printer page.
#pragma once

#include <cstdint>

#include "image/ietypes.h"

namespace ie {

class TBitmap;

// Indices of the device capabilities the print code asks for.
enum TDeviceCap : int {
  HORZRES = 8,
  VERTRES = 10,
  LOGPIXELSX = 88,
  LOGPIXELSY = 90,
};

// A rectangle in device pixels; Right and Bottom are exclusive.
struct TRect {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::int32_t Width() const { return Right - Left; }
  std::int32_t Height() const { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

enum TBrushStyle : std::uint8_t { bsSolid = 0, bsClear = 1 };

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

class TCanvas {
 public:
  virtual ~TCanvas() = default;
  TCanvas() = default;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // HORZRES/VERTRES: drawable size in pixels; LOGPIXELSX/Y: pixels per inch.
  // 0 for an index the device does not know.
  virtual int GetDeviceCaps(int index) const = 0;
  // Fills the rectangle (clipped to the surface) with the brush colour; a
  // clear brush draws nothing.
  virtual void FillRect(const TRect& rect) = 0;

  TBrush Brush;
};

// Draws into a TBitmap. The resolution is what the bitmap stands for (96 by
// default, a printer's resolution when the bitmap stands in for a page).
class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap& bitmap) : fBitmap(bitmap) {}

  int GetDeviceCaps(int index) const override;
  void FillRect(const TRect& rect) override;

  int PixelsPerInchX = 96;
  int PixelsPerInchY = 96;

 private:
  TBitmap& fBitmap;
};

}  // namespace ie
