#include "print/resample_ex.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image/iebitmap.h"
#include "platform/cpu_features.h"
#include "print/print_layout.h"
#include "print/resample_avx2.h"
#include "print/resample_divide.h"

namespace ie {

namespace {

constexpr std::int32_t kOne = 131072;  // 1.0 in 17-bit fixed point

// floor(s / c) for a sum s of c bytes: a 32-bit multiply for boxes up to
// kMaxBox32 pixels, (s * m) >> 40 up to 65,000 (exact while
// 255 * c * c < 2^40), a divide beyond.
struct TDivider {
  std::uint32_t count = 1;
  std::uint16_t mul16 = 0;  // for 2 <= count <= kMaxBox16
  std::uint32_t shift16 = 0;
  std::uint32_t mul32 = 0;
  std::uint64_t mul40 = 0;

  explicit TDivider(std::uint32_t c = 1)
      : count(c),
        mul16(c >= 2 && c <= kMaxBox16 ? BoxReciprocal16(c) : 0),
        shift16(c >= 2 && c <= kMaxBox16 ? BoxShift16(c) : 0),
        mul32(c <= kMaxBox32 ? BoxReciprocal32(c) : 0),
        mul40(c < 65000 ? ((std::uint64_t{1} << 40) + c - 1) / c : 0) {}
  std::uint32_t operator()(std::uint64_t s) const {
    if (mul32) return BoxMean32(static_cast<std::uint32_t>(s), mul32);
    return mul40 ? static_cast<std::uint32_t>((s * mul40) >> 40) : static_cast<std::uint32_t>(s / count);
  }
};

// The mean of a box of up to kMaxBox32 pixels, a byte at a time: for the
// last columns of a row, whose boxes reach its end, and where there is no
// vector unit.
inline void MeanOfBox(const std::uint8_t* p, std::uint32_t count, std::uint32_t m,
                      std::uint8_t* out) {
  std::uint32_t s0 = 0, s1 = 0, s2 = 0;
  for (const std::uint8_t* end = p + 3 * static_cast<std::size_t>(count); p < end; p += 3) {
    s0 += p[0];
    s1 += p[1];
    s2 += p[2];
  }
  out[0] = static_cast<std::uint8_t>(BoxMean32(s0, m));
  out[1] = static_cast<std::uint8_t>(BoxMean32(s1, m));
  out[2] = static_cast<std::uint8_t>(BoxMean32(s2, m));
}

#if defined(__SSE2__)
// Box means in 16-bit lanes: each 8-byte load brings two pixels (and two
// bytes beyond), whose sums are folded together at the end. A box of c
// pixels reads up to 3 c + 5 bytes and writes 4, the fourth one being the
// next pixel's to overwrite.
inline __m128i PixelPair(const std::uint8_t* p, std::uint32_t k) {
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 3 * static_cast<std::size_t>(k)));
  return _mm_unpacklo_epi8(v, _mm_setzero_si128());
}
inline __m128i OnePixel(const std::uint8_t* p, std::uint32_t k) {
  return _mm_and_si128(PixelPair(p, k), _mm_set_epi32(0, 0, 0xFFFF, -1));
}
// m and shift: BoxReciprocal16 and BoxShift16 of the box size.
inline void StoreMean(__m128i pairSums, std::uint16_t m, std::uint32_t shift, std::uint8_t* out) {
  // Lanes 0..2 get the sums of blue, green and red; the others are unused.
  const __m128i sums = _mm_add_epi16(pairSums, _mm_srli_si128(pairSums, 6));
  const __m128i high = _mm_mulhi_epu16(sums, _mm_set1_epi16(static_cast<short>(m)));
  const __m128i mean = _mm_srl_epi16(high, _mm_cvtsi32_si128(static_cast<int>(shift)));
  const int v = _mm_cvtsi128_si32(_mm_packus_epi16(mean, mean));
  std::memcpy(out, &v, 4);
}

// Boxes of 2 to 16 pixels: the reciprocal a constant, no shift.
template <std::uint32_t C>
inline void MeanOfBoxSse2(const std::uint8_t* p, std::uint8_t* out) {
  static_assert(BoxShift16(C) == 0);
  __m128i acc = _mm_setzero_si128();
  for (std::uint32_t k = 0; k + 2 <= C; k += 2) acc = _mm_add_epi16(acc, PixelPair(p, k));
  if constexpr (C % 2 == 1) acc = _mm_add_epi16(acc, OnePixel(p, C - 1));
  StoreMean(acc, BoxReciprocal16(C), 0, out);
}

