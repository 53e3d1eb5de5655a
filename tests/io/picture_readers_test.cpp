// The PNG, JPEG, TIFF, GIF and WebP readers, through the load by name, on
// small pictures written by Pillow (tests/io/pictures/make_pictures.py):
// each shows the same 5 x 3 pattern, however it is stored, and is compared
// with it pixel for pixel.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/temp_dir.h"
#include "image/iebitmap.h"
#include "image/ieparams.h"
#include "image/pixel_convert.h"
#include "image/pixel_hash.h"
#include "io/file_formats.h"
#include "io/imageio.h"
#include "io/picture_load.h"
#include "io/picture_readers.h"
#include "io/progress.h"
#include "platform/bitmap.h"
#include "platform/cpu_features.h"
#include "platform/encoded_picture.h"
#include "platform/stream.h"
#include "print/print_layout.h"
#include "print/raster_printer.h"

namespace ie {
namespace {

const std::string kDir = IE_TEST_PICTURES;

struct TRegistry {
  TRegistry() {
    ClearFileFormats();
    RegisterInternalFormats();
  }
  ~TRegistry() { ClearFileFormats(); }
};

TRGB Pattern(std::int32_t x, std::int32_t y) {
  return TRGB{static_cast<std::uint8_t>(60 + 10 * (x + y)), static_cast<std::uint8_t>(80 + 30 * y),
              static_cast<std::uint8_t>(100 + 20 * x)};
}
std::uint8_t PatternAlpha(std::int32_t x, std::int32_t y) {
  const std::uint8_t a[] = {255, 0, 128, 64, 200};
  return y == 1 ? 255 : a[x];
}

// What a picture must decode to.
// kIcc and the others after it: the sRGB picture a reference made of the
// pattern through the file's profile (see Expected).
enum class TShows { kPattern, kGrey, kBilevel, kBits, kIcc, kGreyIcc, kCmykIcc, kWide16, kNearSrgb };
enum class TAlpha { kNone, kPattern, kIndex2 };

struct TCase {
  const char* file;
  std::int32_t fileType;
  TIEPixelFormat format;
  TShows shows;
  int tolerance;  // per channel; lossy codings
  TAlpha alpha;
  std::int32_t dpiX, dpiY;
  std::int32_t bitsPerSample, samplesPerPixel;
};

constexpr std::int32_t kTIFF = 1, kGIF = 2, kJPEG = 3, kPNG = 8, kWebP = kFileTypeWebP;

const TCase kCases[] = {
    {"rgb8.png", kPNG, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 3},
    {"rgb16.png", kPNG, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 16, 3},
    {"rgb8_interlaced.png", kPNG, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 3},
    {"rgba8.png", kPNG, ie24RGB, TShows::kPattern, 0, TAlpha::kPattern, 300, 300, 8, 4},
    {"grey8.png", kPNG, ie8g, TShows::kGrey, 0, TAlpha::kNone, 300, 300, 8, 1},
    {"grey16.png", kPNG, ie8g, TShows::kGrey, 0, TAlpha::kNone, 300, 300, 16, 1},
    {"palette4.png", kPNG, ie8p, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 4, 1},
    {"palette8.png", kPNG, ie8p, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 4, 1},  // Pillow packs 15 colours in 4 bits
    {"palette_trns.png", kPNG, ie24RGB, TShows::kPattern, 0, TAlpha::kIndex2, 300, 300, 4, 1},
    {"bilevel.png", kPNG, ie8g, TShows::kBilevel, 0, TAlpha::kNone, 300, 300, 1, 1},
    {"dpi100.png", kPNG, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 100, 100, 8, 3},
    {"icc.png", kPNG, ie24RGB, TShows::kIcc, 2, TAlpha::kNone, 300, 300, 8, 3},
    {"grey16_bytes.png", kPNG, ie8g, TShows::kGrey, 0, TAlpha::kNone, 300, 300, 16, 1},
    {"grey_icc.png", kPNG, ie8g, TShows::kGreyIcc, 1, TAlpha::kNone, 300, 300, 8, 1},
    {"rgb16_linear_icc.png", kPNG, ie24RGB, TShows::kWide16, 1, TAlpha::kNone, 300, 300, 16, 3},
    {"ratio2to1.png", kPNG, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 150, 8, 3},
    {"orient6_rawexif.png", kPNG, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 3},
    {"gamma10.png", kPNG, ie24RGB, TShows::kPattern, 2, TAlpha::kNone, 300, 300, 8, 3},
    {"gamma10_palette.png", kPNG, ie8p, TShows::kPattern, 2, TAlpha::kNone, 300, 300, 8, 1},
    {"gamma10_grey.png", kPNG, ie8g, TShows::kGrey, 2, TAlpha::kNone, 300, 300, 8, 1},
    {"gamma045.png", kPNG, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 3},
    {"orient2.png", kPNG, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 3},
    {"orient3.png", kPNG, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 3},
    {"orient4.png", kPNG, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 3},
    {"orient5.png", kPNG, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 3},
    {"orient6.png", kPNG, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 3},
    {"orient7.png", kPNG, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 3},
    {"orient8.png", kPNG, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 3},
    {"rgb.jpg", kJPEG, ie24RGB, TShows::kPattern, 4, TAlpha::kNone, 300, 300, 8, 3},
    {"grey.jpg", kJPEG, ie8g, TShows::kGrey, 4, TAlpha::kNone, 300, 300, 8, 1},
    {"cmyk.jpg", kJPEG, ie24RGB, TShows::kPattern, 4, TAlpha::kNone, 300, 300, 8, 4},
    {"cmyk_icc.jpg", kJPEG, ie24RGB, TShows::kCmykIcc, 4, TAlpha::kNone, 300, 300, 8, 4},
    {"dpi150.jpg", kJPEG, ie24RGB, TShows::kPattern, 4, TAlpha::kNone, 150, 150, 8, 3},
    {"exif_dpi240.jpg", kJPEG, ie24RGB, TShows::kPattern, 4, TAlpha::kNone, 240, 240, 8, 3},
    {"orient6.jpg", kJPEG, ie24RGB, TShows::kPattern, 4, TAlpha::kNone, 300, 300, 8, 3},
    {"icc.jpg", kJPEG, ie24RGB, TShows::kIcc, 4, TAlpha::kNone, 300, 300, 8, 3},
    {"grey_icc.jpg", kJPEG, ie8g, TShows::kGreyIcc, 4, TAlpha::kNone, 300, 300, 8, 1},
    {"ratio2to1.jpg", kJPEG, ie24RGB, TShows::kPattern, 4, TAlpha::kNone, 300, 150, 8, 3},
    {"dpcm40.jpg", kJPEG, ie24RGB, TShows::kPattern, 4, TAlpha::kNone, 102, 102, 8, 3},
    {"rgb_lzw.tif", kTIFF, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 3},
    {"rgb_deflate.tif", kTIFF, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 3},
    {"rgba.tif", kTIFF, ie24RGB, TShows::kPattern, 0, TAlpha::kPattern, 300, 300, 8, 4},
    {"grey.tif", kTIFF, ie8g, TShows::kGrey, 0, TAlpha::kNone, 300, 300, 8, 1},
    {"palette.tif", kTIFF, ie8p, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 1},
    {"palette4.tif", kTIFF, ie8p, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 4, 1},
    {"orient3.tif", kTIFF, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 3},
    {"orient6_cmyk.tif", kTIFF, ie24RGB, TShows::kPattern, 1, TAlpha::kNone, 300, 300, 8, 4},
    {"orient7_cmyk.tif", kTIFF, ie24RGB, TShows::kPattern, 1, TAlpha::kNone, 300, 300, 8, 4},
    {"ycbcr_jpeg.tif", kTIFF, ie24RGB, TShows::kPattern, 12, TAlpha::kNone, 300, 300, 8, 3},
    {"dpcm.tif", kTIFF, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 102, 102, 8, 3},
    {"bilevel_g4.tif", kTIFF, ie1g, TShows::kBilevel, 0, TAlpha::kNone, 300, 300, 1, 1},
    {"bits_orient2.tif", kTIFF, ie1g, TShows::kBits, 0, TAlpha::kNone, 300, 300, 1, 1},
    {"bits_orient6.tif", kTIFF, ie1g, TShows::kBits, 0, TAlpha::kNone, 300, 300, 1, 1},
    {"icc.tif", kTIFF, ie24RGB, TShows::kIcc, 2, TAlpha::kNone, 300, 300, 8, 3},
    {"rgba_tiled.tif", kTIFF, ie24RGB, TShows::kPattern, 0, TAlpha::kPattern, 300, 300, 8, 4},
    {"rgba_planar.tif", kTIFF, ie24RGB, TShows::kPattern, 0, TAlpha::kPattern, 300, 300, 8, 4},
    {"grey_icc.tif", kTIFF, ie8g, TShows::kGreyIcc, 1, TAlpha::kNone, 300, 300, 8, 1},
    {"cmyk_icc.tif", kTIFF, ie24RGB, TShows::kCmykIcc, 1, TAlpha::kNone, 300, 300, 8, 4},
    {"rgb16_linear_icc.tif", kTIFF, ie24RGB, TShows::kWide16, 1, TAlpha::kNone, 300, 300, 16, 3},
    // A profile with alpha, or with 16-bit samples, as without.
    {"grey_alpha_icc.tif", kTIFF, ie24RGB, TShows::kGreyIcc, 1, TAlpha::kPattern, 300, 300, 8, 2},
    {"cmyk_alpha_icc.tif", kTIFF, ie24RGB, TShows::kCmykIcc, 1, TAlpha::kPattern, 300, 300, 8, 5},
    {"grey16_icc.tif", kTIFF, ie8g, TShows::kGreyIcc, 1, TAlpha::kNone, 300, 300, 16, 1},
    {"grey16_bytes_icc.png", kPNG, ie8g, TShows::kGreyIcc, 1, TAlpha::kNone, 300, 300, 16, 1},
    {"rgba16_icc.png", kPNG, ie24RGB, TShows::kIcc, 2, TAlpha::kPattern, 300, 300, 16, 4},
    {"rgb16_trns_icc.png", kPNG, ie24RGB, TShows::kIcc, 2, TAlpha::kIndex2, 300, 300, 16, 3},
    {"near_srgb_icc.png", kPNG, ie24RGB, TShows::kNearSrgb, 2, TAlpha::kNone, 300, 300, 8, 3},
    // Turned, in layouts libtiff's RGBA reader decodes.
    {"orient6_tiled.tif", kTIFF, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 3},
    {"orient3_planar.tif", kTIFF, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 3},
    {"palette.gif", kGIF, ie8p, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 1},
    {"transparent.gif", kGIF, ie8p, TShows::kPattern, 0, TAlpha::kIndex2, 300, 300, 8, 1},
    {"animated.gif", kGIF, ie8p, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 1},
    {"lossless.webp", kWebP, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 3},
    {"lossy.webp", kWebP, ie24RGB, TShows::kPattern, 24, TAlpha::kNone, 300, 300, 8, 3},
    {"alpha.webp", kWebP, ie24RGB, TShows::kPattern, 0, TAlpha::kPattern, 300, 300, 8, 4},
    {"orient8.webp", kWebP, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 3},
    {"icc.webp", kWebP, ie24RGB, TShows::kIcc, 2, TAlpha::kNone, 300, 300, 8, 3},
    {"animated.webp", kWebP, ie24RGB, TShows::kPattern, 0, TAlpha::kNone, 300, 300, 8, 3},
};

// A 5 x 3 picture a reference wrote: Pillow's Little CMS, or tificc for
// the 16-bit one, which Pillow cannot convert.
std::vector<TRGB> Expected(const std::string& name) {
  std::ifstream f(kDir + "/" + name, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  f >> magic >> w >> h >> max;
  f.get();
  std::vector<TRGB> out(static_cast<std::size_t>(w) * h);
  for (TRGB& c : out) {
    c.r = static_cast<std::uint8_t>(f.get());
    c.g = static_cast<std::uint8_t>(f.get());
    c.b = static_cast<std::uint8_t>(f.get());
  }
  return out;
}

TRGB Want(TShows shows, std::int32_t x, std::int32_t y) {
  switch (shows) {
    case TShows::kGrey: {
      const std::uint8_t v = Pattern(x, y).r;
      return TRGB{v, v, v};
    }
    case TShows::kBilevel: {
      const std::uint8_t v = (x + y) % 2 ? 255 : 0;
      return TRGB{v, v, v};
    }
    case TShows::kBits: {
      // Every mirror and turn of it differs.
      const int bits[3][5] = {{1, 1, 0, 0, 1}, {0, 1, 1, 0, 1}, {0, 0, 0, 1, 0}};
      const std::uint8_t v = bits[y][x] ? 255 : 0;
      return TRGB{v, v, v};
    }
    case TShows::kIcc:
    case TShows::kGreyIcc:
    case TShows::kCmykIcc:
    case TShows::kWide16:
    case TShows::kNearSrgb: {
      static const std::vector<TRGB> icc = Expected("icc_expected.ppm"), grey = Expected("grey_icc_expected.ppm"),
                                     cmyk = Expected("cmyk_icc_expected.ppm"),
                                     wide = Expected("rgb16_linear_icc_expected.ppm"),
                                     nearSrgb = Expected("near_srgb_icc_expected.ppm");
      const std::vector<TRGB>& e = shows == TShows::kIcc           ? icc
                                   : shows == TShows::kGreyIcc     ? grey
                                   : shows == TShows::kCmykIcc     ? cmyk
                                   : shows == TShows::kWide16      ? wide
                                                                   : nearSrgb;
      return e.at(static_cast<std::size_t>(y) * 5 + x);
    }
    case TShows::kPattern: break;
  }
  return Pattern(x, y);
}

std::uint8_t WantAlpha(TAlpha a, std::int32_t x, std::int32_t y) {
  switch (a) {
    case TAlpha::kPattern: return PatternAlpha(x, y);
    case TAlpha::kIndex2: return x == 2 && y == 0 ? 0 : 255;
    case TAlpha::kNone: break;
  }
  return 255;
}

class PictureReaders : public ::testing::TestWithParam<TCase> {
 protected:
  TRegistry fRegistry;
};

void ExpectPicture(TIEBitmap& b, const TCase& c) {
  ASSERT_EQ(b.Width(), 5) << c.file;
  ASSERT_EQ(b.Height(), 3) << c.file;
  EXPECT_EQ(b.PixelFormat(), c.format) << c.file;
  std::vector<TRGB> row(5);
  for (std::int32_t y = 0; y < 3; ++y) {
    ASSERT_TRUE(RowTo24RGB(b.PixelFormat(), b.GetScanLine(y), 5, b.PaletteBuffer(), b.PaletteLength(), row.data()));
    for (std::int32_t x = 0; x < 5; ++x) {
      const TRGB want = Want(c.shows, x, y), got = row[static_cast<std::size_t>(x)];
      EXPECT_NEAR(got.r, want.r, c.tolerance) << c.file << " red at " << x << "," << y;
      EXPECT_NEAR(got.g, want.g, c.tolerance) << c.file << " green at " << x << "," << y;
      EXPECT_NEAR(got.b, want.b, c.tolerance) << c.file << " blue at " << x << "," << y;
    }
  }
  ASSERT_EQ(b.HasAlphaChannel(), c.alpha != TAlpha::kNone) << c.file;
  if (c.alpha == TAlpha::kNone) return;
  for (std::int32_t y = 0; y < 3; ++y) {
    for (std::int32_t x = 0; x < 5; ++x) {
      EXPECT_EQ(b.GetAlpha(x, y), WantAlpha(c.alpha, x, y)) << c.file << " alpha at " << x << "," << y;
    }
  }
}

TEST_P(PictureReaders, ShowThePatternUprightInSrgb) {
  const TCase& c = GetParam();
  TImageIO io;
  io.LoadFromFile(kDir + "/" + c.file);
  ASSERT_FALSE(io.Aborting()) << c.file << ": " << io.LoadFailure();
  ExpectPicture(*io.IEBitmap(), c);
  const TIOParamsVals& p = io.Params();
  EXPECT_EQ(p.Width, 5);
  EXPECT_EQ(p.Height, 3);
  EXPECT_EQ(p.FileType, c.fileType);
  EXPECT_EQ(p.DpiX(), c.dpiX) << c.file;
  EXPECT_EQ(p.DpiY(), c.dpiY) << c.file;
  EXPECT_EQ(p.BitsPerSample, c.bitsPerSample) << c.file;
  EXPECT_EQ(p.SamplesPerPixel, c.samplesPerPixel) << c.file;
}

TEST_P(PictureReaders, LoadIntoThePlatformBitmapAsTheViewHoldsIt) {
  // The view's container wraps a 24-bit platform bitmap; the readers that
  // can write its rows in one block (WebP) do so, the others row by row.
  const TCase& c = GetParam();
  TBitmap platform;
  platform.SetPixelFormat(pf24bit);
  platform.SetSize(17, 9);
  TImageIO io;
  io.IEBitmap()->EncapsulateTBitmap(&platform, false);
  io.LoadFromFile(kDir + "/" + c.file);
  ASSERT_FALSE(io.Aborting()) << c.file << ": " << io.LoadFailure();
  ExpectPicture(*io.IEBitmap(), c);
}

TEST_P(PictureReaders, LoadIntoATemporaryFileOneRowAtATime) {
  // A file-backed container that is not mapped whole hands out one row at a
  // time: its address holds until the next is asked for.
  const TCase& c = GetParam();
  TImageIO io;
  io.IEBitmap()->MinFileSize = 0;
  io.IEBitmap()->FileBuffer().MapIntoMemory = false;
  io.LoadFromFile(kDir + "/" + c.file);
  ASSERT_FALSE(io.Aborting()) << c.file << ": " << io.LoadFailure();
  EXPECT_EQ(io.IEBitmap()->Location(), ieFile) << c.file;
  ExpectPicture(*io.IEBitmap(), c);
}

INSTANTIATE_TEST_SUITE_P(All, PictureReaders, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n = info.param.file;
  for (char& ch : n)
    if (ch == '.') ch = '_';
  return n;
});

// Layouts that libtiff's RGBA reader decodes (tiles, separate planes) give
// the very pixels and alpha of the same picture in strips.
TEST(PictureReadersTiff, EveryLayoutGivesTheStripsPixels) {
  TRegistry registry;
  const std::pair<const char*, const char*> pairs[] = {{"rgba.tif", "rgba_tiled.tif"},
                                                       {"rgba.tif", "rgba_planar.tif"},
                                                       {"premultiplied.tif", "premultiplied_tiled.tif"}};
  for (const auto& [strips, other] : pairs) {
    TImageIO a, b;
    a.LoadFromFile(kDir + "/" + strips);
    b.LoadFromFile(kDir + "/" + other);
    ASSERT_FALSE(a.Aborting() || b.Aborting()) << other;
    TIEBitmap &x = *a.IEBitmap(), &y = *b.IEBitmap();
    ASSERT_EQ(x.Width(), y.Width());
    ASSERT_EQ(x.Height(), y.Height());
    ASSERT_TRUE(x.HasAlphaChannel() && y.HasAlphaChannel()) << other;
    for (std::int32_t r = 0; r < x.Height(); ++r)
      for (std::int32_t c = 0; c < x.Width(); ++c) {
        EXPECT_EQ(x.GetPixels_ie24RGB(c, r), y.GetPixels_ie24RGB(c, r)) << other << " at " << c << "," << r;
        EXPECT_EQ(x.GetAlpha(c, r), y.GetAlpha(c, r)) << other << " at " << c << "," << r;
      }
  }
  // Premultiplied colours come out straight again (within the rounding of
  // their premultiplication).
  TImageIO io;
  io.LoadFromFile(kDir + "/premultiplied_tiled.tif");
  const TRGB got = io.IEBitmap()->GetPixels_ie24RGB(3, 0), want = Pattern(3, 0);  // alpha 64
  EXPECT_NEAR(got.r, want.r, 4);
  EXPECT_NEAR(got.g, want.g, 4);
  EXPECT_NEAR(got.b, want.b, 4);
}

// Layouts whose picture is not the plain pattern, each checked against what
// its file stores.

TRGB PixelAt(TIEBitmap& b, std::int32_t x, std::int32_t y) {
  std::vector<TRGB> row(static_cast<std::size_t>(b.Width()));
  EXPECT_TRUE(RowTo24RGB(b.PixelFormat(), b.GetScanLine(y), b.Width(), b.PaletteBuffer(), b.PaletteLength(),
                         row.data()));
  return row[static_cast<std::size_t>(x)];
}

TEST(PictureReadersLayouts, TiffAssociatedAlphaGivesTheColoursUnmultiplied) {
  TRegistry registry;
  TImageIO io;
  io.LoadFromFile(kDir + "/rgba_associated.tif");
  ASSERT_FALSE(io.Aborting()) << io.LoadFailure();
  TIEBitmap& b = *io.IEBitmap();
  ASSERT_EQ(b.Width(), 5);
  ASSERT_TRUE(b.HasAlphaChannel());
  for (std::int32_t y = 0; y < 3; ++y) {
    for (std::int32_t x = 0; x < 5; ++x) {
      const int a = PatternAlpha(x, y);
      EXPECT_EQ(b.GetAlpha(x, y), a) << x << "," << y;
      if (a == 0) continue;  // no colour survives
      // The file holds colour * alpha / 255, rounded: dividing back is
      // exact to within 255 / alpha.
      const int tolerance = 255 / a + 1;
      const TRGB want = Pattern(x, y), got = PixelAt(b, x, y);
      EXPECT_NEAR(got.r, want.r, tolerance) << x << "," << y;
      EXPECT_NEAR(got.g, want.g, tolerance) << x << "," << y;
      EXPECT_NEAR(got.b, want.b, tolerance) << x << "," << y;
    }
  }
}

std::string FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A file rewritten in place while it is read: `first`'s bytes until they
// have all been read once, then `second`'s.
class TRewrittenStream : public TStream {
 public:
  TRewrittenStream(std::string first, std::string second) : fData(std::move(first)), fNext(std::move(second)) {}
  std::int64_t Read(void* buffer, std::int64_t count) override {
    const std::int64_t n = std::clamp<std::int64_t>(Size() - fPos, 0, count);
    std::memcpy(buffer, fData.data() + fPos, static_cast<std::size_t>(n));
    fPos += n;
    if (fPos == Size() && !fNext.empty()) fData = std::exchange(fNext, {});
    return n;
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
    const std::int64_t from = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? fPos : Size();
    return fPos = std::clamp<std::int64_t>(from + offset, 0, Size());
  }
  std::int64_t Size() override { return static_cast<std::int64_t>(fData.size()); }
  void SetSize(std::int64_t) override {}

