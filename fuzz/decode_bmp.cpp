// Fuzzes the BMP decoder on arbitrary bytes, with the options taken from the
// input's size so that every combination is reached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "image/iebitmap.h"
#include "image/iemask.h"
#include "image/ieparams.h"
#include "io/bmp_decoder.h"
#include "io/progress.h"
#include "platform/stream.h"

namespace {

// Pictures larger than this are skipped after a header-only pass: they are
// valid work for the decoder, but filling them would only slow the search.
constexpr std::int64_t kMaxFuzzPixels = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ie;
  TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TIOParamsVals params(nullptr);
  TIEBitmap bitmap;
  bool aborting = false;
  TProgressRec progress;
  progress.Aborting = &aborting;
  std::unique_ptr<TIEMask> mask;
  const bool noFileHeader = (size & 4) != 0;
  DecodeBmpStream(stream, bitmap, 0, params, progress, true, noFileHeader, mask, true);
  if (aborting) return 0;
  if (std::llabs(static_cast<long long>(params.Width) * params.Height) > kMaxFuzzPixels) return 0;

  stream.SetPosition(0);
  params.IsNativePixelFormat = (size & 1) != 0;
  // Cancel half way through now and then, to reach the clean-up paths.
  int calls = 0;
  if (size & 8) progress.fOnProgress = [&](TObject*, std::int32_t) { aborting = ++calls > 3; };
  DecodeBmpStream(stream, bitmap, (size & 16) ? static_cast<std::int32_t>(size) : 0, params, progress,
                  false, noFileHeader, mask, (size & 2) != 0);
  // Read every row and the mask so the sanitizers see any byte that was not
  // written or lies outside the storage.
  unsigned sum = 0;
  if (!bitmap.IsEmpty()) {
    const std::int32_t h = bitmap.Height(), len = bitmap.RowLen();
    for (std::int32_t y = 0; y < h; ++y) {
      const std::uint8_t* row = bitmap.GetScanLine(y);
      for (std::int32_t i = 0; i < len; ++i) sum += row[i];
    }
  }
  if (mask)
    for (std::int32_t y = 0; y < mask->Height(); ++y) sum += mask->GetScanLine(y)[0];
  if (sum == 0xFFFFFFFFu) std::abort();  // keeps the sum alive
  return 0;
}
