// The BMP decoder against files from our own writer: every header size,
// depth, compression and row order is decoded and compared pixel by pixel with
// a picture computed from the writer's input, not from the decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/bmp_writer.h"
#include "image/iebitmap.h"
#include "image/iemask.h"
#include "image/ieparams.h"
#include "io/bmp_decoder.h"
#include "io/progress.h"
#include "platform/bitmap.h"
#include "platform/stream.h"

namespace ie {
namespace {

using test::TBmpDesc;
using test::WriteBmp;

// Everything one decode reads or fills, kept together so that a test can decode again into the
// same bitmap, parameter record and mask. The tests read aborting after each decode: they expect
// true for rejected streams and false for loaded ones, and a progress callback can set it to
// cancel the decode.
struct TDecoded {
  TIEBitmap bitmap;
  TIOParamsVals params{nullptr};
  // Passed to the decoder by reference, so the decoder may fill, keep or reset it.
  // MaskPassedInIsReusedOrDropped expects the same object back for mixed alpha and null for
  // all-opaque alpha.
  std::unique_ptr<TIEMask> mask;
  bool aborting = false;
};

// Each field is one argument of DecodeBmpStream in DecodeInto. The defaults ask for a full decode
// of a stream that has a file header, with colours rather than indices and with alpha skipped. The
// tests use designated initializers, so new fields must keep declaration order.
struct TDecodeOptions {
  bool native = false;
  bool skipAlpha = true;
  bool headerOnly = false;
  bool noFileHeader = false;
  std::int32_t dataSize = 0;
};

// Decodes into a caller's TDecoded rather than a new one, so that reuse of a container, of
// parameters and of a mask can be tested. It does not reset aborting; the tests that decode twice
// clear it themselves.
void DecodeInto(TDecoded& d, const std::vector<std::uint8_t>& bytes, const TDecodeOptions& o = {},
                TIEProgressEvent onProgress = nullptr) {
  TMemoryStream s(bytes);
  // Set again on every call, so a reused TDecoded follows the option of its latest decode. native
  // asks for palette indices (ie8p) instead of colours.
  d.params.IsNativePixelFormat = o.native;
  TProgressRec pr;
  pr.fOnProgress = std::move(onProgress);
  // The decoder and any progress callback see the same flag the test reads afterwards. d outlives
  // the call because it is a reference to the caller's object.
  pr.Aborting = &d.aborting;
  // Argument order: stream, container, data size, parameters, progress, header-only,
  // no-file-header, mask, skip-alpha.
  DecodeBmpStream(s, d.bitmap, o.dataSize, d.params, pr, o.headerOnly, o.noFileHeader, d.mask,
                  o.skipAlpha);
}

// A fresh TDecoded on the heap. unique_ptr lets a test replace one result with another (d =
// Decode(...)) and pass it to DecodeInto by dereference.
std::unique_ptr<TDecoded> Decode(const std::vector<std::uint8_t>& bytes, const TDecodeOptions& o = {}) {
  auto d = std::make_unique<TDecoded>();
  DecodeInto(*d, bytes, o);
  return d;
}

// A decoded pixel as a number: the bit of ie1g (1 = white), the index of
// ie8p, 0xRRGGBB of ie24RGB.
std::uint32_t PixelAt(TIEBitmap& b, std::int32_t x, std::int32_t y) {
  // One value per format, so a pixel compares directly with Expected() and with the hand-written
  // pictures.
  const std::uint8_t* row = b.GetScanLine(y);
  switch (b.PixelFormat()) {
    case ie1g:
      // Most significant bit first. For example, x = 10 reads byte 1 and shifts by 7 - 2 = 5.
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case ie8p:
      return row[x];
    case ie24RGB:
      // The first byte of a pixel lands in the low byte of the result, so a row stored blue,
      // green, red reads as 0xRRGGBB.
      return row[3 * x] | (row[3 * x + 1] << 8) | (static_cast<std::uint32_t>(row[3 * x + 2]) << 16);
    default:
      // Fails the test without stopping it; the 0 returned only lets the caller's loop go on.
      ADD_FAILURE() << "unexpected pixel format " << int(b.PixelFormat());
      return 0;
  }
}

// Packs a TRGB the same way PixelAt packs ie24RGB, so palette colours compare with decoded pixels.
// The braces list blue, green, red: Rgb(TRGB{40, 50, 60}) = 40 | 50 << 8 | 60 << 16 = 0x3C3228.
std::uint32_t Rgb(TRGB c) { return c.b | (c.g << 8) | (static_cast<std::uint32_t>(c.r) << 16); }

// One channel of a 16- or 32-bit pixel under a contiguous mask, by
// arithmetic rather than by shifting: the field's value over its lowest
// bit, scaled to 256 levels by multiplication (narrow fields) or division
// (wide ones).
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask) {
  // An empty mask gives a zero channel, as the empty green of v3_16_wide_and_empty expects.
  if (mask == 0) return 0;
  // unit becomes the lowest set bit and levels becomes 2 to the width of the run above it. The
  // loop stops at the first clear bit, so the mask must be contiguous: the division below does not
  // remove bits above the run. Both values are 64-bit, so 0xFF000000 (unit 2^24, levels 2^8) can
  // test bit 32 without overflow.
  std::uint64_t unit = 1, levels = 1;
  while ((mask & unit) == 0) unit *= 2;
  while (mask & (unit * levels)) levels *= 2;  // levels = 2^width
  // For mask 0x07E0 and pixel 0xFFFF: unit 32, levels 64, v = 63.
  const std::uint64_t v = (pixel & mask) / unit;
  // Narrow fields scale up: 63 * (256 / 64) = 252 = 0xFC, and a 5-bit 31 gives 248 = 0xF8, so the
  // top bits are not copied into the low ones. Wide fields keep their top 8 bits: a 10-bit field
  // is divided by 4, and a 16-bit field holding 0xABCD gives 0xAB.
  return static_cast<std::uint32_t>(levels <= 256 ? v * (256 / levels) : v / (levels / 256));
}

// The picture the decoder must produce for a description, top row first.
std::vector<std::uint32_t> Expected(const TBmpDesc& s, bool native) {
  // One value per description pixel, in the same top-row-first order as s.pixels, whatever the
  // file's row order.
  std::vector<std::uint32_t> e(s.pixels.size());
  // An index past the palette reads black, the rule PaletteShorterThanIndicesReadsBlack also
  // checks.
  auto entry = [&](std::size_t i) { return i < s.palette.size() ? s.palette[i] : TRGB{0, 0, 0}; };
  const TRGB black{0, 0, 0}, white{255, 255, 255};
  // Only these two exact pairs keep a 1-bit picture as bits (ie1g). A one-entry palette {white}
  // counts as white, black because entry 1 reads black; {white, white} matches neither pair, so it
  // decodes to colour.
  const bool whiteBlack = entry(0) == white && entry(1) == black;
  const bool blackWhite = entry(0) == black && entry(1) == white;
  for (std::size_t i = 0; i < e.size(); ++i) {
    const std::uint32_t p = s.pixels[i];
    switch (s.bitCount) {
      case 1:
        // Black and white stay bits (set = white); other colours are colours.
        e[i] = whiteBlack ? 1 - (p & 1) : blackWhite ? (p & 1) : Rgb(entry(p & 1));
        break;
      case 4:
      case 8:
        // Native decoding keeps the index as written, even one past the palette; colour decoding
        // looks it up, with 0 past the end.
        e[i] = native ? p : (p < s.palette.size() ? Rgb(s.palette[p]) : 0);
        break;
      case 16: {
        // Only compression 3 uses the description's masks. Any other value, 0 or 5, reads as
        // 5-5-5: 0x7FFF gives 31 * 8 = 248 in each channel, 0xF8F8F8.
        const bool bf = s.compression == 3;
        const std::uint32_t r = Channel(p, bf ? s.masks[0] : 0x7C00);
        const std::uint32_t g = Channel(p, bf ? s.masks[1] : 0x03E0);
        const std::uint32_t b = Channel(p, bf ? s.masks[2] : 0x001F);
        e[i] = b | (g << 8) | (r << 16);
        break;
      }
      case 32:
        // Without masks a 32-bit pixel keeps its low three bytes and drops the top byte.
        e[i] = s.compression == 3
                   ? Channel(p, s.masks[2]) | (Channel(p, s.masks[1]) << 8) | (Channel(p, s.masks[0]) << 16)
                   : p & 0xFFFFFF;
        break;
      default:
        // 24 bits, and any depth not listed, keep the low three bytes of the value.
        e[i] = p & 0xFFFFFF;
        break;
    }
  }
  return e;
}

void ExpectPicture(TIEBitmap& b, const TBmpDesc& s, bool native) {
  // The sizes are asserted first because e is indexed by the description's width; a mismatched
  // bitmap would pair the wrong pixels. ASSERT_* returns from this void helper on failure.
  ASSERT_EQ(b.Width(), s.width);
  ASSERT_EQ(b.Height(), s.height);
  const std::vector<std::uint32_t> e = Expected(s, native);
  int bad = 0;
  for (std::int32_t y = 0; y < s.height; ++y)
    for (std::int32_t x = 0; x < s.width; ++x) {
      const std::uint32_t want = e[static_cast<std::size_t>(y) * s.width + x];
      const std::uint32_t got = PixelAt(b, x, y);
      // Only the first five mismatches are printed, but bad counts all of them, so the final check
      // still fails on the sixth and later.
      if (want != got && ++bad <= 5) ADD_FAILURE() << "pixel (" << x << "," << y << "): got " << std::hex << got << " want " << want;
    }
  EXPECT_EQ(bad, 0);
}

// One row of the parameterised table: what to write (header size, depth, compression, row order,
// size, palette length, masks) and what the decode must report (pixel format, version, samples).
// native asks the decoder for indices. The fields are initialised by position in kLayouts, so
// their order must not change.
struct TLayout {
  const char* name;
  std::int32_t headerSize, bitCount;
  std::uint32_t compression;
  bool topDown, native;
  std::int32_t width, height;
  // paletteSize 0 writes an empty palette, -1 writes none. DescOf tests >= 0 and the palette-count
  // check tests > 0.
  std::int32_t paletteSize;  // -1: none
  std::uint32_t masks[3];
  TIEPixelFormat format;
  TIOBMPVersion version;
  // 16-bit layouts report 5 bits by 3 samples and 32-bit layouts 8 by 4, whatever the masks.
  std::int32_t bitsPerSample, samplesPerPixel;
};

// Each name becomes the test's name through the lambda of INSTANTIATE_TEST_SUITE_P, so names must
// stay unique and hold only letters, digits and underscores. By the table, header size 12 reports
// ioBMP_BMOS2V1, 40 reports ioBMP_BM3, 64 reports ioBMP_BMOS2V2, and 52, 56, 108 and 124 report
// ioBMP_BM.
const TLayout kLayouts[] = {
    {"core_1", 12, 1, 0, false, false, 13, 5, 2, {}, ie1g, ioBMP_BMOS2V1, 1, 1},
    {"core_4", 12, 4, 0, false, false, 7, 3, 16, {}, ie24RGB, ioBMP_BMOS2V1, 4, 1},
    {"core_8", 12, 8, 0, false, false, 5, 4, 256, {}, ie24RGB, ioBMP_BMOS2V1, 8, 1},
    {"core_8_native", 12, 8, 0, false, true, 5, 4, 256, {}, ie8p, ioBMP_BMOS2V1, 8, 1},
    {"core_24", 12, 24, 0, false, false, 3, 3, -1, {}, ie24RGB, ioBMP_BMOS2V1, 8, 3},
    {"v3_1", 40, 1, 0, false, false, 33, 4, 2, {}, ie1g, ioBMP_BM3, 1, 1},
    {"v3_1_topdown", 40, 1, 0, true, false, 9, 4, 2, {}, ie1g, ioBMP_BM3, 1, 1},
    // Two colours other than black and white.
    {"core_1_colours", 12, 1, 0, false, false, 13, 5, 2, {}, ie24RGB, ioBMP_BMOS2V1, 1, 1},
    {"v3_1_colours_topdown", 40, 1, 0, true, true, 9, 4, 2, {}, ie24RGB, ioBMP_BM3, 1, 1},
    {"v3_4", 40, 4, 0, false, false, 11, 5, 16, {}, ie24RGB, ioBMP_BM3, 4, 1},
    {"v3_4_short_palette", 40, 4, 0, false, false, 11, 5, 9, {}, ie24RGB, ioBMP_BM3, 4, 1},
    {"v3_4_native", 40, 4, 0, true, true, 11, 5, 16, {}, ie8p, ioBMP_BM3, 4, 1},
    {"v3_8", 40, 8, 0, false, false, 13, 6, 256, {}, ie24RGB, ioBMP_BM3, 8, 1},
    {"v3_8_topdown", 40, 8, 0, true, false, 13, 6, 256, {}, ie24RGB, ioBMP_BM3, 8, 1},
    {"v3_8_native", 40, 8, 0, false, true, 13, 6, 256, {}, ie8p, ioBMP_BM3, 8, 1},
    {"v3_8_short_palette", 40, 8, 0, false, false, 13, 6, 20, {}, ie24RGB, ioBMP_BM3, 8, 1},
    {"v3_16_555", 40, 16, 0, false, false, 7, 5, -1, {}, ie24RGB, ioBMP_BM3, 5, 3},
    {"v3_16_555_topdown", 40, 16, 0, true, false, 7, 5, -1, {}, ie24RGB, ioBMP_BM3, 5, 3},
    {"v3_16_565", 40, 16, 3, false, false, 7, 5, -1, {0xF800, 0x07E0, 0x001F}, ie24RGB, ioBMP_BM3, 5, 3},
    {"v3_16_565_large_table", 40, 16, 3, false, false, 300, 220, -1, {0xF800, 0x07E0, 0x001F}, ie24RGB, ioBMP_BM3, 5, 3},
    {"v3_16_444", 40, 16, 3, false, false, 6, 2, -1, {0x0F00, 0x00F0, 0x000F}, ie24RGB, ioBMP_BM3, 5, 3},
    {"v3_16_bgr_stacking", 40, 16, 3, false, false, 6, 2, -1, {0x001F, 0x07E0, 0xF800}, ie24RGB, ioBMP_BM3, 5, 3},
    {"v3_16_wide_and_empty", 40, 16, 3, false, false, 6, 2, -1, {0xFFF0, 0, 0x000F}, ie24RGB, ioBMP_BM3, 5, 3},
    {"v3_24", 40, 24, 0, false, false, 5, 4, -1, {}, ie24RGB, ioBMP_BM3, 8, 3},
    {"v3_24_topdown", 40, 24, 0, true, false, 5, 4, -1, {}, ie24RGB, ioBMP_BM3, 8, 3},
    {"v3_24_with_palette", 40, 24, 0, false, false, 5, 4, 16, {}, ie24RGB, ioBMP_BM3, 8, 3},
    {"v3_32", 40, 32, 0, false, false, 5, 3, -1, {}, ie24RGB, ioBMP_BM3, 8, 4},
    {"v3_32_bitfields_topdown", 40, 32, 3, true, false, 5, 3, -1, {0xFF0000, 0xFF00, 0xFF}, ie24RGB, ioBMP_BM3, 8, 4},
    {"v3_32_bitfields_rgba", 40, 32, 3, false, false, 5, 3, -1, {0xFF000000, 0xFF0000, 0xFF00}, ie24RGB, ioBMP_BM3, 8, 4},
    {"v3_32_bitfields_10bit", 40, 32, 3, false, false, 5, 3, -1, {0x3FF00000, 0xFFC00, 0x3FF}, ie24RGB, ioBMP_BM3, 8, 4},
    {"v3_32_bitfields_narrow", 40, 32, 3, false, false, 5, 3, -1, {0xF800, 0x07E0, 0x001F}, ie24RGB, ioBMP_BM3, 8, 4},
    {"v3_rle8", 40, 8, 1, false, false, 37, 9, 256, {}, ie24RGB, ioBMP_BM3, 8, 1},
    {"v3_rle8_native", 40, 8, 1, false, true, 37, 9, 256, {}, ie8p, ioBMP_BM3, 8, 1},
    {"v3_rle8_topdown", 40, 8, 1, true, false, 37, 9, 256, {}, ie24RGB, ioBMP_BM3, 8, 1},
    {"v3_rle4", 40, 4, 2, false, false, 37, 9, 16, {}, ie24RGB, ioBMP_BM3, 4, 1},
    {"v3_rle4_native", 40, 4, 2, false, true, 37, 9, 16, {}, ie8p, ioBMP_BM3, 4, 1},
    {"v3_rle8_wide", 40, 8, 1, false, false, 600, 3, 256, {}, ie24RGB, ioBMP_BM3, 8, 1},
    {"h52_8", 52, 8, 0, false, false, 6, 3, 256, {}, ie24RGB, ioBMP_BM, 8, 1},
    {"h56_24", 56, 24, 0, false, false, 6, 3, -1, {}, ie24RGB, ioBMP_BM, 8, 3},
    {"os2v2_8", 64, 8, 0, false, false, 6, 3, 256, {}, ie24RGB, ioBMP_BMOS2V2, 8, 1},
    {"os2v2_4_rle", 64, 4, 2, false, false, 9, 3, 16, {}, ie24RGB, ioBMP_BMOS2V2, 4, 1},
    {"v4_8", 108, 8, 0, false, false, 6, 3, 256, {}, ie24RGB, ioBMP_BM, 8, 1},
    {"v5_8_native", 124, 8, 0, false, true, 6, 3, 256, {}, ie8p, ioBMP_BM, 8, 1},
    {"v5_16_565", 124, 16, 3, true, false, 6, 3, -1, {0xF800, 0x07E0, 0x001F}, ie24RGB, ioBMP_BM, 5, 3},
    {"v5_32", 124, 32, 0, false, false, 4, 4, -1, {}, ie24RGB, ioBMP_BM, 8, 4},
    {"one_pixel_24", 40, 24, 0, false, false, 1, 1, -1, {}, ie24RGB, ioBMP_BM3, 8, 3},
    // More than the read-ahead holds, in rows it does not divide: rows are
    // taken in place where whole and copied where they straddle a refill.
    {"v3_16_565_rows_across_refills", 40, 16, 3, false, false, 1001, 150, -1, {0xF800, 0x07E0, 0x001F}, ie24RGB, ioBMP_BM3, 5, 3},
    {"v3_8_rows_across_refills", 40, 8, 0, true, false, 2047, 150, 256, {}, ie24RGB, ioBMP_BM3, 8, 1},
    {"v3_8_native_rows_across_refills", 40, 8, 0, false, true, 2047, 150, 256, {}, ie8p, ioBMP_BM3, 8, 1},
    {"v3_4_rows_across_refills", 40, 4, 0, false, false, 4095, 150, 16, {}, ie24RGB, ioBMP_BM3, 4, 1},
    {"v3_32_rows_across_refills", 40, 32, 0, false, false, 523, 150, -1, {}, ie24RGB, ioBMP_BM3, 8, 4},
};

// Turns a layout into a writer description. The seed picks the pixels, so two seeds give two
// pictures and a second decode into the same container can be told from the first.
TBmpDesc DescOf(const TLayout& l, std::uint32_t seed) {
  TBmpDesc s;
  s.headerSize = l.headerSize;
  s.bitCount = l.bitCount;
  s.compression = l.compression;
  s.topDown = l.topDown;
  s.width = l.width;
  s.height = l.height;
  if (l.paletteSize >= 0) s.palette = test::TestPalette(static_cast<std::size_t>(l.paletteSize));
  // The format column, not the palette length, decides: ie1g layouts get exactly black, white,
  // while the colour 1-bit layouts keep TestPalette(2) and must decode to ie24RGB.
  if (l.format == ie1g) s.palette = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
  // Copies all three masks, zeros included, which the writer then ignores unless compression is 3.
  std::memcpy(s.masks, l.masks, sizeof s.masks);
  const std::size_t n = static_cast<std::size_t>(l.width) * l.height;
  // Pixel values are drawn below limit: 2, 16 or 256 for indexed depths, all 16 or 24 bits
  // otherwise. For 32 bits it stays 0, the value the other tests also pass for 32-bit pixels.
  std::uint32_t limit = 0;
  if (l.bitCount <= 8) limit = 1u << l.bitCount;
  if (l.bitCount == 16) limit = 65536;
  if (l.bitCount == 24) limit = 1u << 24;
  // Compressions 1 and 2 are RLE8 and RLE4; these layouts draw from RunPixels, the others from
  // RandomPixels.
  s.pixels = l.compression == 1 || l.compression == 2 ? test::RunPixels(n, limit, seed)
                                                       : test::RandomPixels(n, limit, seed);
  return s;
}

// Empty fixture; each test instance is parameterised by one TLayout row.
class BmpLayouts : public ::testing::TestWithParam<TLayout> {};

TEST_P(BmpLayouts, DecodesPixelForPixel) {
  const TLayout& l = GetParam();
  // Seed 7 here and 11 below, so the two decodes of one test see different pixels.
  const TBmpDesc s = DescOf(l, 7);
  auto d = Decode(WriteBmp(s), {.native = l.native});
  // ASSERT rather than EXPECT: a rejected file leaves nothing worth comparing.
  ASSERT_FALSE(d->aborting);
  EXPECT_EQ(d->bitmap.PixelFormat(), l.format);
  ExpectPicture(d->bitmap, s, l.native);
  EXPECT_EQ(d->params.Width, l.width);
  EXPECT_EQ(d->params.Height, l.height);
  EXPECT_EQ(d->params.BMP_Version, l.version);
  // Both RLE compressions report ioBMP_RLE; 0 and 3 (bitfields) both report uncompressed.
  EXPECT_EQ(d->params.BMP_Compression, l.compression == 1 || l.compression == 2 ? ioBMP_RLE : ioBMP_UNCOMPRESSED);
  EXPECT_EQ(d->params.BitsPerSample, l.bitsPerSample);
  EXPECT_EQ(d->params.SamplesPerPixel, l.samplesPerPixel);
  EXPECT_EQ(d->params.ImageCount(), 1);
  // Core (12-byte) headers with 8 bits or fewer report the full 2^bits entries. Other headers
  // report the written palette length when it is positive, else 2^bits for indexed depths, else 0.
  // So v3_4_short_palette wants 9, v3_24_with_palette 16 and v3_24 0.
  const std::size_t wantMap = l.headerSize == 12 && l.bitCount <= 8 ? (1u << l.bitCount)
                              : l.paletteSize > 0                 ? static_cast<std::size_t>(l.paletteSize)
                              : l.bitCount <= 8                   ? (1u << l.bitCount)
                                                                  : 0;
  ASSERT_EQ(static_cast<std::size_t>(d->params.ColorMapCount()), wantMap);
  // Compares only the entries both sides have: a short palette is checked as far as it goes.
  for (std::size_t i = 0; i < s.palette.size() && i < wantMap; ++i) EXPECT_EQ(d->params.ColorMap()[i], s.palette[i]);
  if (l.native && l.format == ie8p) {
    // A native picture's palette is reported as 16 or 256 entries by depth, and every one of the
    // 256 is checked, so entries past a short file palette must be black.
    EXPECT_EQ(d->bitmap.PaletteUsed, l.bitCount == 4 ? 16 : 256);
    for (std::int32_t i = 0; i < 256; ++i) {
      const TRGB want = i < static_cast<std::int32_t>(s.palette.size()) ? s.palette[i] : TRGB{0, 0, 0};
      EXPECT_EQ(d->bitmap.GetPalette(i), want) << "entry " << i;
    }
  }
  // A second decode into the same container gives the same picture.
  d->aborting = false;
  const TBmpDesc s2 = DescOf(l, 11);
  // Same container, parameters and mask: the new picture must replace every pixel of the old one.
  DecodeInto(*d, WriteBmp(s2), {.native = l.native});
  ExpectPicture(d->bitmap, s2, l.native);
}

TEST_P(BmpLayouts, DecodesIntoAPlatformBitmapAsTheViewHoldsIt) {
  const TLayout& l = GetParam();
  const TBmpDesc s = DescOf(l, 5);
  // A 25 x 441 24-bit platform bitmap, deliberately unlike every layout, so the decode must resize
  // and reformat what the view wraps.
  TBitmap platform;
  platform.SetPixelFormat(pf24bit);
  platform.SetSize(25, 441);
  TDecoded d;
  d.bitmap.EncapsulateTBitmap(&platform, true);
  DecodeInto(d, WriteBmp(s), {.native = l.native});
  ASSERT_FALSE(d.aborting);
  // The container must still be backed by the platform bitmap after the decode, and the platform
  // bitmap's own width must follow the file.
  EXPECT_EQ(d.bitmap.Location(), ieTBitmap);
  EXPECT_EQ(platform.Width(), l.width);
  EXPECT_EQ(d.bitmap.PixelFormat(), l.format);
  ExpectPicture(d.bitmap, s, l.native);
}

TEST_P(BmpLayouts, DecodesIntoATemporaryFile) {
  // Rows of a file-backed container are handed out one at a time.
  const TLayout& l = GetParam();
  const TBmpDesc s = DescOf(l, 3);
  TDecoded d;
  // With the minimum at 0, the test expects even the smallest layouts to end up file-backed
  // (ieFile).
  d.bitmap.MinFileSize = 0;
  DecodeInto(d, WriteBmp(s), {.native = l.native});
  ASSERT_FALSE(d.aborting);
  EXPECT_EQ(d.bitmap.Location(), ieFile);
  ExpectPicture(d.bitmap, s, l.native);
}

// Names each instance after its layout, for example All/BmpLayouts.DecodesPixelForPixel/v3_rle8.
INSTANTIATE_TEST_SUITE_P(All, BmpLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });


