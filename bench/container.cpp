// A sequential pass over a 100-megapixel 24-bit image: every row written,
// then every row read, in each of the container's three locations.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "image/iebitmap.h"
#include "platform/bitmap.h"

namespace {

using namespace ie;

constexpr std::int32_t kSide = 10000;  // 10000 x 10000 = 100 megapixels

// mapped: whether a file location may map its file (false gives the
// private-copy path of file systems that cannot reserve blocks).
std::unique_ptr<TIEBitmap> Make(TIELocation loc, bool mapped) {
  auto bmp = std::make_unique<TIEBitmap>();
  bmp->MinFileSize = loc == ieFile ? 0 : INT64_MAX;
  bmp->FileBuffer().MapIntoMemory = mapped;
  if (loc == ieTBitmap) bmp->SetLocation(ieTBitmap);
  if (!bmp->Allocate(kSide, kSide, ie24RGB) || bmp->Location() != loc) return nullptr;
  return bmp;
}

void SequentialPass(benchmark::State& state, TIELocation loc, bool mapped) {
  auto bmp = Make(loc, mapped);
  if (!bmp) {
    state.SkipWithError("allocation failed");
    return;
  }
  const std::int32_t len = bmp->RowLen();
  // One untimed pass first, so that no location is charged for the first
  // touch of its pages.
  for (std::int32_t r = 0; r < kSide; ++r) std::memset(bmp->GetScanLine(r), 0, static_cast<size_t>(len));
  for (auto _ : state) {
    for (std::int32_t r = 0; r < kSide; ++r) std::memset(bmp->GetScanLine(r), r & 0xFF, static_cast<size_t>(len));
    std::uint64_t sum = 0;
    for (std::int32_t r = 0; r < kSide; ++r) {
      const std::uint8_t* row = bmp->GetScanLine(r);
      std::uint64_t word = 0;
      for (std::int32_t i = 0; i + 8 <= len; i += 8) {
        std::memcpy(&word, row + i, 8);
        sum += word;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * 2 * static_cast<std::int64_t>(len) * kSide);
}

BENCHMARK_CAPTURE(SequentialPass, Memory, ieMemory, true)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(SequentialPass, File, ieFile, true)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(SequentialPass, FileCopies, ieFile, false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(SequentialPass, TBitmap, ieTBitmap, true)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
