// A canvas over a QPainter in device pixels: what the Qt printer draws its
// pages with.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/canvas.h"

class QPainter;

namespace ie {

class TBitmap;

// Draws on a QPainter in device pixels. Pictures are scaled exactly as the
// raster canvas scales them (rows and columns dropped or repeated) and
// reach the device pixel for pixel, losslessly, in strips of bounded size.
class TQtCanvas final : public TCanvas {
 public:
  // Bytes of one strip of device pixels handed to the painter at a time.
  static constexpr std::int64_t kStripBytes = 8 << 20;

  // width x height: the drawable area in device pixels, at dpiX x dpiY.
  TQtCanvas(QPainter& painter, int width, int height, int dpiX, int dpiY,
            std::int64_t stripBytes = kStripBytes);
  ~TQtCanvas() override;

  int GetDeviceCaps(int index) const override;
  void FillRect(const TRect& rect) override;
  // A page cannot be read back: an inverting pen draws black, what it
  // would make of white paper.
  void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
  int SetStretchBltMode(int mode) override;
  int StretchDIBits(std::int32_t xDest, std::int32_t yDest, std::int32_t destWidth,
                    std::int32_t destHeight, std::int32_t xSrc, std::int32_t ySrc,
                    std::int32_t srcWidth, std::int32_t srcHeight,
                    std::span<const std::uint8_t> bits, const TBitmapInfoHeader& header,
                    const TRGBQuad* colors, unsigned usage, std::uint32_t rop) override;

  // A new page: the rows drawn count from 0 again.
  void StartPage() { fRowsDrawn = 0; }
  // Called after each strip with the rows of the page drawn down to (the
  // lowest so far) and the page's height.
  std::function<void(std::int64_t rows, std::int64_t total)> OnRows;

 private:
  void Fill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, TColor color);

  QPainter& fPainter;
  int fWidth, fHeight, fDpiX, fDpiY;
  std::int64_t fStripBytes;
  int fStretchBltMode = COLORONCOLOR;
  std::unique_ptr<TBitmap> fStrip;
  std::int64_t fRowsDrawn = 0;
};

}  // namespace ie
