/*
 * Draws a whole packed DIB into a rectangle by setting colour-on-colour stretching and handing its
 * header, colour table and rows to the canvas's StretchDIBits.
 */
#include "print/dib_draw_to.h"

#include "platform/canvas.h"

namespace ie {

void DIBDrawTo(TCanvas& canvas, const TPackedDib& dib, std::int32_t x, std::int32_t y,
               std::int32_t width, std::int32_t height) {
  if (dib.Empty() || dib.Size() < sizeof(TBitmapInfoHeader)) return;
  const TBitmapInfoHeader h = dib.Header();
  // Negating this value would overflow, so no source height can be taken from it.
  if (h.biHeight == INT32_MIN) return;
  const std::int32_t srcHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  canvas.SetStretchBltMode(COLORONCOLOR);
  canvas.StretchDIBits(x, y, width, height, 0, 0, h.biWidth, srcHeight, dib.Bits(), h,
                       dib.Colors(), DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace ie