// Boxes of 17 to kMaxBox16 pixels.
inline void MeanOfWideBoxSse2(const std::uint8_t* p, std::uint32_t count, std::uint16_t m,
                              std::uint32_t shift, std::uint8_t* out) {
  __m128i acc = _mm_setzero_si128();
  std::uint32_t k = 0;
  for (; k + 2 <= count; k += 2) acc = _mm_add_epi16(acc, PixelPair(p, k));
  if (k < count) acc = _mm_add_epi16(acc, OnePixel(p, k));
  StoreMean(acc, m, shift, out);
}

// Unrolled for each size, so that alternating box sizes cost a jump, not
// mispredicted loop ends. Whether the box had 2 to 16 pixels.
inline bool MeanOfBoxSse2(const std::uint8_t* p, std::uint32_t count, std::uint8_t* out) {
  switch (count) {
    case 2: MeanOfBoxSse2<2>(p, out); return true;
    case 3: MeanOfBoxSse2<3>(p, out); return true;
    case 4: MeanOfBoxSse2<4>(p, out); return true;
    case 5: MeanOfBoxSse2<5>(p, out); return true;
    case 6: MeanOfBoxSse2<6>(p, out); return true;
    case 7: MeanOfBoxSse2<7>(p, out); return true;
    case 8: MeanOfBoxSse2<8>(p, out); return true;
    case 9: MeanOfBoxSse2<9>(p, out); return true;
    case 10: MeanOfBoxSse2<10>(p, out); return true;
    case 11: MeanOfBoxSse2<11>(p, out); return true;
    case 12: MeanOfBoxSse2<12>(p, out); return true;
    case 13: MeanOfBoxSse2<13>(p, out); return true;
    case 14: MeanOfBoxSse2<14>(p, out); return true;
    case 15: MeanOfBoxSse2<15>(p, out); return true;
    case 16: MeanOfBoxSse2<16>(p, out); return true;
    default: return false;
  }
}
#endif

// out[i] = floor((rows[0][i] + ... + rows[c - 1][i]) / c) for boxes of
// 2 <= c <= kMaxBox16 rows: the sums fit 16 bits, so sixteen bytes go at
// once and the sums never leave registers.
void MeansOfRows(const std::uint8_t* const* rows, std::int32_t c, std::uint8_t* out, std::size_t n,
                 bool avx2) {
  const std::uint16_t m = BoxReciprocal16(static_cast<std::uint32_t>(c));
  const std::uint32_t shift = BoxShift16(static_cast<std::uint32_t>(c));
  std::size_t i = avx2 ? MeansOfRowsAvx2(rows, c, m, shift, out, n) : 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i mm = _mm_set1_epi16(static_cast<short>(m));
  const __m128i sh = _mm_cvtsi32_si128(static_cast<int>(shift));
  for (; i + 16 <= n; i += 16) {
    __m128i lo = zero, hi = zero;
    for (std::int32_t k = 0; k < c; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
      lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(v, zero));
      hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(v, zero));
    }
    // Means are at most 255: the signed saturation keeps them.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(_mm_srl_epi16(_mm_mulhi_epu16(lo, mm), sh),
                                      _mm_srl_epi16(_mm_mulhi_epu16(hi, mm), sh)));
  }
#endif
  for (; i < n; ++i) {
    std::uint32_t sum = 0;
    for (std::int32_t k = 0; k < c; ++k) sum += rows[k][i];
    out[i] = static_cast<std::uint8_t>(BoxMean16(sum, m, shift));
  }
}

// Sums of the blue, green and red bytes of `count` pixels from p.
#if defined(__SSE2__)
// Sixteen bytes at a time: masks pick one channel's bytes (whose positions
// in the block repeat every three blocks, as 16 = 1 mod 3) and a sum of
// absolute differences against zero adds them up.
struct TChannelMasks {
  __m128i m[3][3];
  TChannelMasks() {
    for (int phase = 0; phase < 3; ++phase)
      for (int c = 0; c < 3; ++c) {
        alignas(16) std::uint8_t b[16];
        for (int i = 0; i < 16; ++i) b[i] = (phase + i) % 3 == c ? 0xFF : 0;
        m[phase][c] = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
      }
  }
};

