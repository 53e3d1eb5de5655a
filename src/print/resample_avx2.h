// The resampler's box means with AVX2, two output columns at a time (four up
// to 2x): for the reductions below about 15x, where every source row yields
// many short boxes and the baseline's one-box-at-a-time code is the
// bottleneck. Results are the same bytes as the baseline's (floor of
// sum / count, by the same exact reciprocals).
#pragma once

#include <cstddef>
#include <cstdint>

namespace ie {

// How far ahead in a row the box kernels (these and the baseline's) ask for
// source bytes: the rows are read once and far apart, and asking early
// overlaps the wait for memory with the work on earlier boxes.
inline constexpr std::size_t kPrefetchAhead = 2048;

// Boxes of this many pixels at most go in pairs, read in groups of four
// pixels, 12 bytes apart, 16 bytes each.
inline constexpr std::uint32_t kMaxPairBox = 16;
inline constexpr std::uint32_t kMaxPairGroups = kMaxPairBox / 4;
constexpr std::uint32_t PairGroups(std::uint32_t maxCount) { return (maxCount + 3) / 4; }
// The bytes a box's groups reach from its offset.
constexpr std::uint32_t PairReach(std::uint32_t groups) { return 12 * groups + 4; }

// Two neighbouring output columns of the pass along a row.
struct TBoxPair {
  std::uint32_t offset0, offset1;  // of each box's first byte in the row
  std::uint32_t kind;              // BoxPairKind of the two pixel counts
};

constexpr std::uint32_t BoxPairKind(std::uint32_t count0, std::uint32_t count1) {
  return (count0 - 2) * (kMaxPairBox - 1) + (count1 - 2);
}

// Reductions of up to 2x: every box has 2 or 3 pixels and starts 1 or 2
// pixels after the one before, so two neighbouring boxes lie within one
// 16-byte read and four columns go through one register. A record then
// stands for columns 4 k .. 4 k + 3: offset0 is the first box's, offset1 the
// third's, and kind is BoxQuadKind of the BoxTwinKind of columns 4 k, 4 k + 1
// and of columns 4 k + 2, 4 k + 3.
constexpr std::uint32_t BoxTwinKind(std::uint32_t count0, std::uint32_t step, std::uint32_t count1) {
  return (count0 - 2) * 4 + (step - 1) * 2 + (count1 - 2);
}
constexpr std::uint32_t BoxQuadKind(std::uint32_t low, std::uint32_t high) { return low * 8 + high; }

// Whether this build carries the kernels (x86-64 with GCC or Clang); the
// processor must also have AVX2 to run them.
bool HaveAvx2Kernels();

// The box means of pairs[0 .. n) of the row at src, pair k into out + 6 k;
// the two bytes after the last pair are written over too. Every box has 2 to
// kMaxPairBox pixels, and `groups` is PairGroups of the largest. The row
// must hold PairReach(groups) bytes from each offset.
void BoxPairsAvx2(const std::uint8_t* src, const TBoxPair* pairs, std::size_t n,
                  std::uint32_t groups, std::uint8_t* out);

// The box means of quads[0 .. n) (records as above) of the row at src,
// record k into out + 12 k; the two bytes after the last are written over
// too. The row must hold 16 bytes from each offset.
void BoxQuadsAvx2(const std::uint8_t* src, const TBoxPair* quads, std::size_t n, std::uint8_t* out);

// out[i] = floor((rows[0][i] + ... + rows[c - 1][i]) / c) by the 16-bit
// reciprocal m and shift of c, for 2 <= c <= 128, in blocks of 32 bytes.
// Returns how many leading bytes it did (a multiple of 32).
std::size_t MeansOfRowsAvx2(const std::uint8_t* const* rows, std::int32_t c, std::uint16_t m,
                            std::uint32_t shift, std::uint8_t* out, std::size_t n);

}  // namespace ie