 private:
  std::string fData, fNext;
  std::int64_t fPos = 0;
};

// The JPEG data kept for a PDF's pass-through is the data the pixels came
// from, even when the file holds another picture by the time it is kept.
TEST(PictureReadersJpeg, TheDataKeptForPrintingIsTheDataDecoded) {
  TRegistry registry;
  const std::string decoded = FileBytes(kDir + "/rgb.jpg"), other = FileBytes(kDir + "/orient6.jpg");
  for (const bool rewritten : {false, true}) {
    TRewrittenStream stream(decoded, rewritten ? other : std::string());
    TIOParamsVals params(nullptr);
    TIEBitmap bitmap;
    bool aborting = false;
    TProgressRec progress;
    progress.Aborting = &aborting;
    ReadJpegStream(stream, bitmap, params, progress, false);
    ASSERT_FALSE(aborting) << rewritten;
    EXPECT_NEAR(bitmap.GetPixels_ie24RGB(4, 0).r, Pattern(4, 0).r, 4);  // the first file's pixels
    if (!rewritten) {
      ASSERT_NE(params.Encoded, nullptr);
      EXPECT_EQ(std::string(params.Encoded->Jpeg.begin(), params.Encoded->Jpeg.end()), decoded);
    } else if (params.Encoded != nullptr) {
      EXPECT_EQ(std::string(params.Encoded->Jpeg.begin(), params.Encoded->Jpeg.end()), decoded)
          << "another picture's data beside the pixels";
    }
  }
}

TEST(PictureReadersLayouts, InterlacedGifRowsComeToTheirPlaces) {
  // 16 x 16, each pixel its own colour; the file is interlaced (the flag of
  // its image descriptor, after the screen's colour table and any extension).
  const std::string bytes = FileBytes(kDir + "/interlaced.gif");
  const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes.at(i)); };
  std::size_t i = 13 + ((at(10) & 0x80) ? 3u << ((at(10) & 7) + 1) : 0);
  while (at(i) == 0x21) {
    for (i += 2; at(i) != 0; i += at(i) + 1) {
    }
    ++i;
  }
  ASSERT_EQ(at(i), 0x2C);
  ASSERT_NE(at(i + 9) & 0x40, 0) << "not interlaced";

