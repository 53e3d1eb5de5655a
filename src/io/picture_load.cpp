/*
 * Shared steps for the library-backed picture readers. One file-level limit bounds every load.
 * AllocatePicture checks the size against that limit before it allocates, and UprightTurnBytes
 * lets a reader count the later turn into that same check. FailLoad ends a load and keeps the
 * first reason it is given. The remaining helpers fill the parameters, turn the picture upright,
 * track alpha and progress row by row, buffer or slurp the stream, and reorder pixel bytes. A
 * reader allocates and sets the parameters before it decodes rows, and calls TurnUpright only
 * after all rows are in.
 */
#include "io/picture_load.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "image/iebitmap.h"
#include "image/ieparams.h"
#include "image/orientation.h"
#include "io/bmp_decoder.h"
#include "io/progress.h"
#include "platform/checked.h"
#include "platform/cpu_features.h"
#include "platform/stream.h"

namespace ie {

namespace {
// Shared by every load; SetPictureLoadLimit takes the minimum with kMaxBmpImageBytes, so the limit
// can be lowered but never raised above the BMP decoder's.
std::int64_t gLoadLimit = kMaxBmpImageBytes;
}  // namespace

std::int64_t PictureLoadLimit() { return gLoadLimit; }
void SetPictureLoadLimit(std::int64_t bytes) { gLoadLimit = std::min(bytes, kMaxBmpImageBytes); }

void FailLoad(TProgressRec& progress, const std::string& reason) {
  if (progress.Aborting != nullptr) *progress.Aborting = true;
  // Only the first reason is kept, so a later failure (a callback after the decoder's own error)
  // does not hide the cause.
  if (progress.Reason.empty()) progress.Reason = reason;
}

bool AllocatePicture(TIEBitmap& bitmap, std::int64_t width, std::int64_t height, TIEPixelFormat format,
                     bool alpha, std::int64_t scratch, TProgressRec& progress) {
  // Checked before the casts to int32 that Allocate needs.
  if (width < 1 || height < 1 || width > INT32_MAX || height > INT32_MAX) {
    FailLoad(progress, "the picture has no pixels or a size out of range");
    return false;
  }
  // The same limit and the same reckoning as a BMP load.
  const auto row = RowLength(width, IEBitsPerPixel(format));
  TBmpLoadShape shape;
  shape.Height = height;
  // An overflowing row length becomes 0 here, but `bytes` is then nullopt and the size is refused
  // below; the reader's scratch rides in the RLE slot of the BMP reckoning.
  shape.ContainerRowBytes = row.value_or(0);
  shape.AlphaBytes = alpha ? width * height : 0;
  shape.RleBytes = scratch;
  const auto bytes = row ? BmpLoadBytes(shape) : std::nullopt;
  // nullopt means the total overflowed and is treated as too large.
  if (!bytes || *bytes > gLoadLimit) {
    FailLoad(progress, "the picture of " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels is larger than a load may be");
    return false;
  }
  if (!bitmap.Allocate(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), format)) {
    FailLoad(progress, "not enough memory for the picture");
    return false;
  }
  if (!alpha) bitmap.RemoveAlphaChannel(false);
  return true;
}

std::int64_t UprightTurnBytes(std::int64_t width, std::int64_t height, TIEPixelFormat format, bool alpha,
                              std::int32_t orientation) {
  // Orientations 1 to 4 are mirrorings or a half turn done in place, so they need no copy.
  if (orientation < 5 || orientation > 8) return 0;
  // The copy is reckoned as the container is: rows of the turned width
  // (the height), a row table, and an alpha plane alike.
  const auto plane = [&](std::int32_t bits) -> std::optional<std::int64_t> {
    // Width and height trade places: each turned row is `height` pixels long, and there are
    // `width` rows.
    const auto row = RowLength(height, bits);
    if (!row) return std::nullopt;
    TBmpLoadShape shape;
    shape.Height = width;
    shape.ContainerRowBytes = *row;
    return BmpLoadBytes(shape);
  };
  const auto pixels = plane(IEBitsPerPixel(format));
  const auto alphaPlane = alpha ? plane(8) : std::optional<std::int64_t>(0);
  const auto total = pixels && alphaPlane ? CheckedAdd(*pixels, *alphaPlane) : std::nullopt;
  // Because gLoadLimit never exceeds kMaxBmpImageBytes, returning one byte more makes
  // AllocatePicture refuse any turn that overflowed or is too large.
  return total && *total <= kMaxBmpImageBytes ? *total : kMaxBmpImageBytes + 1;
}

namespace {
// Beyond this a resolution is nonsense, and its rounding would not fit.
constexpr double kMaxDpi = 1e6;

double KeptDpi(double dpi, std::int32_t def) {
  // `!(dpi > 0)` also catches NaN.
  if (!(dpi > 0) || dpi > kMaxDpi) return def;
  const double whole = std::round(dpi);
  // For example, 2835 dots per metre is about 72.009 dpi; it rounds to 72, and 0.009 ≤ 72/2000 =
  // 0.036, so 72 is kept. A value of 72.5 stays exact, and `whole >= 1` keeps 0.4 from becoming 0.
  return whole >= 1 && std::abs(dpi - whole) <= whole / 2000 ? whole : dpi;
}
}  // namespace

void SetPictureParams(TIOParamsVals& params, std::int32_t width, std::int32_t height,
                      std::int32_t bitsPerSample, std::int32_t samplesPerPixel, double dpiX, double dpiY) {
  params.Width = params.OriginalWidth = width;
  params.Height = params.OriginalHeight = height;
  params.BitsPerSample = bitsPerSample;
  params.SamplesPerPixel = samplesPerPixel;
  params.SetExactDpi(KeptDpi(dpiX, IEDefaultDpi().X), KeptDpi(dpiY, IEDefaultDpi().Y));
  params.SetImageCount(1);
}

TDpiPair AspectOnlyDpi(double xDensity, double yDensity) {
  // Equal densities mean square pixels, so an empty pair lets the caller fall back to its default.
  if (!(xDensity > 0) || !(yDensity > 0) || xDensity == yDensity) return TDpiPair{};
  const double x = IEDefaultDpi().X;
  // With densities 1:2, Y is twice the default X.
  return TDpiPair{x, x * yDensity / xDensity};
}

double FitHintScale(const TIOParamsVals& params, std::int64_t width, std::int64_t height, std::int32_t orientation) {
  if (params.LoadFitWidth <= 0 || params.LoadFitHeight <= 0 || width <= 0 || height <= 0) return 0;
  const bool turned = orientation >= 5;
  const double across = static_cast<double>(turned ? height : width), down = static_cast<double>(turned ? width : height);
  // The smaller ratio lets the whole picture fit. For example, a 400 x 300 box and 4000 x 3000
  // pixels give 0.1.
  return std::min(params.LoadFitWidth / across, params.LoadFitHeight / down);
}

bool TurnUpright(TIEBitmap& bitmap, TIOParamsVals& params, std::int32_t orientation, TProgressRec& progress) {
  if (!ApplyExifOrientation(bitmap, orientation)) {
    FailLoad(progress, "not enough memory to turn the picture upright");
    return false;
  }
  if (orientation >= 5 && orientation <= 8) {
    // Swapped rather than read from the container, which holds fewer
    // pixels than the picture when the load was reduced.
    std::swap(params.Width, params.Height);
    std::swap(params.OriginalWidth, params.OriginalHeight);
    // The exact resolutions trade axes along with the size.
    params.SetExactDpi(params.ExactDpiY(params.DpiY()), params.ExactDpiX(params.DpiX()));
  }
  return true;
}

std::uint8_t* TAlphaRows::Row(std::int32_t y) { return fBitmap.AlphaChannel()->GetScanLine(y); }

void TAlphaRows::Written(const std::uint8_t* row, std::int32_t width) {
  // Once both flags are false no row can change the outcome, so the scan is skipped.
  if (!fAllOpaque && !fAllZero) return;
  for (std::int32_t x = 0; x < width; ++x) {
    fAllOpaque &= row[x] == 255;
    fAllZero &= row[x] == 0;
  }
}

void TAlphaRows::Finish() {
  if (fAllOpaque || fAllZero) {
    fBitmap.RemoveAlphaChannel(false);
  } else {
    // Mixed values keep the channel and mark it as not full.
    fBitmap.AlphaChannel()->Full = false;
  }
}

TRowsProgress::TRowsProgress(TProgressRec& progress, std::int32_t height)
    : fProgress(progress), fPer(height > 0 ? 100.0 / height : 0) {}

bool TRowsProgress::Row(std::int32_t done) {
  // For example, height 200 gives fPer 0.5, and done = 3 reports 1 percent; fLast starting at -1
  // makes the first call report.
  const auto per = static_cast<std::int32_t>(done * fPer);
  if (fProgress.fOnProgress && per != fLast) fProgress.fOnProgress(fProgress.Sender, per);
  fLast = per;
  return fProgress.Aborting == nullptr || !*fProgress.Aborting;
}

std::size_t TBufferedReader::Read(void* dst, std::size_t n) {
  auto* out = static_cast<std::uint8_t*>(dst);
  std::size_t done = 0;
  while (done < n) {
    if (fPos == fLen) {
      // Large reads skip the buffer.
      if (n - done >= fBuf.size()) {
        const std::int64_t got = fStream.Read(out + done, static_cast<std::int64_t>(n - done));
        // The stream's end (or nothing read) returns a short count.
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
        continue;
      }
      const std::int64_t got = fStream.Read(fBuf.data(), static_cast<std::int64_t>(fBuf.size()));
      if (got <= 0) break;
      fPos = 0;
      fLen = static_cast<std::size_t>(got);
    }
    const std::size_t take = std::min(n - done, fLen - fPos);
    std::memcpy(out + done, fBuf.data() + fPos, take);
    fPos += take;
    done += take;
  }
  return done;
}

bool ReadRestOfStream(TStream& stream, TBigBuffer& out, std::size_t& length, TProgressRec& progress) {
  length = 0;
  // A position past the end clamps to 0; the limit is checked before anything is allocated.
  const std::int64_t left = std::max<std::int64_t>(stream.Size() - stream.Position(), 0);
  if (left > gLoadLimit) {
    FailLoad(progress, "the file is larger than a load may be");
    return false;
  }
  try {
    out = TBigBuffer(static_cast<std::size_t>(left));
  } catch (const std::bad_alloc&) {
    FailLoad(progress, "not enough memory");
    return false;
  }
  std::int64_t got = 0;
  while (got < left) {
    const std::int64_t n = stream.Read(out.data() + got, left - got);
    // A stream that ends early still returns true, with `length` set to what was read.
    if (n <= 0) break;
    got += n;
  }
  length = static_cast<std::size_t>(got);
  return true;
}

namespace {

#if defined(__SSE2__)
// Five pixels per 16-byte shuffle, stepping 15 bytes: the sixteenth byte
// goes back as it came and is written again by the next step.
__attribute__((target("ssse3"))) std::int64_t SwapRedBlueSsse3(const std::uint8_t* src, std::uint8_t* dst,
                                                               std::int64_t pixels) {
  // The shuffle reverses each 3-byte group in the first 15 bytes and leaves byte 15 in place.
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  std::int64_t i = 0;
  // The 16-byte load at 3i must end within 3·pixels bytes. With 6 pixels, i = 0 passes (16 ≤ 18)
  // and i = 5 fails (31 > 18), so 5 pixels are returned and the scalar loop does the last one.
  for (; (i + 5) * 3 + 1 <= pixels * 3; i += 5) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 3 * i), _mm_shuffle_epi8(v, order));
  }
  return i;
}
#endif

}  // namespace

void SwapRedBlue(const std::uint8_t* src, std::uint8_t* dst, std::int64_t pixels) {
  std::int64_t i = 0;
#if defined(__SSE2__)
  // The scalar loop below finishes whatever the vector step leaves, from i on.
  if (VectorLevel() != TVectorLevel::Base) i = SwapRedBlueSsse3(src, dst, pixels);
#endif
  for (; i < pixels; ++i) {
    // All three bytes are read before any is written, so src and dst may be the same.
    const std::uint8_t r = src[3 * i], g = src[3 * i + 1], b = src[3 * i + 2];
    dst[3 * i] = b;
    dst[3 * i + 1] = g;
    dst[3 * i + 2] = r;
  }
}

void SplitAlpha(const std::uint8_t* src, std::int64_t pixels, bool swap, std::uint8_t* dst, std::uint8_t* alpha) {
  // With `swap`, the source's third byte becomes the first.
  const int r = swap ? 2 : 0, b = swap ? 0 : 2;
  for (std::int64_t i = 0; i < pixels; ++i, src += 4, dst += 3) {
    dst[0] = src[r];
    dst[1] = src[1];
    dst[2] = src[b];
    if (alpha != nullptr) alpha[i] = src[3];
  }
}

}  // namespace ie
