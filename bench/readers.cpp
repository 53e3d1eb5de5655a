// Load times of the picture readers (PNG, JPEG, TIFF, GIF, WebP) on large
// pictures in the page cache: our load into the view, as the program loads
// them; the library's own decode of the file into a plain buffer (the
// floor: no container, no parameters, no conversion; for JPEG and PNG both
// candidate interfaces); and the peers that read the format: stb_image,
// Qt's QImageReader and Pillow (timed inside its own process, one run of
// Debian's python3 per benchmark, each load reported as the iteration's
// time).
//
// The pictures are written once by Pillow into $TMPDIR/quennet-bench-pictures
// and kept there for later runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <spng.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <webp/decode.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#if __has_include(<QImageReader>)
#include <QImage>
#include <QImageReader>
#define IE_HAVE_QT 1
#endif

#include "image/iebitmap.h"
#include "io/file_formats.h"
#include "io/imageio.h"
#include "view/image_view.h"
#include "bench_pictures.h"
#include "read_file.h"

namespace {

using namespace ie;
using ie::bench::PicturesDir;
using ie::bench::ReadInto;
using ie::bench::RunPython;
using ie::bench::kMakePictures;

namespace fs = std::filesystem;

// Times Pillow's open and full decode of one file, `n` times, in one
// process; prints one time in seconds per line.
const char* kPillowTimes = R"PY(
import sys, time
from PIL import Image
Image.MAX_IMAGE_PIXELS = None
path, n = sys.argv[1], int(sys.argv[2])
for _ in range(n):
    t = time.perf_counter()
    im = Image.open(path)
    im.load()
    print(time.perf_counter() - t, flush=True)
)PY";

struct TPicture {
  const char* name;
  std::string path;
  std::int64_t pixels = 0;
};

