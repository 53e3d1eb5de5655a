// pwgpage [--job] FILE.pwg
//
// Reads the first page of a PWG raster file, as a driverless printer
// receives it, and prints on one line its paper in points, its resolution
// and the box around its ink (the pixels darker than middle grey), in
// device pixels from the sheet's top-left corner, right and bottom
// exclusive:
//   paper 612x792 dpi 600x600 ink 1350,2700-3750,3900
// "ink none" for a blank page. With --job, the whole job on one line: its
// pages, and the first page's two-sided flags and colour space:
//   pages 2 duplex 1 tumble 0 colour sgray
// Exit status 0, or 2 on error (a file that is not PWG raster, or cut
// short). Serves the end-to-end print tests.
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

struct TPage {
  std::uint32_t paperW, paperH, dpiX, dpiY, duplex, tumble, colorSpace;
  std::int64_t x0, y0, x1, y1;  // the ink's box; x1 < 0 for none
};

// Reads the page whose header starts at `at`; `at` moves past its pixels.
TPage ReadPage(const std::vector<std::uint8_t>& data, std::size_t& at, const std::string& path) {
  if (data.size() < at + kHeaderBytes) throw std::runtime_error(path + ": a page header is cut short");
  const std::size_t h = at;
  TPage page{};
  page.dpiX = BigEndian(data, h + 276);
  page.dpiY = BigEndian(data, h + 280);
  page.duplex = BigEndian(data, h + 272);
  page.tumble = BigEndian(data, h + 368);
  page.paperW = BigEndian(data, h + 352);
  page.paperH = BigEndian(data, h + 356);
  const std::uint32_t width = BigEndian(data, h + 372), height = BigEndian(data, h + 376);
  const std::uint32_t bitsPerColor = BigEndian(data, h + 384);
  const std::uint32_t bitsPerPixel = BigEndian(data, h + 388), lineBytes = BigEndian(data, h + 392);
  const std::uint32_t colorSpace = BigEndian(data, h + 400);
  page.colorSpace = colorSpace;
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
  TReader in{data, at + kHeaderBytes};
  std::int64_t x0 = width, y0 = height, x1 = -1, y1 = -1;
  std::vector<std::uint8_t> line(lineBytes);
  for (std::uint32_t y = 0; y < height;) {
    const std::uint32_t repeat = in.Byte() + 1u;
    for (std::size_t x = 0; x < lineBytes;) {
      const std::uint8_t n = in.Byte();
      const std::size_t count = n <= 127 ? n + 1u : 257u - n;
      if (x + count * pixelBytes > lineBytes) throw std::runtime_error("a run past the line's end");
      const std::size_t literal = n <= 127 ? pixelBytes : count * pixelBytes;
      for (std::size_t i = 0; i < literal; ++i) line[x + i] = in.Byte();
      for (std::size_t i = literal; i < count * pixelBytes; ++i) line[x + i] = line[x + i - pixelBytes];
      x += count * pixelBytes;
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
  at = in.Pos;
  page.x0 = x0;
  page.y0 = y0;
  page.x1 = x1;
  page.y1 = y1;
  return page;
}

const char* ColourName(std::uint32_t space) {
  switch (space) {
    case 3: return "black";
    case 18: return "sgray";
    case 19: return "srgb";
    default: return "other";
  }
}

int Run(const std::string& path, bool job) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot open " + path);
  const std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(f)), {});
  if (data.size() < 4 + kHeaderBytes || std::string(data.begin(), data.begin() + 4) != "RaS2")
    throw std::runtime_error(path + " is not PWG raster");
  std::size_t at = 4;
  const TPage page = ReadPage(data, at, path);
  if (job) {
    // Every page: how many, and what the first asks of the printer.
    int pages = 1;
    for (; at < data.size(); ++pages) ReadPage(data, at, path);
    std::printf("pages %d duplex %u tumble %u colour %s\n", pages, page.duplex, page.tumble,
                ColourName(page.colorSpace));
    return 0;
  }
  std::printf("paper %ux%u dpi %ux%u ink ", page.paperW, page.paperH, page.dpiX, page.dpiY);
  if (page.x1 < 0) std::printf("none\n");
  else std::printf("%lld,%lld-%lld,%lld\n", static_cast<long long>(page.x0), static_cast<long long>(page.y0),
                   static_cast<long long>(page.x1), static_cast<long long>(page.y1));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool job = argc == 3 && std::string(argv[1]) == "--job";
  if (argc != 2 && !job) {
    std::fprintf(stderr, "usage: pwgpage [--job] FILE.pwg\n");
    return 2;
  }
  try {
    return Run(argv[argc - 1], job);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pwgpage: %s\n", e.what());
    return 2;
  }
}