// ---- Files as today's writers lay them out, each pixel given by hand.

struct TWriterCase {
  // Shown with every failure so that the failing case can be found among all those in the loop.
  const char* name;
  TBmpDesc desc;
  TIEPixelFormat format;
  // Given by hand rather than computed by Expected(), so these cases do not depend on Channel's
  // arithmetic.
  std::vector<std::uint32_t> picture;  // top row first, 0xRRGGBB
};

std::vector<TWriterCase> WriterCases() {
  std::vector<TWriterCase> cases;
  // 5-6-5 pixels: red, green, blue, white, mid grey, black.
  const std::vector<std::uint32_t> px565 = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x8410, 0x0000};
  // Traced through 5-6-5: a full 5-bit red 31 becomes 31 * 8 = 0xF8, a full 6-bit green 63 becomes
  // 63 * 4 = 0xFC. 0x8410 holds 16 in red, 32 in green and 16 in blue, each of which becomes 0x80.
  const std::vector<std::uint32_t> rgb565 = {0xF80000, 0x00FC00, 0x0000F8, 0xF8FCF8, 0x808080, 0};
  // The 3 x 2 base shared by the 5-6-5 cases; each case changes only where the masks sit and
  // whether a palette follows, and all expect rgb565.
  auto desc565 = [&] {
    TBmpDesc s;
    s.bitCount = 16;
    s.compression = 3;
    s.width = 3;
    s.height = 2;
    s.masks[0] = 0xF800;
    s.masks[1] = 0x07E0;
    s.masks[2] = 0x001F;
    s.pixels = px565;
    return s;
  };
  {
    // Masks, then a palette the pixels do not use, after a 40-byte header.
    TBmpDesc s = desc565();
    // The pixels never use the palette, so only the order masks-then-palette is tested: reading
    // the palette first would shift the masks.
    s.palette = test::TestPalette(16);
    cases.push_back({"masks then palette after a 40-byte header", s, ie24RGB, rgb565});
  }
  {
    // A 124-byte header holding the masks, the pixels right after it.
    TBmpDesc s = desc565();
    s.headerSize = 124;
    s.masksInHeader = true;
    cases.push_back({"masks only inside a 124-byte header", s, ie24RGB, rgb565});
  }
  {
    // A header of exactly 52 bytes ends with the three masks.
    TBmpDesc s = desc565();
    s.headerSize = 52;
    s.masksInHeader = true;
    cases.push_back({"masks inside a 52-byte header", s, ie24RGB, rgb565});
  }
  // Both large header sizes, with the masks left out of the header and written after it.
  for (const std::int32_t size : {108, 124}) {
    // Masks left zero in a large header and written after it, before a
    // palette the pixels do not use.
    TBmpDesc s = desc565();
    s.headerSize = size;
    s.palette = test::TestPalette(16);
    cases.push_back({size == 108 ? "masks then palette after a 108-byte header"
                                 : "masks then palette after a 124-byte header",
                     s, ie24RGB, rgb565});
  }
  {
    // 32 bits as red, green, blue, alpha from the top byte down.
    TBmpDesc s;
    s.bitCount = 32;
    s.compression = 3;
    s.width = 2;
    s.height = 2;
    s.masks[0] = 0xFF000000;
    s.masks[1] = 0x00FF0000;
    s.masks[2] = 0x0000FF00;
    s.pixels = {0x112233FF, 0xFF000080, 0x00FF0000, 0x0000FF01};
    // With red in the top byte, 0x112233FF gives red 0x11, green 0x22 and blue 0x33; the low byte
    // is alpha and does not reach the colour.
    cases.push_back({"32 bits with red in the top byte", s, ie24RGB, {0x112233, 0xFF0000, 0x00FF00, 0x0000FF}});
  }
  {
    // Width 5, each row run-length encoded as 8 pixels, the stride's padding
    // in the last three: in an absolute run, and in an encoded run that
    // crosses the row's end.
    TBmpDesc s;
    s.bitCount = 8;
    s.compression = 1;
    s.width = 5;
    s.height = 2;
    s.palette = {TRGB{0, 0, 0}, TRGB{0, 0, 255}, TRGB{0, 255, 0}, TRGB{255, 0, 0}, TRGB{255, 255, 255}};
    // rawPixelData is written as the pixel data unchanged, so the decoder sees these RLE8 records
    // exactly as listed.
    s.rawPixelData = {0, 8, 1, 2, 3, 4, 3, 0, 0, 0, /* end of the bottom row */ 0, 0,
                      0, 4, 4, 3, 2, 1, 1, 3, 3, 0, /* end of the picture */ 0, 1};
    cases.push_back({"RLE8 rows padded to the stride at an odd width", s, ie24RGB,
                     {0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x0000FF,  // top
                      0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x0000FF}});
  }
  {
    TBmpDesc s;
    s.bitCount = 1;
    s.width = 3;
    s.height = 2;
    s.palette = {TRGB{255, 0, 0}, TRGB{0, 255, 255}};  // blue, yellow
    s.pixels = {0, 1, 1, 1, 0, 0};
    // Neither pair is black and white, so the two indices decode to colours (ie24RGB) rather than
    // bits.
    cases.push_back({"a blue and yellow 1-bit palette", s, ie24RGB,
                     {0x0000FF, 0xFFFF00, 0xFFFF00, 0xFFFF00, 0x0000FF, 0x0000FF}});
  }
  return cases;
}

