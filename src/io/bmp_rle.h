// The run-length reader of 4- and 8-bit BMP pixel data: an explicit state
// machine over a bounded buffer. Every record is checked against the bytes
// that remain before it is used, so short or hostile data can only end the
// decode early, never read past the buffer or write outside the image.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ie {

// What the reader writes into. Sink must offer:
//   void Row(std::int32_t row);              pixels go to image row `row` (0 = top) from now on
//   void Put(std::int32_t col, std::uint8_t index);  0 <= col < width
//   bool EndOfLine(std::int32_t y);           after each end of line, y the new file-order row
//                                            (counting down from height - 1); false stops
//
// Rows run in file order from the bottom (or from the top when `topDown`).
// An RLE8 pixel beyond the end of a row lands on the last column; an RLE4
// pixel there is dropped. A delta that moves past the last row ends the decode.
// The caller guarantees width >= 1 and height >= 1.
template <class Sink>
void DecodeBmpRle(const std::uint8_t* data, std::size_t size, bool rle4, std::int32_t width,
                  std::int32_t height, bool topDown, Sink& sink) {
  std::int64_t y = height - 1;  // file-order row counter, counting down
  std::int64_t x = 0;           // 64 bits: deltas may push it far beyond any width
  auto imageRow = [&] { return static_cast<std::int32_t>(topDown ? height - 1 - y : y); };
  auto put = [&](std::uint8_t v) {
    if (x < width) {
      sink.Put(static_cast<std::int32_t>(x), v);
    } else if (!rle4) {
      sink.Put(width - 1, v);
    }
    ++x;
  };

  sink.Row(imageRow());
  std::size_t p = 0;
  while (size - p >= 2) {
    const std::uint8_t n = data[p];
    const std::uint8_t v = data[p + 1];
    p += 2;
    if (n != 0) {  // encoded run: n pixels of v (RLE4: its two nibbles in turn)
      if (rle4) {
        const std::uint8_t hi = v >> 4, lo = v & 15;
        for (int i = 0; i < n; ++i) put((i & 1) ? lo : hi);
      } else {
        for (int i = 0; i < n; ++i) put(v);
      }
      continue;
    }
    switch (v) {
      case 0:  // end of line
        if (--y < 0) return;
        x = 0;
        sink.Row(imageRow());
        if (!sink.EndOfLine(static_cast<std::int32_t>(y))) return;
        break;
      case 1:  // end of bitmap
        return;
      case 2: {  // delta: right by dx, dy rows further on in file order
        if (size - p < 2) return;
        x += data[p];
        y -= data[p + 1];
        p += 2;
        if (y < 0) return;
        sink.Row(imageRow());
        break;
      }
      default: {  // absolute run of v literal pixels, padded to an even record length
        const std::size_t bytes = rle4 ? (v + 1u) / 2u : v;
        const std::size_t avail = bytes < size - p ? bytes : size - p;
        if (rle4) {
          const std::size_t pixels = v < 2 * avail ? v : 2 * avail;
          for (std::size_t i = 0; i < pixels; ++i) {
            const std::uint8_t b = data[p + i / 2];
            put((i & 1) ? (b & 15) : (b >> 4));
          }
        } else {
          for (std::size_t i = 0; i < avail; ++i) put(data[p + i]);
        }
        if (avail < bytes) return;
        p += bytes;
        if ((bytes & 1) && p < size) ++p;
        break;
      }
    }
  }
}

}  // namespace ie
