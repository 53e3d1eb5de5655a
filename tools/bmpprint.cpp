// bmpprint INPUT... [--printer QUEUE | --pdf FILE|-] [--paper W,H] [--dpi N]
//          [--margins TOP,LEFT,RIGHT,BOTTOM] [--position 0..8] [--size 0..3]
//          [--specified W,H] [--gamma G] [--copies N] [--title TITLE]
//          [--borderless] [-o NAME=VALUE]... [--list]
//          [--grid COLUMNSxROWS | --photo-size W,H|NAME] [--fill fit|crop]
//          [--repeat N] [--gap LENGTH] [--cut-marks]
//
// Loads each INPUT the way the program does and prints it on a page of its
// own, in order, as one job, through the program's own printer: the default
// CUPS queue (or QUEUE), or with --pdf a PDF file ("-": standard output,
// never a terminal); with no queue at all, the PDF file in the documents
// folder that the program would write. Every INPUT is checked before
// anything is sent, so a bad one prints nothing; then the pictures are
// loaded one page at a time. Paper in inches (default: the queue's own),
// resolution in dots per inch (default: the printer's). The other options
// are those of the print dialog, as in bmppage, and hold for every page.
// --borderless takes the queue's borderless variant of the paper; -o passes
// an option to the queue as lp's -o does (sides=two-sided-long-edge,
// print-color-mode=monochrome, media-type=..., print-quality=...). A job
// for a queue prints its request id as lp does.
// --grid and --photo-size put several pictures on a sheet: a grid of equal
// cells inside the margins, or cells of a photo size (as many as fit,
// turned when more fit so; NAME is one of 2x3, 3.5x5, 4x6, 5x7, 8x10,
// 9x13, 10x15, 13x18, id, 2x2), each picture fitted to its cell or
// cropped to fill it, --repeat times, --gap apart, with --cut-marks at
// the cells' corners. Lengths (--paper, --margins, --photo-size, --gap)
// are inches, or carry a unit: 35mm, 10cm, 72pt, 4in.
// --list prints the queues, the default first, and nothing else. On a
// terminal, standard error shows the pages and rows as they are drawn.
// Exit status 0 when the job was accepted, 3 when an INPUT did not load, 2
// on any other error (message on stderr). Needs no display. SIGTERM, SIGHUP
// and SIGINT end a job cleanly: nothing of it is left, and the tool ends by
// the signal.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "app/print_files.h"
#include "image/iefilebuffer.h"
#include "image/iesettings.h"
#include "io/file_formats.h"
#include "io/imageio.h"
#include "platform/runtime_dir.h"
#include "platform/termination.h"
#include "print/dialog_notes.h"
#include "print/msg_language.h"
#include "print/print_image.h"
#include "print/print_layout.h"
#include "print/sheet_layout.h"
#include "print/sheet_print.h"
#include "print/qt/pdf_files.h"
#include "print/qt/qt_printer.h"
#include "view/image_view.h"
#include "tool_args.h"

