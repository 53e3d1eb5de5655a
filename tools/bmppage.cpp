// bmppage INPUT --out PAGE.ppm [--paper W,H] [--dpi X[,Y]]
//         [--margins TOP,LEFT,RIGHT,BOTTOM] [--position 0..8] [--size 0..3]
//         [--specified W,H] [--gamma G] [--preview MAXW,MAXH] [--trace FILE]
//
// Loads INPUT the way the program does (through the input/output object,
// into a container that wraps a 24-bit platform bitmap like the view's),
// then prints one page on a raster printer (paper and margins in inches; the
// printable area is the whole paper) and writes it as binary PPM; or, with
// --preview, writes the print dialog's reduced picture of that page.
// Defaults: paper 8.5,11 at 600 dpi, margins 1, position 4 (centre), size 1
// (fit to page), gamma 1. Position p is row p / 3 and column p % 3 of the
// page. Exit status 0 on success, 3 when INPUT did not load, 2 on any other
// error (message on stderr).
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <fstream>
#include <string>
#include <vector>

#include "image/iebitmap.h"
#include "io/bmp_decoder.h"
#include "io/file_formats.h"
#include "io/imageio.h"
#include "platform/bitmap.h"
#include "platform/checked.h"
#include "print/print_layout.h"
#include "print/raster_printer.h"
#include "view/image_view.h"
#include "tool_args.h"

namespace {

// The input did not load: exit status 3, as bmpdecode and bmpprint have it.
struct TLoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using namespace ie;
using tools::Numbers;
using tools::TUsageError;
using tools::WholeNumber;

const tools::TToolInfo kTool{
    "bmppage",
    "usage: bmppage INPUT --out PAGE.ppm [--paper W,H] [--dpi X[,Y]]\n"
    "       [--margins TOP,LEFT,RIGHT,BOTTOM] [--position 0..8] [--size 0..3]\n"
    "       [--specified W,H] [--gamma G] [--preview MAXW,MAXH] [--trace FILE]\n",
    "Prints INPUT on one page of a raster printer, or draws the print dialog's\n"
    "preview of it, and writes it as PPM. See bmppage(1).\n"};

void WritePpm(TBitmap& b, const std::string& path) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << "P6\n" << b.Width() << " " << b.Height() << "\n255\n";
  std::vector<char> rgb(3 * static_cast<std::size_t>(b.Width()));
  for (std::int32_t y = 0; y < b.Height(); ++y) {
    const std::uint8_t* row = b.ScanLine(y);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
      rgb[i] = static_cast<char>(row[i + 2]);
      rgb[i + 1] = static_cast<char>(row[i + 1]);
      rgb[i + 2] = static_cast<char>(row[i]);
    }
    f.write(rgb.data(), static_cast<std::streamsize>(rgb.size()));
  }
  f.close();
  if (!f) throw std::runtime_error("cannot write " + path);
}

// Refuses a bitmap of w x h 24-bit pixels over the load limit, naming its size.
void CheckPictureSize(const char* what, std::int32_t w, std::int32_t h) {
  const auto row = RowLength(w, 24);
  const auto bytes = row ? ImageBytes(*row, h) : std::nullopt;
  if (bytes && *bytes <= kMaxBmpImageBytes) return;
  char text[160];
  std::snprintf(text, sizeof text, "the %s of %d x %d pixels (%.1f GB) is larger than %.1f GB", what,
                w, h, 3.0 * w * h / 1e9, kMaxBmpImageBytes / 1e9);
  throw std::runtime_error(text);
}

struct TOptions {
  std::string input, out, trace;
  std::vector<double> paper{8.5, 11}, dpi{600, 600}, margins{1, 1, 1, 1}, specified{0, 0};
  std::vector<double> preview;
  int position = 4, size = 1;
  double gamma = 1;
};