TEST(BmpWriters, DecodeAsTheirWritersMeantThem) {
  for (const TWriterCase& c : WriterCases()) {
    // Default options: colours, not indices, and alpha skipped.
    auto d = Decode(WriteBmp(c.desc));
    ASSERT_FALSE(d->aborting) << c.name;
    EXPECT_EQ(d->bitmap.PixelFormat(), c.format) << c.name;
    // The width is asserted because the picture is indexed by it; the height is taken from the
    // description.
    ASSERT_EQ(d->bitmap.Width(), c.desc.width) << c.name;
    for (std::int32_t y = 0; y < c.desc.height; ++y)
      for (std::int32_t x = 0; x < c.desc.width; ++x)
        EXPECT_EQ(PixelAt(d->bitmap, x, y), c.picture[static_cast<std::size_t>(y) * c.desc.width + x])
            << c.name << " at " << x << "," << y;
  }
}

TEST(BmpWriters, AlphaMaskOfALargeHeaderNamesTheAlpha) {
  // Alpha in the low byte, named by a 108-byte header's alpha mask.
  TBmpDesc s;
  // A 108-byte header with masksInHeader, so the alpha mask travels in the header next to the
  // colour masks.
  s.headerSize = 108;
  s.bitCount = 32;
  s.compression = 3;
  s.masksInHeader = true;
  s.masks[0] = 0xFF000000;
  s.masks[1] = 0x00FF0000;
  s.masks[2] = 0x0000FF00;
  s.alphaMask = 0x000000FF;
  s.width = 3;
  s.pixels = {0x112233FF, 0x44556600, 0x77889980};
  // skipAlpha is off so that the decoder builds a mask from the alpha.
  auto d = Decode(WriteBmp(s), {.skipAlpha = false});
  // 0x77889980 under these masks: red 0x77, green 0x88 and blue 0x99; the low byte 0x80 is alpha.
  EXPECT_EQ(PixelAt(d->bitmap, 2, 0), 0x778899u);
  ASSERT_NE(d->mask, nullptr);
  // Mask values are the low bytes as written: 0xFF, 0x00 and 0x80, that is 255, 0 and 128.
  EXPECT_EQ(d->mask->GetPixel(0, 0), 255);
  EXPECT_EQ(d->mask->GetPixel(1, 0), 0);
  EXPECT_EQ(d->mask->GetPixel(2, 0), 128);
  // Without an alpha mask the fourth byte stays the alpha.
  s.alphaMask = 0;
  s.pixels = {0xFF000011, 0x00000022, 0x80000033};
  s.masks[0] = 0x000000FF;
  s.masks[1] = 0x0000FF00;
  s.masks[2] = 0x00FF0000;
  d = Decode(WriteBmp(s), {.skipAlpha = false});
  // Red now comes from the low byte: 0x80000033 gives 0x330000, and its top byte 0x80 is the alpha
  // of 128.
  EXPECT_EQ(PixelAt(d->bitmap, 2, 0), 0x330000u);
  ASSERT_NE(d->mask, nullptr);
  EXPECT_EQ(d->mask->GetPixel(0, 0), 255);
  EXPECT_EQ(d->mask->GetPixel(2, 0), 128);
}

