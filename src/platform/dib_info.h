// The header of a packed device-independent bitmap: a 40-byte info header,
// then the colour table, then the pixel rows (bottom-up when the height is
// positive, each padded to 4 bytes). Stored little-endian, as in BMP files.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/checked.h"

namespace ie {

#pragma pack(push, 1)
struct TBitmapInfoHeader {
  std::uint32_t biSize = 40;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;  // > 0: rows stored bottom-up; < 0: top-down
  std::uint16_t biPlanes = 1;
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = 0;  // 0: uncompressed (BI_RGB)
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(TBitmapInfoHeader) == 40);

constexpr std::uint32_t BI_RGB = 0;
constexpr unsigned DIB_RGB_COLORS = 0;
constexpr unsigned SRCCOPY = 0x00CC0020;
constexpr int COLORONCOLOR = 3;

// The colour-table entries that follow a header of this bit count.
constexpr int DibColorCount(int bitCount) { return bitCount <= 8 ? 1 << bitCount : 0; }

// Bytes of one padded row of a DIB, or nothing when it does not fit.
inline std::optional<std::int32_t> DibRowBytes(std::int64_t width, int bitCount) {
  return RowLength(width, bitCount, 32);
}

}  // namespace ie
