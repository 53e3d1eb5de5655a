/*
 * Holds the pixels of a platform bitmap in a TBigBuffer of rows laid out by RowLength with a 32
 * alignment, together with a 256-entry colour table of which only the first 2^bits entries count.
 * SetSize keeps the overlapping top-left pixels, while SetPixelFormat replaces them with zeros and
 * resets the colour table. Each replacement of the buffer increments fGeneration and sets
 * Modified.
 */
#include "platform/bitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/checked.h"
#include "platform/sysutils.h"

namespace ie {

// Pixels beyond what the machine can hold would only be zero-filled into
// the swap or the out-of-memory killer.
static bool TooLarge(std::optional<std::int64_t> bytes) {
  // A missing size, one above half of SIZE_MAX, or one larger than physical memory is refused; a
  // total of 0 is read as unknown, so only the first check applies.
  if (!bytes || static_cast<std::uint64_t>(*bytes) > SIZE_MAX / 2) return true;
  const std::uint64_t total = TotalPhysicalMemory();
  return total != 0 && static_cast<std::uint64_t>(*bytes) > total;
}

int BitsPerPixelOf(TPixelFormat pf) {
  switch (pf) {
    case pf1bit: return 1;
    case pf4bit: return 4;
    case pf8bit: return 8;
    case pf24bit: return 24;
    case pfDevice:
    // pfDevice is stored as 32 bits per pixel.
    case pf32bit: return 32;
  }
  return 32;
}

// The 16 colours of the standard 4-bit palette.
static constexpr TRGBQuad kStandard16[16] = {
    {0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
    {128, 0, 0, 0},     {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0}};

TBitmap::TBitmap() : fCanvas(std::make_unique<TBitmapCanvas>(*this)) { DefaultColorTable(); }

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(std::int32_t w, std::int32_t h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == fWidth && h == fHeight) return;
  const auto rowBytes = RowLength(w, BitsPerPixel(), 32);
  const auto bytes = rowBytes ? ImageBytes(*rowBytes, h) : std::nullopt;
  if (TooLarge(bytes)) throw EInvalidGraphic("Out of system resources");
  TBigBuffer pixels(static_cast<std::size_t>(*bytes));
  // Keep the common top-left part, as a resize on screen would.
  const std::int32_t copy = std::min(*rowBytes, fRowBytes);
  // When either row length is 0, as on first sizing, nothing is copied.
  const std::int32_t rows = copy > 0 ? std::min(h, fHeight) : 0;
  for (std::int32_t r = 0; r < rows; ++r)
    std::memcpy(pixels.data() + static_cast<std::int64_t>(*rowBytes) * r, ScanLine(r),
                static_cast<std::size_t>(copy));
  fPixels.swap(pixels);
  fWidth = w;
  fHeight = h;
  fRowBytes = *rowBytes;
  ++fGeneration;
  Modified = true;
}

void TBitmap::SetPixelFormat(TPixelFormat pf) {
  if (pf == fPixelFormat) return;
  const auto rowBytes = RowLength(fWidth, BitsPerPixelOf(pf), 32);
  const auto bytes = rowBytes ? ImageBytes(*rowBytes, fHeight) : std::nullopt;
  if (TooLarge(bytes)) throw EInvalidGraphic("Out of system resources");
  // The new buffer starts zeroed, so the old pixels are dropped rather than converted.
  TBigBuffer pixels(static_cast<std::size_t>(*bytes));
  fPixels.swap(pixels);
  fPixelFormat = pf;
  fRowBytes = *rowBytes;
  // The table is reset because indices into the old format mean nothing in the new one.
  DefaultColorTable();
  ++fGeneration;
  Modified = true;
}

void TBitmap::DefaultColorTable() {
  std::fill(std::begin(fColorTable), std::end(fColorTable), TRGBQuad{});
  if (fPixelFormat == pf1bit) {
    // 1-bit pictures get black at 0 and white at 1; 8-bit tables stay all black.
    fColorTable[1] = TRGBQuad{255, 255, 255, 0};
  } else if (fPixelFormat == pf4bit) {
    std::copy(std::begin(kStandard16), std::end(kStandard16), fColorTable);
  }
}

int TBitmap::ColorTableSize() const {
  const int bits = BitsPerPixel();
  // 2, 16 or 256 entries for 1, 4 or 8 bits; 0 for 24 and 32 bits, so the table calls then do
  // nothing.
  return bits <= 8 ? 1 << bits : 0;
}

int TBitmap::GetColorTable(int start, int count, TRGBQuad* out) const {
  const int size = ColorTableSize();
  if (start < 0 || count <= 0 || start >= size || out == nullptr) return 0;
  // The count is clipped to the table: with size 16, start 10 and count 20, 6 entries are copied,
  // and that number is returned.
  const int n = std::min(count, size - start);
  std::copy_n(fColorTable + start, n, out);
  return n;
}

int TBitmap::SetColorTable(int start, int count, const TRGBQuad* in) {
  const int size = ColorTableSize();
  if (start < 0 || count <= 0 || start >= size || in == nullptr) return 0;
  const int n = std::min(count, size - start);
  std::copy_n(in, n, fColorTable + start);
  // Changing colours sets Modified but does not increment fGeneration, because the pixel buffer
  // stays the same.
  Modified = true;
  return n;
}

}  // namespace ie
