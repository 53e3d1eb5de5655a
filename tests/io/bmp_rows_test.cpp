// Row expansions the decoder builds on, checked over every input value.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "io/bmp_rows.h"

namespace ie {
namespace {

// Every kernel this processor can run: the portable one always, the
// vector ones up to the best.
std::vector<TRowKernel> Kernels() {
  std::vector<TRowKernel> all;
  for (const TRowKernel k : {TRowKernel::kPortable, TRowKernel::kSse2, TRowKernel::kSsse3, TRowKernel::kAvx2})
    if (k <= BestRowKernel()) all.push_back(k);
  return all;
}

TEST(BmpRows, SixteenBitRowsGiveEachValuesChannelsUnderAnyMask) {
  // One row of all 65,536 values, through every kernel: the colour equals
  // the channels taken from the whole value, for narrow, wide, stacked,
  // gapped, high and empty masks.
  const std::uint32_t masks[][3] = {{0xF800, 0x07E0, 0x001F}, {0x7C00, 0x03E0, 0x001F},
                                    {0x0F00, 0x00F0, 0x000F}, {0x001F, 0x07E0, 0xF800},
                                    {0xFFF0, 0, 0x000F},      {0x0FF0, 0xF00F, 0x0180},
                                    {0xFFFF, 0x00FF, 0xFF00}, {0x0003FF00, 0x7FF, 0xFFFF0000},
                                    {0x8000, 0x0001, 0x3FE0}, {0xFFFFFFFF, 0x0300, 0x00C0}};
  std::vector<std::uint8_t> src(2 * 65536);
  for (std::uint32_t w = 0; w < 65536; ++w) {
    src[2 * w] = static_cast<std::uint8_t>(w);
    src[2 * w + 1] = static_cast<std::uint8_t>(w >> 8);
  }
  for (const TRowKernel kernel : Kernels()) {
    for (const auto& m : masks) {
      const TBmpBitfields bf(m[0], m[1], m[2]);
      std::vector<std::uint8_t> dst(3 * 65536 + 1, 0x5A);
      ExpandBmp16ToRGB(src.data(), 65536, bf, dst.data(), kernel);
      const int k = static_cast<int>(kernel);
      for (std::uint32_t w = 0; w < 65536; ++w) {
        ASSERT_EQ(dst[3 * w], bf.b(w)) << k << std::hex << " " << m[2] << " " << w;
        ASSERT_EQ(dst[3 * w + 1], bf.g(w)) << k << std::hex << " " << m[1] << " " << w;
        ASSERT_EQ(dst[3 * w + 2], bf.r(w)) << k << std::hex << " " << m[0] << " " << w;
      }
      EXPECT_EQ(dst.back(), 0x5A) << k;  // nothing past the row
    }
  }
}

TEST(BmpRows, SixteenBitRowsOfEveryShortWidthStopAtTheirEnd) {
  // Widths around the eight- and sixteen-pixel steps and around the width
  // from which rows are streamed, from any output alignment, through every
  // kernel: each pixel right, no byte before or beyond.
  const TBmpBitfields bf(0xF800, 0x07E0, 0x001F);
  std::vector<std::int32_t> widths;
  for (std::int32_t width = 1; width <= 70; ++width) widths.push_back(width);
  for (const std::int32_t width : {2047, 2048, 2049, 2063, 2064, 3001}) widths.push_back(width);
  for (const TRowKernel kernel : Kernels()) {
    for (const std::int32_t width : widths) {
      for (std::size_t offset = 0; offset < 16; ++offset) {
        std::vector<std::uint8_t> src(2 * static_cast<std::size_t>(width) + offset);
        for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(i * 97 + width);
        std::vector<std::uint8_t> dst(3 * static_cast<std::size_t>(width) + 8 + offset, 0x5A);
        ExpandBmp16ToRGB(src.data() + offset, width, bf, dst.data() + offset, kernel);
        const int k = static_cast<int>(kernel);
        for (std::int32_t x = 0; x < width; ++x) {
          const std::uint32_t w = src[offset + 2 * x] | (src[offset + 2 * x + 1] << 8);
          ASSERT_EQ(dst[offset + 3 * x], bf.b(w)) << k << " " << width << " " << x;
          ASSERT_EQ(dst[offset + 3 * x + 1], bf.g(w)) << k << " " << width << " " << x;
          ASSERT_EQ(dst[offset + 3 * x + 2], bf.r(w)) << k << " " << width << " " << x;
        }
        for (std::size_t i = 0; i < dst.size(); ++i) {
          if (i < offset || i >= offset + 3 * static_cast<std::size_t>(width)) {
            ASSERT_EQ(dst[i], 0x5A) << k << " " << width;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace ie
