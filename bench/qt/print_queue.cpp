// The job a user sends, from picture to finished print, for six kinds of
// picture on Letter with one-inch margins, centred, at 600 dpi:
//
//   pdf_bytes/ROW    the PDF bmpprint writes (--pdf) against img2pdf's of
//                    the same page; counters ours_MB, peer_MB, ratio, and
//                    the writing's ours_s, peer_s and peak_MiB of bmpprint.
//   queue/ROW/pdf    submit to done through a cups-pdf queue, and
//   queue/ROW/ipp    through a driverless printer (ippeveprinter): from the
//                    start of `bmpprint --printer` until the scheduler
//                    calls the job completed, against `lp` with the
//                    equivalent options; counters ours_s, peer_s, ratio
//                    (ours / peer) and peak_MiB of bmpprint, and on the
//                    cups-pdf queue the pages each job came out as.
//
// The queues belong to a private scheduler (print_queue_cups.sh, beside
// this file) started for the run and removed at its end; they need root,
// and are skipped with the reason otherwise. Ours and the peer's runs take
// turns; each time is the median of QUENNET_BENCH_RUNS runs (default 5;
// also --runs=N). QUENNET_BENCH_BMPPRINT=PATH measures another build's
// bmpprint. Pillow writes the pictures once into
// $TMPDIR/quennet-bench-pictures.
#include <benchmark/benchmark.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../bench_pictures.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ie::bench::kMakePictures;
using ie::bench::PicturesDir;
using ie::bench::RunPython;

// The rows' pictures, from the cached 6000 x 4000 photo where one is a
// photo; drawings, screens and scans are drawn here.
const char* kMakeQueuePictures = R"PY(
import os, sys
from PIL import Image, ImageDraw
Image.MAX_IMAGE_PIXELS = None
out = sys.argv[1]
def save(name, fn):
    path = os.path.join(out, name)
    if not os.path.exists(path):
        fn(path + '.part')
        os.rename(path + '.part', path)
photo = None
def get():
    global photo
    if photo is None:
        photo = Image.open(os.path.join(out, 'photo.png')).convert('RGB')
    return photo