void SumPixels(const std::uint8_t* p, std::int64_t count, std::uint32_t sum[3]) {
  static const TChannelMasks masks;
  const std::int64_t bytes = 3 * count;
  const __m128i zero = _mm_setzero_si128();
  auto part = [&](__m128i v, int phase, int c) {
    return _mm_sad_epu8(_mm_and_si128(v, masks.m[phase][c]), zero);
  };
  __m128i a0 = zero, a1 = zero, a2 = zero;
  std::int64_t i = 0;
  // Three blocks (sixteen pixels) per step, so that the masks stay put.
  for (; i + 48 <= bytes; i += 48) {
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 32));
    a0 = _mm_add_epi64(a0, _mm_add_epi64(part(v0, 0, 0), _mm_add_epi64(part(v1, 1, 0), part(v2, 2, 0))));
    a1 = _mm_add_epi64(a1, _mm_add_epi64(part(v0, 0, 1), _mm_add_epi64(part(v1, 1, 1), part(v2, 2, 1))));
    a2 = _mm_add_epi64(a2, _mm_add_epi64(part(v0, 0, 2), _mm_add_epi64(part(v1, 1, 2), part(v2, 2, 2))));
  }
  for (int phase = 0; i + 16 <= bytes; i += 16, ++phase) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    a0 = _mm_add_epi64(a0, part(v, phase, 0));
    a1 = _mm_add_epi64(a1, part(v, phase, 1));
    a2 = _mm_add_epi64(a2, part(v, phase, 2));
  }
  auto total = [](__m128i a) {
    return static_cast<std::uint32_t>(_mm_cvtsi128_si64(a) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(a, a)));
  };
  sum[0] = total(a0);
  sum[1] = total(a1);
  sum[2] = total(a2);
  // The bytes after the last whole block, each to its channel.
  for (int c = static_cast<int>(i % 3); i < bytes; ++i, c = c == 2 ? 0 : c + 1) sum[c] += p[i];
}
#else
void SumPixels(const std::uint8_t* p, std::int64_t count, std::uint32_t sum[3]) {
  std::uint32_t s0 = 0, s1 = 0, s2 = 0;
  for (const std::uint8_t* end = p + 3 * count; p < end; p += 3) {
    s0 += p[0];
    s1 += p[1];
    s2 += p[2];
  }
  sum[0] = s0;
  sum[1] = s1;
  sum[2] = s2;
}
#endif

// The column tables of the pass along the rows.
struct TColumns {
  std::int32_t srcW = 0, dstW = 0;
  bool enlarge = false;
  std::vector<std::int32_t> r, e, f;
  std::vector<TDivider> div;
  // Columns before this one have boxes that MeanOfBoxSse2 may read and
  // write whole words for without leaving the rows.
  std::int32_t wideEnd = 0;
  // Those columns in 8 bytes each, when all their boxes have 2 to
  // kMaxBox16 pixels (empty otherwise).
  struct TBox {
    std::uint32_t offset;  // of the first byte in the row
    std::uint16_t mul16;
    std::uint8_t count, shift16;
  };
  std::vector<TBox> boxes;
  // With AVX2: the first columns in pairs, when their boxes have 2 to
  // kMaxPairBox pixels, or four at a time (pairColumns) up to 2x.
  bool avx2 = false;
  std::vector<TBoxPair> pairs;
  std::uint32_t pairGroups = 1;
  std::int32_t pairColumns = 2;

  TColumns(std::int32_t w, std::int32_t w2) : srcW(w), dstW(w2) {
    const double sx = static_cast<double>(w2) / w;
    enlarge = sx > 1;
    r.resize(static_cast<std::size_t>(w2));
    e.resize(r.size());
    f.resize(r.size());
    div.resize(r.size());
    for (std::int32_t j = 0; j < w2; ++j) {
      const double d = j / sx;
      const std::int32_t rj = TruncToInt(d);
      const auto k = static_cast<std::size_t>(j);
      f[k] = TruncToInt((d - rj) * kOne);
      // A rounding slip must not reach past the last source column.
      r[k] = std::clamp(rj, 0, w - 1);
      e[k] = std::clamp(TruncToInt(std::min(j + 1, w2 - 1) / sx + 1e-10), r[k], w - 1);
      div[k] = TDivider(static_cast<std::uint32_t>(e[k] - r[k] + 1));
    }
    // Boxes end in order: the columns ending at least four pixels before
    // the row does, except the last output pixel, which has no next pixel.
    // Both tables keep 32-bit offsets: rows beyond 4 GiB take the general path.
    const bool offsets32 = 3 * static_cast<std::int64_t>(w) <= std::numeric_limits<std::uint32_t>::max();
    if (offsets32)
      while (wideEnd < w2 - 1 && e[static_cast<std::size_t>(wideEnd)] <= w - 4) ++wideEnd;
    for (std::size_t k = 0; k < static_cast<std::size_t>(wideEnd) && div[k].mul16 != 0; ++k)
      boxes.push_back(TBox{3 * static_cast<std::uint32_t>(r[k]), div[k].mul16,
                           static_cast<std::uint8_t>(div[k].count),
                           static_cast<std::uint8_t>(div[k].shift16)});
    if (boxes.size() != static_cast<std::size_t>(wideEnd)) boxes.clear();
    avx2 = VectorLevel() == TVectorLevel::Avx2 && HaveAvx2Kernels();
    if (avx2 && !enlarge && offsets32) PairColumns();
  }