  TRegistry registry;
  TImageIO io;
  io.LoadFromFile(kDir + "/interlaced.gif");
  ASSERT_FALSE(io.Aborting()) << io.LoadFailure();
  TIEBitmap& b = *io.IEBitmap();
  ASSERT_EQ(b.Width(), 16);
  ASSERT_EQ(b.Height(), 16);
  for (std::int32_t y = 0; y < 16; ++y) {
    for (std::int32_t x = 0; x < 16; ++x) {
      const TRGB want{static_cast<std::uint8_t>(255 - 8 * (x + y)), static_cast<std::uint8_t>(16 * y + 8),
                      static_cast<std::uint8_t>(16 * x + 8)};
      EXPECT_EQ(PixelAt(b, x, y), want) << x << "," << y;
    }
  }
}

TEST(PictureReadersLayouts, WebpFirstFrameAtItsOffsetOnATransparentCanvas) {
  // The first frame, 3 x 1, lies at (2, 2) on the 5 x 3 canvas.
  TRegistry registry;
  TImageIO io;
  io.LoadFromFile(kDir + "/animated_offset.webp");
  ASSERT_FALSE(io.Aborting()) << io.LoadFailure();
  TIEBitmap& b = *io.IEBitmap();
  ASSERT_EQ(b.Width(), 5);
  ASSERT_EQ(b.Height(), 3);
  ASSERT_TRUE(b.HasAlphaChannel());
  for (std::int32_t y = 0; y < 3; ++y) {
    for (std::int32_t x = 0; x < 5; ++x) {
      const bool inFrame = x >= 2 && y == 2;
      EXPECT_EQ(b.GetAlpha(x, y), inFrame ? 255 : 0) << x << "," << y;
      if (inFrame) {
        EXPECT_EQ(PixelAt(b, x, y), Pattern(x, y)) << x << "," << y;
      }
    }
  }
}

