// Pixel-format conversion of whole rows, through 24-bit colour.
//
// To ie24RGB: ie1g set bit white, clear bit black; ie8p through the palette
// (an index beyond it is black); ie8g grey; ie16g the high byte; ie32f
// 0.0 .. 1.0 scaled to 0 .. 255 and rounded, out of range clamped, NaN black;
// ieCMYK each of red, green, blue = (255 - c) * (255 - k) / 255 (rounded);
// ie48RGB the high byte of each word; ieCIELab (l 0..255 for L* 0..100, a and
// b signed) through D65 XYZ to sRGB; ie32RGB drops the alpha byte.
//
// From ie24RGB: grey levels are the rounded luma 0.299 R + 0.587 G + 0.114 B;
// ie1g sets a bit when that luma is 128 or more; ie16g and ie32f scale it to
// 65535 and 1.0; ie8p uses the fixed 6x6x6 colour cube palette (FillCubePalette),
// each component to its nearest of 0, 51, ..., 255; ieCMYK takes k = 255 -
// max(R, G, B) and the rest from it; ie48RGB repeats each byte (v * 257);
// ieCIELab the inverse of the above; ie32RGB adds alpha 255.
#pragma once

#include <cstdint>

#include "image/ietypes.h"

namespace ie {

// `width` pixels of a row in format pf into dst. False for ienull or an
// unknown format (dst untouched).
bool RowTo24RGB(TIEPixelFormat pf, const std::uint8_t* src, std::int32_t width, const TRGB* palette,
                std::int32_t paletteLength, TRGB* dst);
// `width` pixels of 24-bit colour into a row of format pf (dst holds a whole
// row of that format; unused bits of the last byte of ie1g are cleared).
bool RowFrom24RGB(TIEPixelFormat pf, const TRGB* src, std::int32_t width, std::uint8_t* dst);

// The 216-colour cube used by RowFrom24RGB for ie8p, entries 216..255 black.
void FillCubePalette(TRGB* palette256);

// Linear light 0..1 to the sRGB curve's 0..1.
double SrgbFromLinear(double linear);

TRGB CIELabToRGB(TCIELab lab);
TCIELab RGBToCIELab(TRGB rgb);

class TIEBitmap;
// The image's pixels in ie24RGB; palette dropped. False when the image is
// empty or the converted image cannot be stored (the image is then unchanged).
bool ConvertTo24RGB(TIEBitmap& image);

}  // namespace ie
