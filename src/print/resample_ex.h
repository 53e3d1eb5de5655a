// Fast linear resampling of a 24-bit image, in integer arithmetic: a pass
// along the rows, then one along the columns; each pass interpolates when it
// enlarges (17-bit fractions) and takes overlapping box means otherwise.
#pragma once

#include <cstdint>

namespace ie {

class TIEBitmap;

// Resamples `source` (ie24RGB) into `dest` (ie24RGB, already allocated at the
// wanted size). Rows are produced one destination row at a time, so besides
// the two images only a few rows of work memory are used. When both images
// keep their rows in memory and `threads` is above 1, the destination rows
// are shared out among that many threads; the result is the same. False when
// the formats are not ie24RGB or either image is empty.
bool ResampleEx(TIEBitmap& source, TIEBitmap& dest, int threads = 1);

}  // namespace ie
