/*
 * Converts rows of pixels between each supported format and 24-bit colour, and also provides the
 * sRGB and CIELab colour math and a fixed 6x6x6 cube palette. RowTo24RGB and RowFrom24RGB switch
 * on the format and convert one pixel at a time, except for formats they copy byte for byte. All
 * grey targets share Luma. CIELab goes through linear sRGB and D65 XYZ in both directions.
 * RowFrom24RGB writes ie8p indices into the cube that FillCubePalette builds, so a caller storing
 * those indices also needs that palette. ConvertTo24RGB leaves whole-image conversion to the
 * bitmap's SetPixelFormat.
 */
#include "image/pixel_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/iebitmap.h"

namespace ie {

namespace {

inline std::uint8_t Clamp255(double v) {
  // The negated test sends NaN as well as negatives to 0. Values in between round half up, so
  // 127.5 becomes 128.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<std::uint8_t>(v + 0.5);
}

// Example: pure red (255, 0, 0) gives (76245 + 500) / 1000 = 76.
inline std::uint8_t Luma(TRGB c) {
  // Integer weights of 0.299, 0.587, 0.114 (sum 1000), rounded.
  return static_cast<std::uint8_t>((299 * c.r + 587 * c.g + 114 * c.b + 500) / 1000);
}

// Picks the nearest cube level 0..5 for steps of 51. For example, 25 gives 0, 26 gives (26 + 25) /
// 51 = 1, and 255 gives 5.
inline std::uint8_t CubeLevel(std::uint8_t v) { return static_cast<std::uint8_t>((v + 25) / 51); }

// sRGB transfer curve, on 0..1.
double ToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

constexpr double kXn = 0.95047, kYn = 1.0, kZn = 1.08883;  // D65 white
constexpr double kDelta = 6.0 / 29.0;

// Below (6/29)^3 a straight line replaces the cube root. That avoids its infinite slope at zero,
// and the two pieces meet at that point.
double LabF(double t) { return t > kDelta * kDelta * kDelta ? std::cbrt(t) : t / (3 * kDelta * kDelta) + 4.0 / 29.0; }
double LabFInv(double t) { return t > kDelta ? t * t * t : 3 * kDelta * kDelta * (t - 4.0 / 29.0); }

}  // namespace

// This is the inverse of ToLinear. CIELabToRGB uses it after clamping the linear value to 0..1.
double SrgbFromLinear(double c) { return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

TRGB CIELabToRGB(TCIELab lab) {
  // The l byte 0..255 stands for L* 0..100. Example: l = 255 with a = b = 0 gives L = 100 and fy =
  // 1, so X, Y and Z are the white point, and each channel comes out at 255.
  const double L = lab.l * 100.0 / 255.0;
  const double fy = (L + 16) / 116;
  const double fx = fy + lab.a / 500.0;
  const double fz = fy - lab.b / 200.0;
  const double X = kXn * LabFInv(fx), Y = kYn * LabFInv(fy), Z = kZn * LabFInv(fz);
  const double r = 3.2404542 * X - 1.5371385 * Y - 0.4985314 * Z;
  const double g = -0.9692660 * X + 1.8760108 * Y + 0.0415560 * Z;
  const double b = 0.0556434 * X - 0.2040259 * Y + 1.0572252 * Z;
  // Out-of-gamut linear values are clamped before the curve, so they saturate rather than wrap.
  auto out = [](double v) { return Clamp255(SrgbFromLinear(std::clamp(v, 0.0, 1.0)) * 255); };
  // TRGB's aggregate order is blue, green, red, so the arguments are reversed.
  return TRGB{out(b), out(g), out(r)};
}

// Black traces to fy = 4/29 and L = 116 * 4/29 - 16 = 0. a and b are rounded and clamped to the
// int8 range before the cast.
TCIELab RGBToCIELab(TRGB rgb) {
  const double r = ToLinear(rgb.r / 255.0), g = ToLinear(rgb.g / 255.0), b = ToLinear(rgb.b / 255.0);
  const double X = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
  const double Y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double Z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
  const double fx = LabF(X / kXn), fy = LabF(Y / kYn), fz = LabF(Z / kZn);
  const double L = 116 * fy - 16;
  const double a = std::clamp(std::round(500 * (fx - fy)), -128.0, 127.0);
  const double bb = std::clamp(std::round(200 * (fy - fz)), -128.0, 127.0);
  return TCIELab{Clamp255(L * 255.0 / 100.0), static_cast<std::int8_t>(a), static_cast<std::int8_t>(bb)};
}

// The buffer needs 256 entries. Entry r*36 + g*6 + b holds levels times 51, which is the same
// index RowFrom24RGB computes for ie8p.
void FillCubePalette(TRGB* palette256) {
  for (int i = 0; i < 256; ++i) palette256[i] = TRGB{0, 0, 0};
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        palette256[r * 36 + g * 6 + b] = TRGB{static_cast<std::uint8_t>(b * 51), static_cast<std::uint8_t>(g * 51),
                                              static_cast<std::uint8_t>(r * 51)};
}

bool RowTo24RGB(TIEPixelFormat pf, const std::uint8_t* src, std::int32_t width, const TRGB* palette,
                std::int32_t paletteLength, TRGB* dst) {
  // A negative width fails. A width of 0 succeeds and writes nothing.
  if (width < 0) return false;
  const auto grey = [](std::uint8_t v) { return TRGB{v, v, v}; };
  switch (pf) {
    case ie1g:
      // Bits run from the most significant bit first. Pixel 9 is byte 1, mask 0x40.
      for (std::int32_t x = 0; x < width; ++x) dst[x] = grey((src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0);
      return true;
    case ie8p:
      for (std::int32_t x = 0; x < width; ++x)
        dst[x] = (palette != nullptr && src[x] < paletteLength) ? palette[src[x]] : TRGB{0, 0, 0};
      return true;
    case ie8g:
      for (std::int32_t x = 0; x < width; ++x) dst[x] = grey(src[x]);
      return true;
    case ie16g:
      for (std::int32_t x = 0; x < width; ++x) dst[x] = grey(src[2 * x + 1]);  // little-endian: high byte second
      return true;
    case ie24RGB:
      // Both sides have three bytes per pixel, so the row is a straight copy.
      std::memcpy(dst, src, 3 * static_cast<std::size_t>(width));
      return true;
    case ie32f:
      for (std::int32_t x = 0; x < width; ++x) {
        float f;
        std::memcpy(&f, src + 4 * static_cast<std::size_t>(x), 4);
        // NaN and negative samples become 0, and samples of 1.0 or more become 255, through
        // Clamp255.
        dst[x] = grey(Clamp255(static_cast<double>(f) * 255.0));
      }
      return true;
    case ieCMYK:
      for (std::int32_t x = 0; x < width; ++x) {
        const std::uint8_t* p = src + 4 * static_cast<std::size_t>(x);
        const int k = 255 - p[3];
        // Each channel is (255 - v) * (255 - k byte) / 255, rounded. For example, v = 0 with k
        // byte 0 gives 255.
        auto ch = [k](int v) { return static_cast<std::uint8_t>(((255 - v) * k + 127) / 255); };
        dst[x] = TRGB{ch(p[2]), ch(p[1]), ch(p[0])};
      }
      return true;
    case ie48RGB:
      for (std::int32_t x = 0; x < width; ++x) {
        TRGB48 w;
        std::memcpy(&w, src + 6 * static_cast<std::size_t>(x), 6);
        dst[x] = TRGB{static_cast<std::uint8_t>(w.b >> 8), static_cast<std::uint8_t>(w.g >> 8),
                      static_cast<std::uint8_t>(w.r >> 8)};
      }
      return true;
    case ieCIELab:
      for (std::int32_t x = 0; x < width; ++x) {
        TCIELab lab;
        std::memcpy(&lab, src + 3 * static_cast<std::size_t>(x), 3);
        dst[x] = CIELabToRGB(lab);
      }
      return true;
    case ie32RGB:
      // Only the first three of each pixel's four bytes are copied; the fourth is dropped.
      for (std::int32_t x = 0; x < width; ++x) std::memcpy(&dst[x], src + 4 * static_cast<std::size_t>(x), 3);
      return true;
    case ienull: break;
  }
  // This is reached only for ienull; every other case returns inside the switch.
  return false;
}

bool RowFrom24RGB(TIEPixelFormat pf, const TRGB* src, std::int32_t width, std::uint8_t* dst) {
  if (width < 0) return false;
  switch (pf) {
    case ie1g:
      // The row is zeroed first because bits are only ever ORed in below. Zeroing also leaves the
      // unused bits of the last byte clear.
      std::memset(dst, 0, (static_cast<std::size_t>(width) + 7) / 8);
      for (std::int32_t x = 0; x < width; ++x)
        if (Luma(src[x]) >= 128) dst[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
      return true;
    case ie8p:
      for (std::int32_t x = 0; x < width; ++x)
        dst[x] = static_cast<std::uint8_t>(CubeLevel(src[x].r) * 36 + CubeLevel(src[x].g) * 6 + CubeLevel(src[x].b));
      return true;
    case ie8g:
      for (std::int32_t x = 0; x < width; ++x) dst[x] = Luma(src[x]);
      return true;
    case ie16g:
      for (std::int32_t x = 0; x < width; ++x) {
        // Multiplying by 257 maps 0..255 onto 0..65535. The word is stored in the machine's byte
        // order through memcpy.
        const auto v = static_cast<std::uint16_t>(Luma(src[x]) * 257);
        std::memcpy(dst + 2 * static_cast<std::size_t>(x), &v, 2);
      }
      return true;
    case ie24RGB:
      std::memcpy(dst, src, 3 * static_cast<std::size_t>(width));
      return true;
    case ie32f:
      for (std::int32_t x = 0; x < width; ++x) {
        const float f = static_cast<float>(Luma(src[x]) / 255.0);
        std::memcpy(dst + 4 * static_cast<std::size_t>(x), &f, 4);
      }
      return true;
    case ieCMYK:
      for (std::int32_t x = 0; x < width; ++x) {
        const TRGB c = src[x];
        // Example: (255, 128, 0) gives mx = 255 and K = 0, then channels 0, (127*255 + 127)/255 =
        // 127, and 255. Pure black (mx = 0) gives 0, 0, 0 with K = 255, which avoids a division by
        // zero.
        const int mx = std::max({c.r, c.g, c.b});
        std::uint8_t* p = dst + 4 * static_cast<std::size_t>(x);
        p[3] = static_cast<std::uint8_t>(255 - mx);
        auto ch = [mx](int v) { return static_cast<std::uint8_t>(mx == 0 ? 0 : ((mx - v) * 255 + mx / 2) / mx); };
        p[0] = ch(c.r);
        p[1] = ch(c.g);
        p[2] = ch(c.b);
      }
      return true;
    case ie48RGB:
      for (std::int32_t x = 0; x < width; ++x) {
        // Each byte is repeated in both halves of its word, so 0xAB becomes 0xABAB.
        const TRGB48 w{static_cast<std::uint16_t>(src[x].r * 257), static_cast<std::uint16_t>(src[x].g * 257),
                       static_cast<std::uint16_t>(src[x].b * 257)};
        std::memcpy(dst + 6 * static_cast<std::size_t>(x), &w, 6);
      }
      return true;
    case ieCIELab:
      for (std::int32_t x = 0; x < width; ++x) {
        const TCIELab lab = RGBToCIELab(src[x]);
        std::memcpy(dst + 3 * static_cast<std::size_t>(x), &lab, 3);
      }
      return true;
    case ie32RGB:
      for (std::int32_t x = 0; x < width; ++x) {
        // The aggregate order is blue, green, red, alpha, so each pixel gets an opaque alpha of
        // 255.
        const TRGBA c{src[x].b, src[x].g, src[x].r, 255};
        std::memcpy(dst + 4 * static_cast<std::size_t>(x), &c, 4);
      }
      return true;
    case ienull: break;
  }
  return false;
}

bool ConvertTo24RGB(TIEBitmap& image) {
  // An empty image fails here without SetPixelFormat being called.
  if (image.IsEmpty()) return false;
  return image.SetPixelFormat(ie24RGB);
}

}  // namespace ie
