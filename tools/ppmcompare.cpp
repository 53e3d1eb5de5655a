// ppmcompare WANT.ppm GOT.ppm [--scale N] [--edge PX]
//
// Compares a page rendered by a rasteriser (GOT) with the page it should
// be (WANT). GOT may be rendered N times finer (default 1): then pixel
// (x, y) of WANT is compared with the pixel a little inside the N x N block
// that stands for it, away from the block's edges, where a rasteriser's
// rounding cannot reach. Within PX pixels (default 0) of the edges of what
// is printed (the box around the pixels that are not white) a pixel may
// instead equal a WANT pixel up to PX pixels away: a page's media box in
// points may round the picture's place by that much. GOT may be larger than
// WANT*N by a rounding; the part beyond is not compared.
// Exit status 0 when the pages agree, 1 when they differ (the count and the
// first difference on stdout), 2 on error.
#include <algorithm>
#include <cstdlib>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct TImage {
  std::int64_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* At(std::int64_t x, std::int64_t y) const {
    return rgb.data() + 3 * (y * width + x);
  }
};

// Binary PPM with 8-bit samples; comments allowed between the header fields.
TImage ReadPpm(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot open " + path);
  std::vector<char> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::size_t i = 0;
  auto field = [&]() -> std::string {
    while (i < data.size()) {
      if (data[i] == '#') {
        while (i < data.size() && data[i] != '\n') ++i;
      } else if (data[i] == ' ' || data[i] == '\n' || data[i] == '\r' || data[i] == '\t') {
        ++i;
      } else {
        break;
      }
    }
    const std::size_t start = i;
    while (i < data.size() && !(data[i] == ' ' || data[i] == '\n' || data[i] == '\r' || data[i] == '\t')) ++i;
    return std::string(data.data() + start, i - start);
  };
  auto number = [&](const std::string& s) {
    std::int64_t v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || v <= 0 || v > 200000)
      throw std::runtime_error(path + ": not a binary PPM");
    return v;
  };
  if (field() != "P6") throw std::runtime_error(path + ": not a binary PPM");
  TImage img;
  img.width = number(field());
  img.height = number(field());
  if (number(field()) != 255) throw std::runtime_error(path + ": only 8-bit samples");
  ++i;  // the single blank after the maximum value
  const std::size_t bytes = static_cast<std::size_t>(3 * img.width * img.height);
  if (data.size() < i || data.size() - i < bytes) throw std::runtime_error(path + ": truncated");
  img.rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(i),
                 data.begin() + static_cast<std::ptrdiff_t>(i + bytes));
  return img;
}

bool Same(const std::uint8_t* a, const std::uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

int Whole(const std::string& option, const char* text) {
  const std::string s = text;
  int v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < 0 || v > 64)
    throw std::runtime_error(option + ": expected a whole number from 0 to 64");
  return v;
}

int Run(int argc, char** argv) {
  if (argc < 3) throw std::runtime_error("usage: ppmcompare WANT.ppm GOT.ppm [--scale N] [--edge PX]");
  int scale = 1, edge = 0;
  for (int i = 3; i < argc; i += 2) {
    const std::string a = argv[i];
    if (i + 1 >= argc) throw std::runtime_error(a + ": value missing");
    if (a == "--scale") scale = std::max(1, Whole(a, argv[i + 1]));
    else if (a == "--edge") edge = Whole(a, argv[i + 1]);
    else throw std::runtime_error("unknown option " + a);
  }
  const TImage want = ReadPpm(argv[1]);
  const TImage got = ReadPpm(argv[2]);
  const std::int64_t w = std::min(want.width, got.width / scale);
  const std::int64_t h = std::min(want.height, got.height / scale);
  if (w < want.width - edge || h < want.height - edge) {
    std::printf("sizes differ: want %lldx%lld, got %lldx%lld at scale %d\n",
                static_cast<long long>(want.width), static_cast<long long>(want.height),
                static_cast<long long>(got.width), static_cast<long long>(got.height), scale);
    return 1;
  }
  // Where the rendered page is sampled inside each block.
  const std::int64_t inset = scale >= 4 ? scale / 2 - 1 : 0;
  auto gotAt = [&](std::int64_t x, std::int64_t y) { return got.At(x * scale + inset, y * scale + inset); };

  // The box around what is printed, and the edge band around its border.
  std::int64_t bx0 = want.width, by0 = want.height, bx1 = -1, by1 = -1;
  for (std::int64_t y = 0; y < want.height; ++y)
    for (std::int64_t x = 0; x < want.width; ++x) {
      const std::uint8_t* p = want.At(x, y);
      if (p[0] != 255 || p[1] != 255 || p[2] != 255) {
        bx0 = std::min(bx0, x), by0 = std::min(by0, y), bx1 = std::max(bx1, x), by1 = std::max(by1, y);
      }
    }
  auto nearBorder = [&](std::int64_t x, std::int64_t y) {
    if (bx1 < 0) return false;
    const bool inX = x >= bx0 - edge && x <= bx1 + edge, inY = y >= by0 - edge && y <= by1 + edge;
    const bool nearX = std::min(std::abs(x - bx0), std::abs(x - bx1)) <= edge;
    const bool nearY = std::min(std::abs(y - by0), std::abs(y - by1)) <= edge;
    return (nearX && inY) || (nearY && inX);
  };

  std::int64_t differ = 0, firstX = -1, firstY = -1;
  for (std::int64_t y = 0; y < h; ++y)
    for (std::int64_t x = 0; x < w; ++x) {
      const std::uint8_t* g = gotAt(x, y);
      if (Same(want.At(x, y), g)) continue;
      bool ok = false;
      if (edge > 0 && nearBorder(x, y))
        for (std::int64_t dy = -edge; dy <= edge && !ok; ++dy)
          for (std::int64_t dx = -edge; dx <= edge && !ok; ++dx) {
            const std::int64_t xx = x + dx, yy = y + dy;
            ok = xx >= 0 && yy >= 0 && xx < want.width && yy < want.height && Same(want.At(xx, yy), g);
          }
      if (ok) continue;
      if (differ++ == 0) firstX = x, firstY = y;
    }
  if (differ == 0) return 0;
  const std::uint8_t* a = want.At(firstX, firstY);
  const std::uint8_t* b = gotAt(firstX, firstY);
  std::printf("%lld pixels differ; first at %lld,%lld: want %d,%d,%d got %d,%d,%d\n",
              static_cast<long long>(differ), static_cast<long long>(firstX),
              static_cast<long long>(firstY), a[0], a[1], a[2], b[0], b[1], b[2]);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ppmcompare: %s\n", e.what());
    return 2;
  }
}