TEST(PictureLoad, SwapRedBlueAtEveryLengthInPlaceOrNot) {
  // Widths around the five-pixel steps of the vector form, both forms.
  for (const TVectorLevel level : {TVectorLevel::Base, TVectorLevel::Avx2}) {
    LimitVectorLevel(level);
    for (std::int64_t n : {0, 1, 4, 5, 6, 10, 11, 16, 33, 1001}) {
      std::vector<std::uint8_t> src(static_cast<std::size_t>(3 * n) + 7, 0xEE), dst(src.size(), 0xEE);
      for (std::size_t i = 0; i < static_cast<std::size_t>(3 * n); ++i) src[i] = static_cast<std::uint8_t>(i * 7 + 1);
      std::vector<std::uint8_t> want = src;
      for (std::int64_t p = 0; p < n; ++p) std::swap(want[static_cast<std::size_t>(3 * p)], want[static_cast<std::size_t>(3 * p + 2)]);
      SwapRedBlue(src.data(), dst.data(), n);
      for (std::size_t i = 3 * static_cast<std::size_t>(n); i < dst.size(); ++i) want[i] = 0xEE;  // untouched
      EXPECT_EQ(dst, want) << n;
      SwapRedBlue(src.data(), src.data(), n);
      for (std::size_t i = 3 * static_cast<std::size_t>(n); i < src.size(); ++i) want[i] = 0xEE;
      EXPECT_EQ(src, want) << n << " in place";
    }
  }
  LimitVectorLevel(TVectorLevel::Avx2);
}

