// The canvas of the printer's page descriptions (PDF files, PostScript):
// what the print code draws, as pages that hold each picture in the
// narrowest form that keeps its pixels exactly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "print/pages/job_canvas.h"
#include "print/pages/page_writer.h"

namespace ie {

struct TEncodedPicture;

// Pages of device pixels, as the raster canvas makes them, kept exact:
// - a DIB drawn 1:1 (a reduced picture's strips) goes in as it is, stored
//   as 1-bit, grey or RGB, whichever is the narrowest form that holds
//   every pixel;
// - a DIB enlarged on both axes (a picture at or above its own resolution)
//   goes in once, at its own pixels, placed so that the centre of each
//   device pixel lies on the source pixel the raster canvas would put
//   there, at least half a step of their common lattice from its edge
//   (interpolation off): a renderer that samples pixel centres then makes
//   the same page, and the file holds the picture's pixels once;
// - a DIB reduced, or enlarged by a factor whose lattice is too fine for
//   that margin, is stretched here, as the raster canvas does, and goes
//   in as device pixels in strips.
// The pages go to `pages` (a PDF file, PostScript), which keeps what it is
// handed out of memory, so a job of many pages holds about one strip.
class TPageCanvas final : public TJobCanvas {
 public:
  // Bytes of device pixels stretched here at a time.
  static constexpr std::int64_t kStripBytes = 8 << 20;

  TPageCanvas(const TPageGeometry& geometry, std::unique_ptr<TPageWriter> pages,
              std::int64_t stripBytes = kStripBytes);
  ~TPageCanvas() override;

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
  // A JPEG enlarged (or shown at its own size), placed as a DIB would be,
  // goes in as its own data, turned by the page.
  bool DrawEncoded(const TEncodedPicture& picture, std::int32_t xDest, std::int32_t yDest,
                   std::int32_t destWidth, std::int32_t destHeight,
                   const std::function<bool()>& unchanged) override;

  void NewPage() override;
  // The document, as `pages` writes it.
  void Write(const std::function<void(const unsigned char*, std::size_t)>& write) override;
  // Rows being made count as drawn for OnRows: a strip's image follows.
  void RowsMade(std::int64_t bottom) override;

 private:
  // The page's rows are drawn down to `bottom`: OnRows hears of it.
  void RowsDrawn(std::int64_t bottom);
  // A strip's image is still being made (it takes a while for a large
  // one): OnRows hears again of the rows drawn so far.
  void StillDrawing();

  struct TImpl;
  std::unique_ptr<TImpl> f;
  int fStretchBltMode = COLORONCOLOR;
};

}  // namespace ie
