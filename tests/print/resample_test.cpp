// The three ways an image is reduced or enlarged for printing: fast linear
// (24-bit), 1-bit to grey levels, and nearest neighbour in any format.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "image/iebitmap.h"
#include "platform/cpu_features.h"
#include "print/resample_1bit.h"
#include "print/resample_divide.h"
#include "print/resample_ex.h"
#include "print/stretch_nearest.h"

namespace ie {
namespace {

// A grey 24-bit image from rows of levels (all three bytes the same).
std::unique_ptr<TIEBitmap> Grey24(const std::vector<std::vector<int>>& rows,
                                  std::int64_t minFileSize = -1) {
  auto img = std::make_unique<TIEBitmap>();
  if (minFileSize >= 0) img->MinFileSize = minFileSize;
  const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
  EXPECT_TRUE(img->Allocate(w, h, ie24RGB));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto v = static_cast<std::uint8_t>(rows[y][x]);
      img->SetPixels_ie24RGB(x, y, TRGB{v, v, v});
    }
  return img;
}

std::vector<std::vector<int>> Levels(TIEBitmap& img) {
  std::vector<std::vector<int>> out(static_cast<std::size_t>(img.Height()));
  for (int y = 0; y < img.Height(); ++y)
    for (int x = 0; x < img.Width(); ++x) {
      const TRGB c = img.GetPixels_ie24RGB(x, y);
      EXPECT_TRUE(c.r == c.g && c.g == c.b);
      out[y].push_back(c.b);
    }
  return out;
}

std::vector<std::vector<int>> ResampleLevels(const std::vector<std::vector<int>>& src, int w2,
                                             int h2) {
  auto s = Grey24(src);
  TIEBitmap d(w2, h2, ie24RGB);
  EXPECT_TRUE(ResampleEx(*s, d));
  return Levels(d);
}

using Grid = std::vector<std::vector<int>>;

TEST(ResampleEx, BoxMeansOverlapAndTheLastColumnStandsAlone) {
  // 5 -> 2: columns 0..2 (mean 20), then column 2 alone (30); 6 -> 3:
  // 0..2, 2..4 and 4 alone; means truncate.
  EXPECT_EQ(ResampleLevels({{10, 20, 30, 40, 50}}, 2, 1), (Grid{{20, 30}}));
  EXPECT_EQ(ResampleLevels({{1, 2, 2, 9, 12, 15}}, 3, 1), (Grid{{1, 7, 12}}));
  // Exactly 1 across but reduced down: each column still averages with
  // its right neighbour, the last alone.
  EXPECT_EQ(ResampleLevels({{0, 10, 21}, {0, 10, 21}}, 3, 1), (Grid{{5, 15, 21}}));
  // Down the columns, the same boxes without the 1e-10 nudge.
  EXPECT_EQ(ResampleLevels({{0}, {3}, {6}, {9}, {12}, {15}}, 1, 3), (Grid{{3}, {9}, {12}}));
}

TEST(ResampleEx, EnlargingInterpolatesWithFlooredFractions) {
  // 2 -> 4: a, a + floor((b - a) / 2), b, b; rising and falling.
  EXPECT_EQ(ResampleLevels({{10, 21}}, 4, 1), (Grid{{10, 15, 21, 21}}));
  EXPECT_EQ(ResampleLevels({{21, 10}}, 4, 1), (Grid{{21, 15, 10, 10}}));
  EXPECT_EQ(ResampleLevels({{21}, {10}}, 1, 4), (Grid{{21}, {15}, {10}, {10}}));
  // Enlarged across, reduced down.
  EXPECT_EQ(ResampleLevels({{10, 21}, {30, 41}, {50, 61}, {0, 0}}, 4, 2),
            (Grid{{30, 35, 41, 41}, {50, 55, 61, 61}}));
}

TEST(ResampleEx, SameSizeIsACopyOfEveryByte) {
  auto s = Grey24({{1, 2, 3}, {4, 5, 6}});
  s->SetPixels_ie24RGB(1, 1, TRGB{7, 8, 9});
  TIEBitmap d(3, 2, ie24RGB);
  ASSERT_TRUE(ResampleEx(*s, d));
  for (int y = 0; y < 2; ++y) EXPECT_EQ(std::memcmp(s->GetScanLine(y), d.GetScanLine(y), 9), 0);
}

// The two passes written out plainly, a whole work image at a time.
std::vector<std::uint8_t> Reference(const std::vector<std::uint8_t>& src, int w, int h, int w2,
                                    int h2) {
  const double sx = double(w2) / w, sy = double(h2) / h;
  std::vector<std::uint8_t> work(3 * w2 * h), out(3 * w2 * h2);
  for (int y = 0; y < h; ++y)
    for (int j = 0; j < w2; ++j) {
      const double d = j / sx;
      const int r = int(d), f = int((d - r) * 131072);
      const int e = int(std::min(j + 1, w2 - 1) / sx + 1e-10);
      for (int c = 0; c < 3; ++c) {
        int v;
        if (sx > 1) {
          const int a = src[3 * (y * w + r) + c], b = src[3 * (y * w + std::min(r + 1, w - 1)) + c];
          v = a + (((b - a) * f) >> 17);
        } else {
          int sum = 0;
          for (int k = r; k <= e; ++k) sum += src[3 * (y * w + k) + c];
          v = sum / (e - r + 1);
        }
        work[3 * (y * w2 + j) + c] = std::uint8_t(v);
      }
    }
  for (int j = 0; j < h2; ++j)
    for (int i = 0; i < 3 * w2; ++i) {
      int v;
      if (sy > 1) {
        const int row = int(j / sy), f = int((j / sy - row) * 131072);
        const int a = work[row * 3 * w2 + i], b = work[std::min(row + 1, h - 1) * 3 * w2 + i];
        v = a + (((b - a) * f) >> 17);
      } else {
        const int lo = int(j / sy), hi = int(std::min(j + 1, h2 - 1) / sy);
        int sum = 0;
        for (int k = lo; k <= hi; ++k) sum += work[k * 3 * w2 + i];
        v = sum / (hi - lo + 1);
      }
      out[j * 3 * w2 + i] = std::uint8_t(v);
    }
  return out;
}

// Every vector form the processor has, then the cap lifted again.
constexpr TVectorLevel kLevels[] = {TVectorLevel::Base, TVectorLevel::Avx2};
struct TLevelCap {
  ~TLevelCap() { LimitVectorLevel(TVectorLevel::Avx2); }
};

TEST(ResampleEx, MatchesThePlainTwoPassesAtAnySizeThreadsAndStorage) {
  struct Case {
    int w, h, w2, h2;
  };
  const Case cases[] = {{97, 61, 31, 17},  {64, 64, 64, 63},  {40, 30, 113, 71},
                        {120, 9, 7, 40},   {13, 200, 100, 3}, {1, 1, 5, 4},
                        {300, 200, 299, 1}, {5, 7, 1, 1},   {50, 40, 30, 25},
                        {64, 48, 60, 40},  {6000, 3, 3600, 2}, {200, 10, 20, 5},
                        {1000, 3, 7, 2},   {1000, 2, 33, 1}};
  std::mt19937 rng(7);
  for (const Case& k : cases) {
    std::vector<std::uint8_t> px(3 * k.w * k.h);
    for (auto& b : px) b = std::uint8_t(rng());
    const auto want = Reference(px, k.w, k.h, k.w2, k.h2);
    for (const std::int64_t minFileSize : {std::int64_t{-1}, std::int64_t{0}}) {
      TIEBitmap s, d;
      if (minFileSize == 0) s.MinFileSize = d.MinFileSize = 0;  // rows in temporary files
      ASSERT_TRUE(s.Allocate(k.w, k.h, ie24RGB));
      ASSERT_TRUE(d.Allocate(k.w2, k.h2, ie24RGB));
      for (int y = 0; y < k.h; ++y) std::memcpy(s.GetScanLine(y), &px[3 * k.w * y], 3 * k.w);
      const TLevelCap cap;
      for (const TVectorLevel level : kLevels)
        for (const int threads : {1, 3}) {
          LimitVectorLevel(level);
          ASSERT_TRUE(ResampleEx(s, d, threads));
          for (int y = 0; y < k.h2; ++y)
            ASSERT_EQ(std::memcmp(d.GetScanLine(y), &want[3 * k.w2 * y], 3 * k.w2), 0)
                << k.w << "x" << k.h << " -> " << k.w2 << "x" << k.h2 << " row " << y
                << " threads " << threads << " file " << (minFileSize == 0) << " level "
                << static_cast<int>(level);
        }
    }
  }
}

// ResampleEx of w x h pixels px in memory equals the plain passes.
void ExpectReference(const std::vector<std::uint8_t>& px, int w, int h, int w2, int h2,
                     int threads) {
  const auto want = Reference(px, w, h, w2, h2);
  TIEBitmap s(w, h, ie24RGB), d(w2, h2, ie24RGB);
  for (int y = 0; y < h; ++y) std::memcpy(s.GetScanLine(y), &px[3 * std::size_t(w) * y], 3 * w);
  const TLevelCap cap;
  for (const TVectorLevel level : kLevels) {
    LimitVectorLevel(level);
    ASSERT_TRUE(ResampleEx(s, d, threads));
    for (int y = 0; y < h2; ++y)
      ASSERT_EQ(std::memcmp(d.GetScanLine(y), &want[3 * std::size_t(w2) * y], 3 * w2), 0)
          << w << "x" << h << " -> " << w2 << "x" << h2 << " row " << y << " threads " << threads
          << " level " << static_cast<int>(level);
  }
}

TEST(ResampleEx, BoxMeansByMultiplyEqualTheDivideForEverySumOfEveryBox) {
  // Every sum s of c bytes (0 <= s <= 255 c) for every box the multiplies
  // are used for.
  for (std::uint32_t c = 1; c <= kMaxBox32; ++c) {
    const std::uint32_t m = BoxReciprocal32(c);
    for (std::uint32_t sum = 0; sum <= 255 * c; ++sum)
      ASSERT_EQ(BoxMean32(sum, m), sum / c) << sum << " / " << c;
  }
  for (std::uint32_t c = 2; c <= kMaxBox16; ++c) {
    // The reciprocal must not have been cut to 16 bits.
    const std::uint32_t shift = BoxShift16(c);
    ASSERT_EQ(BoxReciprocal16(c), ((1u << (16 + shift)) + c - 1) / c) << c;
    const std::uint16_t m = BoxReciprocal16(c);
    for (std::uint32_t sum = 0; sum <= 255 * c; ++sum)
      ASSERT_EQ(BoxMean16(sum, m, shift), sum / c) << sum << " / " << c;
  }
}

TEST(ResampleEx, MatchesThePlainTwoPassesOverRandomSizesRatiosAndBrightPictures) {
  // Reductions from barely to 25x each way (boxes of every size the
  // unrolled and the shifted 16-bit paths take), enlargements, and pixels
  // near 255 so that sums reach the top of their range.
  std::mt19937 rng(16);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<>(lo, hi)(rng); };
  for (int t = 0; t < 300; ++t) {
    const int w = 1 + static_cast<int>(rng() % 700), h = 1 + static_cast<int>(rng() % 90);
    const double rx = t % 10 == 0 ? uniform(0.3, 1) : std::exp(uniform(0, std::log(25)));
    const double ry = t % 7 == 0 ? uniform(0.4, 1) : std::exp(uniform(0, std::log(25)));
    const int w2 = std::max(1, static_cast<int>(w / rx)), h2 = std::max(1, static_cast<int>(h / ry));
    std::vector<std::uint8_t> px(3 * static_cast<std::size_t>(w) * h);
    const bool bright = t % 3 == 0;
    for (auto& b : px) b = bright ? std::uint8_t(255 - rng() % 3) : std::uint8_t(rng());
    ExpectReference(px, w, h, w2, h2, 1 + t % 2);
  }
  // Boxes of 129 to 256 pixels (32-bit multiplies) and of more (wider
  // ones), across and down.
  for (const auto& [w, h, w2, h2] : {std::array{1000, 400, 5, 2}, std::array{1500, 5, 4, 1},
                                     std::array{3, 700, 2, 2}, std::array{2000, 600, 7, 2}}) {
    std::vector<std::uint8_t> px(3 * static_cast<std::size_t>(w) * h);
    for (auto& b : px) b = std::uint8_t(255 - rng() % 2);
    ExpectReference(px, w, h, w2, h2, 1);
  }
}

