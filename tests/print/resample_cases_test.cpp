// Fast linear resampling by hand-computed rows and by invariants.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/bmp_writer.h"
#include "image/iebitmap.h"
#include "print/resample_ex.h"

namespace ie {
namespace {

// A grey image (the same level in blue, green and red) held top row first.
struct TGrey {
  std::int32_t w, h;
  std::vector<std::uint8_t> px;  // 3 bytes per pixel
  TGrey(std::int32_t w_, std::int32_t h_, std::vector<std::uint8_t> levels) : w(w_), h(h_) {
    for (std::uint8_t l : levels) px.insert(px.end(), {l, l, l});
  }
  std::vector<std::uint8_t> Levels() const {
    std::vector<std::uint8_t> v;
    for (std::size_t i = 0; i < px.size(); i += 3) v.push_back(px[i]);
    return v;
  }
};

TGrey Resample(const TGrey& src, std::int32_t w2, std::int32_t h2) {
  TGrey dst(w2, h2, std::vector<std::uint8_t>(static_cast<std::size_t>(w2) * h2, 0xEE));
  TIEBitmap s(src.w, src.h, ie24RGB), d(w2, h2, ie24RGB);
  if (s.IsEmpty() || d.IsEmpty()) {
    EXPECT_FALSE(ResampleEx(s, d)) << "an empty image resamples nothing";
    return dst;
  }
  for (std::int32_t y = 0; y < src.h; ++y)
    std::memcpy(s.GetScanLine(y), src.px.data() + 3 * static_cast<std::size_t>(src.w) * y, 3 * static_cast<std::size_t>(src.w));
  EXPECT_TRUE(ResampleEx(s, d));
  for (std::int32_t y = 0; y < h2; ++y)
    std::memcpy(dst.px.data() + 3 * static_cast<std::size_t>(w2) * y, d.GetScanLine(y), 3 * static_cast<std::size_t>(w2));
  return dst;
}

TEST(ResampleCases, HandComputedRows) {
  const struct {
    const char* name;
    std::int32_t w, h;
    std::vector<std::uint8_t> src;
    std::int32_t w2, h2;
    std::vector<std::uint8_t> want;
  } cases[] = {
      {"enlarge along rows", 2, 1, {0, 100}, 4, 1, {0, 50, 100, 100}},
      // (1 - 100) * 0.5 = -49.5 rounds down to -50, not towards zero.
      {"enlarge rounds towards minus infinity", 2, 1, {100, 1}, 4, 1, {100, 50, 1, 1}},
      {"enlarge along columns, last row repeated", 1, 2, {0, 100}, 1, 4, {0, 50, 100, 100}},
      // Boxes reach the first pixel of the next box; the last column stands alone.
      {"reduce along rows", 6, 1, {0, 10, 20, 30, 40, 50}, 3, 1, {10, 30, 40}},
      {"reduce along columns", 1, 4, {0, 10, 20, 30}, 1, 2, {10, 20}},
      // A scale of exactly 1 across, with a change down, still averages
      // each pixel with its right neighbour.
      {"unit scale across averages neighbours", 3, 1, {0, 90, 30}, 3, 2, {45, 60, 30, 45, 60, 30}},
      {"reduce to one pixel", 3, 3, {9, 9, 9, 9, 9, 9, 9, 9, 99}, 1, 1, {9}},
  };
  for (const auto& c : cases) {
    const TGrey out = Resample(TGrey(c.w, c.h, c.src), c.w2, c.h2);
    EXPECT_EQ(out.Levels(), c.want) << c.name;
  }
}

TEST(ResampleCases, ScaleOneIsACopy) {
  TGrey src(5, 4, {});
  for (std::uint32_t v : test::RandomPixels(60, 256, 9)) src.px.push_back(static_cast<std::uint8_t>(v));
  EXPECT_EQ(Resample(src, 5, 4).px, src.px);
}

TEST(ResampleCases, ConstantImagesStayConstant) {
  const struct {
    std::int32_t w, h, w2, h2;
  } sizes[] = {{7, 5, 3, 2}, {3, 2, 11, 9}, {10, 1, 1, 10}, {1, 10, 10, 1}, {13, 7, 13, 3}, {4, 4, 9, 4}};
  for (const auto& s : sizes) {
    const TGrey src(s.w, s.h, std::vector<std::uint8_t>(static_cast<std::size_t>(s.w) * s.h, 77));
    for (std::uint8_t v : Resample(src, s.w2, s.h2).px) ASSERT_EQ(v, 77) << s.w << "x" << s.h << " to " << s.w2 << "x" << s.h2;
  }
}

TEST(ResampleCases, ChannelsAreIndependentAndEmptySizesDoNothing) {
  TGrey src(2, 1, {});
  src.px = {0, 100, 200, 100, 0, 50};
  TGrey out = Resample(src, 4, 1);
  EXPECT_EQ(out.px, (std::vector<std::uint8_t>{0, 100, 200, 50, 50, 125, 100, 0, 50, 100, 0, 50}));
  const TGrey untouched = Resample(src, 0, 3);
  EXPECT_TRUE(untouched.px.empty());
}

}  // namespace
}  // namespace ie
