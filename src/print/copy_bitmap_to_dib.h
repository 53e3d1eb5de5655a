// A packed DIB of a rectangle of an image, ready for a device.
#pragma once

#include <cstdint>
#include <functional>

#include "print/packed_dib.h"

namespace ie {

class TIEBitmap;

// Columns x1 .. x2 - 1 and rows y1 .. y2 - 1 of the image. ie1g, ie8p, ie8g
// and ie24RGB are copied as they are (1, 8 and 24 bits); every other format
// is converted to 24 bits. Both resolution fields say 200 dpi. Empty when
// the rectangle is not inside the image or the block cannot be obtained.
TPackedDib CopyBitmaptoDIBEx(TIEBitmap& image, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                             std::int32_t y2);

// Fills the rows of a 24-bit DIB: rows[i] is the address of the DIB's row i
// counted from the top, 3 * width bytes. False when it could not.
using TDibRowFiller = std::function<bool(std::uint8_t* const* rows)>;

// A 24-bit DIB of width x height whose pixels come from `fill` rather than
// from an image, so that pixels computed for the device go straight into the
// block handed to it. Empty when the block cannot be obtained or fill fails.
TPackedDib CopyBitmaptoDIBEx(std::int32_t width, std::int32_t height, const TDibRowFiller& fill);

}  // namespace ie