  void PairColumns() {
    // Columns whose boxes fit, in order; the last output pixel is left out,
    // as the stores reach two bytes past a record's last pixel.
    const std::int64_t rowBytes = 3 * static_cast<std::int64_t>(srcW);
    auto fits = [&](std::size_t k, std::uint32_t groups) {
      return div[k].count >= 2 && div[k].count <= kMaxPairBox &&
             3 * std::int64_t{r[k]} + PairReach(groups) <= rowBytes;
    };
    std::size_t end = 0;
    std::uint32_t largest = 2;
    while (end + 1 < static_cast<std::size_t>(dstW) && fits(end, 1))
      largest = std::max(largest, div[end++].count);
    pairGroups = PairGroups(largest);
    while (end > 0 && !fits(end - 1, pairGroups)) --end;
    auto offset = [&](std::size_t k) { return 3 * static_cast<std::uint32_t>(r[k]); };
    // Up to 2x: boxes of 2 or 3 pixels, each starting 1 or 2 after the last.
    bool twins = largest <= 3;
    for (std::size_t k = 0; twins && k + 1 < end; ++k) twins = r[k + 1] - r[k] >= 1 && r[k + 1] - r[k] <= 2;
    if (twins) {
      auto twin = [&](std::size_t k) {
        return BoxTwinKind(div[k].count, static_cast<std::uint32_t>(r[k + 1] - r[k]), div[k + 1].count);
      };
      for (std::size_t k = 0; k + 3 < end; k += 4)
        pairs.push_back(TBoxPair{offset(k), offset(k + 2), BoxQuadKind(twin(k), twin(k + 2))});
      pairColumns = 4;
      return;
    }
    for (std::size_t k = 0; k + 1 < end; k += 2)
      pairs.push_back(TBoxPair{offset(k), offset(k + 1), BoxPairKind(div[k].count, div[k + 1].count)});
    pairColumns = 2;
  }

  // One source row into one work row of dstW pixels.
  void Run(const std::uint8_t* src, std::uint8_t* out) const {
    if (enlarge) {
      for (std::int32_t j = 0; j < dstW; ++j) {
        const auto k = static_cast<std::size_t>(j);
        const std::uint8_t* a = src + 3 * static_cast<std::int64_t>(r[k]);
        const std::uint8_t* b = src + 3 * static_cast<std::int64_t>(std::min(r[k] + 1, srcW - 1));
        const std::int32_t fj = f[k];
        for (int c = 0; c < 3; ++c)
          out[3 * k + c] = static_cast<std::uint8_t>(a[c] + (((b[c] - a[c]) * fj) >> 17));
      }
      return;
    }
    std::int32_t j = 0;
    if (!pairs.empty()) {
      if (pairColumns == 4)
        BoxQuadsAvx2(src, pairs.data(), pairs.size(), out);
      else
        BoxPairsAvx2(src, pairs.data(), pairs.size(), pairGroups, out);
      j = pairColumns * static_cast<std::int32_t>(pairs.size());
    }
#if defined(__SSE2__)
    // The bulk of the row: one compact record per column, no other test.
    for (; j < static_cast<std::int32_t>(boxes.size()); ++j) {
      const TBox& b = boxes[static_cast<std::size_t>(j)];
      const std::uint8_t* p = src + b.offset;
      std::uint8_t* o = out + 3 * static_cast<std::size_t>(j);
      _mm_prefetch(reinterpret_cast<const char*>(p + kPrefetchAhead), _MM_HINT_T0);
      if (!MeanOfBoxSse2(p, b.count, o)) MeanOfWideBoxSse2(p, b.count, b.mul16, b.shift16, o);
    }
#endif
    for (; j < dstW; ++j) {
      const auto k = static_cast<std::size_t>(j);
      const std::uint8_t* p = src + 3 * static_cast<std::int64_t>(r[k]);
      const TDivider& d = div[k];
      if (d.mul32 != 0) {
        MeanOfBox(p, d.count, d.mul32, out + 3 * k);
        continue;
      }
      std::uint32_t sum[3];
      SumPixels(p, d.count, sum);
      out[3 * k] = static_cast<std::uint8_t>(d(sum[0]));
      out[3 * k + 1] = static_cast<std::uint8_t>(d(sum[1]));
      out[3 * k + 2] = static_cast<std::uint8_t>(d(sum[2]));
    }
  }
};