namespace {

using namespace ie;
using tools::Numbers;
using tools::TUsageError;
using tools::WholeNumber;

const tools::TToolInfo kTool{
    "bmpprint",
    "usage: bmpprint INPUT... [--printer QUEUE | --pdf FILE|-] [--paper W,H] [--dpi N]\n"
    "       [--margins TOP,LEFT,RIGHT,BOTTOM] [--position 0..8] [--size 0..3]\n"
    "       [--specified W,H] [--gamma G] [--copies N] [--title TITLE]\n"
    "       [--borderless] [-o NAME=VALUE]... [--list]\n"
    "       [--grid COLUMNSxROWS | --photo-size W,H|NAME] [--fill fit|crop]\n"
    "       [--repeat N] [--gap LENGTH] [--cut-marks]\n",
    "Prints each INPUT on a page of its own, as one job, as the program does: to\n"
    "the default print queue, or QUEUE, or the PDF file FILE (- for standard\n"
    "output); with --grid or --photo-size, several on a sheet. Lengths are\n"
    "inches or carry a unit (35mm, 10cm, 72pt). --list shows the queues. See\n"
    "bmpprint(1).\n"};

struct TLoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct TOptions {
  std::vector<std::string> inputs;
  std::string printer, pdf, title;
  std::vector<double> paper, margins{1, 1, 1, 1}, specified{0, 0};
  std::vector<std::string> queueOptions;
  int dpi = 0, position = 4, size = 1, copies = 0;  // copies 0: the queue's default
  double gamma = 1;
  bool list = false, borderless = false;
  // Several pictures a sheet; Kind skOnePerPage: one a page.
  TSheetLayout sheet;
  bool sheetChoices = false;  // --fill, --repeat, --gap or --cut-marks given
  std::string layoutText;     // "--grid 3x4", as given, for messages
  // As given, for messages.
  std::string paperText, marginsText = "1,1,1,1", specifiedText;
};

std::string Whole(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", v);
  return text;
}

// Sizes in inches beyond this are slips (a unit or an exponent typed wrong):
// 1000 inches is 25 metres.
constexpr double kMaxInches = 1000;

// --grid COLUMNSxROWS, each 1 to 100.
void ParseGrid(TOptions& o, const std::string& v) {
  if (o.sheet.Kind == skPhotoSize) throw TUsageError("--grid and --photo-size exclude each other");
  const std::size_t x = v.find_first_of("xX");
  if (x == std::string::npos) throw TUsageError("--grid: COLUMNSxROWS expected, not \"" + v + "\"");
  o.sheet.Kind = skGrid;
  o.layoutText = "--grid " + v;
  o.sheet.Columns = WholeNumber("--grid columns", v.substr(0, x), 1, 100);
  o.sheet.Rows = WholeNumber("--grid rows", v.substr(x + 1), 1, 100);
}

// --photo-size W,H (lengths) or the name of a standard size.
void ParsePhotoSize(TOptions& o, const std::string& v) {
  if (o.sheet.Kind == skGrid) throw TUsageError("--grid and --photo-size exclude each other");
  o.sheet.Kind = skPhotoSize;
  o.layoutText = "--photo-size " + v;
  if (const std::optional<TPhotoSize> named = PhotoSizeNamed(v)) {
    o.sheet.PhotoWidth = named->Width;
    o.sheet.PhotoHeight = named->Height;
    return;
  }
  if (v.find(',') == std::string::npos) {
    std::string names;
    for (const TPhotoSize& s : PhotoSizes()) {
      names += names.empty() ? "" : ", ";
      names += s.Name;
    }
    throw TUsageError("--photo-size: W,H or one of " + names + ", not \"" + v + "\"");
  }
  const std::vector<double> size = tools::Lengths("--photo-size", v, 2);
  if (!(size[0] > 0 && size[0] <= kMaxInches && size[1] > 0 && size[1] <= kMaxInches))
    throw TUsageError("--photo-size " + v + ": a width and height above 0, at most 1000 inches");
  o.sheet.PhotoWidth = size[0];
  o.sheet.PhotoHeight = size[1];
}

TOptions Parse(int argc, char** argv) {
  TOptions o;
  tools::ForEachArgument(argc, argv, o.inputs, {"--list", "--borderless", "--cut-marks"}, [&](const std::string& a,
                                                                                              const std::string& v) {
    if (a == "--list") o.list = true;
    else if (a == "--borderless") o.borderless = true;
    else if (a == "--grid") ParseGrid(o, v);
    else if (a == "--photo-size") ParsePhotoSize(o, v);
    else if (a == "--fill") {
      if (v != "fit" && v != "crop") throw TUsageError("--fill: fit or crop, not \"" + v + "\"");
      o.sheet.Fill = v == "crop" ? sfCrop : sfFit;
      o.sheetChoices = true;
    } else if (a == "--repeat") o.sheet.Copies = WholeNumber(a, v, 1, 999), o.sheetChoices = true;
    else if (a == "--gap") {
      o.sheet.Gap = tools::Lengths(a, v, 1)[0];
      if (!(o.sheet.Gap >= 0 && o.sheet.Gap <= kMaxInches))
        throw TUsageError("--gap " + v + ": from 0 to 1000 inches");
      o.sheetChoices = true;
    } else if (a == "--cut-marks") o.sheet.CutMarks = true, o.sheetChoices = true;
    else if (a == "--title") o.title = v;
    else if (a == "-o") {
      if (!IsQueueOption(v)) throw TUsageError("-o: NAME=VALUE expected, not \"" + v + "\"");
      o.queueOptions.push_back(v);
    }
    else if (a == "--printer") o.printer = v;
    else if (a == "--pdf") o.pdf = v;
    else if (a == "--paper") o.paper = tools::Lengths(a, v, 2), o.paperText = v;
    else if (a == "--dpi") o.dpi = WholeNumber(a, v, 1, 10000);
    else if (a == "--margins") o.margins = tools::Lengths(a, v, 4), o.marginsText = v;
    else if (a == "--specified") o.specified = Numbers(a, v, 2), o.specifiedText = v;
    else if (a == "--gamma") o.gamma = Numbers(a, v, 1)[0];
    else if (a == "--position") o.position = WholeNumber(a, v, 0, 8);
    else if (a == "--size") o.size = WholeNumber(a, v, 0, 3);
    else if (a == "--copies") o.copies = WholeNumber(a, v, 1, 999);
    else throw TUsageError("unknown option " + a);
  });
  if (o.list) return o;
  if (o.inputs.empty()) throw TUsageError("INPUT is required");
  if (o.sheetChoices && o.sheet.Kind == skOnePerPage)
    throw TUsageError("--fill, --repeat, --gap and --cut-marks need --grid or --photo-size");
  if (o.pdf == "-" && ::isatty(STDOUT_FILENO))
    throw TUsageError("--pdf -: standard output is a terminal; redirect it to a file or a pipe");
  if (!o.printer.empty() && !o.pdf.empty()) throw TUsageError("--printer and --pdf exclude each other");
  for (const double m : o.margins)
    if (!(m >= 0 && m <= kMaxInches))
      throw TUsageError("--margins " + o.marginsText + ": each from 0 to 1000 inches");
  if (o.size == iesSPECIFIEDSIZE && o.specifiedText.empty())
    throw TUsageError("--size 3 needs --specified W,H");
  for (const double d : o.specified)
    if (!o.specifiedText.empty() && !(d > 0 && d <= kMaxInches))
      throw TUsageError("--specified " + o.specifiedText +
                        ": a width and height above 0, at most 1000 inches");
  if (!o.paper.empty()) {
    // Less than a point (the PDF's unit) is no paper.
    if (!(o.paper[0] >= 1.0 / 72 && o.paper[1] >= 1.0 / 72))
      throw TUsageError("--paper " + o.paperText + ": each side at least 1/72 inch");
    const double dpi = o.dpi > 0 ? o.dpi : 600;
    if (!PageSizeAllowed(o.paper[0] * dpi, o.paper[1] * dpi))
      throw TUsageError("--paper " + o.paperText + ": " + Whole(o.paper[0] * dpi) + " x " +
                        Whole(o.paper[1] * dpi) + " device pixels at " + Whole(dpi) +
                        " dpi; a page has at most " + std::to_string(kMaxPageSide) +
                        " a side and 2^32 in all");
  }
  return o;
}

// Pages and rows on standard error, on one line that is rewritten, when
// it is a terminal; nothing otherwise.
class TProgress {
 public:
  explicit TProgress(std::size_t pages) : fPages(pages), fShown(::isatty(STDERR_FILENO)) {}
  ~TProgress() { Done(); }
  // Ends the line, so that what follows starts on a line of its own.
  void Done() {
    if (fShown && fPage > 0) std::fprintf(stderr, "\n");
    fShown = false;
  }
  void Page(std::size_t page) {
    fPage = page;
    Rows(0, 0);
  }
  void Rows(std::int64_t rows, std::int64_t total) {
    if (!fShown) return;
    std::fprintf(stderr, "\rpage %zu of %zu", fPage, fPages);
    if (total > 0)
      std::fprintf(stderr, ", rows %lld of %lld", static_cast<long long>(rows),
                   static_cast<long long>(total));
    std::fprintf(stderr, "\033[K");
    std::fflush(stderr);
  }

