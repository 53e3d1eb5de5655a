/*
 * Implements a bottom-up plane of 1- or 8-bit values that tracks the inclusive box X1..Y2 of its
 * non-zero pixels and a Full flag. SetPixel widens the box and, for 8-bit planes, clears Full.
 * Fill and Empty set all values at once, while SyncRect and SyncFull recompute the box and the
 * flag by scanning. AllocateBits must come before any pixel access, since row addresses derive
 * from fRowlen and fHeight.
 */
#include "image/iemask.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/checked.h"

namespace ie {

void TIEMask::AllocateBits(std::int32_t width, std::int32_t height, std::int32_t bitsperpixel) {
  FreeBits();
  width = std::max(width, 0);
  height = std::max(height, 0);
  const auto rowlen = RowLength(width, std::max(bitsperpixel, 0));
  // An empty result from RowLength or ImageBytes means the size cannot be represented, and it is
  // reported as std::bad_alloc.
  if (!rowlen) throw std::bad_alloc();
  const auto bytes = ImageBytes(*rowlen, height);
  if (!bytes || static_cast<std::uint64_t>(*bytes) > fBits.max_size()) throw std::bad_alloc();
  fBits.assign(static_cast<size_t>(*bytes), 0);
  fWidth = width;
  fHeight = height;
  fBitsPerPixel = bitsperpixel;
  fRowlen = *rowlen;
  // A new plane is all zero, so the box is empty and Full is false.
  EmptyBox();
  Full = false;
}

void TIEMask::FreeBits() {
  // Swapping with an empty vector releases the capacity, which clear would keep.
  std::vector<std::uint8_t>().swap(fBits);
  fWidth = fHeight = fBitsPerPixel = fRowlen = 0;
}

void TIEMask::Fill(std::int32_t Alpha) {
  // Only the low byte is used: 511 fills with 255 and sets Full. On a 1-bit plane, 255 sets every
  // bit.
  std::fill(fBits.begin(), fBits.end(), static_cast<std::uint8_t>(Alpha & 0xFF));
  Full = (Alpha & 0xFF) == 255;
}

void TIEMask::Empty() {
  Fill(0);
  EmptyBox();
}

void TIEMask::EmptyBox() {
  X1 = Y1 = kEmptyBox;
  X2 = Y2 = 0;
}

void TIEMask::Grow(std::int32_t x, std::int32_t y) {
  // The box is clamped to the plane. From the empty box, the first pixel (3, 5) gives X1 = X2 = 3
  // and Y1 = Y2 = 5.
  X1 = std::max(std::min(X1, x), 0);
  X2 = std::min(std::max(X2, x), fWidth - 1);
  Y1 = std::max(std::min(Y1, y), 0);
  Y2 = std::min(std::max(Y2, y), fHeight - 1);
}

void TIEMask::SetPixel(std::int32_t x, std::int32_t y, std::int32_t Alpha) {
  if (x < 0 || x >= fWidth || y < 0 || y >= fHeight) return;
  if (Alpha != 0) Grow(x, y);
  // Only 8-bit planes clear Full here.
  if (Full && fBitsPerPixel == 8 && Alpha != 255) Full = false;
  std::uint8_t* row = GetScanLine(y);
  if (fBitsPerPixel == 8) {
    row[x] = static_cast<std::uint8_t>(Alpha);
  } else if (fBitsPerPixel == 1) {
    // Bits run from the most significant bit: x = 10 is byte 1, mask 0x20.
    const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
    if (Alpha != 0)
      row[x >> 3] |= bit;
    else
      row[x >> 3] &= static_cast<std::uint8_t>(~bit);
  }
}

std::int32_t TIEMask::GetPixel(std::int32_t x, std::int32_t y) const {
  if (x < 0 || x >= fWidth || y < 0 || y >= fHeight) return 0;
  const std::uint8_t* row = GetScanLine(y);
  if (fBitsPerPixel == 8) return row[x];
  // The result is the bit's weight, not 1: x = 10 yields 32.
  if (fBitsPerPixel == 1) return row[x >> 3] & (0x80 >> (x & 7));
  return 0;
}

void TIEMask::SyncFull() {
  Full = true;
  // A plane with no pixels counts as full.
  if (fWidth == 0 || fHeight == 0) return;
  for (std::int32_t y = 0; y < fHeight; ++y) {
    const std::uint8_t* row = GetScanLine(y);
    if (fBitsPerPixel == 8) {
      for (std::int32_t x = 0; x < fWidth; ++x)
        if (row[x] != 255) {
          Full = false;
          return;
        }
    } else if (fBitsPerPixel == 1) {
      // Whole bytes are compared with 255, then the leftover bits one by one: width 13 checks byte
      // 0, then x 8..12.
      const std::int32_t whole = fWidth / 8;
      for (std::int32_t b = 0; b < whole; ++b)
        if (row[b] != 255) {
          Full = false;
          return;
        }
      for (std::int32_t x = whole * 8; x < fWidth; ++x)
        if ((row[x >> 3] & (0x80 >> (x & 7))) == 0) {
          Full = false;
          return;
        }
    } else {
      return;  // other depths hold no pixels and count as full
    }
  }
}

void TIEMask::SyncRect() {
  // The scan visits every pixel, so it costs width times height.
  EmptyBox();
  for (std::int32_t y = 0; y < fHeight; ++y)
    for (std::int32_t x = 0; x < fWidth; ++x)
      if (GetPixel(x, y) != 0) Grow(x, y);
}

void TIEMask::Assign(const TIEMask* Source) {
  if (!Source || Source == this) return;
  // The plane gets the same dimensions, so both byte vectors are equal in length and the copy
  // fits.
  AllocateBits(Source->fWidth, Source->fHeight, Source->fBitsPerPixel);
  std::copy(Source->fBits.begin(), Source->fBits.end(), fBits.begin());
  X1 = Source->X1;
  Y1 = Source->Y1;
  X2 = Source->X2;
  Y2 = Source->Y2;
  Full = Source->Full;
}

}  // namespace ie
