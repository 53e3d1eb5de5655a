// Nearest-neighbour stretching in the image's own pixel format.
#pragma once

namespace ie {

class TIEBitmap;

// Fills `dest` (already allocated in the source's format) from `source`:
// destination column i takes source column Trunc(W / W' * i), row j source
// row Trunc(H / H' * j); pixels are copied unchanged (1-bit ones bit by bit)
// and a palette goes along. False when the formats differ or an image is
// empty.
bool IEBmpStretchEx(TIEBitmap& source, TIEBitmap& dest);

}  // namespace ie
