#include "io/bmp_rows.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ie {

static_assert(std::endian::native == std::endian::little,
              "the packed palette stores rely on little-endian byte order");

TBmpPaletteLut::TBmpPaletteLut(const std::vector<TRGB>& colorMap) {
  const std::size_t n = colorMap.size() < 256 ? colorMap.size() : 256;
  for (std::size_t i = 0; i < n; ++i) {
    const TRGB c = colorMap[i];
    fPacked[i] = c.b | (static_cast<std::uint32_t>(c.g) << 8) | (static_cast<std::uint32_t>(c.r) << 16);
  }
}

namespace {

// Writes pixel x as three bytes; all but the last pixel of a row use one
// 4-byte store whose fourth byte the next pixel overwrites.
inline void Store(std::uint8_t* dst, std::int32_t x, std::int32_t width, std::uint32_t v) {
  std::uint8_t* p = dst + 3 * static_cast<std::int64_t>(x);
  if (x + 1 < width) {
    std::memcpy(p, &v, 4);
  } else {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
  }
}

}  // namespace

void ExpandBmp8ToRGB(const std::uint8_t* src, std::int32_t width, const TBmpPaletteLut& lut,
                     std::uint8_t* dst) {
  if (width <= 0) return;
  const std::int32_t last = width - 1;
  for (std::int32_t x = 0; x < last; ++x) std::memcpy(dst + 3 * static_cast<std::int64_t>(x), &lut.fPacked[src[x]], 4);
  Store(dst, last, width, lut.fPacked[src[last]]);
}

void ExpandBmp4ToRGB(const std::uint8_t* src, std::int32_t width, const TBmpPaletteLut& lut,
                     std::uint8_t* dst) {
  for (std::int32_t x = 0; x < width; ++x) {
    const std::uint8_t b = src[x >> 1];
    Store(dst, x, width, lut.fPacked[(x & 1) ? (b & 15) : (b >> 4)]);
  }
}

void FillRGB(std::uint8_t* dst, std::int32_t count, std::uint32_t a, std::uint32_t b) {
  if (count <= 0) return;
  // Most runs are a few pixels: one 4-byte store each, whose fourth byte
  // the next pixel overwrites. Long ones go eight pixels (24 bytes, whole
  // periods of the pattern) at a time.
  std::int32_t i = 0;
  if (count > 16) {
    std::uint8_t block[24 + 1];
    for (int k = 0; k < 8; ++k) std::memcpy(block + 3 * k, (k & 1) ? &b : &a, 4);
    for (; i + 8 < count; i += 8) std::memcpy(dst + 3 * static_cast<std::int64_t>(i), block, 24);
  }
  for (; i + 1 < count; ++i) std::memcpy(dst + 3 * static_cast<std::int64_t>(i), (i & 1) ? &b : &a, 4);
  Store(dst, i, i + 1, (i & 1) ? b : a);
}

void ExpandBmp4ToIndex(const std::uint8_t* src, std::int32_t width, std::uint8_t* dst) {
  for (std::int32_t x = 0; x < width; ++x) {
    const std::uint8_t b = src[x >> 1];
    dst[x] = (x & 1) ? (b & 15) : (b >> 4);
  }
}

TBmpChannel::TBmpChannel(std::uint32_t mask) {
  if (mask == 0) return;
  fLow = static_cast<std::uint32_t>(std::countr_zero(mask));
  fBits = std::countr_one(mask >> fLow);
  fValueMask = fBits >= 32 ? 0xFFFFFFFFu : (1u << fBits) - 1u;
  if (fBits < 8) {
    fUp = static_cast<std::uint32_t>(8 - fBits);
  } else {
    fDown = static_cast<std::uint32_t>(fBits - 8);
  }
}

