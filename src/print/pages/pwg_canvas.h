// The canvas of jobs for printers that print PWG raster themselves (the
// driverless ones): the pages are made here, pixel for pixel as the raster
// canvas draws them, so the printer gets the exact page and the scheduler
// has nothing left to render.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "print/pages/job_canvas.h"

namespace ie {

// The sheet and where the drawn (printable) area lies on it, in device
// pixels; the paper in points, as the raster's header gives it.
struct TPwgPageGeometry {
  double PaperWidth = 612, PaperHeight = 792;
  int SheetWidth = 0, SheetHeight = 0;
  int Left = 0, Top = 0;
  int Width = 0, Height = 0;
  int Dpi = 300;
};

// What the printer takes: 8-bit grey or 8-bit RGB (both sRGB), one or two
// sides (the back of a sheet printed as the front is), and the pages in
// their order or the last first (for a printer that stacks them face up).
struct TPwgForm {
  bool Grey = false;
  bool Duplex = false, Tumble = false;
  bool Reverse = false;
  friend bool operator==(const TPwgForm&, const TPwgForm&) = default;
};

// The page waits in an unnamed file in `folder` (24-bit, as the raster
// canvas draws it), drawn in bands of `bandRows` rows of which one at a
// time is in memory; finished pages wait there as raster until Write. Grey
// is the luma the preview shows. Outside the drawn area the sheet is white.
// Failures to write or read back are EPrinter naming `shown`.
class TPwgCanvas final : public TJobCanvas {
 public:
  static constexpr int kBandRows = 64;

  TPwgCanvas(const TPwgPageGeometry& geometry, const TPwgForm& form, const std::string& folder,
             const std::string& shown, int bandRows = kBandRows);
  ~TPwgCanvas() override;

  int GetDeviceCaps(int index) const override;
  void FillRect(const TRect& rect) override;
  void Rectangle(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) override;
  int SetStretchBltMode(int mode) override;
  int StretchDIBits(std::int32_t xDest, std::int32_t yDest, std::int32_t destWidth,
                    std::int32_t destHeight, std::int32_t xSrc, std::int32_t ySrc,
                    std::int32_t srcWidth, std::int32_t srcHeight,
                    std::span<const std::uint8_t> bits, const TBitmapInfoHeader& header,
                    const TRGBQuad* colors, unsigned usage, std::uint32_t rop) override;

  void NewPage() override;
  // The job as PWG raster, every page so far.
  void Write(const std::function<void(const unsigned char*, std::size_t)>& write) override;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> f;
};

}  // namespace ie
