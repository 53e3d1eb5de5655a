// A writer of BMP files of every header size, depth, compression and row
// order, for tests, fuzz seeds and benchmarks. It writes what it is told,
// also things a sane writer would not (palettes shorter than the indices,
// odd masks, misleading sizes), so damaged files can be built on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/ietypes.h"

namespace ie::test {

struct TBmpDesc {
  std::int32_t headerSize = 40;  // 12 (OS/2 core), 40, 52, 56, 64, 108, 124 or any other
  std::int32_t width = 1, height = 1;
  bool topDown = false;          // negative height (not for core headers)
  std::int32_t bitCount = 24;
  std::uint32_t compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
  std::vector<TRGB> palette;      // written as is (core headers pad it to 2^bitCount)
  std::int64_t clrUsed = -1;      // -1: the palette's size
  std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue; written for compression 3
  // Compression 3 with a header of 52 bytes or more: the masks (and, from 56
  // bytes, alphaMask) inside the header instead of after it.
  bool masksInHeader = false;
  std::uint32_t alphaMask = 0;
  std::int32_t xPelsPerMeter = 2835, yPelsPerMeter = 2835;
  // The picture, top row first, width * height values: palette indices up to
  // 8 bits, the raw 16- or 32-bit value, 0xRRGGBB for 24 bits.
  std::vector<std::uint32_t> pixels;
  bool fileHeader = true;
  std::int64_t sizeImage = -1;  // -1: the size of the pixel data
  std::int64_t bfSize = -1;     // -1: the size of the file
  std::int64_t offBits = -1;    // -1: where the pixel data starts
  std::uint32_t gap = 0;        // zero bytes between palette (or masks) and pixel data
  // When not empty, written as the pixel data instead of encoding `pixels`.
  std::vector<std::uint8_t> rawPixelData;
};

std::vector<std::uint8_t> WriteBmp(const TBmpDesc& desc);

// Uncompressed rows in file order, each padded to 4 bytes.
std::vector<std::uint8_t> EncodeBmpRows(const TBmpDesc& desc);
// Run-length data (rle4 false: RLE8) of the picture, with encoded and
// absolute runs, an end of line after every row and an end of bitmap.
std::vector<std::uint8_t> EncodeBmpRle(const TBmpDesc& desc, bool rle4);

// Deterministic pseudo-random pixels below `limit` (0: any 32-bit value).
std::vector<std::uint32_t> RandomPixels(std::size_t count, std::uint32_t limit, std::uint32_t seed);
// Like RandomPixels but with runs of equal values, as RLE data likes them.
std::vector<std::uint32_t> RunPixels(std::size_t count, std::uint32_t limit, std::uint32_t seed);
// A palette of n distinct colours.
std::vector<TRGB> TestPalette(std::size_t n);

// Writes bytes to a file; false on failure.
bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace ie::test
