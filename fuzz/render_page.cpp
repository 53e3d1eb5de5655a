// Fuzzes the print path on a decoded picture: the page preview and a printed
// page, with margins, position, size mode, specified size, gamma, filter and
// resolutions taken from the first bytes and the picture decoded from the rest.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "image/iebitmap.h"
#include "image/iemask.h"
#include "image/ieparams.h"
#include "io/bmp_decoder.h"
#include "io/progress.h"
#include "platform/bitmap.h"
#include "platform/stream.h"
#include "print/print_image.h"
#include "print/raster_printer.h"

namespace {

using namespace ie;

// Small pictures only: the interest is in the layout and the drawing.
constexpr std::int64_t kMaxFuzzPixels = 1 << 18;
constexpr std::size_t kControlBytes = 16;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Ordinary values most of the time, the absurd ones a user can type now and then.
double Inches(std::uint8_t b) {
  static constexpr double kOdd[] = {0, 0.001, -0.001, -3, 1e9, -1e9, 1e30, kInf, -kInf, kNaN};
  if (b >= 246) return kOdd[b - 246];
  return b / 24.0;
}

double Margin(std::uint8_t b) { return b >= 240 ? Inches(b) : (b - 40) / 32.0; }

double Gamma(std::uint8_t b) {
  static constexpr double kOdd[] = {1, 0, -1, 2, 0.5, 1e-9, 1e9, kInf, kNaN};
  return b < 9 ? kOdd[b] : b / 40.0;
}

std::int32_t Dpi(std::uint8_t b) {
  static constexpr std::int32_t kOdd[] = {0, 1, -1, 2, 72, 300, 150, 96};
  return b < 8 ? kOdd[b] : b * 3;
}

bool Decode(const std::uint8_t* data, std::size_t size, bool native, TIEBitmap& bitmap) {
  TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  TIOParamsVals params(nullptr);
  bool aborting = false;
  TProgressRec progress;
  progress.Aborting = &aborting;
  std::unique_ptr<TIEMask> mask;
  DecodeBmpStream(stream, bitmap, 0, params, progress, true, false, mask, true);
  if (aborting) return false;
  if (std::llabs(static_cast<long long>(params.Width) * params.Height) > kMaxFuzzPixels) return false;
  stream.SetPosition(0);
  params.IsNativePixelFormat = native;
  DecodeBmpStream(stream, bitmap, 0, params, progress, false, false, mask, true);
  return !aborting && !bitmap.IsEmpty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kControlBytes) return 0;
  const std::uint8_t* c = data;

  // Where the picture lives: memory, a temporary file, or a platform bitmap
  // that the container wraps, as the image view's does.
  TBitmap platform;
  TIEBitmap image;
  switch (c[10] >> 6) {
    case 1: image.MinFileSize = 0; break;
    case 2:
      platform.SetPixelFormat(pf24bit);
      image.EncapsulateTBitmap(&platform, true);
      break;
    default: break;
  }
  if (!Decode(data + kControlBytes, size - kControlBytes, (c[6] & 0x80) != 0, image)) return 0;

  TPrintSource src;
  src.Image = &image;
  src.DpiX = Dpi(c[11]);
  src.DpiY = Dpi(c[12]);
  static constexpr TResampleFilter kFilters[] = {rfFastLinear, rfNone, rfProjectBW, rfProjectWB};
  src.FilterOnSubsampling = kFilters[c[10] & 3];

  const double left = Margin(c[0]), top = Margin(c[1]), right = Margin(c[2]), bottom = Margin(c[3]);
  const int vpos = c[4] % 4, hpos = c[5] % 4, sizeMode = (c[6] & 0x7F) % 5;
  const double specW = Inches(c[7]), specH = Inches(c[8]), gamma = Gamma(c[9]);

  static constexpr int kPrinterDpi[] = {50, 72, 100, 37};
  const double paperW = 1 + (c[15] & 7), paperH = 1 + ((c[15] >> 3) & 7);
  TRasterPrinter printer(paperW, paperH, kPrinterDpi[c[15] >> 6], kPrinterDpi[(c[14] >> 6)]);

  TBitmap preview;
  PreviewPrintImage(src, preview, c[13] * 2, (c[14] & 0x3F) * 8, &printer, left, top, right, bottom,
                    vpos, hpos, sizeMode, specW, specH, gamma);

  printer.BeginDoc();
  PrintImage(src, &printer.Canvas(), left, top, right, bottom, vpos, hpos, sizeMode, specW, specH,
             gamma);
  printer.EndDoc();

  // Touch every pixel drawn, so the sanitizers see any byte left undefined.
  unsigned sum = 0;
  for (std::int32_t y = 0; y < preview.Height(); ++y)
    for (std::int32_t i = 0; i < preview.RowBytes(); ++i) sum += preview.ScanLine(y)[i];
  for (const auto& page : printer.Pages())
    for (std::int32_t y = 0; y < page->Height(); ++y) sum += page->ScanLine(y)[0];
  if (sum == 0xFFFFFFFFu) std::abort();  // keeps the sum alive
  return 0;
}
