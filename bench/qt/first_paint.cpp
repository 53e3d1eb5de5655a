// The program started on a picture, as a file manager's "Open with" starts
// it, until its print dialog has painted the picture's preview: a 24
// megapixel JPEG (6000 x 4000, quality 90, photo-like) and a 600 x 400 PNG,
// against an image viewer (eog) started the same way on the same file in
// the same run, the two taking turns.
//
// Both run as whole processes on one virtual X server (Xvfb, black root,
// no window manager), each from fork to its first paint of the picture:
// - ours: until the line "first preview painted" on its standard error
//   (QUENNET_TRACE_FIRST_PAINT=1), written once the preview widget's first
//   paint with the page drawn has been handled;
// - the viewer, which says nothing of its painting: until the screen shows
//   the picture. The screen is read every 2 ms (a grid of 8 x 8 points
//   over its middle): the root is black, the viewer's bare window one or
//   two flat colours; the picture, a field of many hues, shows as at least
//   24 different colours among the 64 points. The reading adds up to 2 ms
//   to the viewer's figure.
// A bare Qt window (bench/qt/floor), timed as ours, gives the floor: what
// starting any Qt Widgets program to its first paint takes here.
// Each figure is the median of the runs; the ratio is ours over the
// viewer's. The queues are listed as on the machine it runs on.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <QImage>

#include "common/temp_dir.h"

// Last: Xlib's macros (Status, None, Bool) clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A photo-like field: smooth hues across the picture, shading, and a fine
// grain, so that neither decoder meets flat areas it could skip.
std::vector<std::uint8_t> PhotoPixels(int w, int h) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  std::uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int grain = static_cast<int>((seed >> 24) & 15) - 8;
      const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
      const double shade = 0.6 + 0.4 * std::sin(6.0 * u + 4.0 * v);
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      p[0] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(255 * u * shade) + grain, 0, 255));
      p[1] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(255 * v * shade) + grain, 0, 255));
      p[2] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(255 * (1 - u) * (0.5 + 0.5 * v)) + grain, 0, 255));
    }
  }
  return rgb;
}

ie::test::TempDir& Dir() {
  static ie::test::TempDir dir;
  return dir;
}

const std::string& JpegFile() {
  static const std::string path = [] {
    const int w = 6000, h = 4000;
    const std::vector<std::uint8_t> rgb = PhotoPixels(w, h);
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (tj == nullptr || tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0) != 0)
      std::abort();
    const std::string p = Dir().File("photo24mp.jpg");
    std::FILE* f = std::fopen(p.c_str(), "wb");
    if (f == nullptr || std::fwrite(out, 1, size, f) != size) std::abort();
    std::fclose(f);
    tjFree(out);
    tjDestroy(tj);
    return p;
  }();
  return path;
}

const std::string& PngFile() {
  static const std::string path = [] {
    const int w = 600, h = 400;
    std::vector<std::uint8_t> rgb = PhotoPixels(w, h);
    const QImage image(rgb.data(), w, h, w * 3, QImage::Format_RGB888);
    const std::string p = Dir().File("photo600x400.png");
    if (!image.save(QString::fromStdString(p), "PNG")) std::abort();
    return p;
  }();
  return path;
}

// The virtual X server of the run.
class TXvfb {
 public:
  TXvfb() {
    for (int n = 90; n < 120 && fPid <= 0; ++n) {
      if (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0) continue;
      fName = ":" + std::to_string(n);
      fPid = fork();
      if (fPid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", fName.c_str(), "-screen", "0", "1280x1024x24", "-br", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
      }
    }
    // Ready once a client can connect.
    for (int i = 0; i < 500 && fDisplay == nullptr; ++i) {
      fDisplay = XOpenDisplay(fName.c_str());
      if (fDisplay == nullptr) usleep(10000);
    }
    if (fDisplay == nullptr) std::abort();
  }
  ~TXvfb() {
    if (fDisplay) XCloseDisplay(fDisplay);
    if (fPid > 0) {
      kill(fPid, SIGTERM);
      waitpid(fPid, nullptr, 0);
    }
  }
  const std::string& Name() const { return fName; }

