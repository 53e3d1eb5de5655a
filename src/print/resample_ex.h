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

// Rows j0 .. j1 - 1 of the same resampling to dstWidth x dstHeight, row j
// written to rows[j - j0] (3 * dstWidth bytes each), so that a device strip
// can be filled without a destination image. False when the source is not
// ie24RGB or the rows are not within the destination.
bool ResampleExRows(TIEBitmap& source, std::int32_t dstWidth, std::int32_t dstHeight,
                    std::int32_t j0, std::int32_t j1, std::uint8_t* const* rows, int threads = 1);

}  // namespace ie