// ---- Header facts.

TEST(BmpHeader, ResolutionFromPixelsPerMetre) {
  // The expectations pin the rounding: 2500 ppm is 63.5 dpi and expects 64, 7500 is 190.5 and
  // expects 190, so both halves go to the even neighbour. 39 ppm (0.99 dpi) rounds up to 1, 0 ppm
  // gives the fallback passed as the second argument, and a negative value keeps its sign.
  const struct {
    std::int32_t ppm, dpi;
  } cases[] = {{3780, 96}, {2835, 72}, {11811, 300}, {2500, 64}, {7500, 190}, {0, 300}, {39, 1}, {-3780, -96}};
  for (const auto& c : cases) EXPECT_EQ(BmpDpiFromPelsPerMeter(c.ppm, 300), c.dpi) << c.ppm;
  // In a file, a zero vertical resolution must also come out as 300, so the decode falls back the
  // same way.
  TBmpDesc s;
  s.xPelsPerMeter = 3780;
  s.yPelsPerMeter = 0;
  s.pixels = {0x123456};
  auto d = Decode(WriteBmp(s));
  EXPECT_EQ(d->params.DpiX(), 96);
  EXPECT_EQ(d->params.DpiY(), 300);
}

TEST(BmpHeader, PaletteCountRules) {
  // By the table: up to 8 bits, a count of 0 or one above 2^bits gives 2^bits, and 0 bits gives 1.
  // Above 8 bits the count is taken as written up to 256, and 257 gives no palette.
  const struct {
    std::uint32_t clrUsed;
    std::int32_t bits, count;
  } cases[] = {{300, 8, 256}, {2, 8, 2}, {0, 8, 256}, {0, 4, 16}, {0, 1, 2}, {0, 0, 1},
               {16, 24, 16}, {0, 24, 0}, {257, 24, 0}, {256, 32, 256}};
  for (const auto& c : cases) EXPECT_EQ(BmpPaletteCount(c.clrUsed, c.bits), c.count) << c.clrUsed << "/" << c.bits;
}

TEST(BmpHeader, ClrUsedAboveTheLimitReadsTheFullPalette) {
  TBmpDesc s;
  s.bitCount = 8;
  s.width = 4;
  s.palette = test::TestPalette(256);
  // 300 entries declared, 256 written: the decoder reads 256, so indices 254 and 255 still find
  // their colours.
  s.clrUsed = 300;
  s.pixels = {0, 1, 254, 255};
  auto d = Decode(WriteBmp(s));
  EXPECT_EQ(d->params.ColorMapCount(), 256);
  ExpectPicture(d->bitmap, s, false);
}

TEST(BmpHeader, NotABitmapChangesNothing) {
  // The container and parameters are filled beforehand, so the test can see that a rejected stream
  // leaves both untouched.
  TDecoded d;
  ASSERT_TRUE(d.bitmap.Allocate(2, 2, ie24RGB));
  d.params.Width = 77;
  d.params.SetColorMap({TRGB{1, 2, 3}});
  std::vector<std::uint8_t> bytes = WriteBmp(TBmpDesc{});
  // The two signature bytes swapped, so the stream starts with "MB".
  bytes[0] = 'M';
  bytes[1] = 'B';
  DecodeInto(d, bytes);
  EXPECT_TRUE(d.aborting);
  EXPECT_EQ(d.params.Width, 77);
  EXPECT_EQ(d.params.ColorMapCount(), 1);
  EXPECT_EQ(d.bitmap.Width(), 2);
  // Empty and one-byte streams end the same way.
  for (std::size_t n : {0, 1}) {
    TDecoded e;
    // Streams of 0 and 1 bytes are too short to hold even the signature.
    DecodeInto(e, std::vector<std::uint8_t>(n, 'B'));
    EXPECT_TRUE(e.aborting);
  }
}

TEST(BmpHeader, ZeroSizeKeepsThePreviousImage) {
  // A zero width or a zero height, in turn, on an otherwise valid file.
  for (const auto& [w, h] : {std::pair{0, 3}, std::pair{3, 0}}) {
    TDecoded d;
    ASSERT_TRUE(d.bitmap.Allocate(5, 5, ie8g));
    TBmpDesc s;
    s.width = w;
    s.height = h;
    DecodeInto(d, WriteBmp(s));
    // Not an abort: the header is read into the parameters (Width becomes 0), but the 5 x 5 ie8g
    // bitmap is neither reallocated nor reformatted.
    EXPECT_FALSE(d.aborting);
    EXPECT_EQ(d.bitmap.Width(), 5);
    EXPECT_EQ(d.bitmap.PixelFormat(), ie8g);
    EXPECT_EQ(d.params.Width, w);
    EXPECT_EQ(d.params.BitsPerSample, 8);
  }
}

