#include "io/bmp_rows.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/cpu_features.h"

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

void ExpandBmp4ToIndex(const std::uint8_t* src, std::int32_t width, std::uint8_t* dst) {
  for (std::int32_t x = 0; x < width; ++x) {
    const std::uint8_t b = src[x >> 1];
    dst[x] = (x & 1) ? (b & 15) : (b >> 4);
  }
}

void ExpandBmp1ToRGB(const std::uint8_t* src, std::int32_t width, const TBmpPaletteLut& lut,
                     std::uint8_t* dst) {
  for (std::int32_t x = 0; x < width; ++x)
    Store(dst, x, width, lut.fPacked[(src[x >> 3] >> (7 - (x & 7))) & 1]);
}

bool BmpMaskIsContiguous(std::uint32_t mask) {
  if (mask == 0) return false;
  const std::uint32_t run = mask >> std::countr_zero(mask);
  return (run & (run + 1)) == 0;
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

TRowKernel BestRowKernel() {
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
  switch (VectorLevel()) {
    case TVectorLevel::Avx2: return TRowKernel::kAvx2;
    case TVectorLevel::Ssse3: return TRowKernel::kSsse3;
    case TVectorLevel::Base: break;
  }
  return TRowKernel::kSse2;
#else
  return TRowKernel::kPortable;
#endif
}

namespace {

// Pixels from x on, one at a time through the two byte tables.
void Expand16Tail(const std::uint8_t* src, std::int32_t x, std::int32_t width, const TBmpBitfields& bf,
                  std::uint8_t* dst) {
  auto colour = [&](std::int32_t i) {
    return bf.fLow[src[2 * static_cast<std::int64_t>(i)]] | bf.fHigh[src[2 * static_cast<std::int64_t>(i) + 1]];
  };
  const std::int32_t last = width - 1;
  for (; x < last; ++x) {
    const std::uint32_t v = colour(x);
    std::memcpy(dst + 3 * static_cast<std::int64_t>(x), &v, 4);
  }
  if (x == last) Store(dst, last, width, colour(last));
}

#if defined(__SSE2__)

// A channel of eight 16-bit pixels at once. The bits TBmpChannel keeps,
// masked in place, need one shift to land on their 8-bit value: left when
// the field is narrower than 8 bits and sits low, right otherwise. Only one
// of the two counts is non-zero (a count of 16 or more gives 0, as it must:
// the field lies above the pixel). `high` puts the value into the lane's
// high byte instead.
struct TChannelSse2 {
  TChannelSse2(const TBmpChannel& c, bool high) {
    // Where the field's lowest kept bit is, and where it must go.
    const std::uint32_t from = c.fLow + c.fDown;  // at most 31 + 24
    const std::uint32_t to = c.fUp + (high ? 8u : 0u);
    // The field (fValueMask is 0 for an empty mask) without the low bits
    // that a channel wider than 8 bits drops.
    const std::uint64_t kept = (std::uint64_t{c.fValueMask} << c.fLow) & ~((std::uint64_t{1} << from) - 1);
    mask = _mm_set1_epi16(static_cast<short>(kept & 0xFFFF));
    left = _mm_cvtsi32_si128(static_cast<int>(to > from ? to - from : 0));
    right = _mm_cvtsi32_si128(static_cast<int>(from > to ? from - to : 0));
  }
  __m128i operator()(__m128i w) const { return _mm_srl_epi16(_mm_sll_epi16(_mm_and_si128(w, mask), left), right); }
  __m128i mask, left, right;
};

// Blue | green << 8 and red of eight pixels in 16-bit lanes.
struct TBitfieldsSse2 {
  explicit TBitfieldsSse2(const TBmpBitfields& bf) : r(bf.r, false), g(bf.g, true), b(bf.b, false) {}
  void operator()(__m128i w, __m128i& bg, __m128i& red) const {
    bg = _mm_or_si128(b(w), g(w));
    red = r(w);
  }
  TChannelSse2 r, g, b;
};

// Eight pixels per step while a whole step and two bytes more stay in the
// row: the colours in 32-bit lanes, stored two pixels (six bytes) per
// 8-byte store. Returns where it stopped.
std::int32_t Expand16Sse2(const std::uint8_t* src, std::int32_t x, std::int32_t width,
                          const TBitfieldsSse2& k, std::uint8_t* dst) {
  for (; x + 9 <= width; x += 8) {
    __m128i bg, red;
    k(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * static_cast<std::int64_t>(x))), bg, red);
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
  return x;
}

// The shuffles that put sixteen pixels' bytes in order. Output byte i is
// channel i % 3 of pixel i / 3; blue and green of pixel p are bytes 2p,
// 2p + 1 of its half (pixels 0-7, 8-15), red byte p of the reds.
struct TShuffle16 {
  static constexpr char Z = -128;  // a shuffle index that gives 0
  __m128i bg0a = _mm_setr_epi8(0, 1, Z, 2, 3, Z, 4, 5, Z, 6, 7, Z, 8, 9, Z, 10);
  __m128i rda = _mm_setr_epi8(Z, Z, 0, Z, Z, 1, Z, Z, 2, Z, Z, 3, Z, Z, 4, Z);
  __m128i bg0b = _mm_setr_epi8(11, Z, 12, 13, Z, 14, 15, Z, Z, Z, Z, Z, Z, Z, Z, Z);
  __m128i bg1b = _mm_setr_epi8(Z, Z, Z, Z, Z, Z, Z, Z, 0, 1, Z, 2, 3, Z, 4, 5);
  __m128i rdb = _mm_setr_epi8(Z, 5, Z, Z, 6, Z, Z, 7, Z, Z, 8, Z, Z, 9, Z, Z);
  __m128i bg1c = _mm_setr_epi8(Z, 6, 7, Z, 8, 9, Z, 10, 11, Z, 12, 13, Z, 14, 15, Z);
  __m128i rdc = _mm_setr_epi8(10, Z, Z, 11, Z, Z, 12, Z, Z, 13, Z, Z, 14, Z, Z, 15);
};

// Sixteen pixels as 48 bytes in three whole 16-byte stores, each from two
// or three shuffled sources. With `stream` the output (16-byte aligned)
// bypasses the cache: a long row's pixels are not read again soon, and the
// stores need not first fetch the lines.
template <bool stream>
__attribute__((target("ssse3"), always_inline)) inline void Put16(const TShuffle16& s, __m128i bg0, __m128i bg1,
                                                                   __m128i reds, std::uint8_t* dst) {
  const __m128i v[3] = {
      _mm_or_si128(_mm_shuffle_epi8(bg0, s.bg0a), _mm_shuffle_epi8(reds, s.rda)),
      _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(bg0, s.bg0b), _mm_shuffle_epi8(bg1, s.bg1b)),
                   _mm_shuffle_epi8(reds, s.rdb)),
      _mm_or_si128(_mm_shuffle_epi8(bg1, s.bg1c), _mm_shuffle_epi8(reds, s.rdc))};
  auto* out = reinterpret_cast<__m128i*>(dst);
  for (int i = 0; i < 3; ++i) {
    if constexpr (stream)
      _mm_stream_si128(out + i, v[i]);
    else
      _mm_storeu_si128(out + i, v[i]);
  }
}