TEST(PictureReadersRegistry, NamesAndCodes) {
  TRegistry registry;
  const struct {
    const char* ext;
    std::int32_t code;
    const char* typeStr;
  } rows[] = {{"png", kPNG, "Portable Network Graphics (PNG)"}, {"JPEG", kJPEG, "JPEG Bitmap (JPG)"},
              {"tif", kTIFF, "TIFF Bitmap (TIF)"}, {"gif", kGIF, "CompuServe Bitmap (GIF)"},
              {"WebP", kWebP, "WebP Bitmap (WEBP)"}};
  for (const auto& r : rows) {
    const TIEFileFormatInfo* row = FindFileFormatByExtension(r.ext);
    ASSERT_NE(row, nullptr) << r.ext;
    EXPECT_EQ(row->FileType, r.code);
    EXPECT_TRUE(HasInternalReader(r.code));
    TIOParamsVals p(nullptr);
    p.FileType = r.code;
    EXPECT_EQ(p.FileTypeStr(), r.typeStr);
  }
  EXPECT_FALSE(HasInternalReader(4));  // PCX keeps its placeholder
}

TEST(PictureReadersPrint, NaturalSizeFromTheFilesExactResolution) {
  TRegistry registry;
  // Dots per centimetre and per metre are not whole dots per inch: 40 per
  // centimetre is 101.6 dpi, not 102. A unitless density is an aspect.
  const struct {
    const char* file;
    double width, height;  // inches at natural size
  } cases[] = {{"natural600x400.png", 6.0, 4.0},
               {"dpcm.tif", 5 / 101.6, 3 / 101.6},
               {"dpcm40.jpg", 5 / 101.6, 3 / 101.6},
               {"ratio2to1.jpg", 5 / 300.0, 3 / 150.0},
               {"ratio2to1.png", 5 / 300.0, 3 / 150.0}};
  for (const auto& c : cases) {
    TImageIO io;
    io.LoadFromFile(kDir + "/" + c.file);
    ASSERT_FALSE(io.Aborting()) << c.file << ": " << io.LoadFailure();
    TRasterPrinter printer(8.5, 11, 100, 100);
    const TInchRect box = io.PrintedBox(&printer, 0, 0, 0, 0, ievpTOP, iehpLEFT, iesNORMAL, 0, 0);
    EXPECT_NEAR(box.Width, c.width, 1e-12) << c.file;
    EXPECT_NEAR(box.Height, c.height, 1e-12) << c.file;
  }
  // A resolution set since as a whole number is the one that prints.
  TImageIO io;
  io.LoadFromFile(kDir + "/dpcm.tif");
  io.Params().SetDpiX(50);
  TRasterPrinter printer(8.5, 11, 100, 100);
  EXPECT_NEAR(io.PrintedBox(&printer, 0, 0, 0, 0, ievpTOP, iehpLEFT, iesNORMAL, 0, 0).Width, 0.1, 1e-12);
}