TBmpBitfields::TBmpBitfields(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
    : r(red), g(green), b(blue) {
  auto packed = [&](std::uint32_t w) {
    return b(w) | (static_cast<std::uint32_t>(g(w)) << 8) | (static_cast<std::uint32_t>(r(w)) << 16);
  };
  for (std::uint32_t v = 0; v < 256; ++v) {
    fLow[v] = packed(v);
    fHigh[v] = packed(v << 8);
  }
}

#if defined(__SSE2__)
namespace {

// A channel of eight 16-bit pixels at once: its shifts are the same for
// every lane, and its value mask matters only in the low 16 bits (a pixel
// has no more), so every lane gets exactly what TBmpChannel gives.
struct TChannelSse2 {
  explicit TChannelSse2(const TBmpChannel& c)
      : low(_mm_cvtsi32_si128(static_cast<int>(c.fLow))),
        up(_mm_cvtsi32_si128(static_cast<int>(c.fUp))),
        down(_mm_cvtsi32_si128(static_cast<int>(c.fDown))),
        mask(_mm_set1_epi16(static_cast<short>(c.fValueMask & 0xFFFF))) {}
  __m128i operator()(__m128i w) const {
    return _mm_srl_epi16(_mm_sll_epi16(_mm_and_si128(_mm_srl_epi16(w, low), mask), up), down);
  }
  __m128i low, up, down, mask;
};

}  // namespace
#endif

void ExpandBmp16ToRGB(const std::uint8_t* src, std::int32_t width, const TBmpBitfields& bf,
                      std::uint8_t* dst) {
  if (width <= 0) return;
  const std::int32_t last = width - 1;
  std::int32_t x = 0;
#if defined(__SSE2__)
  // Eight pixels per step while a whole step and two bytes more stay in
  // the row: the colours as blue | green << 8 | red << 16 in 32-bit lanes,
  // stored two pixels (six bytes) per 8-byte store.
  const TChannelSse2 r(bf.r), g(bf.g), b(bf.b);
  for (; x + 9 <= width; x += 8) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * static_cast<std::int64_t>(x)));
    const __m128i bg = _mm_or_si128(b(w), _mm_slli_epi16(g(w), 8));
    const __m128i red = r(w);
    const __m128i halves[2] = {_mm_unpacklo_epi16(bg, red), _mm_unpackhi_epi16(bg, red)};
    std::uint8_t* out = dst + 3 * static_cast<std::int64_t>(x);
    for (const __m128i& h : halves) {
      for (const __m128i& q : {h, _mm_unpackhi_epi64(h, h)}) {
        const auto two = static_cast<std::uint64_t>(_mm_cvtsi128_si64(q));
        const std::uint64_t packed = (two & 0xFFFFFF) | ((two >> 32) << 24);
        std::memcpy(out, &packed, 8);
        out += 6;
      }
    }
  }
#endif
  auto colour = [&](std::int32_t i) {
    return bf.fLow[src[2 * static_cast<std::int64_t>(i)]] | bf.fHigh[src[2 * static_cast<std::int64_t>(i) + 1]];
  };
  for (; x < last; ++x) {
    const std::uint32_t v = colour(x);
    std::memcpy(dst + 3 * static_cast<std::int64_t>(x), &v, 4);
  }
  Store(dst, last, width, colour(last));
}

void ExpandBmp32ToRGB(const std::uint8_t* src, std::int32_t width, std::uint8_t* dst,
                      std::uint8_t* alpha) {
  if (width <= 0) return;
  const std::int32_t last = width - 1;
  for (std::int32_t x = 0; x < last; ++x) std::memcpy(dst + 3 * static_cast<std::int64_t>(x), src + 4 * static_cast<std::int64_t>(x), 4);
  std::memcpy(dst + 3 * static_cast<std::int64_t>(last), src + 4 * static_cast<std::int64_t>(last), 3);
  if (alpha != nullptr) {
    for (std::int32_t x = 0; x < width; ++x) alpha[x] = src[4 * static_cast<std::int64_t>(x) + 3];
  }
}

}  // namespace ie