// Loads through the same view and its IO object each iteration, so the timed work is the program's
// own load path; a load that ends in Aborting() skips the benchmark with the reader's own failure
// message, and the break stops further iterations.
void Ours(benchmark::State& state, const TPicture* f) {
  auto view = std::make_unique<TImageView>();
  view->Loaded();
  view->IO()->LoadFromFile(f->path);  // the view has held a picture of this size before
  for (auto _ : state) {
    TImageIO* io = view->IO();
    io->LoadFromFile(f->path);
    // Aborting() is read right after the load, because a failed load is not signalled by a return
    // value here.
    if (io->Aborting()) {
      state.SkipWithError(io->LoadFailure().c_str());
      break;
    }
    // Reading the first scan line keeps the loaded picture observed, so the load cannot be
    // optimised away.
    benchmark::DoNotOptimize(view->IEBitmap()->GetScanLine(0));
  }
  // An iteration-invariant rate multiplies the value by the iteration count and divides by the
  // elapsed time: 24 MP over 5 iterations taking 1 s gives 120 MP/s.
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(f->pixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// ---- The floors: the file read, then the library's decode into one buffer.

bool FloorLibjpeg(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& out) {
  jpeg_decompress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_decompress(&c);
  jpeg_mem_src(&c, file.data(), file.size());
  jpeg_read_header(&c, TRUE);
  // JCS_EXT_BGR is a libjpeg-turbo extension; it gives 3 bytes per pixel in B, G, R order, hence
  // the stride of 3 × width.
  c.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&c);
  const std::size_t stride = 3 * static_cast<std::size_t>(c.output_width);
  out.resize(stride * c.output_height);
  // Row pointers are recomputed from output_scanline on each pass, so a call that returns fewer
  // than n rows is simply continued on the next pass at the right place.
  while (c.output_scanline < c.output_height) {
    JSAMPROW rows[16];
    const unsigned n = std::min(16u, c.output_height - c.output_scanline);
    for (unsigned i = 0; i < n; ++i) rows[i] = out.data() + stride * (c.output_scanline + i);
    jpeg_read_scanlines(&c, rows, n);
  }
  jpeg_finish_decompress(&c);
  jpeg_destroy_decompress(&c);
  return true;
}

// The header is read first for the size; if it fails, ok is false, w and ht stay 0, and the decode
// is skipped.
bool FloorTurbojpeg(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& out) {
  tjhandle h = tjInitDecompress();
  int w = 0, ht = 0, sub = 0, cs = 0;
  bool ok = tjDecompressHeader3(h, file.data(), file.size(), &w, &ht, &sub, &cs) == 0;
  out.resize(3 * static_cast<std::size_t>(w) * ht);
  // Pitch 0 tells TurboJPEG the rows are packed, w × 3 bytes each, matching the buffer's size.
  ok = ok && tjDecompress2(h, file.data(), file.size(), out.data(), w, 0, ht, TJPF_BGR, 0) == 0;
  tjDestroy(h);
  return ok;
}

// As the reader sets it up: chunk checksums checked, the zlib stream's own
// (the same bytes again) not.
bool FloorSpng(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& out) {
  spng_ctx* c = spng_ctx_new(SPNG_CTX_IGNORE_ADLER32);
  spng_set_png_buffer(c, file.data(), file.size());
  std::size_t n = 0;
  // The size query for RGB8 (width × height × 3) sizes the buffer; this floor decodes to RGB
  // order, where the other floors ask for BGR.
  bool ok = spng_decoded_image_size(c, SPNG_FMT_RGB8, &n) == 0;
  out.resize(n);
  ok = ok && spng_decode_image(c, out.data(), n, SPNG_FMT_RGB8, 0) == 0;
  spng_ctx_free(c);
  return ok;
}

// The simplified libpng interface: version must be set before the begin call, and the format
// chosen after it decides the output layout.
bool FloorLibpng(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& out) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, file.data(), file.size())) return false;
  img.format = PNG_FORMAT_BGR;
  // With row stride 0, PNG_IMAGE_SIZE is height × width × 3 for BGR: 4000 × 6000 × 3 = 72,000,000
  // bytes.
  out.resize(PNG_IMAGE_SIZE(img));
  const bool ok = png_image_finish_read(&img, nullptr, out.data(), 0, nullptr) != 0;
  png_image_free(&img);
  return ok;
}

// Opens the path itself, so this floor also counts libtiff's own file reads; each encoded strip is
// decoded into its own slot.
bool FloorTiff(const std::string& path, std::vector<std::uint8_t>& out) {
  TIFF* t = TIFFOpen(path.c_str(), "r");
  if (t == nullptr) return false;
  const tmsize_t strip = TIFFStripSize(t);
  const tstrip_t n = TIFFNumberOfStrips(t);
  // TIFFStripSize is the decoded size of a full strip, so slot s starts at s × strip; with 16 rows
  // per strip on a 6000-wide RGB picture, each slot would be 16 × 18000 = 288,000 bytes.
  out.resize(static_cast<std::size_t>(strip) * n);
  for (tstrip_t s = 0; s < n; ++s) TIFFReadEncodedStrip(t, s, out.data() + static_cast<std::size_t>(strip) * s, strip);
  TIFFClose(t);
  return true;
}

bool FloorWebp(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& out) {
  int w = 0, h = 0;
  // WebPGetInfo reads only the header, for the size that the buffer and the 3 × w stride are built
  // from.
  if (!WebPGetInfo(file.data(), file.size(), &w, &h)) return false;
  out.resize(3 * static_cast<std::size_t>(w) * h);
  return WebPDecodeBGRInto(file.data(), file.size(), out.data(), out.size(), 3 * w) != nullptr;
}