TEST(BmpHeader, HeaderOnlyFillsParametersWithoutPixels) {
  TBmpDesc s;
  s.bitCount = 32;
  s.width = 3;
  s.height = 2;
  // The first two pixels carry different alphas, so a full decode would build a mask; header-only
  // must not.
  s.pixels = {0x10000000, 0xFF000000, 0, 0, 0, 0};
  TDecoded d;
  // 99 is not a value any header gives, so the expected 8 shows that the parameters were written.
  d.params.BitsPerSample = 99;
  DecodeInto(d, WriteBmp(s), {.skipAlpha = false, .headerOnly = true});
  EXPECT_FALSE(d.aborting);
  EXPECT_TRUE(d.bitmap.IsEmpty());
  EXPECT_EQ(d.mask, nullptr);
  EXPECT_EQ(d.params.Width, 3);
  EXPECT_EQ(d.params.BitsPerSample, 8);
  EXPECT_EQ(d.params.SamplesPerPixel, 4);
}

TEST(BmpHeader, WithoutFileHeaderOrWithAnOffset) {
  TBmpDesc s;
  s.width = 3;
  s.height = 2;
  s.pixels = test::RandomPixels(6, 1u << 24, 3);
  // No file header is written, so the stream starts at the info header.
  s.fileHeader = false;
  auto bare = Decode(WriteBmp(s), {.noFileHeader = true});
  EXPECT_FALSE(bare->aborting);
  ExpectPicture(bare->bitmap, s, false);
  // The resource flag of the parameters means the same.
  TDecoded res;
  // Without noFileHeader, IsResource alone must make the decoder start at the info header.
  res.params.IsResource = true;
  DecodeInto(res, WriteBmp(s));
  ExpectPicture(res.bitmap, s, false);
  // bfOffBits past a gap finds the pixels.
  s.fileHeader = true;
  // Ten bytes sit between the headers and the pixels, and bfOffBits in the file header must skip
  // them.
  s.gap = 10;
  auto gapped = Decode(WriteBmp(s));
  ExpectPicture(gapped->bitmap, s, false);
}

TEST(BmpHeader, StreamEndsRightAfterThePixels) {
  // Rows are read ahead in blocks; what was read too far goes back, so data
  // that follows the picture in a stream stays there for the next reader.
  for (std::int32_t bits : {1, 8, 24, 32}) {
    TBmpDesc s;
    s.bitCount = bits;
    s.width = 300;
    s.height = 20;
    if (bits <= 8) s.palette = test::TestPalette(std::size_t{1} << bits);
    // 300 x 20 = 6000 pixels. The limit is capped at 2^24 for 24 bits, and 32 bits passes 0 as
    // DescOf does.
    s.pixels = test::RandomPixels(6000, bits == 32 ? 0 : 1u << std::min(bits, 24), 2);
    std::vector<std::uint8_t> bytes = WriteBmp(s);
    const auto end = static_cast<std::int64_t>(bytes.size());
    // 1000 bytes of 0x77 after the picture, which the decoder must not consume.
    bytes.insert(bytes.end(), 1000, 0x77);
    TMemoryStream stream(bytes);
    TDecoded d;
    TProgressRec pr;
    pr.Aborting = &d.aborting;
    // Called directly rather than through DecodeInto, so the test keeps the stream and can read
    // its position afterwards.
    DecodeBmpStream(stream, d.bitmap, 0, d.params, pr, false, false, d.mask, true);
    EXPECT_EQ(stream.Position(), end) << bits;
    ExpectPicture(d.bitmap, s, false);
  }
}

TEST(BmpHeader, LargeHeaderIsSkippedToItsEnd) {
  // A 200-byte header: only the first 64 bytes count, the palette follows
  // the whole header.
  TBmpDesc s;
  // 200 bytes is larger than any header size in kLayouts, and the expected version is ioBMP_BM.
  s.headerSize = 200;
  s.bitCount = 8;
  s.width = 5;
  s.palette = test::TestPalette(256);
  s.pixels = {3, 1, 4, 1, 5};
  auto d = Decode(WriteBmp(s));
  EXPECT_EQ(d->params.BMP_Version, ioBMP_BM);
  ExpectPicture(d->bitmap, s, false);
}

// ---- Pixel rules.

TEST(BmpPixels, OneBitBlackAndWhiteStayBitsOtherColoursBecomeColour) {
  // Each case is a palette and the format it must give; pixels are drawn with RandomPixels(20, 2,
  // 5), so both indices occur.
  const TRGB black{0, 0, 0}, white{255, 255, 255};
  const struct {
    std::vector<TRGB> palette;
    TIEPixelFormat format;
  } cases[] = {{{white, black}, ie1g},
               {{black, white}, ie1g},
               // The two entries the bits can reach decide, whatever follows them.
               {{white, black, TRGB{0, 0, 255}}, ie1g},
               {{white}, ie1g},  // entry 1 is missing: black
               {{TRGB{0, 0, 255}, TRGB{255, 0, 0}}, ie24RGB},
               {{white, white}, ie24RGB}};
  for (const auto& c : cases) {
    TBmpDesc s;
    s.bitCount = 1;
    s.width = 10;
    s.height = 2;
    s.palette = c.palette;
    // Values below 2: random bits for the 10 x 2 picture.
    s.pixels = test::RandomPixels(20, 2, 5);
    auto d = Decode(WriteBmp(s));
    EXPECT_EQ(d->bitmap.PixelFormat(), c.format) << c.palette.size();
    ExpectPicture(d->bitmap, s, false);  // Expected() inverts exactly for white, black
  }
}

TEST(BmpPixels, SixteenBitReferenceValues) {
  const struct {
    std::uint32_t compression, masks[3];
    std::uint16_t pixel;
    std::uint32_t rgb;
  } cases[] = {
      {0, {}, 0x7FFF, 0xF8F8F8},
      {3, {0xF800, 0x07E0, 0x001F}, 0xFFFF, 0xF8FCF8},
      {3, {0xF800, 0x07E0, 0x001F}, 0x0821, 0x080408},
      // Compression 5 defines no masks: read as 5-5-5.
      {5, {}, 0x7C00, 0xF80000},
      // Masks above the 16 pixel bits, and a split mask whose upper run is ignored.
      {3, {0xFFFF0000, 0x0F0F, 0}, 0xFFFF, 0x00F000},
      // A 16-bit wide channel keeps its top 8 bits.
      {3, {0xFFFF, 0, 0}, 0xABCD, 0xAB0000},
  };
  for (const auto& c : cases) {
    TBmpDesc s;
    s.bitCount = 16;
    s.compression = c.compression;
    // Zero masks are copied too; the writer uses them only under compression 3.
    std::memcpy(s.masks, c.masks, sizeof s.masks);
    s.pixels = {c.pixel};
    auto d = Decode(WriteBmp(s));
    EXPECT_EQ(PixelAt(d->bitmap, 0, 0), c.rgb) << std::hex << c.pixel;
  }
}

TEST(BmpPixels, PaletteShorterThanIndicesReadsBlack) {
  TBmpDesc s;
  s.bitCount = 8;
  s.width = 4;
  // Two entries and four indices: 0 and 1 exist, 2 and 255 do not.
  s.palette = {TRGB{10, 20, 30}, TRGB{40, 50, 60}};
  s.pixels = {0, 1, 2, 255};
  auto rgb = Decode(WriteBmp(s));
  // TRGB{40, 50, 60} lists blue, green, red, so index 1 reads 0x3C3228.
  EXPECT_EQ(PixelAt(rgb->bitmap, 1, 0), 0x3C3228u);
  EXPECT_EQ(PixelAt(rgb->bitmap, 2, 0), 0u);
  EXPECT_EQ(PixelAt(rgb->bitmap, 3, 0), 0u);
  auto idx = Decode(WriteBmp(s), {.native = true});
  // A native decode keeps the out-of-range index as written, and the palette pads entries 2 to 255
  // with black.
  EXPECT_EQ(PixelAt(idx->bitmap, 3, 0), 255u);
  EXPECT_EQ(idx->bitmap.GetPalette(1), (TRGB{40, 50, 60}));
  EXPECT_EQ(idx->bitmap.GetPalette(2), (TRGB{0, 0, 0}));
  EXPECT_EQ(idx->bitmap.GetPalette(255), (TRGB{0, 0, 0}));
}

TEST(BmpPixels, UnsupportedLayoutsAllocateBlackImages) {
  // Depths 2 and 64, and RLE flags on depths they do not fit: RLE8 on 1 and 4 bits, RLE4 on 8
  // bits. The table expects an allocated, all-black image rather than an abort. BitsPerSample
  // stays at the 99 set below for depths 2 and 64, and takes the depth in the other cases.
  const struct {
    std::int32_t bits;
    std::uint32_t compression;
    TIEPixelFormat format;
    std::int32_t bitsPerSample;
  } cases[] = {{2, 0, ie24RGB, 99}, {64, 0, ie24RGB, 99}, {1, 1, ie1g, 1}, {4, 1, ie24RGB, 4}, {8, 2, ie24RGB, 8}};
  for (const auto& c : cases) {
    TBmpDesc s;
    s.bitCount = c.bits;
    s.compression = c.compression;
    s.width = 9;
    s.height = 3;
    // Raw 0xEE bytes, so any pixel that was decoded from them would not read 0.
    s.rawPixelData.assign(512, 0xEE);
    // 1 bit with black, white gives ie1g, as the table expects.
    if (c.bits == 1) s.palette = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
    TDecoded d;
    d.params.BitsPerSample = 99;
    DecodeInto(d, WriteBmp(s));
    EXPECT_FALSE(d.aborting) << c.bits;
    EXPECT_EQ(d.bitmap.PixelFormat(), c.format);
    EXPECT_EQ(d.params.BitsPerSample, c.bitsPerSample);
    for (std::int32_t y = 0; y < 3; ++y)
      for (std::int32_t x = 0; x < 9; ++x) EXPECT_EQ(PixelAt(d.bitmap, x, y), 0u) << c.bits;
  }
}

