// bmpprint INPUT [--printer QUEUE | --pdf FILE] [--paper W,H] [--dpi N]
//          [--margins TOP,LEFT,RIGHT,BOTTOM] [--position 0..8] [--size 0..3]
//          [--specified W,H] [--gamma G] [--copies N] [--list]
//
// Loads INPUT the way the program does and prints one page through the
// program's own printer: the default CUPS queue (or QUEUE), or with --pdf a
// PDF file; with no queue at all, the PDF file in the documents folder that
// the program would write. Paper in inches (default: the queue's own),
// resolution in dots per inch (default: the printer's). The other options
// are those of the print dialog, as in bmppage. --list prints the queues,
// the default first, and nothing else.
// Exit status 0 when the job was accepted, 3 when INPUT did not load, 2 on
// any other error (message on stderr). Needs no display.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "io/file_formats.h"
#include "io/imageio.h"
#include "print/msg_language.h"
#include "print/qt/qt_printer.h"
#include "view/image_view.h"
#include "tool_args.h"

namespace {

using namespace ie;
using tools::Numbers;
using tools::TUsageError;
using tools::WholeNumber;

struct TLoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct TOptions {
  std::string input, printer, pdf;
  std::vector<double> paper, margins{1, 1, 1, 1}, specified{0, 0};
  int dpi = 0, position = 4, size = 1, copies = 1;
  double gamma = 1;
  bool list = false;
};

TOptions Parse(int argc, char** argv) {
  TOptions o;
  tools::ForEachArgument(argc, argv, o.input, {"--list"}, [&](const std::string& a,
                                                              const std::string& v) {
    if (a == "--list") o.list = true;
    else if (a == "--printer") o.printer = v;
    else if (a == "--pdf") o.pdf = v;
    else if (a == "--paper") o.paper = Numbers(a, v, 2);
    else if (a == "--dpi") o.dpi = WholeNumber(a, v, 1, 10000);
    else if (a == "--margins") o.margins = Numbers(a, v, 4);
    else if (a == "--specified") o.specified = Numbers(a, v, 2);
    else if (a == "--gamma") o.gamma = Numbers(a, v, 1)[0];
    else if (a == "--position") o.position = WholeNumber(a, v, 0, 8);
    else if (a == "--size") o.size = WholeNumber(a, v, 0, 3);
    else if (a == "--copies") o.copies = WholeNumber(a, v, 1, 999);
    else throw TUsageError("unknown option " + a);
  });
  if (o.list) return o;
  if (o.input.empty()) throw TUsageError("INPUT is required");
  if (!o.printer.empty() && !o.pdf.empty()) throw TUsageError("--printer and --pdf exclude each other");
  const double dpi = o.dpi > 0 ? o.dpi : 600;
  if (!o.paper.empty() && !(o.paper[0] > 0 && o.paper[1] > 0 && o.paper[0] * dpi <= 1e5 &&
                            o.paper[1] * dpi <= 1e5))
    throw TUsageError("--paper: a positive size of at most 100000 device pixels a side");
  return o;
}

int Run(const TOptions& o) {
  TQtPrinter printer;
  if (o.list) {
    if (!printer.QueueName().empty())
      for (const std::string& name : printer.Printers()) std::printf("%s\n", name.c_str());
    return 0;
  }
  if (!o.printer.empty()) {
    const std::vector<std::string> queues =
        printer.QueueName().empty() ? std::vector<std::string>{} : printer.Printers();
    int index = -1;
    for (std::size_t i = 0; i < queues.size(); ++i)
      if (queues[i] == o.printer) index = static_cast<int>(i);
    if (index < 0) throw std::runtime_error("no print queue named \"" + o.printer + "\"");
    printer.SetPrinterIndex(index);
  }
  if (!o.pdf.empty()) printer.SetOutputFile(o.pdf);
  if (!o.paper.empty()) printer.SetPaper(o.paper[0], o.paper[1]);
  if (o.dpi > 0) printer.SetResolution(o.dpi);
  printer.Copies = o.copies;
  printer.OnFileWritten = [](const std::string& path) { std::printf("%s\n", path.c_str()); };

  RegisterInternalFormats();
  // Loaded as the program loads: into an image view, which lends the
  // image's resolution to the print.
  TImageView view;
  view.Loaded();
  TImageIO& io = *view.IO();
  // A picture fitted to the page is decoded no larger than the page needs.
  if (o.size == iesFITTOPAGE) io.FitLoadsToPage(printer, o.margins[1], o.margins[0], o.margins[2], o.margins[3]);
  try {
    io.LoadFromFile(o.input);
  } catch (const std::exception& e) {
    throw TLoadError(e.what());
  }
  if (io.Aborting()) throw TLoadError(LoadFailureMessage(io, o.input));

  const auto v = static_cast<TIEVerticalPos>(o.position / 3);
  const auto h = static_cast<TIEHorizontalPos>(o.position % 3);
  const std::vector<double>& m = o.margins;  // top, left, right, bottom
  PrintDocument(printer, [&] {
    io.PrintImage(&printer.Canvas(), m[1], m[0], m[2], m[3], v, h, static_cast<TIESize>(o.size),
                  o.specified[0], o.specified[1], o.gamma);
  });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  try {
    options = Parse(argc, argv);
  } catch (const TUsageError& e) {
    std::fprintf(stderr, "bmpprint: %s\n", e.what());
    std::fprintf(stderr,
                 "usage: bmpprint INPUT [--printer QUEUE | --pdf FILE] [--paper W,H] [--dpi N]\n"
                 "       [--margins TOP,LEFT,RIGHT,BOTTOM] [--position 0..8] [--size 0..3]\n"
                 "       [--specified W,H] [--gamma G] [--copies N] [--list]\n");
    return 2;
  }
  // Printing needs Qt's print support but no screen.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Imprimir Quennet BitMaps"));
  try {
    return Run(options);
  } catch (const TLoadError& e) {
    std::fprintf(stderr, "bmpprint: %s\n", e.what());
    return 3;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bmpprint: %s\n", e.what());
    return 2;
  }
}