// Sixteen pixels per step, the channels of each eight at a time.
template <bool stream>
__attribute__((target("ssse3"))) std::int32_t Expand16Ssse3(const std::uint8_t* src, std::int32_t x,
                                                            std::int32_t width, const TBitfieldsSse2& k,
                                                            std::uint8_t* dst) {
  const TShuffle16 s;
  for (; x + 16 <= width; x += 16) {
    const auto* in = reinterpret_cast<const __m128i*>(src + 2 * static_cast<std::int64_t>(x));
    __m128i bg0, red0, bg1, red1;
    k(_mm_loadu_si128(in), bg0, red0);
    k(_mm_loadu_si128(in + 1), bg1, red1);
    const __m128i reds = _mm_packus_epi16(red0, red1);  // values are at most 255: no saturation
    Put16<stream>(s, bg0, bg1, reds, dst + 3 * static_cast<std::int64_t>(x));
  }
  if constexpr (stream) _mm_sfence();  // the streamed stores in order with what follows
  return x;
}

__attribute__((target("avx2"))) inline __m256i Channel256(__m256i w, const TChannelSse2& c) {
  return _mm256_srl_epi16(_mm256_sll_epi16(_mm256_and_si256(w, _mm256_broadcastsi128_si256(c.mask)), c.left),
                          c.right);
}