  // Distinct colours (to 5 bits a channel) among 8 x 8 points over the
  // middle of the screen.
  int ColoursShown() {
    const int w = DisplayWidth(fDisplay, 0), h = DisplayHeight(fDisplay, 0);
    std::set<std::uint32_t> seen;
    for (int j = 0; j < 8; ++j) {
      const int y = h / 4 + j * (h / 2) / 8;
      XImage* row = XGetImage(fDisplay, RootWindow(fDisplay, 0), w / 4, y, static_cast<unsigned>(w / 2), 1,
                              AllPlanes, ZPixmap);
      if (row == nullptr) continue;
      for (int i = 0; i < 8; ++i) {
        const unsigned long p = XGetPixel(row, i * (w / 2) / 8, 0);
        seen.insert(static_cast<std::uint32_t>(((p >> 19) & 31) << 10 | ((p >> 11) & 31) << 5 | ((p >> 3) & 31)));
      }
      XDestroyImage(row);
    }
    return static_cast<int>(seen.size());
  }

 private:
  std::string fName;
  pid_t fPid = -1;
  Display* fDisplay = nullptr;
};

TXvfb& Screen() {
  static TXvfb x;
  return x;
}

// Starts `argv` on the virtual screen with a home of its own; its standard
// error into `errFd` when given.
pid_t Start(const std::vector<std::string>& argv, int* errFd, const std::vector<std::string>& env) {
  int pipeFd[2] = {-1, -1};
  if (errFd != nullptr && pipe(pipeFd) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", Screen().Name().c_str(), 1);
    setenv("HOME", Dir().File("home").c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("WAYLAND_DISPLAY");
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(errFd != nullptr ? pipeFd[1] : null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  if (errFd != nullptr) {
    close(pipeFd[1]);
    *errFd = pipeFd[0];
  }
  return pid;
}

void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  if (waitpid(pid, nullptr, 0) < 0) return;
  // The screen is black again before the next run begins.
  for (int i = 0; i < 2500 && Screen().ColoursShown() > 2; ++i) usleep(2000);
}

// A program that tells its first paint: fork to the trace line; -1 when it
// never came.
double TracedMs(const std::vector<std::string>& argv) {
  int err = -1;
  const auto t0 = Clock::now();
  const pid_t pid = Start(argv, &err, {"QUENNET_TRACE_FIRST_PAINT=1"});
  std::string seen;
  char buf[256];
  double ms = -1;
  for (;;) {
    const ssize_t n = read(err, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<std::size_t>(n));
    if (seen.find("first preview painted") != std::string::npos) {
      ms = Ms(Clock::now() - t0);
      break;
    }
  }
  close(err);
  Stop(pid);
  return ms;
}

double OursMs(const std::string& file) { return TracedMs({IE_PROGRAM, file}); }

// The viewer: fork to the picture on the screen; -1 after 10 s without it.
double ViewerMs(const std::string& file) {
  const auto t0 = Clock::now();
  const pid_t pid = Start({"eog", "--new-instance", file}, nullptr, {"NO_AT_BRIDGE=1"});
  double ms = -1;
  while (Ms(Clock::now() - t0) < 10000) {
    if (Screen().ColoursShown() >= 24) {
      ms = Ms(Clock::now() - t0);
      break;
    }
    usleep(2000);
  }
  Stop(pid);
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void Compare(benchmark::State& state, const std::string& file) {
  Screen();
  // A first run of each, not counted: the files and libraries in the cache.
  OursMs(file);
  ViewerMs(file);
  TracedMs({IE_QT_FLOOR});
  std::vector<double> ours, viewer, floor;
  for (auto _ : state) {
    for (int i = 0; i < 7; ++i) {
      ours.push_back(OursMs(file));
      viewer.push_back(ViewerMs(file));
      floor.push_back(TracedMs({IE_QT_FLOOR}));
    }
  }
  const double a = Median(ours), b = Median(viewer);
  state.counters["ours_ms"] = a;
  // What any Qt window takes here, in the same run.
  state.counters["qt_floor_ms"] = Median(floor);
  state.counters["viewer_ms"] = b;
  state.counters["ratio"] = b > 0 ? a / b : 0;
  state.counters["ours_max_ms"] = *std::max_element(ours.begin(), ours.end());
}

void BM_StartToPreview_Jpeg24Mp(benchmark::State& state) { Compare(state, JpegFile()); }
BENCHMARK(BM_StartToPreview_Jpeg24Mp)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StartToPreview_Png600x400(benchmark::State& state) { Compare(state, PngFile()); }
BENCHMARK(BM_StartToPreview_Png600x400)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
