// Fast linear resampling of 24-bit images: linear interpolation where the
// image grows, box means where it shrinks, in integer arithmetic with 17-bit
// fractions and precomputed column tables. Used when an image is printed
// smaller than its pixel size and when a load evens out its resolution.
#pragma once

#include <cstdint>
#include <functional>

namespace ie {

class TIEBitmap;

// Row access for any storage: srcRow(y) yields source row y (3 * srcWidth
// bytes, blue, green, red), dstRow(y) destination row y to be written. Each
// source row is asked for once and used before the next is asked for, and so
// is each destination row, so rows handed out one at a time are enough.
using TConstRowFn = std::function<const std::uint8_t*(std::int32_t)>;
using TRowFn = std::function<std::uint8_t*(std::int32_t)>;

// Nothing when a size is below 1. Raises std::bad_alloc when the work image
// (dstWidth x srcHeight pixels) cannot be held.
void ResampleFastLinear(std::int32_t srcWidth, std::int32_t srcHeight, const TConstRowFn& srcRow,
                        std::int32_t dstWidth, std::int32_t dstHeight, const TRowFn& dstRow);

// The same between two ie24RGB containers; dst already has its new size.
void ResampleFastLinear(TIEBitmap& src, TIEBitmap& dst);

}  // namespace ie
