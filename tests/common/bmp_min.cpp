/*
 * Builds a w by h picture of one colour as 24-bit BMP bytes: it fills a TBmpDesc (96 dpi,
 * bottom-up, with file header), hands it to WriteBmp and returns the bytes as a string.
 */
#include "common/bmp_min.h"

#include "common/bmp_writer.h"

namespace ie::test {

std::string TinyBmp24(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  TBmpDesc d;
  d.width = w;
  d.height = h;
  d.bitCount = 24;
  d.xPelsPerMeter = d.yPelsPerMeter = 3780;  // 96 dpi
  const std::uint32_t rgb = (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
  d.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), rgb);
  const std::vector<std::uint8_t> bytes = WriteBmp(d);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace ie::test
