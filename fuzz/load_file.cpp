// Fuzzes the whole load path: the input becomes a .bmp file that the
// input/output object loads by name, then the file is removed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "image/iebitmap.h"
#include "image/iemask.h"
#include "image/ieparams.h"
#include "io/bmp_decoder.h"
#include "io/file_formats.h"
#include "io/imageio.h"
#include "io/progress.h"
#include "platform/stream.h"
#include "platform/sysutils.h"

namespace {

constexpr std::int64_t kMaxFuzzPixels = 1 << 20;

// A header-only pass: pictures too large to fill quickly are skipped, and
// resolution adjustment is tried only where it cannot multiply the size by
// more than a small factor.
struct THeaderFacts {
  bool small = true;
  bool modestDpi = false;
};

THeaderFacts Inspect(const std::uint8_t* data, std::size_t size) {
  using namespace ie;
  TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TIOParamsVals params(nullptr);
  TIEBitmap bitmap;
  bool aborting = false;
  TProgressRec progress;
  progress.Aborting = &aborting;
  std::unique_ptr<TIEMask> mask;
  DecodeBmpStream(stream, bitmap, 0, params, progress, true, false, mask, true);
  THeaderFacts f;
  if (aborting) return f;
  f.small = std::llabs(static_cast<long long>(params.Width) * params.Height) <= kMaxFuzzPixels;
  const long long dx = params.DpiX() < 2 ? 300 : params.DpiX(), dy = params.DpiY() < 2 ? 300 : params.DpiY();
  f.modestDpi = dx > 0 && dy > 0 && dx <= 8 * dy && dy <= 8 * dx;
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ie;
  static const bool registered = (RegisterInternalFormats(), true);
  (void)registered;
  const THeaderFacts facts = Inspect(data, size);
  if (!facts.small) return 0;

  std::string path = SystemTempFolder() + "/fuzz-load-XXXXXX.bmp";
  const int fd = ::mkstemps(path.data(), 4);
  if (fd < 0) return 0;
  const bool wrote = ::write(fd, data, size) == static_cast<ssize_t>(size);
  ::close(fd);
  if (wrote) {
    TImageIO io;
    io.Params().BMP_HandleTransparency = (size & 1) != 0;
    io.AutoAdjustDPI = (size & 2) != 0 && facts.modestDpi;
    io.FilteredAdjustDPI = (size & 4) != 0;
    try {
      io.LoadFromFile(path);
    } catch (const std::exception&) {
      // Errors are a defined outcome of a load.
    }
  }
  ::unlink(path.c_str());
  return 0;
}
