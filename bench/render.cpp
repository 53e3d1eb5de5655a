// Print rendering speed: the print dialog's page preview and a full page at
// 600 dpi, both of a 6000 x 4000 24-bit picture held as the view holds it,
// against Qt's smooth scaling to the same sizes and a plain streaming pass
// over the pixels.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "image/iebitmap.h"
#include "platform/bitmap.h"
#include "print/print_image.h"
#include "print/raster_printer.h"

#if __has_include(<QImage>)
#include <QImage>
#define IE_HAVE_QT 1
#endif

namespace {

using namespace ie;

constexpr int kW = 6000, kH = 4000;

// The picture in a 24-bit platform bitmap wrapped by a container, as a load
// leaves it in the view.
struct TPicture {
  TBitmap platform;
  TIEBitmap image;
  TPicture() {
    platform.SetPixelFormat(pf24bit);
    platform.SetSize(kW, kH);
    for (int y = 0; y < kH; ++y) {
      std::uint8_t* row = platform.ScanLine(y);
      for (int x = 0; x < kW; ++x) {
        row[3 * x] = static_cast<std::uint8_t>(x * 7 + y);
        row[3 * x + 1] = static_cast<std::uint8_t>(x ^ y);
        row[3 * x + 2] = static_cast<std::uint8_t>(y * 3);
      }
    }
    image.EncapsulateTBitmap(&platform, true);
  }
};

TPicture& Picture() {
  static TPicture p;
  return p;
}

// Peak resident memory since the last reset, in MiB.
double PeakMiB() {
  std::ifstream f("/proc/self/status");
  for (std::string line; std::getline(f, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
double ResidentMiB() {
  std::ifstream f("/proc/self/status");
  for (std::string line; std::getline(f, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

void BM_Ours_Preview(benchmark::State& state) {
  TPicture& p = Picture();
  TRasterPrinter printer(8.5, 11, 600, 600);
  const TPrintSource src{&p.image, 300, 300, rfFastLinear};
  TBitmap dest;
  for (auto _ : state) {
    PreviewPrintImage(src, dest, 309, 328, &printer, 1, 1, 1, 1, ievpCENTER, iehpCENTER,
                      iesFITTOPAGE, 0, 0, 1);
    benchmark::DoNotOptimize(dest.ScanLine(100));
  }
}
BENCHMARK(BM_Ours_Preview)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

void BM_Ours_FullPage(benchmark::State& state) {
  TPicture& p = Picture();
  TRasterPrinter printer(8, 11, 600, 600);
  const TPrintSource src{&p.image, 300, 300, rfFastLinear};
  printer.BeginDoc();
  // Memory the first rendering of the process adds on top of the picture
  // and the page (later ones reuse heap memory that is already resident).
  static double firstExtra = -1;
  for (auto _ : state) {
    const bool first = firstExtra < 0;
    const double before = first ? ResidentMiB() : 0;
    if (first) ResetPeak();
    PrintImage(src, &printer.Canvas(), 1, 1, 1, 1, ievpCENTER, iehpCENTER, iesFITTOPAGE, 0, 0, 1);
    if (first) firstExtra = PeakMiB() - before;
  }
  printer.EndDoc();
  state.counters["first_extra_MiB"] = firstExtra;
}
BENCHMARK(BM_Ours_FullPage)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// The floor: one read of every pixel byte.
void BM_Floor_StreamingPass(benchmark::State& state) {
  TPicture& p = Picture();
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (int y = 0; y < kH; ++y) {
      const auto* row = reinterpret_cast<const std::uint64_t*>(p.platform.ScanLine(y));
      for (int i = 0; i < 3 * kW / 8; ++i) sum += row[i];
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_Floor_StreamingPass)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

#ifdef IE_HAVE_QT
QImage QtPicture(QImage::Format format) {
  TPicture& p = Picture();
  QImage img(kW, kH, QImage::Format_RGB888);
  for (int y = 0; y < kH; ++y) {
    const std::uint8_t* s = p.platform.ScanLine(y);
    std::uint8_t* d = img.scanLine(y);
    for (int x = 0; x < kW; ++x) {
      d[3 * x] = s[3 * x + 2];
      d[3 * x + 1] = s[3 * x + 1];
      d[3 * x + 2] = s[3 * x];
    }
  }
  return format == QImage::Format_RGB888 ? img : img.convertToFormat(format);
}

// The same sizes the preview and the page get: 191 x 127 and 3600 x 2400.
void BM_Qt_SmoothScale(benchmark::State& state) {
  const auto format = state.range(0) == 32 ? QImage::Format_RGB32 : QImage::Format_RGB888;
  const QImage img = QtPicture(format);
  const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
  for (auto _ : state) {
    QImage out = img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(out.constBits());
  }
}
BENCHMARK(BM_Qt_SmoothScale)
    ->ArgNames({"bits", "w", "h"})
    ->Args({32, 191, 127})
    ->Args({24, 191, 127})
    ->Args({32, 3600, 2400})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
