// A page to a PDF file: a 6000 x 4000 24-bit picture fit to a printable
// area of 8 x 11 inches at 600 dpi with 1 inch margins, through the
// program's Qt printer (the layout, the nearest-neighbour device pixels,
// strips drawn 1:1), against Qt's own lossless path (QPainter::drawImage of
// the whole picture into the same rectangle). Counters: the file's size and
// the memory the job adds at its peak on top of what is already resident
// (the picture).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "image/iebitmap.h"
#include "platform/bitmap.h"
#include "print/print_image.h"

#if __has_include(<QPdfWriter>)
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "print/qt/qt_printer.h"
#define IE_HAVE_QT 1
#endif

namespace {

#ifdef IE_HAVE_QT
using namespace ie;

constexpr int kW = 6000, kH = 4000, kDpi = 600;
constexpr double kPaperW = 8, kPaperH = 11, kMargin = 1;

// The picture in a 24-bit platform bitmap wrapped by a container, as a load
// leaves it in the view. Two kinds: a regular pattern (long repeats, which
// deflate packs tightly), and a photograph's make-up: smooth gradients with
// a little sensor noise, which no compressor removes.
enum TKind { kPattern = 0, kPhoto = 1 };

struct TPicture {
  TBitmap platform;
  TIEBitmap image;
  QImage qt;  // the same pixels as a Qt program holds them
  explicit TPicture(TKind kind) {
    platform.SetPixelFormat(pf24bit);
    platform.SetSize(kW, kH);
    std::uint32_t noise = 2463534242u;
    for (int y = 0; y < kH; ++y) {
      std::uint8_t* row = platform.ScanLine(y);
      for (int x = 0; x < kW; ++x) {
        if (kind == kPattern) {
          row[3 * x] = static_cast<std::uint8_t>(x * 7 + y);
          row[3 * x + 1] = static_cast<std::uint8_t>(x ^ y);
          row[3 * x + 2] = static_cast<std::uint8_t>(y * 3);
        } else {
          noise ^= noise << 13, noise ^= noise >> 17, noise ^= noise << 5;
          const int n = static_cast<int>(noise & 15) - 8;
          auto px = [&](int v) { return static_cast<std::uint8_t>(std::clamp(v + n, 0, 255)); };
          row[3 * x] = px(40 + x * 160 / kW);
          row[3 * x + 1] = px(60 + y * 150 / kH);
          row[3 * x + 2] = px(200 - (x + y) * 120 / (kW + kH));
        }
      }
    }
    image.EncapsulateTBitmap(&platform, true);
    qt = QImage(kW, kH, QImage::Format_RGB32);
    for (int y = 0; y < kH; ++y) {
      const std::uint8_t* src = platform.ScanLine(y);
      auto* d = reinterpret_cast<QRgb*>(qt.scanLine(y));
      for (int x = 0; x < kW; ++x) d[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
    }
  }
};

TPicture& Picture(std::int64_t kind) {
  static TPicture pattern(kPattern), photo(kPhoto);
  return kind == kPattern ? pattern : photo;
}

double StatusMiB(const char* key) {
  std::ifstream f("/proc/self/status");
  for (std::string line; std::getline(f, line);)
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size())) / 1024.0;
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::string OutFile(const char* name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

// Runs `job` once per iteration; reports the file size and, from the first
// run, the peak memory above what was resident before it.
template <typename F>
void Measure(benchmark::State& state, const std::string& path, F&& job) {
  double extra = -1;
  std::uintmax_t size = 0;
  for (auto _ : state) {
    const bool first = extra < 0;
    double before = 0;
    if (first) {
      // Heap freed by earlier runs goes back first, so that it does not
      // hide what this job takes.
      malloc_trim(0);
      before = StatusMiB("VmRSS:");
      ResetPeak();
    }
    job();
    if (first) extra = StatusMiB("VmHWM:") - before;
    state.PauseTiming();
    size = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  state.counters["file_MiB"] = static_cast<double>(size) / (1 << 20);
  state.counters["peak_extra_MiB"] = extra;
}

void BM_Ours_PdfPage(benchmark::State& state) {
  TPicture& p = Picture(state.range(0));
  // No queue: the printer writes the file itself.
  setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
  TQtPrinter printer;
  const std::string path = OutFile("ie_bench_ours.pdf");
  printer.SetOutputFile(path);
  printer.SetPaper(kPaperW, kPaperH);
  printer.SetResolution(kDpi);
  const TPrintSource src{&p.image, 300, 300, rfFastLinear};
  Measure(state, path, [&] {
    PrintDocument(printer, [&] {
      PrintImage(src, &printer.Canvas(), kMargin, kMargin, kMargin, kMargin, ievpCENTER,
                 iehpCENTER, iesFITTOPAGE, 0, 0, 1);
    });
  });
}
BENCHMARK(BM_Ours_PdfPage)
    ->ArgName("photo")
    ->Arg(kPattern)
    ->Arg(kPhoto)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_Qt_LosslessDrawImage(benchmark::State& state) {
  const QImage& img = Picture(state.range(0)).qt;
  const std::string path = OutFile("ie_bench_qt.pdf");
  // The rectangle the layout gives: 6 x 9 inches inside the margins, the
  // picture fit to 6 x 4 inches and centred.
  const QRect target(kDpi, kDpi + (9 * kDpi - 4 * kDpi) / 2, 6 * kDpi, 4 * kDpi);
  Measure(state, path, [&] {
    QPdfWriter writer(QString::fromStdString(path));
    writer.setResolution(kDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(kPaperW, kPaperH), QPageSize::Inch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    painter.drawImage(target, img);
  });
}
BENCHMARK(BM_Qt_LosslessDrawImage)
    ->ArgName("photo")
    ->Arg(kPattern)
    ->Arg(kPhoto)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef IE_HAVE_QT
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  // The pictures exist before anything is measured.
  Picture(kPattern);
#endif
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