// ---- Damaged data.

TEST(BmpDamage, TruncatedRowsLoadAtFullSizeAsZeros) {
  // Every depth the decoder reads uncompressed, each over a 7 x 4 picture of index 1 or value 1.
  for (std::int32_t bits : {1, 4, 8, 16, 24, 32}) {
    TBmpDesc s;
    s.bitCount = bits;
    s.width = 7;
    s.height = 4;
    if (bits <= 8) s.palette = test::TestPalette(std::size_t{1} << bits);
    s.pixels.assign(28, 1);
    std::vector<std::uint8_t> bytes = WriteBmp(s);
    // Row length in the file is bits per row rounded up to whole 32-bit words: 24 bits gives (168
    // + 31) / 32 * 4 = 24 bytes, and 1 bit gives 4 bytes.
    const std::size_t rowLen = ((7u * bits + 31) / 32) * 4;
    bytes.resize(bytes.size() - rowLen - 1);  // the top row and a byte of the next are missing
    auto d = Decode(bytes);
    EXPECT_FALSE(d->aborting);
    ASSERT_EQ(d->bitmap.Height(), 4);
    // Missing data reads as zero bytes, which indexed depths look up as palette entry 0 and the
    // other depths show as black.
    const std::uint32_t zero = bits <= 8 ? Rgb(s.palette[0]) : 0;  // 1 bit: two colours
    EXPECT_EQ(PixelAt(d->bitmap, 3, 0), zero) << bits;
    // The bottom row arrived whole, so it must differ from the zeroed top row; the partly missing
    // row is not checked.
    EXPECT_NE(PixelAt(d->bitmap, 3, 3), PixelAt(d->bitmap, 3, 0)) << bits;
  }
}

TEST(BmpDamage, ContainerRowsNarrowerThanFileRows) {
  // A container aligned to bytes holds 15 of the 16 bytes of a 5-pixel
  // 24-bit file row; the padding byte is skipped, not written past the row.
  for (bool topDown : {false, true}) {
    TBmpDesc s;
    s.width = 5;
    s.height = 3;
    s.topDown = topDown;
    s.pixels = test::RandomPixels(15, 1u << 24, 8);
    TDecoded d;
    // With 8-bit alignment a row holds 5 * 3 = 15 bytes, one less than the file's 16-byte row.
    d.bitmap.SetBitAlignment(8);
    DecodeInto(d, WriteBmp(s));
    ASSERT_EQ(d.bitmap.RowLen(), 15);
    ExpectPicture(d.bitmap, s, false);
  }
}

TEST(BmpDamage, TruncatedWideRowsAreCutMidRow) {
  // Rows wider than the read-ahead buffer are read straight into the image.
  for (std::int32_t height : {1, 2}) {
    TBmpDesc s;
    // Each row is 300000 bytes, a multiple of 4, so there is no padding and the cut falls exactly
    // in the last row.
    s.width = 100000;
    s.height = height;
    s.pixels = test::RandomPixels(static_cast<std::size_t>(s.width) * height, 1u << 24, 4);
    std::vector<std::uint8_t> bytes = WriteBmp(s);
    // 150000 bytes: pixels 0 to 49999 of the last file row arrive whole and pixel 50000 starts the
    // missing half.
    const std::size_t cut = 3 * 100000 / 2;  // half of the last file row is missing
    bytes.resize(bytes.size() - cut);
    auto d = Decode(bytes);
    ASSERT_EQ(d->bitmap.Height(), height);
    // The last file row is the top row; its first half arrived.
    for (std::int32_t x : {0, 49998}) EXPECT_EQ(PixelAt(d->bitmap, x, 0), s.pixels[x] & 0xFFFFFF) << x;
    for (std::int32_t x : {50000, 99999}) EXPECT_EQ(PixelAt(d->bitmap, x, 0), 0u) << x;
    if (height == 2) {
      // With two rows the bottom row, stored first, arrived whole: pixel 199999 is its last, at x
      // 99999, y 1.
      EXPECT_EQ(PixelAt(d->bitmap, 99999, 1), s.pixels[199999] & 0xFFFFFF);
    }
  }
}

TEST(BmpDamage, AbsurdSizesAbortWithoutAllocating) {
  const struct {
    // Sizes too large, negative or overflowing. Each expects an abort, with the header's width
    // still reported in the parameters.
    std::int32_t width, height, bits;
  } cases[] = {{0x7FFFFFFF, 1, 24}, {1, 0x7FFFFFFF, 24}, {0x7FFFFFFF, 0x7FFFFFFF, 1},
               {100000, 100000, 8}, {-5, 3, 24}, {1, INT32_MIN, 24},
               // 2 GB of pixels is within the limit, but not with its 4 GB of row table.
               {1, 500000000, 1}};
  for (const auto& c : cases) {
    TBmpDesc s;
    s.width = c.width;
    s.height = c.height;
    s.bitCount = c.bits;
    // Only four bytes of pixels, so any case that got past the size checks would also be reading
    // far past the data.
    s.rawPixelData = {1, 2, 3, 4};
    s.topDown = false;
    std::vector<std::uint8_t> bytes = WriteBmp(s);
    TDecoded d;
    DecodeInto(d, bytes);
    EXPECT_TRUE(d.aborting) << c.width << "x" << c.height;
    EXPECT_EQ(d.params.Width, c.width);
  }
}

TEST(BmpDamage, EveryAllocationOfALoadCounts) {
  // Sizes of one load, from which BmpLoadBytes totals the bytes to be allocated.
  TBmpLoadShape s;
  s.Height = 1000;
  s.ContainerRowBytes = 3000;
  // 1000 rows of 3000 bytes plus 8 bytes per row for the row table.
  EXPECT_EQ(BmpLoadBytes(s), 3000000 + 8000);
  s.FileRowBytes = 4000;
  // A 4000-byte file row adds two terms of 4000.
  EXPECT_EQ(BmpLoadBytes(s), 3000000 + 8000 + 4000 + 4000);
  s.FileRowBytes = 1 << 20;  // the read-ahead buffer stops at its chunk
  // At 1 MiB the second term is held at 256 KiB while the row term stays 1 MiB.
  EXPECT_EQ(BmpLoadBytes(s), 3000000 + 8000 + (1 << 20) + 256 * 1024);
  s.FileRowBytes = 0;
  s.RleBytes = 777;
  s.AlphaBytes = 1000000;
  // RLE data is counted once, alpha twice: 777 + 2 * 1000000.
  EXPECT_EQ(BmpLoadBytes(s), 3000000 + 8000 + 777 + 2000000);
  s.Height = INT64_MAX / 2;
  // A height this large overflows the 8-byte-per-row table, so the total is reported as absent
  // rather than wrapped.
  EXPECT_EQ(BmpLoadBytes(s), std::nullopt);
}

// A stream that remembers the largest read asked of it.
class TCountingStream : public TMemoryStream {
 public:
  using TMemoryStream::TMemoryStream;
  // Records the largest count asked for before delegating, so the test can check that no single
  // read asks for more than the stream holds.
  std::int64_t Read(void* buffer, std::int64_t count) override {
    fLargest = std::max(fLargest, count);
    return TMemoryStream::Read(buffer, count);
  }
  std::int64_t fLargest = 0;
};

TEST(BmpDamage, RleSizeIsBoundByTheStream) {
  // The file size field is set to 0, to 0xFFFFFFFF and to 20, a value smaller than the headers,
  // each alongside a sizeImage of 0xFFFFFFFF.
  for (std::int64_t bfSize : {0LL, 0xFFFFFFFFLL, 20LL}) {
    TBmpDesc s;
    s.bitCount = 8;
    s.compression = 1;
    s.width = 4;
    s.height = 2;
    s.palette = test::TestPalette(256);
    s.pixels = {1, 1, 1, 1, 2, 2, 2, 2};
    s.sizeImage = 0xFFFFFFFF;
    s.bfSize = bfSize;
    const std::vector<std::uint8_t> bytes = WriteBmp(s);
    TCountingStream stream(bytes);
    TDecoded d;
    TProgressRec pr;
    pr.Aborting = &d.aborting;
    DecodeBmpStream(stream, d.bitmap, 0, d.params, pr, false, false, d.mask, true);
    // Whatever the header fields claim, no single read may ask for more bytes than the stream
    // holds.
    EXPECT_LE(stream.fLargest, static_cast<std::int64_t>(bytes.size())) << bfSize;
    // With bfSize 20 the test checks only the size of the reads, not the picture.
    if (bfSize != 20) ExpectPicture(d.bitmap, s, false);
  }
}

// Every byte of a container's rows set to something no decode writes by
// itself, so that a reused container shows what a decode left alone.
void Scribble(TIEBitmap& b) {
  // Fills every row byte, padding included, with 0xA5.
  for (std::int32_t y = 0; y < b.Height(); ++y)
    std::memset(b.GetScanLine(y), 0xA5, static_cast<std::size_t>(b.RowLen()));
}

