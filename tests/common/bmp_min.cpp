#include "common/bmp_min.h"

namespace ie::test {
namespace {

void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

}  // namespace

std::string TinyBmp24(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  const std::uint32_t rowLen = ((static_cast<std::uint32_t>(w) * 24 + 31) / 32) * 4;
  const std::uint32_t data = rowLen * static_cast<std::uint32_t>(h);
  std::string s = "BM";
  Put32(s, 54 + data);
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, static_cast<std::uint32_t>(w));
  Put32(s, static_cast<std::uint32_t>(h));
  Put16(s, 1);
  Put16(s, 24);
  Put32(s, 0);
  Put32(s, data);
  Put32(s, 3780);
  Put32(s, 3780);
  Put32(s, 0);
  Put32(s, 0);
  for (int y = 0; y < h; ++y) {
    std::string row;
    for (int x = 0; x < w; ++x) {
      row += static_cast<char>(b);
      row += static_cast<char>(g);
      row += static_cast<char>(r);
    }
    row.resize(rowLen, '\0');
    s += row;
  }
  return s;
}

}  // namespace ie::test
