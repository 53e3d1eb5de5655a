// The BMP decoder against files from our own writer: every header size,
// depth, compression and row order is decoded and compared pixel by pixel with
// a picture computed from the writer's input, not from the decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/bmp_writer.h"
#include "image/iebitmap.h"
#include "image/ieparams.h"
#include "io/bmp_decoder.h"
#include "io/iemask.h"
#include "io/progress.h"
#include "platform/stream.h"

namespace ie {
namespace {

using test::TBmpSpec;
using test::WriteBmp;

struct TDecoded {
  TIEBitmap bitmap;
  TIOParamsVals params{nullptr};
  std::unique_ptr<TIEMask> mask;
  bool aborting = false;
};

struct TDecodeOptions {
  bool native = false;
  bool skipAlpha = true;
  bool headerOnly = false;
  bool noFileHeader = false;
  std::int32_t dataSize = 0;
};

void DecodeInto(TDecoded& d, const std::vector<std::uint8_t>& bytes, const TDecodeOptions& o = {},
                TIEProgressEvent onProgress = nullptr) {
  TMemoryStream s(bytes);
  d.params.IsNativePixelFormat = o.native;
  TProgressRec pr;
  pr.fOnProgress = std::move(onProgress);
  pr.Aborting = &d.aborting;
  DecodeBmpStream(s, d.bitmap, o.dataSize, d.params, pr, o.headerOnly, o.noFileHeader, d.mask,
                  o.skipAlpha);
}

std::unique_ptr<TDecoded> Decode(const std::vector<std::uint8_t>& bytes, const TDecodeOptions& o = {}) {
  auto d = std::make_unique<TDecoded>();
  DecodeInto(*d, bytes, o);
  return d;
}

// A decoded pixel as a number: the bit of ie1g (1 = white), the index of
// ie8p, 0xRRGGBB of ie24RGB.
std::uint32_t PixelAt(TIEBitmap& b, std::int32_t x, std::int32_t y) {
  const std::uint8_t* row = b.GetScanLine(y);
  switch (b.PixelFormat()) {
    case ie1g:
      return (row[x / 8] >> (7 - x % 8)) & 1;
    case ie8p:
      return row[x];
    case ie24RGB:
      return row[3 * x] | (row[3 * x + 1] << 8) | (static_cast<std::uint32_t>(row[3 * x + 2]) << 16);
    default:
      ADD_FAILURE() << "unexpected pixel format " << int(b.PixelFormat());
      return 0;
  }
}

std::uint32_t Rgb(TRGB c) { return c.b | (c.g << 8) | (static_cast<std::uint32_t>(c.r) << 16); }

// One channel of a 16-bit pixel under a contiguous mask, by arithmetic
// rather than by shifting: the field's value over its lowest bit, scaled to
// 256 levels by multiplication (narrow fields) or division (wide ones).
std::uint32_t Channel16(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  std::uint32_t unit = 1, levels = 1;
  while ((mask & unit) == 0) unit *= 2;
  while (mask & (unit * levels)) levels *= 2;  // levels = 2^width
  const std::uint32_t v = (pixel & mask) / unit;
  return levels <= 256 ? v * (256 / levels) : v / (levels / 256);
}

// The picture the decoder must produce for a spec, top row first.
std::vector<std::uint32_t> Expected(const TBmpSpec& s, bool native) {
  std::vector<std::uint32_t> e(s.pixels.size());
  const bool whiteBlack =
      s.palette.size() == 2 && s.palette[0] == TRGB{255, 255, 255} && s.palette[1] == TRGB{0, 0, 0};
  for (std::size_t i = 0; i < e.size(); ++i) {
    const std::uint32_t p = s.pixels[i];
    switch (s.bitCount) {
      case 1:
        e[i] = whiteBlack ? 1 - (p & 1) : (p & 1);
        break;
      case 4:
      case 8:
        e[i] = native ? p : (p < s.palette.size() ? Rgb(s.palette[p]) : 0);
        break;
      case 16: {
        const bool bf = s.compression == 3;
        const std::uint32_t r = Channel16(p, bf ? s.masks[0] : 0x7C00);
        const std::uint32_t g = Channel16(p, bf ? s.masks[1] : 0x03E0);
        const std::uint32_t b = Channel16(p, bf ? s.masks[2] : 0x001F);
        e[i] = b | (g << 8) | (r << 16);
        break;
      }
      default:
        e[i] = p & 0xFFFFFF;
        break;
    }
  }
  return e;
}

void ExpectPicture(TIEBitmap& b, const TBmpSpec& s, bool native) {
  ASSERT_EQ(b.Width(), s.width);
  ASSERT_EQ(b.Height(), s.height);
  const std::vector<std::uint32_t> e = Expected(s, native);
  int bad = 0;
  for (std::int32_t y = 0; y < s.height; ++y)
    for (std::int32_t x = 0; x < s.width; ++x) {
      const std::uint32_t want = e[static_cast<std::size_t>(y) * s.width + x];
      const std::uint32_t got = PixelAt(b, x, y);
      if (want != got && ++bad <= 5) ADD_FAILURE() << "pixel (" << x << "," << y << "): got " << std::hex << got << " want " << want;
    }
  EXPECT_EQ(bad, 0);
}

struct TLayout {
  const char* name;
  std::int32_t headerSize, bitCount;
  std::uint32_t compression;
  bool topDown, native;
  std::int32_t width, height;
  std::int32_t paletteSize;  // -1: none
  std::uint32_t masks[3];
  TIEPixelFormat format;
  TIOBMPVersion version;
  std::int32_t bitsPerSample, samplesPerPixel;
};

constexpr std::uint32_t kNoMasks[3] = {0, 0, 0};

const TLayout kLayouts[] = {
    {"core_1", 12, 1, 0, false, false, 13, 5, 2, {}, ie1g, ioBMP_BMOS2V1, 1, 1},
    {"core_4", 12, 4, 0, false, false, 7, 3, 16, {}, ie24RGB, ioBMP_BMOS2V1, 4, 1},
    {"core_8", 12, 8, 0, false, false, 5, 4, 256, {}, ie24RGB, ioBMP_BMOS2V1, 8, 1},
    {"core_8_native", 12, 8, 0, false, true, 5, 4, 256, {}, ie8p, ioBMP_BMOS2V1, 8, 1},
    {"core_24", 12, 24, 0, false, false, 3, 3, -1, {}, ie24RGB, ioBMP_BMOS2V1, 8, 3},
    {"v3_1", 40, 1, 0, false, false, 33, 4, 2, {}, ie1g, ioBMP_BM3, 1, 1},
    {"v3_1_topdown", 40, 1, 0, true, false, 9, 4, 2, {}, ie1g, ioBMP_BM3, 1, 1},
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
    {"v3_16_444", 40, 16, 3, false, false, 6, 2, -1, {0x0F00, 0x00F0, 0x000F}, ie24RGB, ioBMP_BM3, 5, 3},
    {"v3_16_bgr_stacking", 40, 16, 3, false, false, 6, 2, -1, {0x001F, 0x07E0, 0xF800}, ie24RGB, ioBMP_BM3, 5, 3},
    {"v3_16_wide_and_empty", 40, 16, 3, false, false, 6, 2, -1, {0xFFF0, 0, 0x000F}, ie24RGB, ioBMP_BM3, 5, 3},
    {"v3_24", 40, 24, 0, false, false, 5, 4, -1, {}, ie24RGB, ioBMP_BM3, 8, 3},
    {"v3_24_topdown", 40, 24, 0, true, false, 5, 4, -1, {}, ie24RGB, ioBMP_BM3, 8, 3},
    {"v3_24_with_palette", 40, 24, 0, false, false, 5, 4, 16, {}, ie24RGB, ioBMP_BM3, 8, 3},
    {"v3_32", 40, 32, 0, false, false, 5, 3, -1, {}, ie24RGB, ioBMP_BM3, 8, 4},
    {"v3_32_bitfields_topdown", 40, 32, 3, true, false, 5, 3, -1, {0xFF0000, 0xFF00, 0xFF}, ie24RGB, ioBMP_BM3, 8, 4},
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
};

TBmpSpec SpecOf(const TLayout& l, std::uint32_t seed) {
  TBmpSpec s;
  s.headerSize = l.headerSize;
  s.bitCount = l.bitCount;
  s.compression = l.compression;
  s.topDown = l.topDown;
  s.width = l.width;
  s.height = l.height;
  if (l.paletteSize >= 0) s.palette = test::TestPalette(static_cast<std::size_t>(l.paletteSize));
  std::memcpy(s.masks, l.masks, sizeof s.masks);
  const std::size_t n = static_cast<std::size_t>(l.width) * l.height;
  std::uint32_t limit = 0;
  if (l.bitCount <= 8) limit = 1u << l.bitCount;
  if (l.bitCount == 16) limit = 65536;
  if (l.bitCount == 24) limit = 1u << 24;
  s.pixels = l.compression == 1 || l.compression == 2 ? test::RunPixels(n, limit, seed)
                                                       : test::RandomPixels(n, limit, seed);
  return s;
}

class BmpLayouts : public ::testing::TestWithParam<TLayout> {};

TEST_P(BmpLayouts, DecodesPixelForPixel) {
  const TLayout& l = GetParam();
  const TBmpSpec s = SpecOf(l, 7);
  auto d = Decode(WriteBmp(s), {.native = l.native});
  ASSERT_FALSE(d->aborting);
  EXPECT_EQ(d->bitmap.PixelFormat(), l.format);
  ExpectPicture(d->bitmap, s, l.native);
  EXPECT_EQ(d->params.Width, l.width);
  EXPECT_EQ(d->params.Height, l.height);
  EXPECT_EQ(d->params.BMP_Version, l.version);
  EXPECT_EQ(d->params.BMP_Compression, l.compression == 1 || l.compression == 2 ? ioBMP_RLE : ioBMP_UNCOMPRESSED);
  EXPECT_EQ(d->params.BitsPerSample, l.bitsPerSample);
  EXPECT_EQ(d->params.SamplesPerPixel, l.samplesPerPixel);
  EXPECT_EQ(d->params.ImageCount(), 1);
  const std::size_t wantMap = l.headerSize == 12 && l.bitCount <= 8 ? (1u << l.bitCount)
                              : l.paletteSize > 0                 ? static_cast<std::size_t>(l.paletteSize)
                              : l.bitCount <= 8                   ? (1u << l.bitCount)
                                                                  : 0;
  ASSERT_EQ(static_cast<std::size_t>(d->params.ColorMapCount()), wantMap);
  for (std::size_t i = 0; i < s.palette.size() && i < wantMap; ++i) EXPECT_EQ(d->params.ColorMap()[i], s.palette[i]);
  if (l.native && l.format == ie8p) {
    EXPECT_EQ(d->bitmap.PaletteUsed, l.bitCount == 4 ? 16 : 256);
    for (std::int32_t i = 0; i < 256; ++i) {
      const TRGB want = i < static_cast<std::int32_t>(s.palette.size()) ? s.palette[i] : TRGB{0, 0, 0};
      EXPECT_EQ(d->bitmap.GetPalette(i), want) << "entry " << i;
    }
  }
  // A second decode into the same container gives the same picture.
  d->aborting = false;
  const TBmpSpec s2 = SpecOf(l, 11);
  DecodeInto(*d, WriteBmp(s2), {.native = l.native});
  ExpectPicture(d->bitmap, s2, l.native);
}

INSTANTIATE_TEST_SUITE_P(All, BmpLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ie