 private:
  std::size_t fPages, fPage = 0;
  bool fShown;
};

// Loads `name` into the view as the program loads: at full size, so that
// the page is the one bmppage and the dialog's preview draw (a reduced
// JPEG decode gives other pixels); TLoadError naming it and the reason
// when no picture comes of it.
void Load(TImageView& view, const std::string& name) {
  TImageIO& io = *view.IO();
  try {
    io.LoadFromFile(name);
  } catch (const std::exception& e) {
    throw TLoadError(e.what());
  }
  if (!HasLoadedPicture(io)) throw TLoadError(LoadFailureMessage(io, name));
}

std::string Inches(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

// Margins that leave no room on the printer's page would print blank pages.
void CheckRoom(const TOptions& o, const TPrinter& printer) {
  const double w = PageInches(printer.PageWidth(), printer.GetDeviceCaps(LOGPIXELSX));
  const double h = PageInches(printer.PageHeight(), printer.GetDeviceCaps(LOGPIXELSY));
  const std::vector<double>& m = o.margins;  // top, left, right, bottom
  if (!(w - m[1] - m[2] > 0 && h - m[0] - m[3] > 0))
    throw std::runtime_error("--margins " + o.marginsText + ": no room left on the page of " +
                             Inches(w) + " x " + Inches(h) + " inches");
}

// A page is not reported as printed when nothing of its picture would be
// on it: laid out as PrintImage lays it out, the picture must cover at
// least one device pixel of the page.
void CheckSomethingPrints(TImageIO& io, const std::string& name, const TOptions& o,
                          TPrinter& printer) {
  const std::vector<double>& m = o.margins;
  const TInchRect box =
      io.PrintedBox(&printer, m[1], m[0], m[2], m[3], static_cast<TIEVerticalPos>(o.position / 3),
                    static_cast<TIEHorizontalPos>(o.position % 3), static_cast<TIESize>(o.size),
                    o.specified[0], o.specified[1]);
  const TDeviceRect r =
      DeviceRect(printer.GetDeviceCaps(LOGPIXELSX), printer.GetDeviceCaps(LOGPIXELSY), box);
  const std::int64_t x0 = r.X, y0 = r.Y, x1 = x0 + r.Width, y1 = y0 + r.Height;
  if (r.Width >= 1 && r.Height >= 1 && x0 < printer.PageWidth() && y0 < printer.PageHeight() &&
      x1 > 0 && y1 > 0) {
    // Printed, but not whole: the printer cuts what lies beyond its area.
    if (PrintedBoxIsCut(box, printer))
      std::fprintf(stderr, "bmpprint: warning: \"%s\": %s\n", name.c_str(), DialogNote(dnCut, msEnglish).c_str());
    return;
  }
  throw std::runtime_error("\"" + name + "\" would print nothing: laid out as asked, it covers " +
                           std::to_string(r.Width) + " x " + std::to_string(r.Height) +
                           " device pixels at " + std::to_string(r.X) + "," + std::to_string(r.Y) +
                           ", none of them on the page of " + std::to_string(printer.PageWidth()) +
                           " x " + std::to_string(printer.PageHeight()));
}

int Run(const TOptions& o) {
  // A PDF file needs no scheduler, and a named queue no list of them: the
  // printer asks nothing until told which.
  TQtPrinter printer(o.list || (o.pdf.empty() && o.printer.empty()));
  if (o.list) {
    if (!printer.QueueName().empty()) {
      for (const std::string& name : printer.Printers()) std::printf("%s\n", name.c_str());
      return 0;
    }
    // No queue to show: a scheduler that cannot be reached is an error, one
    // that has none is said.
    if (!SchedulerIsThere()) throw std::runtime_error(NoQueueReason());
    std::fprintf(stderr, "bmpprint: %s\n", NoQueueReason().c_str());
    return 0;
  }
  if (!o.printer.empty() && !printer.UseQueue(o.printer)) {
    // Without a scheduler to ask, whether the queue exists is unknown: the
    // cause alone is said.
    throw std::runtime_error(SchedulerIsThere() ? "no print queue named \"" + o.printer + "\""
                                                : NoQueueReason());
  }
  if (!o.pdf.empty()) printer.SetOutputFile(o.pdf);
  if (!o.paper.empty()) printer.SetPaper(o.paper[0], o.paper[1]);
  if (o.borderless) printer.UseBorderless();
  if (o.dpi > 0) printer.SetResolution(o.dpi);
  if (o.copies > 0) printer.SetCopies(o.copies);
  printer.SetJobOptions(o.queueOptions);
  printer.Title = o.title.empty() ? JobTitle(o.inputs) : o.title;
  printer.OnFileWritten = [&](const std::string& path) {
    std::printf("%s\n", path.c_str());
    // Not asked for: say why the page is a file rather than on a queue.
    if (o.pdf.empty()) std::fprintf(stderr, "bmpprint: %s: the page was saved as a PDF file\n", NoQueueReason().c_str());
  };
  printer.OnJobQueued = [&](const std::string& id) {
    if (!id.empty()) std::printf("request id is %s (1 file(s))\n", id.c_str());
    // Accepted, but it will wait: say so, and why.
    if (const TQueueState state = printer.QueueStatus(); state.Stopped) {
      const std::string why = state.Reason.empty() ? "" : " (" + state.Reason + ")";
      std::fprintf(stderr, "bmpprint: the queue \"%s\" is stopped%s: the job waits there until it is started again\n",
                   printer.QueueName().c_str(), why.c_str());
    }
  };

  CheckRoom(o, printer);
  // A layout that cannot be made on the printer's page is refused before
  // any picture is read.
  const std::vector<double>& m = o.margins;  // top, left, right, bottom
  std::optional<TSheetJob> sheets;
  if (o.sheet.Kind != skOnePerPage) {
    try {
      sheets = PlanSheets(o.sheet, TMargins{m[1], m[0], m[2], m[3]}, o.inputs.size(), &printer);
    } catch (const ESheetLayout& e) {
      throw std::runtime_error(o.layoutText + ": " + e.what());
    }
  }

  RegisterInternalFormats();
  // Every picture is checked before anything is sent, each released before
  // the next, so that a bad one prints nothing. A single picture is kept
  // and printed as checked, so the usual job decodes once.
  std::unique_ptr<TImageView> kept;
  for (const std::string& input : o.inputs) {
    CheckTermination();
    auto check = std::make_unique<TImageView>();
    check->Loaded();
    Load(*check, input);
    // A cell always shows something of its picture.
    if (!sheets) CheckSomethingPrints(*check->IO(), input, o, printer);
    if (o.inputs.size() == 1) kept = std::move(check);
  }

  const auto v = static_cast<TIEVerticalPos>(o.position / 3);
  const auto h = static_cast<TIEHorizontalPos>(o.position % 3);
  TProgress progress(sheets ? sheets->Sheets.size() : o.inputs.size());
  printer.OnPageRows = [&](std::int64_t rows, std::int64_t total) { progress.Rows(rows, total); };
  // Loaded as the program loads: into an image view, which lends the
  // picture's resolution to the print; one picture in memory at a time
  // (a picture's copies follow one another on the sheets).
  std::int32_t loaded = -1;
  TSheetPicture picture;
  const auto pictureOf = [&](std::int32_t i) -> const TSheetPicture* {
    if (i != loaded) {
      picture = TSheetPicture{};
      if (!kept || loaded >= 0) {
        kept.reset();
        kept = std::make_unique<TImageView>();
        kept->Loaded();
        Load(*kept, o.inputs[static_cast<std::size_t>(i)]);
      }
      loaded = i;
      picture.Source = kept->IO()->PrintSource();
    }
    return &picture;
  };
  PrintDocument(printer, [&] {
    if (sheets) {
      for (std::size_t s = 0; s < sheets->Sheets.size(); ++s) {
        if (s > 0) printer.NewPage();
        progress.Page(s + 1);
        PrintSheet(*sheets, s, pictureOf, &printer.Canvas(), o.gamma);
      }
      progress.Done();
      return;
    }
    for (std::size_t i = 0; i < o.inputs.size(); ++i) {
      if (i > 0) printer.NewPage();
      progress.Page(i + 1);
      std::unique_ptr<TImageView> view = std::move(kept);
      if (!view) {
        view = std::make_unique<TImageView>();
        view->Loaded();
        Load(*view, o.inputs[i]);
      }
      view->IO()->PrintImage(&printer.Canvas(), m[1], m[0], m[2], m[3], v, h,
                            static_cast<TIESize>(o.size), o.specified[0], o.specified[1], o.gamma);
    }
    progress.Done();
  });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TOptions options;
  if (const auto rc = tools::ParseCommandLine(kTool, 2, [&] { options = Parse(argc, argv); }))
    return *rc;
  // A stop request ends the job in ordinary code; a file size limit is an
  // error of the job, not the end of the process.
  CatchTerminationSignals();
  std::signal(SIGXFSZ, SIG_IGN);
  // A reader of standard output that goes away is an error of the job.
  std::signal(SIGPIPE, SIG_IGN);
  // Printing needs Qt's print support but no screen: the platform that
  // talks to none, unless the user chose one (an empty choice names none,
  // and Qt would go to the display).
  if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform == nullptr || *platform == '\0')
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  PrepareRuntimeDir();
  // Qt takes options of its own (-platform, -display) from its arguments:
  // it gets none of the user's, which name files.
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Imprimir Quennet BitMaps"));
  // What killed jobs and loads left behind.
  RemoveAbandonedTempFiles(IETempFolder(), "IMG");
  RemoveAbandonedPrintFiles();
  try {
    return Run(options);
  } catch (const ETerminated& e) {
    EndByTerminationSignal(e.Signal());
  } catch (const TLoadError& e) {
    std::fprintf(stderr, "bmpprint: %s\n", e.what());
    return 3;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bmpprint: %s\n", e.what());
    return 2;
  }
}