TEST(PictureReadersPrint, JpegFittedToAPageDecodesOnlyThePixelsItNeeds) {
  TRegistry registry;
  // 5 x 3 pixels at 150 dpi, to be shown within boxes of these sizes.
  const struct {
    std::int32_t fitW, fitH, width, height, dpi;
  } cases[] = {{0, 0, 5, 3, 150},    // no hint: every pixel
               {5, 3, 5, 3, 150},    // the box needs them all
               {2, 100, 3, 2, 75},   // half the width suffices: 1/2, not 1/4
               {1, 1, 2, 1, 38}};    // a quarter, rounded up
  for (const auto& c : cases) {
    TImageIO io;
    io.Params().LoadFitWidth = c.fitW;
    io.Params().LoadFitHeight = c.fitH;
    io.LoadFromFile(kDir + "/dpi150.jpg");
    ASSERT_FALSE(io.Aborting()) << io.LoadFailure();
    EXPECT_EQ(io.IEBitmap()->Width(), c.width) << c.fitW << "x" << c.fitH;
    EXPECT_EQ(io.IEBitmap()->Height(), c.height) << c.fitW << "x" << c.fitH;
    EXPECT_EQ(io.Params().OriginalWidth, 5);
    EXPECT_EQ(io.Params().DpiX(), c.dpi) << c.fitW << "x" << c.fitH;
  }
  // The printer's page inside the margins gives the box: 8.5 x 11 inches at
  // 100 dpi less an inch each way.
  TRasterPrinter printer(8.5, 11, 100, 100);
  TImageIO io;
  io.FitLoadsToPage(printer, 0.5, 0.5, 0.5, 0.5);
  EXPECT_EQ(io.Params().LoadFitWidth, 750);
  EXPECT_EQ(io.Params().LoadFitHeight, 1000);
}

