#include "print/resample_avx2.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define IE_AVX2_KERNELS 1
#include <immintrin.h>
#endif

#include <array>
#include <cstring>

#include "print/resample_divide.h"

namespace ie {

#if defined(IE_AVX2_KERNELS)

namespace {

// Per pair of counts: the byte weights of each group of four pixels (1
// inside the box, 0 beyond it) for each half of a register, and the
// reciprocals.
struct TPairConstants {
  alignas(32) std::uint8_t weights[kMaxPairGroups][32];
  alignas(32) std::uint16_t mul[16];
};

// A group's 16 bytes hold pixels 0..4; this shuffle takes pixels 0..3 by
// channel, so that byte pairs (B0 B1)(B2 B3)(G0 G1)... add up to one
// channel each.
constexpr std::array<std::int8_t, 16> kByChannel = {0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1};

// Each half's box means (bytes 0, 4 and 8) to bytes 0..2 of the low half
// and 3..5 of the high one.
constexpr std::array<std::int8_t, 32> kGather = {0,  4,  8,  -1, -1, -1, -1, -1, -1, -1, -1,
                                                 -1, -1, -1, -1, -1, -1, -1, -1, 0,  4,  8,
                                                 -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

void FillWeights(std::uint8_t* w, std::uint32_t count, std::uint32_t first) {
  for (std::size_t i = 0; i < 16; ++i) {
    const std::int8_t byte = kByChannel[i];
    w[i] = byte >= 0 && first + static_cast<std::uint32_t>(byte / 3) < count ? 1 : 0;
  }
}

const std::array<TPairConstants, (kMaxPairBox - 1) * (kMaxPairBox - 1)>& PairConstants() {
  static const auto table = [] {
    std::array<TPairConstants, (kMaxPairBox - 1) * (kMaxPairBox - 1)> t{};
    for (std::uint32_t a = 2; a <= kMaxPairBox; ++a)
      for (std::uint32_t b = 2; b <= kMaxPairBox; ++b) {
        TPairConstants& k = t[BoxPairKind(a, b)];
        for (std::uint32_t g = 0; g < kMaxPairGroups; ++g) {
          FillWeights(k.weights[g], a, 4 * g);
          FillWeights(k.weights[g] + 16, b, 4 * g);
        }
        // Boxes of up to 16 pixels need no shift after the high half.
        static_assert(BoxShift16(kMaxPairBox) == 0);
        for (int i = 0; i < 8; ++i) {
          k.mul[i] = BoxReciprocal16(a);
          k.mul[8 + i] = BoxReciprocal16(b);
        }
      }
    return t;
  }();
  return table;
}

// a's 16 bytes in the low half, b's in the high one; a broadcast load and a
// blend keep the processor's shuffle unit free for the work.
__attribute__((target("avx2"))) inline __m256i LoadTwo(const std::uint8_t* a, const std::uint8_t* b) {
  return _mm256_blend_epi32(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b))), 0xF0);
}

// One of the tables' 32-byte aligned constants.
__attribute__((target("avx2"))) inline __m256i Constant(const void* p) {
  return _mm256_load_si256(static_cast<const __m256i*>(p));
}

template <std::uint32_t kGroups>
__attribute__((target("avx2"))) void BoxPairs(const std::uint8_t* src, const TBoxPair* pairs,
                                              std::size_t n, std::uint8_t* out) {
  const auto& table = PairConstants();
  const __m256i byChannel = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kByChannel.data())));
  const __m256i gather = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kGather.data()));
  const __m256i ones = _mm256_set1_epi16(1);
  for (std::size_t k = 0; k < n; ++k, out += 6) {
    const TBoxPair& p = pairs[k];
    const TPairConstants& c = table[p.kind];
    const std::uint8_t* a = src + p.offset0;
    const std::uint8_t* b = src + p.offset1;
    _mm_prefetch(reinterpret_cast<const char*>(a + kPrefetchAhead), _MM_HINT_T0);
    __m256i pairSums = _mm256_setzero_si256();
    for (std::uint32_t g = 0; g < kGroups; ++g)
      pairSums = _mm256_add_epi16(
          pairSums, _mm256_maddubs_epi16(_mm256_shuffle_epi8(LoadTwo(a + 12 * g, b + 12 * g), byChannel),
                                         Constant(c.weights[g])));
    // 32-bit lanes 0..2 of each half: the box's blue, green and red sums,
    // below 2^16, so the 16-bit high product leaves the mean in the low byte.
    const __m256i sums = _mm256_madd_epi16(pairSums, ones);
    const __m256i means = _mm256_shuffle_epi8(
        _mm256_mulhi_epu16(sums, Constant(c.mul)), gather);
    // Six bytes and two zeros, which the next pixel's store overwrites.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                     _mm_or_si128(_mm256_castsi256_si128(means), _mm256_extracti128_si256(means, 1)));
  }
}

// Per pair of twins (two boxes within one 16-byte read, in each half of a
// register): shuffles that give, for each of the twins' six output bytes,
// the bytes of its box's first two pixels side by side (to be added by a
// multiply-add) and of its third pixel widened to 16 bits (or zero), and
// the reciprocals of the two boxes.
struct TQuadConstants {
  alignas(32) std::int8_t firstTwo[32];
  alignas(32) std::int8_t third[32];
  alignas(32) std::uint16_t mul[16];
};