// Source rows of the vertical pass for one destination row.
struct TRowSpan {
  std::int32_t lo = 0, hi = 0, f = 0;
};

TRowSpan RowSpan(std::int32_t j, std::int32_t h, std::int32_t h2, bool enlarge, double sy) {
  TRowSpan s;
  if (enlarge) {
    const double d = j / sy;
    const std::int32_t row = TruncToInt(d);
    s.f = TruncToInt((d - row) * kOne);
    s.lo = std::clamp(row, 0, h - 1);
    s.hi = std::min(s.lo + 1, h - 1);
  } else {
    s.lo = std::clamp(TruncToInt(j / sy), 0, h - 1);
    s.hi = std::clamp(TruncToInt(std::min(j + 1, h2 - 1) / sy), s.lo, h - 1);
  }
  return s;
}

// Rows of an image: a table of addresses when they stay put (memory and
// platform bitmaps), else one GetScanLine at a time (a temporary file).
class TRows {
 public:
  explicit TRows(TIEBitmap& image) : fImage(image) {
    if (image.Location() != ieFile) {
      fTable.resize(static_cast<std::size_t>(image.Height()));
      for (std::int32_t y = 0; y < image.Height(); ++y)
        fTable[static_cast<std::size_t>(y)] = image.GetScanLine(y);
    }
  }
  bool Stable() const { return !fTable.empty(); }
  std::uint8_t* operator[](std::int32_t y) {
    return fTable.empty() ? fImage.GetScanLine(y) : fTable[static_cast<std::size_t>(y)];
  }

 private:
  TIEBitmap& fImage;
  std::vector<std::uint8_t*> fTable;
};

// The last work rows, so that rows shared by neighbouring destination rows
// are computed once and the rows of a box can be read at once.
class TWorkRows {
 public:
  // Room for `slots` rows (at least one).
  TWorkRows(const TColumns& cols, TRows& src, std::size_t slots)
      : fCols(cols), fSrc(src), fSlots(std::max<std::size_t>(slots, 1)) {
    for (auto& s : fSlots) s.data.resize(3 * static_cast<std::size_t>(cols.dstW));
  }
  // The address stays valid until `slots` - 1 other rows have been asked for.
  const std::uint8_t* Get(std::int32_t y) {
    ++fClock;
    TSlot* oldest = &fSlots[0];
    for (auto& s : fSlots) {
      if (s.y == y) {
        s.used = fClock;
        return s.data.data();
      }
      if (s.used < oldest->used) oldest = &s;
    }
    fCols.Run(fSrc[y], oldest->data.data());
    oldest->y = y;
    oldest->used = fClock;
    return oldest->data.data();
  }

 private:
  struct TSlot {
    std::int32_t y = -1;
    std::uint64_t used = 0;
    std::vector<std::uint8_t> data;
  };
  const TColumns& fCols;
  TRows& fSrc;
  std::vector<TSlot> fSlots;
  std::uint64_t fClock = 0;
};

// Where destination rows go: a function from row number to address, safe
// to call from several threads when `shared` is set.
struct TTarget {
  std::function<std::uint8_t*(std::int32_t)> row;
  bool shared = false;
};