// giflib's input callback: UserData is the pair of the next unread byte and the bytes left; it
// copies at most len, advances the pair, and returns the count, 0 once the file is used up.
int GifRead(GifFileType* g, GifByteType* buf, int len) {
  auto* src = static_cast<std::pair<const std::uint8_t*, std::size_t>*>(g->UserData);
  const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(len), src->second));
  std::memcpy(buf, src->first, static_cast<std::size_t>(n));
  src->first += n;
  src->second -= static_cast<std::size_t>(n);
  return n;
}

// Decodes only the first image, 1 byte per pixel as palette indices with no colour lookup: 2000 ×
// 2000 gives 4,000,000 bytes.
bool FloorGif(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& out) {
  std::pair<const std::uint8_t*, std::size_t> src{file.data(), file.size()};
  int err = 0;
  GifFileType* g = DGifOpen(&src, GifRead, &err);
  if (g == nullptr) return false;
  GifRecordType type;
  bool ok = false;
  while (DGifGetRecordType(g, &type) == GIF_OK && type != TERMINATE_RECORD_TYPE) {
    // An extension's sub-blocks are read until giflib returns a null block, so that the next
    // record type is read from the right place.
    if (type == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* ext;
      DGifGetExtension(g, &code, &ext);
      while (ext != nullptr) DGifGetExtensionNext(g, &ext);
      continue;
    }
    // Any other record, or a failed image descriptor, leaves the loop with ok still false.
    if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(g) != GIF_OK) break;
    out.resize(static_cast<std::size_t>(g->Image.Width) * g->Image.Height);
    ok = true;
    for (int y = 0; y < g->Image.Height && ok; ++y)
      ok = DGifGetLine(g, out.data() + static_cast<std::size_t>(y) * g->Image.Width, g->Image.Width) == GIF_OK;
    break;
  }
  // The file handle is closed on every path that opened it, success or not.
  DGifCloseFile(g, &err);
  return ok;
}