// Compares whole rows, padding bytes included, after asserting equal height and row length so the
// byte counts match.
void ExpectSameRows(TIEBitmap& got, TIEBitmap& want, const char* name) {
  ASSERT_EQ(got.Height(), want.Height()) << name;
  ASSERT_EQ(got.RowLen(), want.RowLen()) << name;
  for (std::int32_t y = 0; y < got.Height(); ++y)
    ASSERT_EQ(std::memcmp(got.GetScanLine(y), want.GetScanLine(y), static_cast<std::size_t>(got.RowLen())), 0)
        << name << " row " << y;
}

// RLE records written by hand, decoded into an 8 x 3 bottom-up image whose
// palette maps index i to blue i.
struct TRleCase {
  // Shown with every failure message.
  const char* name;
  bool rle4;
  // Written as the file's pixel data unchanged, records of two bytes plus any operands.
  std::vector<std::uint8_t> data;
  // Expected indices, top row first; 0 where nothing was written.
  std::vector<std::uint8_t> picture;
};

// Every case decodes into the same 8 x 3 bottom-up picture, so the first line of records fills the
// last eight entries of the picture (the bottom row). A 0 in the picture is a pixel no record
// reached, which must read 0 whether indices or colours are asked for.
const TRleCase kRleCases[] = {
    {"absolute run overflow is dropped", false,
     {0, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1},
     {0, 0, 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, 0, 0, /**/ 1, 2, 3, 4, 5, 6, 7, 8}},
    {"rle4 absolute run overflow is dropped", true,
     {0, 10, 0x12, 0x34, 0x56, 0x78, 0x9A, 0, 0, 1},
     {0, 0, 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, 0, 0, /**/ 1, 2, 3, 4, 5, 6, 7, 8}},
    {"delta within the row", false,
     {2, 9, 0, 2, 3, 0, 1, 7, 0, 1},
     {0, 0, 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, 0, 0, /**/ 9, 9, 0, 0, 0, 7, 0, 0}},
    {"delta up one row", false,
     {1, 5, 0, 2, 2, 1, 1, 6, 0, 1},
     {0, 0, 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 6, 0, 0, 0, 0, /**/ 5, 0, 0, 0, 0, 0, 0, 0}},
    {"delta past the last row ends the decode", false,
     {1, 5, 0, 2, 0, 9, 1, 6, 0, 0, 1, 7},
     {0, 0, 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, 0, 0, /**/ 5, 0, 0, 0, 0, 0, 0, 0}},
    {"far delta right then rle8 pixels are dropped", false,
     {0, 2, 255, 0, 0, 2, 255, 0, 2, 4, 0, 1},
     {0, 0, 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, 0, 0}},
    {"more lines than rows stop at the top", false,
     {1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0, 1, 4, 0, 0, 1, 5},
     {3, 0, 0, 0, 0, 0, 0, 0, /**/ 2, 0, 0, 0, 0, 0, 0, 0, /**/ 1, 0, 0, 0, 0, 0, 0, 0}},
    {"absolute run cut short by the data", false,
     {0, 9, 1, 2, 3},
     {0, 0, 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, 0, 0, /**/ 1, 2, 3, 0, 0, 0, 0, 0}},
    {"delta cut short by the data", false, {3, 4, 0, 2, 1}, {0, 0, 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, 0, 0, /**/ 4, 4, 4, 0, 0, 0, 0, 0}},
    {"encoded rle4 run alternates nibbles", true,
     {5, 0x3A, 0, 1},
     {0, 0, 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, 0, 0, /**/ 3, 10, 3, 10, 3, 0, 0, 0}},
    {"odd absolute run is padded", false,
     {0, 3, 7, 8, 9, 0, 2, 6, 0, 1},
     {0, 0, 0, 0, 0, 0, 0, 0, /**/ 0, 0, 0, 0, 0, 0, 0, 0, /**/ 7, 8, 9, 6, 6, 0, 0, 0}},
};

// Each case is run twice, for colours and for indices, against the same picture.
TEST(BmpDamage, RleRecords) {
  for (const TRleCase& c : kRleCases) {
    for (bool native : {false, true}) {
      TBmpDesc s;
      s.bitCount = c.rle4 ? 4 : 8;
      s.compression = c.rle4 ? 2 : 1;
      s.width = 8;
      s.height = 3;
      s.palette.resize(c.rle4 ? 16 : 256);
      // Index i maps to TRGB{i, 0, 0}, blue i, which Rgb reads back as i, so one picture of
      // indices serves both colour and native decodes.
      for (std::size_t i = 0; i < s.palette.size(); ++i) s.palette[i] = TRGB{static_cast<std::uint8_t>(i), 0, 0};
      s.rawPixelData = c.data;
      auto d = Decode(WriteBmp(s), {.native = native});
      // The table's cases may drop or cut records, but none may make the decode abort.
      ASSERT_FALSE(d->aborting) << c.name;
      for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 8; ++x)
          EXPECT_EQ(PixelAt(d->bitmap, x, y), c.picture[static_cast<std::size_t>(y) * 8 + x])
              << c.name << " at " << x << "," << y << (native ? " native" : "");
      // Into the same container again, over other pixels: every byte of
      // every row, padding included, comes out as from fresh memory.
      auto reused = Decode(WriteBmp(s), {.native = native});
      // The reused container is decoded once, then scribbled, then decoded again; its rows must
      // match the fresh decode byte for byte.
      Scribble(reused->bitmap);
      DecodeInto(*reused, WriteBmp(s), {.native = native});
      ExpectSameRows(reused->bitmap, d->bitmap, c.name);
    }
  }
}

// The records read plainly, a pixel at a time, into a picture of indices
// (top row first), -1 where no record wrote.
std::vector<int> PlainRle(const std::vector<std::uint8_t>& data, bool rle4, int w, int h) {
  // -1 marks pixels no record wrote. x and y are long long, so a long sequence of deltas cannot
  // overflow them. y starts at the bottom row, h - 1, and only decreases.
  std::vector<int> out(static_cast<std::size_t>(w) * h, -1);
  long long x = 0, y = h - 1;
  auto put = [&](int v) {
    // Pixels past the width are dropped but x still advances. The loop stops before y becomes
    // negative, so the row index is always in range.
    if (x < w) out[static_cast<std::size_t>(y) * w + x] = v;
    ++x;
  };
  // A record needs two bytes; a single trailing byte is ignored.
  for (std::size_t p = 0; p + 2 <= data.size();) {
    const int n = data[p], v = data[p + 1];
    p += 2;
    if (n > 0) {
      // An encoded run of n pixels. RLE4 alternates the high and low nibble, so a record 3, 0x21
      // gives 2, 1, 2.
      for (int i = 0; i < n; ++i) put(!rle4 ? v : i % 2 ? v & 15 : v >> 4);
    } else if (v == 0) {
      // End of line: up one row and back to x = 0. Passing the top row ends the picture.
      if (--y < 0) break;
      x = 0;
    } else if (v == 1) {
      break;
    } else if (v == 2) {
      // A delta needs two more bytes. It moves right by the first and up by the second, and ends
      // the picture when it moves above the top row.
      if (p + 2 > data.size()) break;
      x += data[p];
      y -= data[p + 1];
      p += 2;
      if (y < 0) break;
    } else {
      // An absolute run of v pixels from (v + 1) / 2 bytes for RLE4, or v bytes for RLE8. Data cut
      // short gives only the pixels present, then stops. Otherwise the read skips to an even byte
      // count: RLE8 with v = 3 advances 4 bytes, RLE4 with v = 3 advances 2.
      const std::size_t bytes = rle4 ? (v + 1) / 2 : v;
      const std::size_t avail = std::min(bytes, data.size() - p);
      const std::size_t pixels = rle4 ? std::min<std::size_t>(v, 2 * avail) : avail;
      for (std::size_t i = 0; i < pixels; ++i)
        put(!rle4 ? data[p + i] : i % 2 ? data[p + i / 2] & 15 : data[p + i / 2] >> 4);
      if (avail < bytes) break;
      p += bytes + (bytes & 1);
    }
  }
  return out;
}

