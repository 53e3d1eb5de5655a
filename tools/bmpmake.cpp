// bmpmake OUT.bmp WIDTH HEIGHT BITS [DPI]
//
// Writes an uncompressed BMP of WIDTH x HEIGHT pseudo-random pixels at 1, 4,
// 8, 24 or 32 bits (a palette of distinct colours up to 8 bits, opaque
// pixels at 32) and DPI dots per inch (default 72), for scripts that need
// known pictures. The same arguments always give the same file. Exit status
// 0 on success, 2 on error.
#include <charconv>
#include <cstdio>
#include <string>

#include "common/bmp_writer.h"

namespace {

bool Whole(const char* text, int lo, int hi, int& out) {
  const std::string s = text;
  const auto [next, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && next == s.data() + s.size() && out >= lo && out <= hi;
}

}  // namespace

int main(int argc, char** argv) {
  int w = 0, h = 0, bits = 0, dpi = 72;
  if ((argc != 5 && argc != 6) || !Whole(argv[2], 1, 20000, w) || !Whole(argv[3], 1, 20000, h) ||
      !Whole(argv[4], 1, 32, bits) || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) ||
      (argc == 6 && !Whole(argv[5], 1, 100000, dpi))) {
    std::fprintf(stderr, "usage: bmpmake OUT.bmp WIDTH HEIGHT BITS(1,4,8,24,32) [DPI]\n");
    return 2;
  }
  ie::test::TBmpDesc d;
  d.width = w;
  d.height = h;
  d.bitCount = bits;
  // Pixels per metre, rounded, as BMP files store the resolution.
  d.xPelsPerMeter = d.yPelsPerMeter = static_cast<std::int32_t>(dpi / 0.0254 + 0.5);
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  const std::uint32_t limit = bits <= 8 ? (1u << bits) : (1u << 24);
  if (bits <= 8) d.palette = ie::test::TestPalette(std::size_t{1} << bits);
  d.pixels = ie::test::RandomPixels(n, limit, static_cast<std::uint32_t>(w * 31 + h * 7 + bits));
  if (bits == 32)
    for (auto& p : d.pixels) p |= 0xFF000000u;
  if (!ie::test::WriteFileBytes(argv[1], ie::test::WriteBmp(d))) {
    std::fprintf(stderr, "bmpmake: cannot write %s\n", argv[1]);
    return 2;
  }
  return 0;
}