// Everything written to the process's standard error while it lives.
class TCaptureStderr {
 public:
  TCaptureStderr() : fPath(fDir.File("stderr")) {
    std::fflush(stderr);
    fSaved = ::dup(2);
    const int fd = ::open(fPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  std::string Finish() {
    std::fflush(stderr);
    ::dup2(fSaved, 2);
    ::close(fSaved);
    std::ifstream f(fPath);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }

 private:
  test::TempDir fDir;
  std::string fPath;
  int fSaved = -1;
};

// The load limit lowered while it lives.
class TLoadLimit {
 public:
  explicit TLoadLimit(std::int64_t bytes) : fSaved(PictureLoadLimit()) { SetPictureLoadLimit(bytes); }
  ~TLoadLimit() { SetPictureLoadLimit(fSaved); }

 private:
  std::int64_t fSaved;
};

TEST(PictureReadersDamage, JpegDataEndingBeforeThePictureIsRefusedAtOnce) {
  TRegistry registry;
  // Each has an end marker after its data: half a scan of a small picture,
  // and a few rows' data under a frame header that declares 26000 x 26000
  // pixels (baseline) or 30000 x 30000 (progressive). Those are refused
  // before a picture of their size is made: the previous picture stays.
  const struct {
    const char* file;
    bool declaredHuge;
  } cases[] = {{"ends_early.jpg", false},
               {"ends_early_26000.jpg", true},
               {"ends_early_progressive_30000.jpg", true}};
  for (const auto& c : cases) {
    for (const bool fitted : {false, true}) {  // fitted: scaled on load, as to a page
      TImageIO io;
      ASSERT_TRUE(io.IEBitmap()->Allocate(2, 2, ie24RGB));
      if (fitted) io.Params().LoadFitWidth = io.Params().LoadFitHeight = 1000;
      io.LoadFromFile(kDir + "/" + c.file);
      EXPECT_TRUE(io.Aborting()) << c.file;
      EXPECT_NE(io.LoadFailure().find("the data ends before the picture does"), std::string::npos)
          << c.file << ": " << io.LoadFailure();
      if (c.declaredHuge) {
        EXPECT_EQ(io.IEBitmap()->Width(), 2) << c.file;
      }
    }
  }
}

TEST(PictureReadersDamage, JpegCoefficientsCountAgainstTheLoadLimitWhenScaledOnLoad) {
  // 1024 x 1024 grey, progressive, to fill 128 x 128: decoded at 1/8 (16 KB),
  // while libjpeg keeps the coefficients of all 16384 blocks (2 MB).
  TRegistry registry;
  for (const std::int64_t limit : {std::int64_t{1} << 20, std::int64_t{3} << 20}) {
    TLoadLimit lowered(limit);
    TImageIO io;
    ASSERT_TRUE(io.IEBitmap()->Allocate(2, 2, ie24RGB));
    io.Params().LoadFitWidth = io.Params().LoadFitHeight = 128;
    io.LoadFromFile(kDir + "/progressive_1024.jpg");
    if (limit < (std::int64_t{2} << 20)) {
      // Refused before anything is allocated: the previous picture stays.
      EXPECT_TRUE(io.Aborting());
      EXPECT_NE(io.LoadFailure().find("larger than a load may be"), std::string::npos) << io.LoadFailure();
      EXPECT_EQ(io.IEBitmap()->Width(), 2);
    } else {
      ASSERT_FALSE(io.Aborting()) << io.LoadFailure();
      EXPECT_EQ(io.IEBitmap()->Width(), 128);
    }
  }
}

// When a picture was taken, for its caption: from the EXIF of a JPEG, a
// PNG and a WebP (the last two turned too); a later load of a picture that
// says nothing of it leaves no date behind.
TEST(PictureReadersLayouts, TheDateTakenComesFromExif) {
  TRegistry registry;
  for (const char* file : {"taken.jpg", "taken.png", "taken.webp"}) {
    TImageIO io;
    io.LoadFromFile(kDir + "/" + file);
    ASSERT_FALSE(io.Aborting()) << file << ": " << io.LoadFailure();
    EXPECT_EQ(io.IEBitmap()->Width(), 6) << file;
    EXPECT_EQ(io.Params().EXIF_DateTimeOriginal, "2024:07:14 09:30:05") << file;
    io.LoadFromFile(kDir + "/turn6.jpg");
    ASSERT_FALSE(io.Aborting());
    EXPECT_EQ(io.Params().EXIF_DateTimeOriginal, "") << file;
  }
}

TEST(PictureReadersDamage, TurningUprightStaysWithinTheLoadLimit) {
  // 600 x 400 shown, stored turned a quarter: the turn makes a second copy
  // of the picture. Under a limit with room for the picture and the
  // reader's own buffers but not the copy, the load is refused before it
  // decodes (the previous picture stays); with room for the copy too, it
  // loads.
  TRegistry registry;
  const struct {
    const char* file;
    std::int64_t bytesPerPixel;
    double room;  // the picture's bytes and the reader's, in pictures
  } cases[] = {{"turn6.png", 1, 1.5}, {"turn6.jpg", 1, 1.5}, {"turn6.tif", 1, 1.5}, {"turn6.webp", 3, 2.5}};
  for (const auto& c : cases) {
    const double picture = 600.0 * 400 * static_cast<double>(c.bytesPerPixel);
    {
      TLoadLimit lowered(static_cast<std::int64_t>(c.room * picture));
      TImageIO io;
      ASSERT_TRUE(io.IEBitmap()->Allocate(2, 2, ie24RGB));
      io.LoadFromFile(kDir + "/" + c.file);
      EXPECT_TRUE(io.Aborting()) << c.file;
      EXPECT_NE(io.LoadFailure().find("larger than a load may be"), std::string::npos)
          << c.file << ": " << io.LoadFailure();
      EXPECT_EQ(io.IEBitmap()->Width(), 2) << c.file;
    }
    TLoadLimit lowered(static_cast<std::int64_t>((c.room + 1.1) * picture));
    TImageIO io;
    io.LoadFromFile(kDir + "/" + c.file);
    ASSERT_FALSE(io.Aborting()) << c.file << ": " << io.LoadFailure();
    EXPECT_EQ(io.IEBitmap()->Width(), 600) << c.file;
    EXPECT_EQ(io.IEBitmap()->Height(), 400) << c.file;
  }
}

TEST(PictureReadersDamage, BadFilesEndTheLoadWithTheLibrarysReasonAndPrintNothing) {
  TRegistry registry;
  test::TempDir dir;
  struct TBad {
    std::string path;
    const char* reasonHas;
  };
  std::vector<TBad> bad = {{kDir + "/huge.png", "the picture of 100000 x 100000 pixels is larger than a load may be"},
                           {kDir + "/truncated.jpg", "JPEG: the data ends before the picture does"},
                           // Sizes whose product is beyond 64 bits.
                           {kDir + "/size_overflow.tif", "the picture has no pixels or a size out of range"}};
  // Every good picture cut short, and every kind given text: each refused by
  // its own reader, with what that reader found.
  const struct {
    const char* good;
    const char* cutReason;
    const char* textReason;
  } kinds[] = {{"rgb8.png", "PNG: ", "PNG: "},
               {"rgb.jpg", "JPEG: the data ends before the picture does", "JPEG: Not a JPEG file"},
               {"rgb_lzw.tif", "TIFF: ", "TIFF: stream: Not a TIFF"},
               {"palette.gif", "GIF: ", "GIF: Data is not in GIF format"},
               {"lossless.webp", "WebP: ", "WebP: not a WebP file"},
               {"alpha.webp", "WebP: ", "WebP: not a WebP file"},
               {"interlaced.gif", "GIF: ", "GIF: Data is not in GIF format"},
               {"rgb8_interlaced.png", "PNG: ", "PNG: "}};
  for (const auto& k : kinds) {
    const std::string bytes = FileBytes(kDir + "/" + k.good);
    const std::string ext = std::filesystem::path(k.good).extension().string();
    bad.push_back({dir.Write(std::string("cut_") + k.good, bytes.substr(0, bytes.size() / 2)), k.cutReason});
    bad.push_back({dir.Write(std::string("text") + ext, "this is not a picture\n"), k.textReason});
  }
  TCaptureStderr capture;
  for (const TBad& b : bad) {
    TImageIO io;
    ASSERT_TRUE(io.IEBitmap()->Allocate(2, 2, ie24RGB));
    io.LoadFromFile(b.path);
    EXPECT_TRUE(io.Aborting()) << b.path;
    EXPECT_EQ(io.LoadFailure().find(b.reasonHas), 0u) << b.path << ": " << io.LoadFailure();
  }
  // A size too large to load is refused before anything is allocated: the
  // previous picture stays.
  TImageIO io;
  ASSERT_TRUE(io.IEBitmap()->Allocate(2, 2, ie24RGB));
  io.LoadFromFile(kDir + "/huge.png");
  EXPECT_EQ(io.IEBitmap()->Width(), 2);
  EXPECT_EQ(capture.Finish(), "");
}

// A stand-in: a picture decoded at a reduced scale for the print dialog's
// preview while the whole one loads. The page must be laid out exactly as
// for the whole picture, from the same colours, turned the same way.
// Two previews of one size: the largest and the mean difference of any
// sample, and the pixels that are paper in one and not in the other.
struct TDifference {
  int Max = 0;
  double Mean = 0;
  std::int64_t PaperOnlyInOne = 0;
};
TDifference Compare(TBitmap& a, TBitmap& b) {
  TDifference d;
  std::int64_t sum = 0, n = 0;
  const auto paper = [](const std::uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; };
  for (std::int32_t y = 0; y < a.Height(); ++y) {
    const std::uint8_t* ra = a.ScanLine(y);
    const std::uint8_t* rb = b.ScanLine(y);
    for (std::int32_t x = 0; x < a.Width(); ++x) {
      d.PaperOnlyInOne += paper(ra + 3 * x) != paper(rb + 3 * x);
      for (int i = 3 * x; i < 3 * x + 3; ++i, ++n) {
        const int v = std::abs(ra[i] - rb[i]);
        d.Max = std::max(d.Max, v);
        sum += v;
      }
    }
  }
  d.Mean = n > 0 ? static_cast<double>(sum) / static_cast<double>(n) : 0;
  return d;
}

TEST(StandIn, LaysThePageOutAsTheWholePictureWithItsColours) {
  TRegistry registry;
  // 203 x 150 shown, stored turned a quarter with a profile and 150 dpi: to
  // fill 60 pixels it decodes at 1/2, to fill 30 at 1/4, each side rounded
  // up; as a WebP, to fill 50 its own scaler makes it 50 x 37. A PNG has
  // no cheap reduction: it loads whole.
  const struct {
    const char* file;
    std::int32_t fit, width, height;
  } cases[] = {{"standin_orient6_icc.jpg", 60, 102, 75},
               {"standin_orient6_icc.jpg", 30, 51, 38},
               {"standin_orient6_icc.jpg", 400, 203, 150},
               {"standin_orient6_icc.webp", 50, 50, 37},
               {"standin_orient6_icc.webp", 400, 203, 150},
               {"natural600x400.png", 30, 600, 400}};
  TRasterPrinter printer(8.5, 11, TPaperArea{0.25, 0.25, 8, 10.5}, 100, 100);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " fit " + std::to_string(c.fit));
    TImageIO whole, standIn;
    whole.LoadFromFile(kDir + "/" + c.file);
    standIn.LoadStandInFromFile(kDir + "/" + c.file, c.fit, c.fit);
    ASSERT_FALSE(whole.Aborting()) << whole.LoadFailure();
    ASSERT_FALSE(standIn.Aborting()) << standIn.LoadFailure();
    EXPECT_EQ(standIn.IEBitmap()->Width(), c.width);
    EXPECT_EQ(standIn.IEBitmap()->Height(), c.height);
    const bool reduced = c.width != whole.IEBitmap()->Width();
    EXPECT_EQ(standIn.IsStandIn(), reduced);
    // What the dialog reckons with is the whole picture's.
    EXPECT_EQ(standIn.PictureWidth(), whole.IEBitmap()->Width());
    EXPECT_EQ(standIn.PictureHeight(), whole.IEBitmap()->Height());
    EXPECT_EQ(standIn.Params().Width, whole.Params().Width);
    EXPECT_EQ(standIn.Params().Height, whole.Params().Height);
    EXPECT_EQ(standIn.Params().ExactDpiX(standIn.Params().DpiX()), whole.Params().ExactDpiX(whole.Params().DpiX()));
    EXPECT_EQ(standIn.Params().ExactDpiY(standIn.Params().DpiY()), whole.Params().ExactDpiY(whole.Params().DpiY()));
    // The load's hint is the load's alone.
    EXPECT_EQ(standIn.Params().LoadFitWidth, 0);
    EXPECT_FALSE(standIn.Params().LoadStandIn);

    for (const int size : {iesNORMAL, iesFITTOPAGE, iesFITTOPAGESTRETCH, iesSPECIFIEDSIZE}) {
      SCOPED_TRACE("size mode " + std::to_string(size));
      const auto box = [&](TImageIO& io) {
        return io.PrintedBox(&printer, 0.5, 1, 0.75, 0.3, ievpBOTTOM, iehpRIGHT, static_cast<TIESize>(size), 3, 2);
      };
      const TInchRect a = box(whole), b = box(standIn);
      EXPECT_EQ(a.X, b.X);
      EXPECT_EQ(a.Y, b.Y);
      EXPECT_EQ(a.Width, b.Width);
      EXPECT_EQ(a.Height, b.Height);
      // The same picture at the same place: the picture (none of whose
      // colours is white) covers the same pixels, and differs only as a
      // reduced decode does, most at its edges; a turn or other colours
      // would differ by far more.
      TBitmap pa, pb;
      const auto preview = [&](TImageIO& io, TBitmap& dest) {
        io.PreviewPrintImage(dest, 200, 200, &printer, 0.5, 1, 0.75, 0.3, ievpBOTTOM, iehpRIGHT,
                             static_cast<TIESize>(size), 3, 2, 1);
      };
      preview(whole, pa);
      preview(standIn, pb);
      ASSERT_EQ(pa.Width(), pb.Width());
      ASSERT_EQ(pa.Height(), pb.Height());
      const TDifference d = Compare(pa, pb);
      EXPECT_EQ(d.PaperOnlyInOne, 0);
      EXPECT_LE(d.Max, 64);
      EXPECT_LT(d.Mean, 1.5);
    }
  }
}