// The same with the channels of all sixteen pixels in one step.
template <bool stream>
__attribute__((target("avx2"))) std::int32_t Expand16Avx2(const std::uint8_t* src, std::int32_t x,
                                                          std::int32_t width, const TBitfieldsSse2& k,
                                                          std::uint8_t* dst) {
  const TShuffle16 s;
  for (; x + 16 <= width; x += 16) {
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2 * static_cast<std::int64_t>(x)));
    const __m256i bg = _mm256_or_si256(Channel256(w, k.b), Channel256(w, k.g));
    const __m256i red = Channel256(w, k.r);
    const __m128i reds = _mm_packus_epi16(_mm256_castsi256_si128(red), _mm256_extracti128_si256(red, 1));
    Put16<stream>(s, _mm256_castsi256_si128(bg), _mm256_extracti128_si256(bg, 1), reds,
                  dst + 3 * static_cast<std::int64_t>(x));
  }
  if constexpr (stream) _mm_sfence();
  return x;
}

// From this many pixels on a row's output is streamed past the cache.
constexpr std::int32_t kStreamWidth = 2048;

#endif

}  // namespace

void ExpandBmp16ToRGB(const std::uint8_t* src, std::int32_t width, const TBmpBitfields& bf,
                      std::uint8_t* dst) {
  ExpandBmp16ToRGB(src, width, bf, dst, BestRowKernel());
}

void ExpandBmp16ToRGB(const std::uint8_t* src, std::int32_t width, const TBmpBitfields& bf,
                      std::uint8_t* dst, TRowKernel kernel) {
  if (width <= 0) return;
  std::int32_t x = 0;
#if defined(__SSE2__)
  if (kernel != TRowKernel::kPortable) {
    const TBitfieldsSse2 k(bf);
    const bool stream = width >= kStreamWidth;
    if (kernel >= TRowKernel::kSsse3 && stream) {
      // Pixels one at a time up to the first 16-byte boundary of the
      // output: 3 * x covers every residue modulo 16, and 11 * 3 = 1 there.
      const auto misalign = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(dst) & 15);
      x = static_cast<std::int32_t>(((16 - misalign) * 11) & 15);
      Expand16Tail(src, 0, x, bf, dst);
    }
    if (kernel == TRowKernel::kAvx2) {
      x = stream ? Expand16Avx2<true>(src, x, width, k, dst) : Expand16Avx2<false>(src, x, width, k, dst);
    } else if (kernel == TRowKernel::kSsse3) {
      x = stream ? Expand16Ssse3<true>(src, x, width, k, dst) : Expand16Ssse3<false>(src, x, width, k, dst);
    }
    x = Expand16Sse2(src, x, width, k, dst);
  }
#else
  (void)kernel;
#endif
  Expand16Tail(src, x, width, bf, dst);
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

void ExpandBmp32MaskedToRGB(const std::uint8_t* src, std::int32_t width, const TBmp32Masks& m,
                            std::uint8_t* dst, std::uint8_t* alpha) {
  for (std::int32_t x = 0; x < width; ++x) {
    std::uint32_t w;
    std::memcpy(&w, src + 4 * static_cast<std::int64_t>(x), 4);
    const std::uint32_t v = m.b(w) | (static_cast<std::uint32_t>(m.g(w)) << 8) |
                            (static_cast<std::uint32_t>(m.r(w)) << 16);
    Store(dst, x, width, v);
    if (alpha != nullptr) alpha[x] = m.a(w);
  }
}

}  // namespace ie