TEST(BmpDamage, RandomRleStreamsMatchThePlainReadingFreshOrReused) {
  // Runs long and short, literal runs, line ends, deltas across and down,
  // early ends and cut data, in pictures narrower and wider than the runs.
  std::mt19937 rng(16);
  // A fixed seed, so every run sees the same 400 cases and a failing case number can be rerun.
  auto below = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int t = 0; t < 400; ++t) {
    const bool rle4 = t % 2 == 1;
    // Odd cases are RLE4. Every fifth case is up to 300 wide, wider than a long run; the others
    // are up to 40 wide. Heights run from 1 to 12.
    const int w = 1 + below(t % 5 == 0 ? 300 : 40), h = 1 + below(12);
    std::vector<std::uint8_t> data;
    const int records = below(60);
    for (int r = 0; r < records; ++r) {
      // Kinds 0 to 3 write an encoded run, 4 and 5 an absolute run, 6 and 7 an end of line and 8 a
      // delta. Kind 9 writes an end of picture one time in four and nothing otherwise.
      const int kind = below(10);
      const auto index = [&] { return std::uint8_t(below(256)); };
      if (kind < 4) {
        // The count is never 0, which would make the record an escape; kind 0 allows up to 255
        // pixels, the others up to 12.
        data.insert(data.end(), {std::uint8_t(1 + below(kind == 0 ? 255 : 12)), index()});
      } else if (kind < 6) {
        // At least 3 pixels, since 0, 1 and 2 after the zero byte are escapes; the maximum 3 + 251
        // = 254 fits the count byte.
        const int n = 3 + below(kind == 4 ? 252 : 20);
        data.insert(data.end(), {0, std::uint8_t(n)});
        const int bytes = rle4 ? (n + 1) / 2 : n;
        // The run's bytes plus a pad to even length, as the reader skips: RLE4 n = 5 needs 3 bytes
        // and writes 4.
        for (int i = 0; i < bytes + (bytes & 1); ++i) data.push_back(index());
      } else if (kind < 8) {
        data.insert(data.end(), {0, 0});
      } else if (kind == 8) {
        // The delta moves up to w + 4 to the right, which can pass the row's end, and 0 to 2 rows
        // up.
        data.insert(data.end(), {0, 2, std::uint8_t(below(w + 5)), std::uint8_t(below(3))});
      } else if (below(4) == 0) {
        data.insert(data.end(), {0, 1});
      }
    }
    // The writer encodes its own pixels when given no data.
    if (data.empty()) data = {0, 1};
    // Every fourth case is cut at a random length from 1 byte to the whole, so records and
    // operands end early.
    if (t % 4 == 3) data.resize(static_cast<std::size_t>(1 + below(static_cast<int>(data.size()))));
    const auto want = PlainRle(data, rle4, w, h);
    TBmpDesc s;
    s.bitCount = rle4 ? 4 : 8;
    s.compression = rle4 ? 2 : 1;
    s.width = w;
    s.height = h;
    s.palette = test::TestPalette(rle4 ? 16 : 256);
    s.rawPixelData = data;
    for (bool native : {false, true}) {
      auto fresh = Decode(WriteBmp(s), {.native = native});
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          // Pixels no record gives are zero, not the colour of index 0.
          const int i = want[static_cast<std::size_t>(y) * w + x];
          // -1 must read 0, not the colour of index 0; otherwise a native decode gives the index
          // and a colour decode its palette colour.
          const std::uint32_t expected = i < 0 ? 0 : native ? i : Rgb(s.palette[static_cast<std::size_t>(i)]);
          ASSERT_EQ(PixelAt(fresh->bitmap, x, y), expected)
              << "case " << t << " " << w << "x" << h << " at " << x << "," << y << " native " << native;
        }
      // Nothing lands past a row's last pixel: its padding stays zero.
      const std::size_t pixelBytes = static_cast<std::size_t>(w) * (native ? 1 : 3);
      // Each row's bytes past w pixels (w in native, 3w in colour) must read zero, so no run,
      // delta or cut record writes into the padding.
      for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = fresh->bitmap.GetScanLine(y);
        for (std::size_t i = pixelBytes; i < static_cast<std::size_t>(fresh->bitmap.RowLen()); ++i)
          ASSERT_EQ(row[i], 0) << "case " << t << " row " << y << " byte " << i << " native " << native;
      }
      // fresh is scribbled and decoded into again, while again decodes into a new container; the
      // two must agree in every byte.
      Scribble(fresh->bitmap);
      auto again = Decode(WriteBmp(s), {.native = native});
      DecodeInto(*fresh, WriteBmp(s), {.native = native});
      ExpectSameRows(fresh->bitmap, again->bitmap, "random case");
    }
  }
}

// ---- Alpha.

TEST(BmpAlpha, MaskOnlyForMixedAlpha) {
  // Each case is a 3 x 2 alpha picture and whether a mask is expected. The picture is listed top
  // row first whatever the row order, and skip is passed as skipAlpha.
  const struct {
    const char* name;
    std::vector<std::uint8_t> alpha;  // top row first, 3 x 2
    bool topDown, skip, mask;
  } cases[] = {
      {"all zero", {0, 0, 0, 0, 0, 0}, false, false, false},
      {"all opaque", {255, 255, 255, 255, 255, 255}, false, false, false},
      {"mixed", {255, 0, 128, 7, 255, 0}, false, false, true},
      {"mixed top-down", {255, 0, 128, 7, 255, 0}, true, false, true},
      {"mixed but skipped", {255, 0, 128, 7, 255, 0}, false, true, false},
  };
  for (const auto& c : cases) {
    TBmpDesc s;
    s.bitCount = 32;
    s.width = 3;
    s.height = 2;
    s.topDown = c.topDown;
    // The alpha goes in the top byte over a colour of i * 0x111111, so each pixel has its own
    // colour, and ExpectPicture checks the colour survives without the alpha.
    for (std::size_t i = 0; i < 6; ++i) s.pixels.push_back((static_cast<std::uint32_t>(c.alpha[i]) << 24) | (i * 0x111111));
    auto d = Decode(WriteBmp(s), {.skipAlpha = c.skip});
    ExpectPicture(d->bitmap, s, false);
    // Uniform alpha, all 0 or all 255, gives no mask; only mixed alpha gives one, and only when
    // not skipped.
    ASSERT_EQ(d->mask != nullptr, c.mask) << c.name;
    if (!d->mask) continue;
    EXPECT_EQ(d->mask->Width(), 3);
    EXPECT_EQ(d->mask->BitsPerPixel(), 8);
    EXPECT_FALSE(d->mask->Full);
    for (std::int32_t y = 0; y < 2; ++y)
      for (std::int32_t x = 0; x < 3; ++x) EXPECT_EQ(d->mask->GetPixel(x, y), c.alpha[y * 3 + x]) << c.name;
    // The box covers the non-zero alphas: columns 0..2 of both rows.
    EXPECT_EQ(d->mask->X1, 0);
    EXPECT_EQ(d->mask->X2, 2);
    EXPECT_EQ(d->mask->Y1, 0);
    EXPECT_EQ(d->mask->Y2, 1);
  }
}

TEST(BmpAlpha, MaskPassedInIsReusedOrDropped) {
  TBmpDesc s;
  s.bitCount = 32;
  s.width = 2;
  s.pixels = {0x80000000, 0xFF000000};
  TDecoded d;
  // A 50 x 50 mask, made with a 1 passed to AllocateBits, is handed in before the decode.
  d.mask = std::make_unique<TIEMask>();
  d.mask->AllocateBits(50, 50, 1);
  const TIEMask* before = d.mask.get();
  DecodeInto(d, WriteBmp(s), {.skipAlpha = false});
  // Mixed alpha reuses the same object, resized to the picture's width, rather than making a new
  // mask.
  ASSERT_EQ(d.mask.get(), before);
  EXPECT_EQ(d.mask->Width(), 2);
  EXPECT_EQ(d.mask->GetPixel(0, 0), 128);
  // All opaque alpha: the mask passed in is dropped and left null.
  s.pixels = {0xFF000000, 0xFF000000};
  DecodeInto(d, WriteBmp(s), {.skipAlpha = false});
  EXPECT_EQ(d.mask, nullptr);
}

// ---- Progress and cancellation.

TEST(BmpProgress, UncompressedReportsChangesAndNeverHundred) {
  TBmpDesc s;
  s.width = 2;
  s.height = 300;
  // 600 random 24-bit pixels in a 2 x 300 picture.
  s.pixels = test::RandomPixels(600, 1u << 24, 1);
  std::vector<std::int32_t> seen;
  TDecoded d;
  // The callback records each percentage it is given.
  DecodeInto(d, WriteBmp(s), {}, [&](TObject*, std::int32_t per) { seen.push_back(per); });
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), 99);
  EXPECT_EQ(seen.size(), 100u);  // only changes are reported
  // With 100 reports, starting at 0 and ending at 99 and strictly rising, every value from 0 to 99
  // occurs exactly once and 100 never does.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
}

TEST(BmpProgress, RleReportsEveryLineEndingAtHundred) {
  TBmpDesc s;
  s.bitCount = 8;
  s.compression = 1;
  s.width = 3;
  s.height = 4;
  s.palette = test::TestPalette(256);
  // Twelve pixels of index 5 in a 3 x 4 picture.
  s.pixels.assign(12, 5);
  std::vector<std::int32_t> seen;
  TDecoded d;
  DecodeInto(d, WriteBmp(s), {}, [&](TObject*, std::int32_t per) { seen.push_back(per); });
  // Counted after the row counter moves on, so the third line end reports 100.
  EXPECT_EQ(seen, (std::vector<std::int32_t>{50, 75, 100}));
}

TEST(BmpProgress, CancellingStopsBeforeTheNextRow) {
  const struct {
    std::int32_t bits;
    std::uint32_t compression;
    int cancelAtCall;
    int rowsWritten;  // from the bottom
  } cases[] = {{24, 0, 1, 0}, {24, 0, 3, 2}, {8, 0, 2, 1}, {32, 0, 1, 0}, {1, 0, 2, 1}, {8, 1, 1, 1}, {4, 2, 2, 2}};
  for (const auto& c : cases) {
    TBmpDesc s;
    s.bitCount = c.bits;
    s.compression = c.compression;
    s.width = 4;
    s.height = 100;
    if (c.bits <= 8) {
      s.palette = test::TestPalette(std::size_t{1} << c.bits);
      // Entry 0 is black, so a row left at index 0 reads 0 in colour and is told apart from a
      // written one.
      s.palette[0] = TRGB{0, 0, 0};
    }
    // Every pixel non-zero, so written rows are told apart from cleared ones.
    s.pixels.assign(400, c.bits == 24 || c.bits == 32 ? 0x010101 : 1);
    // The 1-bit case replaces the palette with black, white, so the picture decodes as bits and
    // written pixels read 1.
    if (c.bits == 1) s.palette = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
    TDecoded d;
    int calls = 0;
    DecodeInto(d, WriteBmp(s), {}, [&](TObject*, std::int32_t) {
      // Cancels from inside the callback through the same flag the progress record points at.
      if (++calls == c.cancelAtCall) d.aborting = true;
    });
    for (std::int32_t y = 0; y < 100; ++y) {
      // Rows are stored bottom-up, so the written rows are the last rowsWritten of the picture.
      const bool written = y >= 100 - c.rowsWritten;
      EXPECT_EQ(PixelAt(d.bitmap, 1, y) != 0, written) << c.bits << "/" << c.compression << " row " << y;
    }
  }
}

}  // namespace
}  // namespace ie