TEST(StandIn, GivesWayToTheWholePictureLoadedElsewhere) {
  TRegistry registry;
  const std::string file = kDir + "/detail_400x300.jpg";
  TImageIO standIn, loader, reference;
  standIn.LoadStandInFromFile(file, 100, 100);
  ASSERT_TRUE(standIn.IsStandIn());
  ASSERT_EQ(standIn.IEBitmap()->Width(), 100);
  loader.LoadFromFile(file);
  reference.LoadFromFile(file);
  ASSERT_NE(loader.Params().Encoded, nullptr);

  standIn.TakePicture(loader);
  EXPECT_FALSE(standIn.IsStandIn());
  EXPECT_EQ(standIn.IEBitmap()->Width(), 400);
  EXPECT_EQ(standIn.IEBitmap()->Height(), 300);
  EXPECT_EQ(PixelHash(*standIn.IEBitmap()), PixelHash(*reference.IEBitmap()));
  // The file's own data goes with the pixels, for a device that takes it.
  EXPECT_NE(standIn.Params().Encoded, nullptr);
  EXPECT_EQ(loader.Params().Encoded, nullptr);
  EXPECT_TRUE(loader.IEBitmap()->IsEmpty());
  // A next load of any kind ends the stand-in state.
  standIn.LoadStandInFromFile(file, 100, 100);
  EXPECT_TRUE(standIn.IsStandIn());
  standIn.LoadFromFile(file);
  EXPECT_FALSE(standIn.IsStandIn());
  EXPECT_EQ(standIn.PictureWidth(), 400);
}

TEST(StandIn, AFileThatDoesNotLoadLeavesNoStandIn) {
  TRegistry registry;
  TImageIO io;
  io.LoadStandInFromFile(kDir + "/ends_early.jpg", 1, 1);
  EXPECT_TRUE(io.Aborting());
  EXPECT_FALSE(io.IsStandIn());
  EXPECT_FALSE(io.Params().LoadStandIn);
}

}  // namespace
}  // namespace ie
