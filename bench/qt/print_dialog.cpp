// The print dialog as a user feels it, on a 6000 x 4000 24-bit picture:
// a keystroke in a margin edit until the preview is painted, against the same
// refresh done with Qt's smooth scaling; and a double-click until the dialog
// shows its first preview, split into load, dialog creation and first
// preview. Runs under Qt's offscreen platform.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include "app/qt/prn_form2.h"
#include "common/bmp_writer.h"
#include "common/temp_dir.h"
#include "image/iebitmap.h"
#include "io/file_formats.h"
#include "io/imageio.h"
#include "platform/bitmap.h"
#include "print/msg_language.h"
#include "view/image_view.h"
#include "view/qt/image_view_widget.h"

namespace {

using namespace ie;
using Clock = std::chrono::steady_clock;

constexpr int kW = 6000, kH = 4000;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The picture as a 24-bit BMP file, written once.
const std::string& PictureFile() {
  static test::TempDir dir;
  static const std::string path = [] {
    test::TBmpDesc desc;
    desc.width = kW;
    desc.height = kH;
    desc.bitCount = 24;
    desc.pixels.resize(static_cast<size_t>(kW) * kH);
    for (size_t i = 0; i < desc.pixels.size(); ++i)
      desc.pixels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    const std::string p = dir.File("picture.bmp");
    if (!test::WriteFileBytes(p, test::WriteBmp(desc))) std::abort();
    return p;
  }();
  return path;
}

// Shows the dialog for the view's IO object, not modally, and waits until
// it has activated and drawn its first preview.
void OpenDialog(TfiePrnForm2& form, TImageIO& io) {
  form.io = &io;
  form.fDialogsMeasureUnit = io.DialogsMeasureUnit;
  form.SetLanguage(io.MsgLanguage);
  form.SetDialogFont(io.PreviewFont);
  form.fPrintPreviewParams = &io.PrintPreviewParams();
  form.setWindowTitle(QString());
}

void ShowAndPaint(TfiePrnForm2& form) {
  form.show();
  while (form.ComboBox1->currentIndex() < 0) QApplication::processEvents();
  form.ImageView1Widget->repaint();
}

void BM_MarginKeystroke(benchmark::State& state) {
  TImageView view;
  TImageIO* io = view.IO();
  io->LoadFromFile(PictureFile());
  TfiePrnForm2 form;
  OpenDialog(form, *io);
  ShowAndPaint(form);
  int i = 0;
  for (auto _ : state) {
    // Alternating texts, so that every keystroke changes the edit.
    form.Edit2->setText((++i & 1) ? QStringLiteral("1.5") : QStringLiteral("1"));
    form.ImageView1Widget->repaint();
  }
}
BENCHMARK(BM_MarginKeystroke)->Unit(benchmark::kMillisecond)->MinTime(2);

// The same refresh with Qt: the picture (held as a QImage, as a Qt viewer
// keeps it) smoothly scaled to the image's box on a white page, the margin
// frame drawn, and the view painted.
void BM_MarginKeystrokeQtSmooth(benchmark::State& state) {
  TImageView view;
  TImageIO* io = view.IO();
  io->LoadFromFile(PictureFile());
  const QImage picture = ToQImage(*io->IEBitmap());
  TfiePrnForm2 form;
  OpenDialog(form, *io);
  ShowAndPaint(form);
  const TBitmap& ours = *form.ImageView1().Bitmap();
  const QSize pageSize(ours.Width(), ours.Height());
  int i = 0;
  for (auto _ : state) {
    const double margin = (++i & 1) ? 1.5 : 1;
    QImage page(pageSize, QImage::Format_RGB32);
    page.fill(Qt::white);
    const double dpi = pageSize.width() / 8.5;
    const QRectF area(margin * dpi, dpi, pageSize.width() - (margin + 1) * dpi,
                      pageSize.height() - 2 * dpi);
    const QSize fitted = picture.size().scaled(area.size().toSize(), Qt::KeepAspectRatio);
    const QImage scaled = picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter p(&page);
    p.drawImage(QPointF(area.x() + (area.width() - fitted.width()) / 2,
                        area.y() + (area.height() - fitted.height()) / 2),
                scaled);
    p.setPen(Qt::DashLine);
    p.drawRect(area);
    p.end();
    form.ImageView1Widget->repaint();
    benchmark::DoNotOptimize(page.constBits());
  }
}
BENCHMARK(BM_MarginKeystrokeQtSmooth)->Unit(benchmark::kMillisecond)->MinTime(2);

// From the double-click's load to the dialog on screen with its first
// preview painted, in a view that held another picture before.
void BM_DoubleClickToDialog(benchmark::State& state) {
  TImageView view;
  double load = 0, create = 0, preview = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    view.IO()->LoadFromFile(PictureFile());
    const auto t1 = Clock::now();
    auto form = std::make_unique<TfiePrnForm2>();
    OpenDialog(*form, *view.IO());
    const auto t2 = Clock::now();
    ShowAndPaint(*form);
    const auto t3 = Clock::now();
    load += Ms(t1 - t0);
    create += Ms(t2 - t1);
    preview += Ms(t3 - t2);
    state.PauseTiming();
    form.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["load_ms"] = load / n;
  state.counters["create_ms"] = create / n;
  state.counters["preview_ms"] = preview / n;
}
BENCHMARK(BM_DoubleClickToDialog)->Unit(benchmark::kMillisecond)->MinTime(3);

// The resident memory of the process and the heap's bytes in use, in MB.
double ResidentMb() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

double HeapInUseMb() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / 1e6;
}

// The dialog opened on the 24-megapixel picture, shown with its preview,
// cancelled and closed, 100 times after 10 to warm up: how much resident
// memory and heap in use it leaves behind per 100 cycles.
void BM_OpenCancelMemory(benchmark::State& state) {
  TImageView view;
  view.IO()->LoadFromFile(PictureFile());
  const auto cycle = [&] {
    auto form = std::make_unique<TfiePrnForm2>();
    OpenDialog(*form, *view.IO());
    ShowAndPaint(*form);
    form->reject();
    form.reset();
    QApplication::processEvents();
  };
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i) cycle();
    const double rss = ResidentMb(), heap = HeapInUseMb();
    for (int i = 0; i < 100; ++i) cycle();
    state.counters["rss_growth_mb"] = ResidentMb() - rss;
    state.counters["heap_growth_mb"] = HeapInUseMb() - heap;
  }
}
BENCHMARK(BM_OpenCancelMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  RegisterInternalFormats();
  InitMsgLanguages(1033);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
