// pwgpage FILE.pwg
//
// Reads the first page of a PWG raster file, as a driverless printer
// receives it, and prints on one line its paper in points, its resolution
// and the box around its ink (the pixels darker than middle grey), in
// device pixels from the sheet's top-left corner, right and bottom
// exclusive:
//   paper 612x792 dpi 600x600 ink 1350,2700-3750,3900
// "ink none" for a blank page. Exit status 0, or 2 on error (a file that is
// not PWG raster, or cut short). Serves the end-to-end print tests.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kHeaderBytes = 1796;

std::uint32_t BigEndian(const std::vector<std::uint8_t>& d, std::size_t at) {
  return std::uint32_t{d[at]} << 24 | std::uint32_t{d[at + 1]} << 16 | std::uint32_t{d[at + 2]} << 8 |
         d[at + 3];
}

struct TReader {
  const std::vector<std::uint8_t>& Data;
  std::size_t Pos;
  std::uint8_t Byte() {
    if (Pos >= Data.size()) throw std::runtime_error("the page is cut short");
    return Data[Pos++];
  }
};

int Run(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot open " + path);
  const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(f)), {});
  if (data.size() < 4 + kHeaderBytes || std::string(data.begin(), data.begin() + 4) != "RaS2")
    throw std::runtime_error(path + " is not PWG raster");
  const std::size_t h = 4;
  const std::uint32_t dpiX = BigEndian(data, h + 276), dpiY = BigEndian(data, h + 280);
  const std::uint32_t paperW = BigEndian(data, h + 352), paperH = BigEndian(data, h + 356);
  const std::uint32_t width = BigEndian(data, h + 372), height = BigEndian(data, h + 376);
  const std::uint32_t bitsPerColor = BigEndian(data, h + 384);
  const std::uint32_t bitsPerPixel = BigEndian(data, h + 388), lineBytes = BigEndian(data, h + 392);
  const std::uint32_t colorSpace = BigEndian(data, h + 400);
  // What driverless printers take: one bit of black (K), or 8-bit grey or
  // RGB (sGray, sRGB), where 0 is black.
  constexpr std::uint32_t kBlack = 3, kGray = 18, kRgb = 19;
  const bool black = colorSpace == kBlack && bitsPerPixel == 1;
  const bool gray = colorSpace == kGray && bitsPerColor == 8 && bitsPerPixel == 8;
  const bool rgb = colorSpace == kRgb && bitsPerColor == 8 && bitsPerPixel == 24;
  const std::uint32_t pixelBytes = black ? 1 : bitsPerPixel / 8;
  if (width == 0 || height == 0 || width > 1'000'000 || height > 1'000'000 ||
      !(black || gray || rgb) || lineBytes != (black ? (width + 7) / 8 : width * pixelBytes))
    throw std::runtime_error(path + ": a page layout this reader does not know");

  // Each line: a repeat count, then runs of one pixel repeated (n = 0..127:
  // n + 1 times) or of literal pixels (n = 129..255: 257 - n of them).
  TReader in{data, 4 + kHeaderBytes};
  std::int64_t x0 = width, y0 = height, x1 = -1, y1 = -1;
  std::vector<std::uint8_t> line(lineBytes);
  for (std::uint32_t y = 0; y < height;) {
    const std::uint32_t repeat = in.Byte() + 1u;
    for (std::size_t at = 0; at < lineBytes;) {
      const std::uint8_t n = in.Byte();
      const std::size_t count = n <= 127 ? n + 1u : 257u - n;
      if (at + count * pixelBytes > lineBytes) throw std::runtime_error("a run past the line's end");
      const std::size_t literal = n <= 127 ? pixelBytes : count * pixelBytes;
      for (std::size_t i = 0; i < literal; ++i) line[at + i] = in.Byte();
      for (std::size_t i = literal; i < count * pixelBytes; ++i) line[at + i] = line[at + i - pixelBytes];
      at += count * pixelBytes;
    }
    std::int64_t first = -1, last = -1;
    for (std::uint32_t x = 0; x < width; ++x) {
      bool ink = false;
      if (black) ink = (line[x >> 3] >> (7 - (x & 7))) & 1;
      for (std::uint32_t b = 0; !black && b < pixelBytes; ++b) ink = ink || line[x * pixelBytes + b] < 128;
      if (ink) {
        if (first < 0) first = x;
        last = x;
      }
    }
    if (first >= 0) {
      x0 = std::min(x0, first);
      x1 = std::max(x1, last + 1);
      y0 = std::min<std::int64_t>(y0, y);
      y1 = std::max<std::int64_t>(y1, y + repeat);
    }
    y += repeat;
  }
  std::printf("paper %ux%u dpi %ux%u ink ", paperW, paperH, dpiX, dpiY);
  if (x1 < 0) std::printf("none\n");
  else std::printf("%lld,%lld-%lld,%lld\n", static_cast<long long>(x0), static_cast<long long>(y0),
                   static_cast<long long>(x1), static_cast<long long>(y1));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pwgpage FILE.pwg\n");
    return 2;
  }
  try {
    return Run(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pwgpage: %s\n", e.what());
    return 2;
  }
}