void ResampleRows(const TColumns& cols, TRows& src, const TTarget& dst, std::int32_t h,
                  std::int32_t h2, std::int32_t j0, std::int32_t j1) {
  const double sy = static_cast<double>(h2) / h;
  const bool enlarge = sy > 1;
  const std::size_t n = 3 * static_cast<std::size_t>(cols.dstW);
  // A box spans at most h / h2 + 2 rows; those summed at once must all be
  // at hand.
  const std::size_t boxRows = std::min<std::size_t>(kMaxBox16, static_cast<std::size_t>(h / h2) + 2);
  TWorkRows work(cols, src, enlarge ? 3 : boxRows + 1);
  std::vector<std::uint32_t> acc(n);
  for (std::int32_t j = j0; j < j1; ++j) {
    const TRowSpan s = RowSpan(j, h, h2, enlarge, sy);
    if (enlarge) {
      const std::uint8_t* a = work.Get(s.lo);
      const std::uint8_t* b = work.Get(s.hi);
      std::uint8_t* out = dst.row(j);
      for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(a[i] + (((b[i] - a[i]) * s.f) >> 17));
      continue;
    }
    const std::int32_t count = s.hi - s.lo + 1;
    if (count == 1) {
      std::memcpy(dst.row(j), work.Get(s.lo), n);
      continue;
    }
    if (count <= static_cast<std::int32_t>(kMaxBox16)) {
      const std::uint8_t* rows[kMaxBox16];
      for (std::int32_t k = 0; k < count; ++k) rows[k] = work.Get(s.lo + k);
      MeansOfRows(rows, count, dst.row(j), n, cols.avx2);
      continue;
    }
    std::fill(acc.begin(), acc.end(), 0u);
    for (std::int32_t y = s.lo; y <= s.hi; ++y) {
      const std::uint8_t* w = work.Get(y);
      for (std::size_t i = 0; i < n; ++i) acc[i] += w[i];
    }
    const TDivider div(static_cast<std::uint32_t>(count));
    std::uint8_t* out = dst.row(j);
    if (div.mul32 != 0) {
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(BoxMean32(acc[i], div.mul32));
    } else {
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(div(acc[i]));
    }
  }
}

// Destination rows j0 .. j1 - 1 of a w2 x h2 resampling, shared out among
// up to `threads` threads when source and target allow it.
bool Resample(TIEBitmap& source, std::int32_t w2, std::int32_t h2, std::int32_t j0,
              std::int32_t j1, const TTarget& dst, int threads) {
  const std::int32_t w = source.Width(), h = source.Height();
  TRows src(source);
  if (w == w2 && h == h2) {
    for (std::int32_t y = j0; y < j1; ++y) {
      // Through a copy: in a temporary file each image hands out one row.
      const std::uint8_t* s = src[y];
      std::memcpy(dst.row(y), s, 3 * static_cast<std::size_t>(w));
    }
    return true;
  }
  const TColumns cols(w, w2);
  const int parts = src.Stable() && dst.shared ? std::clamp(threads, 1, std::max(1, j1 - j0)) : 1;
  auto bound = [&](int p) {
    return static_cast<std::int32_t>(j0 + static_cast<std::int64_t>(j1 - j0) * p / parts);
  };
  std::atomic<bool> failed = false;
  std::vector<std::jthread> pool;
  for (int p = 1; p < parts; ++p) {
    const std::int32_t a = bound(p), b = bound(p + 1);
    try {
      pool.emplace_back([&, a, b] {
        try {
          ResampleRows(cols, src, dst, h, h2, a, b);
        } catch (...) {
          failed = true;  // an exception must not leave a thread
        }
      });
    } catch (const std::system_error&) {
      // No thread to be had: this one does that share too.
      ResampleRows(cols, src, dst, h, h2, a, b);
    }
  }
  ResampleRows(cols, src, dst, h, h2, j0, bound(1));
  pool.clear();  // joins
  return !failed;
}

}  // namespace

bool ResampleEx(TIEBitmap& source, TIEBitmap& dest, int threads) {
  if (source.PixelFormat() != ie24RGB || dest.PixelFormat() != ie24RGB) return false;
  if (source.IsEmpty() || dest.IsEmpty()) return false;
  TRows dst(dest);
  const TTarget target{[&](std::int32_t j) { return dst[j]; }, dst.Stable()};
  return Resample(source, dest.Width(), dest.Height(), 0, dest.Height(), target, threads);
}

bool ResampleExRows(TIEBitmap& source, std::int32_t dstWidth, std::int32_t dstHeight,
                    std::int32_t j0, std::int32_t j1, std::uint8_t* const* rows, int threads) {
  if (source.PixelFormat() != ie24RGB || source.IsEmpty()) return false;
  if (dstWidth <= 0 || dstHeight <= 0 || j0 < 0 || j1 > dstHeight || j0 >= j1) return false;
  const TTarget target{[=](std::int32_t j) { return rows[j - j0]; }, true};
  return Resample(source, dstWidth, dstHeight, j0, j1, target, threads);
}

}  // namespace ie
