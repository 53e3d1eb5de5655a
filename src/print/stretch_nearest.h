// Nearest-neighbour stretching between two containers of the same pixel
// format: destination column i takes source column trunc(i * W / W'), row j
// source row trunc(j * H / H'); pixels are copied unchanged (bit by bit for
// ie1g) and a palette goes along.
#pragma once

#include <cstdint>

namespace ie {

class TIEBitmap;

// dst must already have its size and src's format; nothing otherwise.
void StretchNearest(TIEBitmap& src, TIEBitmap& dst);

// Rows firstRow .. firstRow + dst.Height() - 1 of a stretch to dst.Width()
// x fullHeight, into dst's rows 0 on: only the part of a tall stretch that
// is needed is made.
void StretchNearestRows(TIEBitmap& src, TIEBitmap& dst, std::int32_t fullHeight,
                        std::int32_t firstRow);

}  // namespace ie