void FillTwin(std::int8_t* firstTwo, std::int8_t* third, std::uint16_t* mul, std::uint32_t twin) {
  const std::uint32_t counts[2] = {2 + twin / 4, 2 + twin % 2};
  const std::uint32_t starts[2] = {0, 1 + (twin / 2) % 2};
  for (int i = 0; i < 8; ++i) {
    const bool used = i < 6;
    const std::uint32_t box = i < 3 ? 0 : 1, channel = static_cast<std::uint32_t>(i % 3);
    const auto at = [&](std::uint32_t pixel) {
      return static_cast<std::int8_t>(3 * (starts[box] + pixel) + channel);
    };
    firstTwo[2 * i] = used ? at(0) : -1;
    firstTwo[2 * i + 1] = used ? at(1) : -1;
    third[2 * i] = used && counts[box] == 3 ? at(2) : -1;
    third[2 * i + 1] = -1;
    mul[i] = BoxReciprocal16(counts[box]);
  }
}

const std::array<TQuadConstants, 64>& QuadConstants() {
  static const auto table = [] {
    std::array<TQuadConstants, 64> t{};
    for (std::uint32_t low = 0; low < 8; ++low)
      for (std::uint32_t high = 0; high < 8; ++high) {
        TQuadConstants& k = t[BoxQuadKind(low, high)];
        FillTwin(k.firstTwo, k.third, k.mul, low);
        FillTwin(k.firstTwo + 16, k.third + 16, k.mul + 8, high);
      }
    return t;
  }();
  return table;
}

}  // namespace

bool HaveAvx2Kernels() { return true; }

__attribute__((target("avx2"))) void BoxQuadsAvx2(const std::uint8_t* src, const TBoxPair* quads,
                                                  std::size_t n, std::uint8_t* out) {
  const auto& table = QuadConstants();
  const __m256i ones = _mm256_set1_epi8(1);
  for (std::size_t k = 0; k < n; ++k, out += 12) {
    const TBoxPair& q = quads[k];
    const TQuadConstants& c = table[q.kind];
    const std::uint8_t* a = src + q.offset0;
    _mm_prefetch(reinterpret_cast<const char*>(a + kPrefetchAhead), _MM_HINT_T0);
    const __m256i pixels = LoadTwo(a, src + q.offset1);
    const __m256i sums =
        _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(pixels, Constant(c.firstTwo)), ones),
                         _mm256_shuffle_epi8(pixels, Constant(c.third)));
    const __m256i means = _mm256_mulhi_epu16(sums, Constant(c.mul));
    const __m256i bytes = _mm256_packus_epi16(means, means);
    // Six bytes and two zeros from each half, the zeros for the next
    // store to overwrite.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6), _mm256_extracti128_si256(bytes, 1));
  }
}

void BoxPairsAvx2(const std::uint8_t* src, const TBoxPair* pairs, std::size_t n,
                  std::uint32_t groups, std::uint8_t* out) {
  switch (groups) {
    case 1: BoxPairs<1>(src, pairs, n, out); break;
    case 2: BoxPairs<2>(src, pairs, n, out); break;
    case 3: BoxPairs<3>(src, pairs, n, out); break;
    default: BoxPairs<4>(src, pairs, n, out); break;
  }
}

namespace {

// kRows: the box's row count when it is fixed (2 or 3, the reductions below
// 2x, where these means are a fair part of the work), else 0.
template <std::int32_t kRows>
__attribute__((target("avx2"))) std::size_t MeansOfRows(const std::uint8_t* const* rows,
                                                        std::int32_t c, std::uint16_t m,
                                                        std::uint32_t shift, std::uint8_t* out,
                                                        std::size_t n) {
  const std::int32_t count = kRows != 0 ? kRows : c;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i mm = _mm256_set1_epi16(static_cast<short>(m));
  const __m128i sh = _mm_cvtsi32_si128(static_cast<int>(shift));
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i lo = zero, hi = zero;
    for (std::int32_t k = 0; k < count; ++k) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[k] + i));
      lo = _mm256_add_epi16(lo, _mm256_unpacklo_epi8(v, zero));
      hi = _mm256_add_epi16(hi, _mm256_unpackhi_epi8(v, zero));
    }
    // Unpacking and packing both work within halves, so the order is kept.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_packus_epi16(_mm256_srl_epi16(_mm256_mulhi_epu16(lo, mm), sh),
                                            _mm256_srl_epi16(_mm256_mulhi_epu16(hi, mm), sh)));
  }
  return i;
}

}  // namespace

std::size_t MeansOfRowsAvx2(const std::uint8_t* const* rows, std::int32_t c, std::uint16_t m,
                            std::uint32_t shift, std::uint8_t* out, std::size_t n) {
  switch (c) {
    case 2: return MeansOfRows<2>(rows, c, m, shift, out, n);
    case 3: return MeansOfRows<3>(rows, c, m, shift, out, n);
    default: return MeansOfRows<0>(rows, c, m, shift, out, n);
  }
}

#else

bool HaveAvx2Kernels() { return false; }
void BoxPairsAvx2(const std::uint8_t*, const TBoxPair*, std::size_t, std::uint32_t, std::uint8_t*) {}
void BoxQuadsAvx2(const std::uint8_t*, const TBoxPair*, std::size_t, std::uint8_t*) {}
std::size_t MeansOfRowsAvx2(const std::uint8_t* const*, std::int32_t, std::uint16_t, std::uint32_t,
                            std::uint8_t*, std::size_t) {
  return 0;
}

#endif

}  // namespace ie
