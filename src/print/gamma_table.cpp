/*
 * Builds byte-to-byte gamma lookup tables and rewrites buffers through them, one table read per
 * byte.
 */
#include "print/gamma_table.h"

#include <algorithm>
#include <cmath>

namespace ie {

bool GammaCorrects(double gamma) { return gamma > 0 && gamma != 1; }

// With gamma 2, entry 64 is 255 * sqrt(64 / 255), about 127.75, which rounds to 128.
TGammaTable MakeGammaTable(double gamma) {
  TGammaTable t{};
  for (int i = 0; i < 256; ++i) {
    // nearbyint rounds half to even in the default rounding mode.
    double v = std::nearbyint(255.0 * std::pow(i / 255.0, 1.0 / gamma));
    // A NaN result would pass through clamp unchanged, so it becomes 0 first.
    if (std::isnan(v)) v = 0;
    t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
  }
  return t;
}

void ApplyGammaTable(const TGammaTable& table, std::uint8_t* bytes, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) bytes[i] = table[bytes[i]];
}

}  // namespace ie
