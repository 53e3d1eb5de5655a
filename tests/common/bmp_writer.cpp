/*
 * Turns a TBmpDesc into BMP bytes. WriteBmp takes rawPixelData as given, or encodes pixels through
 * EncodeBmpRows or EncodeBmpRle. It then lays out the optional file header, a 12-byte core or
 * longer info header, masks, palette, gap and pixel data, and patches the file size and pixel
 * offset last. PictureRow and Pixel map file rows onto the top-first pixel vector for both
 * encoders. RandomPixels, RunPixels and TestPalette make repeatable input, and WriteFileBytes
 * stores the result.
 */
#include "common/bmp_writer.h"

#include <algorithm>
#include <fstream>

namespace ie::test {

namespace {

// Little-endian: low byte first; bits above 16 are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Two 16-bit halves, low half first; bits above 32 are dropped.
void Put32(std::vector<std::uint8_t>& out, std::uint64_t v) {
  Put16(out, static_cast<std::uint32_t>(v & 0xFFFF));
  Put16(out, static_cast<std::uint32_t>((v >> 16) & 0xFFFF));
}
// Overwrites four little-endian bytes at `at`, which must already exist; used to patch fields once
// their values are known.
void Set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Picture row of file row i.
std::int32_t PictureRow(const TBmpDesc& s, std::int32_t fileRow) {
  // Bottom-up by default: with height 3, file row 0 is picture row 2.
  return s.topDown ? fileRow : s.height - 1 - fileRow;
}

std::uint32_t Pixel(const TBmpDesc& s, std::int32_t x, std::int32_t row) {
  // Positions past the end of pixels read as 0, so a short vector pads the picture with value 0.
  const std::size_t i = static_cast<std::size_t>(row) * s.width + x;
  return i < s.pixels.size() ? s.pixels[i] : 0;
}

}  // namespace

std::vector<std::uint8_t> EncodeBmpRows(const TBmpDesc& s) {
  // Rows are padded to whole 32-bit words: width 5 at 24 bits is 120 bits, so (120 + 31) / 32 = 4
  // words, or 16 bytes.
  const std::size_t rowLen = ((static_cast<std::size_t>(s.width) * s.bitCount + 31) / 32) * 4;
  std::vector<std::uint8_t> out;
  out.reserve(rowLen * s.height);
  for (std::int32_t f = 0; f < s.height; ++f) {
    const std::int32_t row = PictureRow(s, f);
    std::vector<std::uint8_t> line(rowLen, 0);
    for (std::int32_t x = 0; x < s.width; ++x) {
      const std::uint32_t v = Pixel(s, x, row);
      switch (s.bitCount) {
        case 1:
          // The leftmost pixel takes the high bit: x 0 sets 0x80.
          if (v & 1) line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
          break;
        case 4:
          // Even x fills the high nibble, odd x the low one.
          line[x / 2] |= static_cast<std::uint8_t>((v & 15) << ((x % 2) ? 0 : 4));
          break;
        case 8:
          line[x] = static_cast<std::uint8_t>(v);
          break;
        case 16:
          line[2 * x] = static_cast<std::uint8_t>(v);
          line[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
          break;
        case 24:
          // 0xRRGGBB goes out blue, green, red; 16- and 32-bit values are little-endian.
          line[3 * x] = static_cast<std::uint8_t>(v);
          line[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
          line[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
          break;
        case 32:
          for (int i = 0; i < 4; ++i) line[4 * x + i] = static_cast<std::uint8_t>(v >> (8 * i));
          break;
        // Other depths leave the padded rows zero.
        default:
          break;
      }
    }
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

std::vector<std::uint8_t> EncodeBmpRle(const TBmpDesc& s, bool rle4) {
  std::vector<std::uint8_t> out;
  const std::uint32_t mask = rle4 ? 15 : 255;
  for (std::int32_t f = 0; f < s.height; ++f) {
    const std::int32_t row = PictureRow(s, f);
    std::int32_t x = 0;
    while (x < s.width) {
      // A run of equal pixels of three or more goes out encoded.
      std::int32_t run = 1;
      const std::uint32_t v = Pixel(s, x, row) & mask;
      while (x + run < s.width && run < 255 && (Pixel(s, x + run, row) & mask) == v) ++run;
      if (run >= 3) {
        out.push_back(static_cast<std::uint8_t>(run));
        // In RLE4, an encoded run repeats the nibble in both halves: value 3 becomes 0x33.
        out.push_back(static_cast<std::uint8_t>(rle4 ? (v << 4) | v : v));
        x += run;
        continue;
      }
      // Otherwise literals up to the next such run.
      std::int32_t lit = 0;
      while (x + lit < s.width && lit < 255) {
        const std::uint32_t a = Pixel(s, x + lit, row) & mask;
        // Stops before a pixel that starts three equal ones, leaving them to the encoded path on
        // the next pass.
        if (x + lit + 2 < s.width && (Pixel(s, x + lit + 1, row) & mask) == a &&
            (Pixel(s, x + lit + 2, row) & mask) == a)
          break;
        ++lit;
      }
      // Absolute mode needs a count of at least 3, because 0 followed by 0, 1 or 2 are escapes.
      // max(lit, 1) guarantees progress.
      if (lit < 3) {  // too short for an absolute run: runs of one
        for (std::int32_t i = 0; i < std::max(lit, 1); ++i) {
          const std::uint32_t a = Pixel(s, x + i, row) & mask;
          out.push_back(1);
          // In RLE4 the lone pixel goes in the high nibble, the one drawn first.
          out.push_back(static_cast<std::uint8_t>(rle4 ? a << 4 : a));
        }
        x += std::max(lit, 1);
        continue;
      }
      // Absolute mode: 0, the count (3 to 255), then the pixels.
      out.push_back(0);
      out.push_back(static_cast<std::uint8_t>(lit));
      std::size_t bytes = 0;
      if (rle4) {
        // Two pixels per byte; an odd last pixel gets a zero low nibble.
        for (std::int32_t i = 0; i < lit; i += 2) {
          const std::uint32_t hi = Pixel(s, x + i, row) & 15;
          const std::uint32_t lo = i + 1 < lit ? Pixel(s, x + i + 1, row) & 15 : 0;
          out.push_back(static_cast<std::uint8_t>((hi << 4) | lo));
          ++bytes;
        }
      } else {
        for (std::int32_t i = 0; i < lit; ++i) out.push_back(static_cast<std::uint8_t>(Pixel(s, x + i, row)));
        bytes = static_cast<std::size_t>(lit);
      }
      // Absolute data is padded to an even byte count: 5 RLE4 pixels take 3 bytes plus one pad,
      // while 4 take 2 and none.
      if (bytes & 1) out.push_back(0);
      x += lit;
    }
    out.push_back(0);
    // Each row ends in 0,0 (end of line), except the last, whose 0,1 (end of bitmap) takes its
    // place.
    out.push_back(f + 1 < s.height ? 0 : 1);
  }
  // With no rows the loop writes nothing, so the end of bitmap is added alone.
  if (s.height == 0) {
    out.push_back(0);
    out.push_back(1);
  }
  return out;
}

std::vector<std::uint8_t> WriteBmp(const TBmpDesc& s) {
  // When rawPixelData is set it is used verbatim, and compression then only fills the header
  // field.
  std::vector<std::uint8_t> pixels = s.rawPixelData;
  if (pixels.empty()) {
    if (s.compression == 1) {
      pixels = EncodeBmpRle(s, false);
    } else if (s.compression == 2) {
      pixels = EncodeBmpRle(s, true);
    } else {
      // Compression 0, 3 and any other value are written as plain rows.
      pixels = EncodeBmpRows(s);
    }
  }
  std::vector<std::uint8_t> out;
  // The 14-byte file header: signature, file size, a reserved zero and the pixel offset; size and
  // offset are patched at bytes 2 and 10 at the end.
  if (s.fileHeader) {
    Put16(out, 0x4D42);
    Put32(out, 0);  // bfSize, set below
    Put32(out, 0);
    Put32(out, 0);  // bfOffBits, set below
  }
  // Core header: 16-bit width and height, no compression or negative height, and exactly
  // 2^bitCount three-byte palette entries, padded with black or cut from s.palette.
  if (s.headerSize == 12) {
    Put32(out, 12);
    Put16(out, static_cast<std::uint32_t>(s.width));
    Put16(out, static_cast<std::uint32_t>(s.height));
    Put16(out, 1);
    Put16(out, static_cast<std::uint32_t>(s.bitCount));
    if (s.bitCount <= 8) {
      const std::size_t n = std::size_t{1} << s.bitCount;
      for (std::size_t i = 0; i < n; ++i) {
        const TRGB c = i < s.palette.size() ? s.palette[i] : TRGB{0, 0, 0};
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
      }
    }
  } else {
    std::vector<std::uint8_t> info;
    Put32(info, static_cast<std::uint32_t>(s.headerSize));
    Put32(info, static_cast<std::uint32_t>(s.width));
    // topDown is written as a negative height: height 3 becomes -3.
    Put32(info, static_cast<std::uint32_t>(s.topDown ? -s.height : s.height));
    Put16(info, 1);
    Put16(info, static_cast<std::uint32_t>(s.bitCount));
    Put32(info, s.compression);
    // -1 means the size of the pixel data; any other value, even a wrong one, is written as is.
    Put32(info, static_cast<std::uint64_t>(s.sizeImage >= 0 ? s.sizeImage : static_cast<std::int64_t>(pixels.size())));
    Put32(info, static_cast<std::uint32_t>(s.xPelsPerMeter));
    Put32(info, static_cast<std::uint32_t>(s.yPelsPerMeter));
    // -1 means the palette's size; other values are written as is.
    Put32(info, static_cast<std::uint64_t>(s.clrUsed >= 0 ? s.clrUsed : static_cast<std::int64_t>(s.palette.size())));
    Put32(info, 0);
    // Larger headers carry masks and colour-space fields; a recognisable
    // filler shows that those the decoder has no use for are skipped, not
    // read. The masks of a bit-field file are its own, or zero when they
    // follow the header.
    info.resize(static_cast<std::size_t>(std::max(s.headerSize, 4)), 0xA5);
    if (s.headerSize < 40) info.resize(static_cast<std::size_t>(s.headerSize));
    Set32(info, 0, static_cast<std::uint32_t>(s.headerSize));
    // Mask slots at bytes 40 to 51 exist from 52 bytes up, except in the 64-byte header, which
    // gets none here.
    const bool windowsMasks = s.headerSize >= 52 && s.headerSize != 64;
    const bool inHeader = s.compression == 3 && windowsMasks && s.masksInHeader;
    // With bit fields these slots hold the masks when masksInHeader is set, else zeros; the alpha
    // slot at byte 52 exists from 56 bytes.
    if (s.compression == 3 && windowsMasks) {
      for (int i = 0; i < 3; ++i) Set32(info, 40 + 4 * static_cast<std::size_t>(i), inHeader ? s.masks[i] : 0);
      if (s.headerSize >= 56) Set32(info, 52, inHeader ? s.alphaMask : 0);
    }
    out.insert(out.end(), info.begin(), info.end());
    // The masks come before the palette, as the format lays them out.
    if (s.compression == 3 && !inHeader)
      for (std::uint32_t m : s.masks) Put32(out, m);
    // Long headers take four bytes per entry (blue, green, red, zero), and every entry of
    // s.palette is written, whatever bitCount is.
    for (const TRGB& c : s.palette) {
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
      out.push_back(0);
    }
  }
  // The gap's zero bytes come before pixelAt, so the default offset lands after them.
  out.insert(out.end(), s.gap, 0);
  const std::size_t pixelAt = out.size();
  out.insert(out.end(), pixels.begin(), pixels.end());
  if (s.fileHeader) {
    // bfSize and offBits default to the real file size and pixel start; values of 0 or more are
    // written instead, so a file can misstate them.
    Set32(out, 2, static_cast<std::uint64_t>(s.bfSize >= 0 ? s.bfSize : static_cast<std::int64_t>(out.size())));
    Set32(out, 10, static_cast<std::uint64_t>(s.offBits >= 0 ? s.offBits : static_cast<std::int64_t>(pixelAt)));
  }
  return out;
}

std::vector<std::uint32_t> RandomPixels(std::size_t count, std::uint32_t limit, std::uint32_t seed) {
  std::vector<std::uint32_t> v(count);
  // The same seed gives the same sequence: the seed is scaled and offset once, then stepped with
  // xorshift shifts of 13, 17 and 5.
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& p : v) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // limit 0 keeps full 32-bit values; otherwise each value is reduced modulo limit.
    p = limit ? x % limit : x;
  }
  return v;
}

std::vector<std::uint32_t> RunPixels(std::size_t count, std::uint32_t limit, std::uint32_t seed) {
  // The random values are read at indices taken modulo their count, a length at i and a value at i
  // + 1.
  std::vector<std::uint32_t> r = RandomPixels(count + 1, limit, seed);
  std::vector<std::uint32_t> v;
  v.reserve(count);
  std::size_t i = 0;
  while (v.size() < count) {
    const std::size_t len = 1 + r[i % r.size()] % 7;
    const std::uint32_t val = r[(i + 1) % r.size()];
    // Runs are 1 to 7 long, and only a run of 3 reaches k 2. Such a run becomes val, val, r[i +
    // 2], which gives pairs and stray values next to longer runs.
    for (std::size_t k = 0; k < len && v.size() < count; ++k) v.push_back(k % 3 == 2 && len < 4 ? r[(i + k) % r.size()] : val);
    ++i;
  }
  return v;
}

std::vector<TRGB> TestPalette(std::size_t n) {
  std::vector<TRGB> p(n);
  // Channels wrap in 8 bits; entry 1, for example, gets 42, 118 and 242 in TRGB's field order.
  for (std::size_t i = 0; i < n; ++i)
    p[i] = TRGB{static_cast<std::uint8_t>(i * 37 + 5), static_cast<std::uint8_t>(i * 101 + 17),
                static_cast<std::uint8_t>(255 - i * 13)};
  return p;
}

bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // trunc replaces any existing file; the stream state after writing is returned, so a failed open
  // or a failed write both give false.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace ie::test
