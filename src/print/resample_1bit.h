// Resampling of a 1-bit image into grey levels: a set bit is level 255, a
// clear one level 0.
#pragma once

#include <cstdint>

#include "print/resample_filter.h"

namespace ie {

class TIEBitmap;

// Fills `dest` (already allocated, ie24RGB or ie1g) from the ie1g `source`.
// Same size: a copy. Enlarged along either axis: the interpolating passes of
// the fast linear resampler, along rows then columns. Reduced along both:
// each destination pixel is the mean level of a box of source pixels. An
// ie24RGB destination gets the level in all three bytes; an ie1g one (the
// rfProjectBW and rfProjectWB filters) keeps black wherever the box holds
// black (rfProjectBW) or white wherever it holds white (rfProjectWB).
// False when the formats do not fit or an image is empty.
bool Resample1BitEx(TIEBitmap& source, TIEBitmap& dest, TResampleFilter filter);

// Rows firstRow .. firstRow + dest.Height() - 1 of the resampling to
// dest.Width() x fullHeight, into dest's rows 0 on: only the part of a tall
// result that is needed is made.
bool Resample1BitExRows(TIEBitmap& source, TIEBitmap& dest, std::int32_t fullHeight,
                        std::int32_t firstRow, TResampleFilter filter);

}  // namespace ie