def drawing(w, h):
    # Flat shapes in a 64-colour palette, as a chart or a diagram has.
    colours = [((i * 37) % 256, (i * 91) % 256, (i * 53) % 256) for i in range(63)]
    im = Image.new('RGB', (w, h), (255, 255, 255))
    d = ImageDraw.Draw(im)
    for i in range(400):
        x, y = (i * 7919) % w, (i * 104729) % h
        s = 40 + (i * 31) % 300
        shape = d.ellipse if i % 3 == 0 else d.rectangle
        shape((x, y, x + s, y + s * 2 // 3), fill=colours[i % 63], outline=(0, 0, 0), width=3)
    for x in range(0, w, 100):
        d.line((x, 0, x, h), fill=(200, 200, 200), width=1)
    return im.quantize(64, dither=Image.Dither.NONE)
def screen(w, h):
    # Windows, bars and buttons in flat colours, with rows of small
    # glyph-like marks for text.
    im = Image.new('RGB', (w, h), (246, 246, 246))
    d = ImageDraw.Draw(im)
    d.rectangle((0, 0, w, 48), fill=(40, 60, 120))
    d.rectangle((0, 48, 320, h), fill=(228, 230, 235))
    for k in range(6):
        x0, y0 = 360 + (k % 3) * 1200, 100 + (k // 3) * 1450
        d.rectangle((x0, y0, x0 + 1150, y0 + 1400), fill=(255, 255, 255), outline=(180, 180, 180), width=2)
        d.rectangle((x0, y0, x0 + 1150, y0 + 36), fill=(220, 224, 232))
        for row in range(y0 + 60, y0 + 1380, 22):
            x, n = x0 + 16, 0
            while x < x0 + 1100:
                cw = 5 + (row * 7 + x * 13 + n) % 6
                if (row + x + n) % 9 == 0:
                    x += 8
                else:
                    d.rectangle((x, row, x + cw, row + 12 - (x % 5)), fill=(30, 30, 30))
                    x += cw + 2
                n += 1
    for i in range(40):
        d.rectangle((20, 70 + i * 60, 300, 110 + i * 60), fill=(60 + i * 4, 120, 200) if i % 5 == 0 else (236, 238, 242))
    return im
def scan(w, h):
    # A page of text: lines of word-like marks inside one-inch margins.
    im = Image.new('1', (w, h), 1)
    d = ImageDraw.Draw(im)
    for row in range(600, h - 600, 100):
        x, n = 600, 0
        while x < w - 600:
            word = 60 + (row * 3 + n * 37) % 220
            for c in range(x, min(x + word, w - 600), 22):
                d.rectangle((c, row + (c % 7), c + 16, row + 50), fill=0)
            x += word + 30
            n += 1
    return im
exif6 = Image.Exif()
exif6[0x0112] = 6
save('queue_photo_600x400_100dpi.png', lambda f: get().resize((600, 400), Image.LANCZOS).save(f, 'PNG', dpi=(100, 100)))
save('queue_drawing_2000x1500.gif', lambda f: drawing(2000, 1500).save(f, 'GIF'))
save('queue_screen_4000x3000.png', lambda f: screen(4000, 3000).save(f, 'PNG'))
save('queue_photo_300dpi.jpg', lambda f: get().save(f, 'JPEG', quality=90, subsampling=2, dpi=(300, 300)))
save('queue_photo_300dpi_exif6.jpg',
     lambda f: get().save(f, 'JPEG', quality=90, subsampling=2, dpi=(300, 300), exif=exif6))
# A scanner's bilevel page: white is 0 (min-is-white). Pillow writes a
# drawn picture's bits as they are under that tag, inverting the page; one
# read back from a file is converted.
def scan_file(f):
    scan(5100, 6600).save(f + '.black', 'TIFF', compression='group4')
    Image.open(f + '.black').save(f, 'TIFF', compression='group4', dpi=(600, 600), tiffinfo={262: 0})
    os.remove(f + '.black')
save('queue_scan_g4_600dpi.tif', scan_file)
)PY";

// One row of the table: a picture and a layout, natural size or fit. dpi is
// the size the picture prints at naturally (its own resolution, or the
// program's 300 for one without), which the peers are told.
struct TRow {
  std::string name, file;
  bool fit = false;
  int dpi = 300;
};

const std::vector<TRow> kRows = {
    {"png_600x400_100dpi/natural", "queue_photo_600x400_100dpi.png", false, 100},
    {"png_600x400_100dpi/fit", "queue_photo_600x400_100dpi.png", true, 100},
    {"gif_2000x1500_palette/natural", "queue_drawing_2000x1500.gif", false, 300},
    {"gif_2000x1500_palette/fit", "queue_drawing_2000x1500.gif", true, 300},
    {"png_screen_12mp/fit", "queue_screen_4000x3000.png", true, 300},
    {"jpeg_24mp_300dpi/fit", "queue_photo_300dpi.jpg", true, 300},
    {"jpeg_24mp_exif6/natural", "queue_photo_300dpi_exif6.jpg", false, 300},
    {"jpeg_24mp_exif6/fit", "queue_photo_300dpi_exif6.jpg", true, 300},
    {"tiff_g4_scan_600dpi/natural", "queue_scan_g4_600dpi.tif", false, 600},
};

struct TRun {
  bool ok = false;
  double seconds = 0;
  double peakMiB = 0;
  std::string out;  // standard output
};

// Runs argv, its standard output kept in the file `capture`; its wall time
// and peak memory.
TRun Spawn(const std::vector<std::string>& argv, const fs::path& capture) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  TRun run;
  if (err != 0) return run;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024;  // KiB
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::ifstream in(capture);
  run.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The layout both tools are given, in each one's own words.
std::vector<std::string> OurLayout(const TRow& row) {
  return {"--paper", "8.5,11", "--margins", "1,1,1,1", "--position", "4", "--dpi", "600", "--size", row.fit ? "1" : "0"};
}

std::vector<std::string> Img2pdfLayout(const TRow& row) {
  std::vector<std::string> a{"--pagesize", "Letter", "--border", "1in:1in"};
  if (row.fit) {
    a.insert(a.end(), {"--fit", "into"});
  } else {
    const std::string d = std::to_string(row.dpi) + "dpi";
    a.insert(a.end(), {"--imgsize", d + "x" + d});
  }
  return a;
}

std::vector<std::string> LpLayout(const TRow& row) {
  std::vector<std::string> a{"-o", "media=Letter", "-o", "page-left=72", "-o", "page-right=72", "-o", "page-top=72",
                             "-o", "page-bottom=72", "-o", "position=center", "-o", "printer-resolution=600dpi",
                             // Portrait as asked: CUPS's image filters turn a landscape picture
                             // otherwise, to fill more of the page than ours does.
                             "-o", "orientation-requested=3"};
  if (row.fit) {
    a.insert(a.end(), {"-o", "fit-to-page"});
  } else {
    a.insert(a.end(), {"-o", "ppi=" + std::to_string(row.dpi)});
  }
  return a;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

int gRuns = 5;
// The tool measured: this build's, or another build's given by
// QUENNET_BENCH_BMPPRINT, to set two versions side by side.
std::string gBmpprint = IE_BMPPRINT;
fs::path gOut;         // this run's own temporary folder
std::string gPictures;  // the pictures' folder

void PdfBytes(benchmark::State& state, const TRow& row) {
  const std::string pic = gPictures + "/" + row.file;
  const fs::path ours = gOut / "ours.pdf", peer = gOut / "peer.pdf";
  std::vector<double> oursSeconds, peerSeconds;
  double peak = 0;
  for (auto _ : state) {
    for (int i = 0; i < gRuns; ++i) {
      const TRun a = Spawn(Join({gBmpprint, pic, "--pdf", ours.string()}, OurLayout(row)), gOut / "stdout");
      const TRun b = Spawn(Join({"img2pdf", pic, "-o", peer.string()}, Img2pdfLayout(row)), gOut / "stdout");
      if (!a.ok || !b.ok) {
        state.SkipWithError(!a.ok ? "bmpprint --pdf failed" : "img2pdf failed");
        return;
      }
      oursSeconds.push_back(a.seconds);
      peerSeconds.push_back(b.seconds);
      peak = std::max(peak, a.peakMiB);
    }
    state.SetIterationTime(Median(oursSeconds));
  }
  const double mb = 1e6;
  const double oursBytes = static_cast<double>(fs::file_size(ours));
  const double peerBytes = static_cast<double>(fs::file_size(peer));
  state.counters["ours_MB"] = oursBytes / mb;
  state.counters["peer_MB"] = peerBytes / mb;
  state.counters["ratio"] = oursBytes / peerBytes;
  state.counters["ours_s"] = Median(oursSeconds);
  state.counters["peer_s"] = Median(peerSeconds);
  state.counters["peak_MiB"] = peak;
  fs::remove(ours);
  fs::remove(peer);
}

// The scheduler's state of job `id`, IPP_JSTATE_PENDING.. or 0 when the
// scheduler does not answer.
int JobState(int id) {
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://localhost/jobs/" + std::to_string(id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  int state = 0;
  if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) state = ippGetInteger(a, 0);
  ippDelete(response);
  return state;
}

// The job id in "request id is QUEUE-N (1 file(s))", as lp and bmpprint say it.
int RequestId(const std::string& out) {
  const std::size_t end = out.find(" (");
  const std::size_t dash = out.rfind('-', end);
  if (end == std::string::npos || dash == std::string::npos) return 0;
  return std::atoi(out.c_str() + dash + 1);
}

// Runs a submitting command and waits until its job is completed: the
// seconds from the command's start, and the command's peak memory; not ok
// when the job failed or took more than ten minutes.
TRun Submit(const std::vector<std::string>& argv) {
  const auto start = std::chrono::steady_clock::now();
  TRun run = Spawn(argv, gOut / "stdout");
  const int id = RequestId(run.out);
  if (!run.ok || id <= 0) {
    run.ok = false;
    return run;
  }
  for (;;) {
    const int s = JobState(id);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (s == IPP_JSTATE_COMPLETED) {
      run.seconds = seconds;
      return run;
    }
    if (s == 0 || s == IPP_JSTATE_ABORTED || s == IPP_JSTATE_CANCELED || seconds > 600) {
      run.ok = false;
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::map<std::string, std::string> gQueues;  // the scheduler's env file
std::string gQueueSkip;                       // why the queues are skipped

std::string StartScheduler();

// The pages of the PDF files cups-pdf wrote, which are then removed.
double TakePages() {
  double pages = 0;
  for (const auto& f : fs::directory_iterator(gQueues["PDF_OUT"])) {
    const std::string cmd = "pdfinfo '" + f.path().string() + "' 2>/dev/null";
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      char line[256];
      while (std::fgets(line, sizeof line, p) != nullptr)
        if (std::strncmp(line, "Pages:", 6) == 0) pages += std::atof(line + 6);
      ::pclose(p);
    }
    fs::remove_all(f.path());
  }
  return pages;
}

void Queue(benchmark::State& state, const TRow& row, const std::string& kind) {
  if (gQueues.empty() && gQueueSkip.empty()) StartScheduler();
  if (!gQueueSkip.empty()) {
    state.SkipWithError(gQueueSkip.c_str());
    return;
  }
  const std::string pic = gPictures + "/" + row.file;
  const std::string queue = gQueues[kind == "pdf" ? "PDF_QUEUE" : "IPP_QUEUE"];
  std::vector<double> ours, peer;
  double peak = 0, oursPages = 0, peerPages = 0;
  for (auto _ : state) {
    for (int i = 0; i < gRuns; ++i) {
      const TRun a = Submit(Join({gBmpprint, pic, "--printer", queue}, OurLayout(row)));
      if (kind == "pdf") oursPages = TakePages();
      const TRun b = Submit(Join(Join({"lp", "-d", queue}, LpLayout(row)), {pic}));
      if (kind == "pdf") peerPages = TakePages();
      if (!a.ok || !b.ok) {
        state.SkipWithError(!a.ok ? "bmpprint's job did not complete" : "lp's job did not complete");
        return;
      }
      ours.push_back(a.seconds);
      peer.push_back(b.seconds);
      peak = std::max(peak, a.peakMiB);
    }
    state.SetIterationTime(Median(ours));
  }
  state.counters["ours_s"] = Median(ours);
  state.counters["peer_s"] = Median(peer);
  state.counters["ratio"] = Median(ours) / Median(peer);
  state.counters["peak_MiB"] = peak;
  // CUPS's image filters spread a picture larger than the page over
  // several pages where ours cuts it at the margins.
  if (kind == "pdf") {
    state.counters["ours_pages"] = oursPages;
    state.counters["peer_pages"] = peerPages;
  }
}

// What a stop signal runs: the scheduler's stop and the removal of this
// run's folder, made ready beforehand (a signal handler may only fork and
// exec).
std::string gStopCommand;
std::vector<char*> gStopArgv;

void StopScheduler() {
  if (gStopArgv.empty()) return;
  Spawn({gStopArgv[0], gStopArgv[1], gStopArgv[2]}, gOut / "stop.log");
  gStopArgv.clear();
}

extern "C" void OnStopSignal(int sig) {
  if (!gStopArgv.empty()) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execv(gStopArgv[0], gStopArgv.data());
      ::_exit(127);
    }
    if (pid > 0) ::waitpid(pid, nullptr, 0);
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Starts the private scheduler once; on failure, the reason in gQueueSkip.
std::string StartScheduler() {
  if (::geteuid() != 0) {
    gQueueSkip = "needs root to run a print scheduler";
    return {};
  }
  const fs::path log = gOut / "scheduler.log";
  const TRun run = Spawn({"/bin/bash", IE_BENCH_QUEUE_SCRIPT, "start"}, log);
  std::string dir = run.out;
  while (!dir.empty() && dir.back() == '\n') dir.pop_back();
  if (!run.ok || dir.empty()) {
    gQueueSkip = "the private print scheduler did not start (needs cupsd, printer-driver-cups-pdf, ippeveprinter, "
                 "avahi-daemon, dbus; run " IE_BENCH_QUEUE_SCRIPT " start to see why)";
    return {};
  }
  std::ifstream env(dir + "/env");
  for (std::string line; std::getline(env, line);) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) gQueues[line.substr(0, eq)] = line.substr(eq + 1);
  }
  ::setenv("CUPS_SERVER", gQueues["CUPS_SERVER"].c_str(), 1);
  gStopCommand = "bash '" IE_BENCH_QUEUE_SCRIPT "' stop '" + dir + "'; rm -rf '" + gOut.string() + "'";
  static std::string shell = "/bin/bash", dashC = "-c";
  gStopArgv = {shell.data(), dashC.data(), gStopCommand.data(), nullptr};
  return dir;
}

// --runs=N, taken out of the arguments before Google Benchmark reads them.
void TakeRuns(int& argc, char** argv) {
  if (const char* v = std::getenv("QUENNET_BENCH_RUNS")) gRuns = std::max(1, std::atoi(v));
  if (const char* v = std::getenv("QUENNET_BENCH_BMPPRINT"); v != nullptr && *v != 0) gBmpprint = v;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--runs=", 7) == 0)
      gRuns = std::max(1, std::atoi(argv[i] + 7));
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
}

}  // namespace

int main(int argc, char** argv) {
  TakeRuns(argc, argv);
  benchmark::Initialize(&argc, argv);
  gPictures = PicturesDir();
  fs::create_directories(gPictures);
  RunPython(kMakePictures, {gPictures});
  RunPython(kMakeQueuePictures, {gPictures});
  gOut = fs::temp_directory_path() / ("quennet-bench-queue-" + std::to_string(::getpid()));
  fs::create_directories(gOut);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, OnStopSignal);

  const bool img2pdf = ::system("command -v img2pdf >/dev/null 2>&1") == 0;
  for (const TRow& row : kRows) {
    benchmark::RegisterBenchmark(("pdf_bytes/" + row.name).c_str(),
                                 [row, img2pdf](benchmark::State& s) {
                                   if (!img2pdf) {
                                     s.SkipWithError("img2pdf is not installed (package img2pdf)");
                                     return;
                                   }
                                   PdfBytes(s, row);
                                 })
        ->UseManualTime()
        ->Unit(benchmark::kSecond)
        ->Iterations(1);
  }
  for (const char* kind : {"pdf", "ipp"})
    for (const TRow& row : kRows)
      benchmark::RegisterBenchmark(("queue/" + row.name + "/" + kind).c_str(),
                                   [row, kind](benchmark::State& s) { Queue(s, row, kind); })
          ->UseManualTime()
          ->Unit(benchmark::kSecond)
          ->Iterations(1);

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  StopScheduler();
  std::error_code ec;
  fs::remove_all(gOut, ec);
  return 0;
}
