// Drawing a whole image into a device rectangle, as printing does it: at
// its pixel size or larger the device stretches one DIB of the image;
// smaller, the image is resampled to the rectangle's size first and handed
// over 1:1 in horizontal strips.
#pragma once

#include <cstdint>

#include "print/resample_filter.h"

namespace ie {

class TCanvas;
class TIEBitmap;
struct TEncodedPicture;

// Rows per strip for a destination of dxDst x dyDst 24-bit pixels with rows
// aligned to `bitAlignment` bits: a quarter of minFileSize, at most 40 MiB,
// never less than one row nor more than dyDst. 0 when a row is too long to
// have a size.
std::int32_t StripHeight(std::int32_t dxDst, std::int32_t dyDst, std::int32_t bitAlignment,
                         std::int64_t minFileSize);

// Draws `image` into the rectangle (xDst, yDst, dxDst, dyDst). `filter` is
// rfNone when the image is not reduced; gamma 1 (or 0 and below) leaves the
// colours alone. An empty image or a width or height of 0 or less draws
// nothing. A picture with transparency is drawn as it looks on white paper.
// A scratch image or a strip that cannot be allocated is left out.
// `encoded`, the data the image was decoded from, goes to a canvas that
// takes it (see TCanvas::DrawEncoded) when the image is drawn unfiltered
// and uncorrected and its pixels are still what the data decodes to.
void RenderToCanvas(TIEBitmap& image, TCanvas& canvas, std::int32_t xDst, std::int32_t yDst,
                    std::int32_t dxDst, std::int32_t dyDst, TResampleFilter filter, double gamma,
                    const TEncodedPicture* encoded = nullptr);

}  // namespace ie
