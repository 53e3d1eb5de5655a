// Drawing a packed DIB into a device rectangle.
#pragma once

#include <cstdint>

#include "print/packed_dib.h"

namespace ie {

class TCanvas;

// The whole DIB into the rectangle (x, y, width, height), stretched colour on
// colour (rows and columns dropped or repeated) when the sizes differ. An
// empty DIB draws nothing.
void DIBDrawTo(TCanvas& canvas, const TPackedDib& dib, std::int32_t x, std::int32_t y,
               std::int32_t width, std::int32_t height);

}  // namespace ie