TEST(ResampleEx, RefusesOtherFormats) {
  TIEBitmap s(4, 4, ie8g), d(2, 2, ie24RGB), e;
  EXPECT_FALSE(ResampleEx(s, d));
  EXPECT_FALSE(ResampleEx(d, e));
}

// A 1-bit image from rows of 0 and 1.
std::unique_ptr<TIEBitmap> Bits(const std::vector<std::vector<int>>& rows) {
  auto img = std::make_unique<TIEBitmap>(static_cast<int>(rows[0].size()),
                                         static_cast<int>(rows.size()), ie1g);
  for (int y = 0; y < img->Height(); ++y)
    for (int x = 0; x < img->Width(); ++x) img->SetPixels_ie1g(x, y, rows[y][x] != 0);
  return img;
}

Grid OneBitLevels(const Grid& src, int w2, int h2) {
  auto s = Bits(src);
  TIEBitmap d(w2, h2, ie24RGB);
  EXPECT_TRUE(Resample1BitEx(*s, d, rfFastLinear));
  return Levels(d);
}

TEST(Resample1BitEx, ReducedBothWaysGivesBoxMeansOfLevels) {
  // 4 x 4 -> 2 x 2: rows and columns 0..1, then 1..3 (the boxes overlap).
  const Grid oneBlack = {{0, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
  EXPECT_EQ(OneBitLevels(oneBlack, 2, 2), (Grid{{191, 255}, {255, 255}}));
  const Grid shared = {{1, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
  EXPECT_EQ(OneBitLevels(shared, 2, 2), (Grid{{191, 212}, {212, 226}}));
}

TEST(Resample1BitEx, EnlargedOrSameSize) {
  EXPECT_EQ(OneBitLevels({{0, 1}}, 4, 1), (Grid{{0, 127, 255, 255}}));
  // Enlarged across but reduced down still interpolates, both ways.
  EXPECT_EQ(OneBitLevels({{0, 1}, {1, 1}, {1, 1}}, 4, 2), (Grid{{0, 127, 255, 255}, {255, 255, 255, 255}}));
  EXPECT_EQ(OneBitLevels({{0, 1, 1}, {1, 0, 1}}, 3, 2), (Grid{{0, 255, 255}, {255, 0, 255}}));
}

TEST(Resample1BitEx, ProjectFiltersKeepOneBit) {
  const Grid src = {{0, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 0}, {1, 1, 0, 0}};
  for (const auto& [filter, want] :
       {std::pair{rfProjectBW, Grid{{0, 1}, {1, 0}}}, std::pair{rfProjectWB, Grid{{1, 1}, {1, 1}}}}) {
    auto s = Bits(src);
    TIEBitmap d(2, 2, ie1g);
    ASSERT_TRUE(Resample1BitEx(*s, d, filter));
    Grid got(2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) got[y].push_back(d.GetPixels_ie1g(x, y));
    EXPECT_EQ(got, want) << int(filter);
  }
}

TEST(StretchNearest, NearestColumnsAndRowsInTheImagesOwnFormat) {
  // 8-bit palette image whose pixel is 10 * x + y.
  TIEBitmap s(5, 4, ie8p);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) s.SetPixels_ie8(x, y, std::uint8_t(10 * x + y));
  s.SetPalette(3, TRGB{1, 2, 3});
  struct Case {
    int w2, h2;
    std::vector<int> cols, rows;
  };
  for (const Case& k : {Case{3, 2, {0, 1, 3}, {0, 2}}, Case{7, 5, {0, 0, 1, 2, 2, 3, 4}, {0, 0, 1, 2, 3}}}) {
    TIEBitmap d(k.w2, k.h2, ie8p);
    StretchNearest(s, d);
    for (int y = 0; y < k.h2; ++y)
      for (int x = 0; x < k.w2; ++x)
        EXPECT_EQ(d.GetPixels_ie8(x, y), 10 * k.cols[x] + k.rows[y]) << x << "," << y;
    EXPECT_EQ(d.GetPalette(3), (TRGB{1, 2, 3}));
  }
  // 1-bit, bit by bit, with the first pixel of each byte checked.
  auto b = Bits({{1, 0, 0, 0, 0, 0, 0, 0, 0, 1}});
  TIEBitmap d(5, 1, ie1g);
  StretchNearest(*b, d);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(d.GetPixels_ie1g(x, 0), x == 0) << x;
}

TEST(RowWindows, AnyWindowEqualsTheSameRowsOfTheWholeResult) {
  // 1-bit source with a pattern that differs in every row and column.
  Grid src(7, std::vector<int>(9));
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) src[y][x] = (x * 3 + y * 5) % 4 == 0;
  auto bits = Bits(src);
  TIEBitmap grey(9, 7, ie8g);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) grey.SetPixels_ie8(x, y, std::uint8_t(16 * x + y));
  struct Case {
    int w2, h2;  // reduced both ways, enlarged down, enlarged both ways, same size
  };
  for (const Case& c : {Case{4, 3}, Case{5, 17}, Case{13, 11}, Case{9, 7}}) {
    TIEBitmap whole1(c.w2, c.h2, ie24RGB), whole8(c.w2, c.h2, ie8g);
    ASSERT_TRUE(Resample1BitEx(*bits, whole1, rfFastLinear));
    StretchNearest(grey, whole8);
    for (int first = 0; first < c.h2; ++first)
      for (int rows = 1; first + rows <= c.h2; rows += 2) {
        TIEBitmap part1(c.w2, rows, ie24RGB), part8(c.w2, rows, ie8g);
        ASSERT_TRUE(Resample1BitExRows(*bits, part1, c.h2, first, rfFastLinear));
        StretchNearestRows(grey, part8, c.h2, first);
        for (int y = 0; y < rows; ++y) {
          EXPECT_EQ(std::memcmp(part1.GetScanLine(y), whole1.GetScanLine(first + y), 3 * c.w2), 0)
              << c.w2 << "x" << c.h2 << " row " << first + y;
          EXPECT_EQ(std::memcmp(part8.GetScanLine(y), whole8.GetScanLine(first + y), c.w2), 0)
              << c.w2 << "x" << c.h2 << " row " << first + y;
        }
      }
    // A window reaching past the last row is refused.
    TIEBitmap over(c.w2, 2, ie24RGB);
    EXPECT_FALSE(Resample1BitExRows(*bits, over, c.h2, c.h2 - 1, rfFastLinear));
  }
}

}  // namespace
}  // namespace ie