TOptions Parse(int argc, char** argv) {
  TOptions o;
  tools::ForEachArgument(argc, argv, o.input, {}, [&](const std::string& a, const std::string& v) {
    if (a == "--out") o.out = v;
    else if (a == "--trace") o.trace = v;
    else if (a == "--paper") o.paper = Numbers(a, v, 2);
    else if (a == "--dpi") o.dpi = Numbers(a, v, 2, true);
    else if (a == "--margins") o.margins = Numbers(a, v, 4);
    else if (a == "--specified") o.specified = Numbers(a, v, 2);
    else if (a == "--preview") o.preview = Numbers(a, v, 2);
    else if (a == "--gamma") o.gamma = Numbers(a, v, 1)[0];
    else if (a == "--position") o.position = WholeNumber(a, v, 0, 8);
    else if (a == "--size") o.size = WholeNumber(a, v, 0, 3);
    else throw TUsageError("unknown option " + a);
  });
  if (o.input.empty() || o.out.empty()) throw TUsageError("INPUT and --out are required");
  for (double d : o.dpi)
    if (!(d >= 1 && d <= 100000) || d != static_cast<int>(d))
      throw TUsageError("--dpi: whole numbers from 1 to 100000");
  // The picture is 5 pixels smaller than its bounds: 5 or less leaves none.
  for (double d : o.preview)
    if (!(d >= 6 && d <= 100000) || d != static_cast<int>(d))
      throw TUsageError("--preview: whole numbers from 6 to 100000");
  if (!(o.paper[0] > 0 && o.paper[1] > 0 && o.paper[0] * o.dpi[0] <= 1e5 &&
        o.paper[1] * o.dpi[1] <= 1e5))
    throw TUsageError("--paper: a positive size of at most 100000 device pixels a side");
  return o;
}

int Run(const TOptions& o) {
  if (!o.trace.empty()) TImageIO::SetPrintLogFile(o.trace);
  RegisterInternalFormats();
  TRasterPrinter printer(o.paper[0], o.paper[1], static_cast<int>(o.dpi[0]),
                         static_cast<int>(o.dpi[1]));
  // A page or a preview is a picture like any other: no larger than a load
  // may be. Refused before the picture is read.
  const TPreviewGeometry preview =
      o.preview.empty()
          ? TPreviewGeometry{printer.PageWidth(), printer.PageHeight(), 0, 0}
          : PreviewGeometry(static_cast<std::int32_t>(o.preview[0]),
                            static_cast<std::int32_t>(o.preview[1]), printer.PageWidth(),
                            printer.PageHeight(), printer.GetDeviceCaps(LOGPIXELSX),
                            printer.GetDeviceCaps(LOGPIXELSY));
  CheckPictureSize(o.preview.empty() ? "page" : "preview", preview.Width, preview.Height);

  // Loaded as the program loads: into an image view, which lends the
  // image's resolution to the print.
  TImageView view;
  view.Loaded();
  TImageIO& io = *view.IO();
  try {
    io.LoadFromFile(o.input);
  } catch (const std::exception& e) {
    throw TLoadError(e.what());
  }
  if (io.Aborting()) throw TLoadError(LoadFailureMessage(io, o.input));

  const auto v = static_cast<TIEVerticalPos>(o.position / 3);
  const auto h = static_cast<TIEHorizontalPos>(o.position % 3);
  const auto size = static_cast<TIESize>(o.size);
  const std::vector<double>& m = o.margins;  // top, left, right, bottom
  if (!o.preview.empty()) {
    TBitmap dest;
    io.PreviewPrintImage(dest, static_cast<std::int32_t>(o.preview[0]),
                         static_cast<std::int32_t>(o.preview[1]), &printer, m[1], m[0], m[2], m[3],
                         v, h, size, o.specified[0], o.specified[1], o.gamma);
    WritePpm(dest, o.out);
    return 0;
  }
  PrintDocument(printer, [&] {
    io.PrintImage(&printer.Canvas(), m[1], m[0], m[2], m[3], v, h, size, o.specified[0],
                  o.specified[1], o.gamma);
  });
  WritePpm(*printer.Pages().front(), o.out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  if (const auto rc = tools::ParseCommandLine(kTool, 2, [&] { options = Parse(argc, argv); }))
    return *rc;
  try {
    return Run(options);
  } catch (const TLoadError& e) {
    std::fprintf(stderr, "bmppage: %s\n", e.what());
    return 3;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bmppage: %s\n", e.what());
    return 2;
  }
}
