// Decode throughput of large BMP files in the page cache: our load path (as
// the program loads them, into a container wrapping a 24-bit platform
// bitmap), stb_image and Qt's QImageReader in the same run, and a plain
// read() of the same file as the floor.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#if __has_include(<QImageReader>)
#include <QImage>
#include <QImageReader>
#define IE_HAVE_QT 1
#endif

#include "common/bmp_writer.h"
#include "common/temp_dir.h"
#include "image/iebitmap.h"
#include "io/file_formats.h"
#include "io/imageio.h"
#include "platform/bitmap.h"
#include "view/image_view.h"
#include "read_file.h"

namespace {

using namespace ie;
using ie::bench::ReadAll;
using ie::bench::ReadInto;

struct TLayoutFile {
  const char* name;
  std::string path;
  std::int64_t bytes = 0;
};

test::TempDir& Dir() {
  static test::TempDir dir;
  return dir;
}

TLayoutFile Make(const char* name, test::TBmpDesc s) {
  TLayoutFile f{name, Dir().File(std::string(name) + ".bmp")};
  const std::vector<std::uint8_t> bytes = test::WriteBmp(s);
  test::WriteFileBytes(f.path, bytes);
  f.bytes = static_cast<std::int64_t>(bytes.size());
  ReadAll(f.path);  // into the page cache
  return f;
}

test::TBmpDesc Desc(std::int32_t w, std::int32_t h, std::int32_t bits, std::uint32_t compression) {
  test::TBmpDesc s;
  s.width = w;
  s.height = h;
  s.bitCount = bits;
  s.compression = compression;
  const std::size_t n = static_cast<std::size_t>(w) * h;
  const std::uint32_t limit = bits <= 8 ? (1u << bits) : bits == 16 ? 65536u : bits == 24 ? (1u << 24) : 0u;
  const bool rle = compression == 1 || compression == 2;
  s.pixels = rle ? test::RunPixels(n, limit, 1) : test::RandomPixels(n, limit, 1);
  if (bits <= 8) s.palette = test::TestPalette(std::size_t{1} << bits);
  if (bits == 1) s.palette = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
  if (compression == 3) {
    s.masks[0] = 0xF800;
    s.masks[1] = 0x07E0;
    s.masks[2] = 0x001F;
  }
  return s;
}

// fresh: a new view for every load, so the pixels land in newly obtained
// memory, as every peer's output does. Otherwise one view for all loads, as
// the program keeps its view: the container's storage is reused.
void Ours(benchmark::State& state, const TLayoutFile* f, bool native, bool fresh) {
  auto view = std::make_unique<TImageView>();
  view->Loaded();
  if (!fresh) {
    // The view has held a picture of this size before.
    view->IO()->SetNativePixelFormat(native);
    view->IO()->LoadFromFile(f->path);
  }
  for (auto _ : state) {
    if (fresh) {
      state.PauseTiming();
      view = std::make_unique<TImageView>();
      view->Loaded();
      view->IO();
      state.ResumeTiming();
    }
    TImageIO* io = view->IO();
    io->SetNativePixelFormat(native);
    io->LoadFromFile(f->path);
    if (io->Aborting() || view->IEBitmap()->Width() == 0) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(view->IEBitmap()->GetScanLine(0));
  }
  state.SetBytesProcessed(state.iterations() * f->bytes);
}

void Stb(benchmark::State& state, const TLayoutFile* f) {
  for (auto _ : state) {
    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load(f->path.c_str(), &w, &h, &n, 3);
    if (px == nullptr) {
      state.SkipWithError(stbi_failure_reason());
      break;
    }
    benchmark::DoNotOptimize(px);
    stbi_image_free(px);
  }
  state.SetBytesProcessed(state.iterations() * f->bytes);
}

#ifdef IE_HAVE_QT
void QtReader(benchmark::State& state, const TLayoutFile* f) {
  QImage::Format format = QImage::Format_Invalid;
  for (auto _ : state) {
    QImageReader reader(QString::fromStdString(f->path));
    QImage img = reader.read();
    if (img.isNull()) {
      state.SkipWithError("QImageReader failed");
      break;
    }
    format = img.format();
    benchmark::DoNotOptimize(img.constBits());
  }
  state.SetLabel(format == QImage::Format_Indexed8 ? "Indexed8"
                 : format == QImage::Format_Mono   ? "Mono"
                 : format == QImage::Format_RGB32  ? "RGB32"
                 : format == QImage::Format_ARGB32 ? "ARGB32"
                 : format == QImage::Format_RGB16  ? "RGB16"
                                                   : std::to_string(int(format)));
  state.SetBytesProcessed(state.iterations() * f->bytes);
}
#endif

// The file read into a buffer filled once before the timing, which counts
// no allocation.
void Floor(benchmark::State& state, const TLayoutFile* f) {
  std::vector<std::uint8_t> buf;
  ReadInto(f->path, buf);
  for (auto _ : state) {
    ReadInto(f->path, buf);
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(state.iterations() * f->bytes);
}

}  // namespace

int main(int argc, char** argv) {
  RegisterInternalFormats();
#ifdef IE_HAVE_QT
  QImageReader::setAllocationLimit(0);  // the 1-bit picture is above Qt's default limit
#endif
  static const TLayoutFile files[] = {
      Make("24bit_6000x4000", Desc(6000, 4000, 24, 0)),
      Make("8bit_6000x4000", Desc(6000, 4000, 8, 0)),
      Make("rle8_6000x4000", Desc(6000, 4000, 8, 1)),
      Make("rle4_6000x4000", Desc(6000, 4000, 4, 2)),
      Make("32bit_6000x4000", Desc(6000, 4000, 32, 0)),
      Make("16bit565_6000x4000", Desc(6000, 4000, 16, 3)),
      Make("1bit_12000x8000", Desc(12000, 8000, 1, 0)),
  };
  for (const TLayoutFile& f : files) {
    const std::string n = f.name;
    const bool paletted = n.rfind("8bit", 0) == 0 || n.rfind("rle", 0) == 0;
    auto reg = [&](const std::string& who, auto fn) {
      benchmark::RegisterBenchmark((n + "/" + who).c_str(), fn)->Unit(benchmark::kMillisecond)->Iterations(5);
    };
    reg("floor_read", [&f](benchmark::State& s) { Floor(s, &f); });
    reg("ours_fresh", [&f](benchmark::State& s) { Ours(s, &f, false, true); });
    reg("ours_view", [&f](benchmark::State& s) { Ours(s, &f, false, false); });
    if (paletted) {
      reg("ours_native_fresh", [&f](benchmark::State& s) { Ours(s, &f, true, true); });
      reg("ours_native_view", [&f](benchmark::State& s) { Ours(s, &f, true, false); });
    }
    reg("stb", [&f](benchmark::State& s) { Stb(s, &f); });
#ifdef IE_HAVE_QT
    reg("qt", [&f](benchmark::State& s) { QtReader(s, &f); });
#endif
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
