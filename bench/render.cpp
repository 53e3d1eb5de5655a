// Print rendering speed: the print dialog's page preview and a full page at
// 600 dpi, both of a 6000 x 4000 24-bit picture held as the view holds it,
// against Qt's smooth scaling to the same sizes and a plain streaming pass
// over the pixels. Then the resampler alone at reductions from 1.5x to 20x
// of 24 MP and 100 MP pictures, as Reduce/<ratio>x/<megapixels>MP/ours and
// .../qt, with Reduce/floor/<megapixels>MP one pass over the source.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "image/iebitmap.h"
#include "platform/bitmap.h"
#include "print/print_image.h"
#include "print/resample_ex.h"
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
  explicit TPicture(int w = kW, int h = kH) {
    platform.SetPixelFormat(pf24bit);
    platform.SetSize(w, h);
    for (int y = 0; y < h; ++y) {
      std::uint8_t* row = platform.ScanLine(y);
      for (int x = 0; x < w; ++x) {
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
std::uint64_t OnePass(TPicture& p) {
  const int w = p.image.Width(), h = p.image.Height();
  std::uint64_t sum = 0;
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint64_t*>(p.platform.ScanLine(y));
    for (int i = 0; i < 3 * w / 8; ++i) sum += row[i];
  }
  return sum;
}

void BM_Floor_StreamingPass(benchmark::State& state) {
  TPicture& p = Picture();
  for (auto _ : state) benchmark::DoNotOptimize(OnePass(p));
}
BENCHMARK(BM_Floor_StreamingPass)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

// The pictures of the reduction table, by megapixels, 3:2 like a camera's.
TPicture& PictureOf(int megapixels) {
  static std::map<int, std::unique_ptr<TPicture>> pictures;
  auto& p = pictures[megapixels];
  if (!p) {
    if (megapixels == 24) return Picture();
    const int h = static_cast<int>(std::sqrt(megapixels * 1e6 / 1.5));
    p = std::make_unique<TPicture>(h * 3 / 2, h);
  }
  return *p;
}

// As many threads as the page rendering gives the resampler.
int RenderThreads() {
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
}

int Reduced(int size, double ratio) { return std::max(1, static_cast<int>(size / ratio)); }

void BM_Reduce_Ours(benchmark::State& state, int megapixels, double ratio) {
  TPicture& p = PictureOf(megapixels);
  const int w2 = Reduced(p.image.Width(), ratio), h2 = Reduced(p.image.Height(), ratio);
  for (auto _ : state) {
    // A new destination each time, as Qt's scaling returns a new image.
    TIEBitmap dest(w2, h2, ie24RGB);
    if (!ResampleEx(p.image, dest, RenderThreads())) state.SkipWithError("resample failed");
    benchmark::DoNotOptimize(dest.GetScanLine(0));
  }
}

void BM_Reduce_Floor(benchmark::State& state, int megapixels) {
  TPicture& p = PictureOf(megapixels);
  for (auto _ : state) benchmark::DoNotOptimize(OnePass(p));
}

#ifdef IE_HAVE_QT
QImage QtPicture(QImage::Format format, TPicture& p = Picture()) {
  const int w = p.image.Width(), h = p.image.Height();
  QImage img(w, h, QImage::Format_RGB888);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* s = p.platform.ScanLine(y);
    std::uint8_t* d = img.scanLine(y);
    for (int x = 0; x < w; ++x) {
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

void BM_Reduce_Qt(benchmark::State& state, int megapixels, double ratio) {
  static std::map<int, QImage> pictures;
  QImage& img = pictures[megapixels];
  if (img.isNull()) img = QtPicture(QImage::Format_RGB32, PictureOf(megapixels));
  const int w2 = Reduced(img.width(), ratio), h2 = Reduced(img.height(), ratio);
  for (auto _ : state) {
    QImage out = img.scaled(w2, h2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(out.constBits());
  }
}
#endif

void RegisterReductions() {
  for (const int mp : {24, 100}) {
    // Few runs of the large picture, so that the table takes a minute or so.
    auto setup = [mp](benchmark::internal::Benchmark* b) {
      b->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
      if (mp >= 100)
        b->Iterations(1);
      else
        b->MinTime(0.2);
    };
    const std::string size = std::to_string(mp) + "MP";
    setup(benchmark::RegisterBenchmark(("Reduce/floor/" + size).c_str(), BM_Reduce_Floor, mp));
    for (const char* ratio : {"1.5", "2", "2.5", "3", "4", "5", "8", "12", "20"}) {
      const std::string name = "Reduce/" + std::string(ratio) + "x/" + size;
      const double r = std::stod(ratio);
      setup(benchmark::RegisterBenchmark((name + "/ours").c_str(), BM_Reduce_Ours, mp, r));
#ifdef IE_HAVE_QT
      setup(benchmark::RegisterBenchmark((name + "/qt").c_str(), BM_Reduce_Qt, mp, r));
#endif
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterReductions();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
