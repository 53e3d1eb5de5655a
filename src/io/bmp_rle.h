// The run-length reader of 4- and 8-bit BMP pixel data: an explicit state
// machine over a bounded buffer. Every record is checked against the bytes
// that remain before it is used, so short or hostile data can only end the
// decode early, never read past the buffer or write outside the image.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ie {

// What the reader writes into. Sink must offer:
//   void Row(std::int32_t row);   pixels go to image row `row` (0 = top) from now on
//   void Fill(std::int32_t col, std::int32_t count, std::uint8_t a, std::uint8_t b);
//                                 count pixels from col, alternately indices a and b
//   void Fill8(std::int32_t col, std::uint8_t a, std::uint8_t b);
//                                 the same for eight pixels; col + 8 <= width
//   void Copy(std::int32_t col, const std::uint8_t* indices, std::int32_t count);
//                                 indices holds at least max(count, 8) readable entries
//   void Zero(std::int32_t col, std::int32_t count);  pixels no record gives
//   void ZeroRow(std::int32_t row);                   a whole row no record reaches
//   bool EndOfLine(std::int32_t y);  after each end of line, y the new file-order row
//                                    (counting down from height - 1); false stops
// Columns always lie within 0 .. width - 1, counts are at least 1.
//
// Rows run in file order from the bottom (or from the top when `topDown`).
// A pixel beyond the end of a row is dropped: writers pad rows of an odd
// width to the 4-byte stride with such pixels. A delta that moves past the
// last row ends the decode.
// Every pixel ends up written by a record or as zero, so the image need not
// be cleared first. Pixels of the current row from the reader's position on
// are written later in any case: a sink may store past the end of a run
// there (within the row) when that is quicker. The caller guarantees width >= 1 and
// height >= 1.
namespace rle_detail {

// The reader for one of the two encodings: the choice is made once per
// decode rather than at every record.
template <bool rle4, class Sink>
void Decode(const std::uint8_t* data, std::size_t size, std::int32_t width, std::int32_t height,
            bool topDown, Sink& sink) {
  std::int64_t y = height - 1;  // file-order row counter, counting down
  std::int64_t x = 0;           // 64 bits: deltas may push it far beyond any width
  auto imageRow = [&](std::int64_t fileRow) {
    return static_cast<std::int32_t>(topDown ? height - 1 - fileRow : fileRow);
  };
  // Pixels of the current row from x up to `to` that no record gives.
  auto zeroTo = [&](std::int64_t to) {
    to = std::min<std::int64_t>(to, width);
    if (x < to) sink.Zero(static_cast<std::int32_t>(x), static_cast<std::int32_t>(to - x));
  };
  // count pixels alternately a and b from x; those past the row end are dropped.
  auto fill = [&](std::int64_t count, std::uint8_t a, std::uint8_t b) {
    const std::int64_t inside = std::clamp<std::int64_t>(width - x, 0, count);
    if (inside > 0) sink.Fill(static_cast<std::int32_t>(x), static_cast<std::int32_t>(inside), a, b);
    x += count;
  };
  auto copy = [&](const std::uint8_t* indices, std::int64_t count) {
    const std::int64_t inside = std::clamp<std::int64_t>(width - x, 0, count);
    if (inside > 0) sink.Copy(static_cast<std::int32_t>(x), indices, static_cast<std::int32_t>(inside));
    x += count;
  };

  // The records, until one ends the decode or the data ends.
  auto records = [&] {
    sink.Row(imageRow(y));
    // RLE4 literals as one index per pixel, and RLE8 literals too short of
    // eight readable bytes before the end of the data.
    // Room for a last step of sixteen past the longest run.
    std::uint8_t nibbles[256 + 16] = {};
    std::size_t p = 0;
    while (size - p >= 2) {
      // Most records are short encoded runs inside the row: each as eight
      // pixels with no test of its length, the pixels past it written later.
      while (size - p >= 2 && data[p] != 0 && data[p] <= 8 && x + 8 <= width) {
        const std::uint8_t v = data[p + 1];
        if constexpr (rle4)
          sink.Fill8(static_cast<std::int32_t>(x), static_cast<std::uint8_t>(v >> 4), static_cast<std::uint8_t>(v & 15));
        else
          sink.Fill8(static_cast<std::int32_t>(x), v, v);
        x += data[p];
        p += 2;
      }
      if (size - p < 2) break;
      const std::uint8_t n = data[p];
      const std::uint8_t v = data[p + 1];
      p += 2;
      if (n != 0) {  // encoded run: n pixels of v (RLE4: its two nibbles in turn)
        if constexpr (rle4)
          fill(n, static_cast<std::uint8_t>(v >> 4), static_cast<std::uint8_t>(v & 15));
        else
          fill(n, v, v);
        continue;
      }
      switch (v) {
        case 0:  // end of line
          zeroTo(width);
          if (--y < 0) return;
          x = 0;
          sink.Row(imageRow(y));
          if (!sink.EndOfLine(static_cast<std::int32_t>(y))) return;
          break;
        case 1:  // end of bitmap
          return;
        case 2: {  // delta: right by dx, dy rows further on in file order
          if (size - p < 2) return;
          const std::int64_t dx = data[p], dy = data[p + 1];
          p += 2;
          if (dy == 0) {
            zeroTo(x + dx);
            x += dx;
            break;
          }
          zeroTo(width);
          const std::int64_t to = y - dy;
          for (--y; y > to && y >= 0; --y) sink.ZeroRow(imageRow(y));
          if (y < 0) return;
          x += dx;
          sink.Row(imageRow(y));
          const std::int64_t skipped = x;
          x = 0;
          zeroTo(skipped);
          x = skipped;
          break;
        }
        default: {  // absolute run of v literal pixels, padded to an even record length
          const std::size_t bytes = rle4 ? (v + 1u) / 2u : v;
          const std::size_t avail = bytes < size - p ? bytes : size - p;
          if constexpr (rle4) {
            const std::size_t pixels = v < 2 * avail ? v : 2 * avail;
            std::size_t i = 0;
#if defined(__SSE2__)
            // Sixteen pixels per step from eight bytes, while eight remain in
            // the data (they may run past the record; the extra pixels are
            // never copied).
            const __m128i low = _mm_set1_epi8(15);
            for (; i < pixels && size - (p + i / 2) >= 8; i += 16) {
              const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(data + p + i / 2));
              const __m128i hi = _mm_and_si128(_mm_srli_epi16(b, 4), low);
              _mm_storeu_si128(reinterpret_cast<__m128i*>(nibbles + i), _mm_unpacklo_epi8(hi, _mm_and_si128(b, low)));
            }
#endif
            for (; i < pixels; ++i) {
              const std::uint8_t b = data[p + i / 2];
              nibbles[i] = static_cast<std::uint8_t>((i & 1) ? (b & 15) : (b >> 4));
            }
            if (pixels > 0) copy(nibbles, static_cast<std::int64_t>(pixels));
          } else if (avail > 0) {
            const std::uint8_t* indices = data + p;
            if (size - p < 8) {
              std::memcpy(nibbles, indices, avail);
              indices = nibbles;
            }
            copy(indices, static_cast<std::int64_t>(avail));
          }
          if (avail < bytes) return;
          p += bytes;
          if ((bytes & 1) && p < size) ++p;
          break;
        }
      }
    }
  };
  records();
  // What the records left: the rest of the current row and the rows after it.
  if (y < 0) return;
  zeroTo(width);
  for (--y; y >= 0; --y) sink.ZeroRow(imageRow(y));
}

}  // namespace rle_detail

template <class Sink>
void DecodeBmpRle(const std::uint8_t* data, std::size_t size, bool rle4, std::int32_t width,
                  std::int32_t height, bool topDown, Sink& sink) {
  if (rle4)
    rle_detail::Decode<true>(data, size, width, height, topDown, sink);
  else
    rle_detail::Decode<false>(data, size, width, height, topDown, sink);
}

}  // namespace ie
