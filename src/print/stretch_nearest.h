// Nearest-neighbour stretching between two containers of the same pixel
// format: destination column i takes source column trunc(i * W / W'), row j
// source row trunc(j * H / H'); pixels are copied unchanged (bit by bit for
// ie1g) and a palette goes along.
#pragma once

namespace ie {

class TIEBitmap;

// dst must already have its size and src's format; nothing otherwise.
void StretchNearest(TIEBitmap& src, TIEBitmap& dst);

}  // namespace ie