// Both buffers are reused and have been filled once before the timing, as
// ours reuses the view's picture: the floor counts no allocation and no
// first touch of its memory. `readFile` false: the library reads the file
// itself.
template <class Decode>
void Floor(benchmark::State& state, const TPicture* f, Decode decode, bool readFile = true) {
  std::vector<std::uint8_t> file, out;
  if (readFile) ReadInto(f->path, file);
  decode(file, out);
  for (auto _ : state) {
    // The file read is inside the timing, so each floor is read plus decode; ReadInto keeps the
    // buffer's memory while the size stays the same.
    if (readFile) ReadInto(f->path, file);
    if (!decode(file, out)) {
      state.SkipWithError("decode failed");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(f->pixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// stb_image reads the file and allocates a new 3-channel buffer on every iteration, so unlike the
// floors its time includes both; the buffer is freed before the next load.
void Stb(benchmark::State& state, const TPicture* f) {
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
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(f->pixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

#ifdef IE_HAVE_QT
// A new reader per iteration, with the pixel format left to Qt; the QImage is released at the end
// of each iteration.
void QtReader(benchmark::State& state, const TPicture* f) {
  for (auto _ : state) {
    QImageReader reader(QString::fromStdString(f->path));
    QImage img = reader.read();
    if (img.isNull()) {
      state.SkipWithError(reader.errorString().toStdString().c_str());
      break;
    }
    benchmark::DoNotOptimize(img.constBits());
  }
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(f->pixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
#endif

void Pillow(benchmark::State& state, const TPicture* f) {
  // Python runs once, before the loop, for max_iterations loads (5, as registered); its output is
  // parsed one time per iteration.
  const std::string out = RunPython(kPillowTimes, {f->path, std::to_string(state.max_iterations)});
  std::istringstream times(out);
  for (auto _ : state) {
    double t = 0;
    if (!(times >> t)) {
      state.SkipWithError("Pillow did not load the picture");
      break;
    }
    // With UseManualTime, the time reported is Pillow's own perf_counter interval, not the C++
    // loop's; output with too few lines skips the benchmark.
    state.SetIterationTime(t);
  }
  state.counters["MP/s"] = benchmark::Counter(static_cast<double>(f->pixels) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

int main(int argc, char** argv) {
  RegisterInternalFormats();
#ifdef IE_HAVE_QT
  // A limit of 0 turns off QImageReader's allocation limit, which could otherwise refuse the 24 MP
  // pictures.
  QImageReader::setAllocationLimit(0);
#endif
  const std::string dir = PicturesDir();
  fs::create_directories(dir);
  // Writes any picture that is not already in the folder; later runs reuse them.
  RunPython(kMakePictures, {dir});
  // Static, and never resized afterwards, so the element pointers the lambdas capture stay valid
  // while the benchmarks run; pixels is width × height, e.g. 6000 × 4000 = 24,000,000.
  static std::vector<TPicture> pictures = {
      {"jpeg_photo_6000x4000_q90_420", dir + "/photo.jpg", 24000000},
      {"png_photo_6000x4000", dir + "/photo.png", 24000000},
      {"png_screen_6000x4000", dir + "/screen.png", 24000000},
      {"tiff_lzw_photo_6000x4000", dir + "/photo_lzw.tif", 24000000},
      {"tiff_deflate_photo_6000x4000", dir + "/photo_deflate.tif", 24000000},
      {"webp_lossy_photo_6000x4000", dir + "/photo_lossy.webp", 24000000},
      {"webp_lossless_photo_6000x4000", dir + "/photo_lossless.webp", 24000000},
      {"gif_2000x2000", dir + "/photo.gif", 4000000},
  };
  for (const TPicture& p : pictures) {
    const std::string n = p.name;
    const TPicture* f = &p;
    // Every benchmark gets millisecond units and exactly 5 iterations; n is captured by reference,
    // but only while registering.
    auto reg = [&](const std::string& who, auto fn) {
      return benchmark::RegisterBenchmark((n + "/" + who).c_str(), fn)->Unit(benchmark::kMillisecond)->Iterations(5);
    };
    reg("ours", [f](benchmark::State& s) { Ours(s, f); });
    // The text before the first underscore picks the floors: "tiff_lzw_photo_6000x4000" gives
    // "tiff".
    const std::string kind = n.substr(0, n.find('_'));
    if (kind == "jpeg") {
      reg("floor_libjpeg", [f](benchmark::State& s) { Floor(s, f, FloorLibjpeg); });
      reg("floor_turbojpeg", [f](benchmark::State& s) { Floor(s, f, FloorTurbojpeg); });
    } else if (kind == "png") {
      reg("floor_spng", [f](benchmark::State& s) { Floor(s, f, FloorSpng); });
      reg("floor_libpng", [f](benchmark::State& s) { Floor(s, f, FloorLibpng); });
    } else if (kind == "tiff") {
      // Its decode ignores the file buffer, and readFile false skips ReadInto, since libtiff opens
      // the path itself.
      reg("floor_libtiff", [f](benchmark::State& s) {
        Floor(
            s, f, [f](const std::vector<std::uint8_t>&, std::vector<std::uint8_t>& out) { return FloorTiff(f->path, out); },
            false);
      });
    } else if (kind == "webp") {
      reg("floor_libwebp", [f](benchmark::State& s) { Floor(s, f, FloorWebp); });
    } else if (kind == "gif") {
      reg("floor_giflib", [f](benchmark::State& s) { Floor(s, f, FloorGif); });
    }
    // stb_image is measured only on the JPEG, PNG and GIF pictures.
    if (kind == "jpeg" || kind == "png" || kind == "gif") reg("stb", [f](benchmark::State& s) { Stb(s, f); });
#ifdef IE_HAVE_QT
    reg("qt", [f](benchmark::State& s) { QtReader(s, f); });
#endif
    reg("pillow", [f](benchmark::State& s) { Pillow(s, f); })->UseManualTime();
  }
  // Runs after registration, so command-line filters apply to every benchmark registered above.
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
