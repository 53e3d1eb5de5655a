// A whole print job as a process, from the command line: a 100-megapixel
// JPEG fitted into a Letter page's printable area (half-inch margins) at
// 600 dpi and written as a one-page PDF. bmpprint against Pillow doing the
// same (full decode, and with its reduced JPEG decode, draft) and
// ImageMagick (whose PDF writer Debian's security policy turns off, so its
// page goes to a PPM file, less work than a PDF; its resources raised so
// that the picture fits its pixel cache). Each iteration is one
// process; its wall time is the iteration's time, and the counter peak_MiB
// is the largest resident memory any of its runs reached.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../bench_pictures.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using ie::bench::kMakePictures;
using ie::bench::PicturesDir;
using ie::bench::RunPython;

// Pillow's version of the job; a third argument asks for the reduced decode.
const char* kPillowJob = R"PY(
import sys
from PIL import Image
Image.MAX_IMAGE_PIXELS = None
src, out, draft = sys.argv[1], sys.argv[2], len(sys.argv) > 3
im = Image.open(src)
box = (4500, 6000)
scale = min(box[0] / im.width, box[1] / im.height)
if draft:
    im.draft('RGB', (round(im.width * scale), round(im.height * scale)))
    scale = min(box[0] / im.width, box[1] / im.height)
im = im.convert('RGB')
im = im.resize((round(im.width * scale), round(im.height * scale)), Image.BILINEAR)
page = Image.new('RGB', (5100, 6600), 'white')
page.paste(im, (300, 300))
page.save(out, 'PDF', resolution=600)
)PY";

struct TRun {
  bool ok = false;
  double seconds = 0;
  double peakMiB = 0;
};

// Runs argv with its output thrown away; its wall time and peak memory.
TRun Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int err = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  TRun run;
  if (err != 0) return run;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024;  // KiB
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

void Job(benchmark::State& state, const std::vector<std::string>& argv) {
  double peak = 0;
  for (auto _ : state) {
    const TRun run = Spawn(argv);
    if (!run.ok) {
      state.SkipWithError(("failed: " + argv[0]).c_str());
      break;
    }
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakMiB);
  }
  state.counters["peak_MiB"] = peak;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = PicturesDir();
  fs::create_directories(dir);
  RunPython(kMakePictures, {dir});
  const std::string photo = dir + "/photo_100mp.jpg";
  const fs::path out = fs::temp_directory_path() / ("quennet-bench-job-" + std::to_string(::getpid()));
  fs::create_directories(out);
  const fs::path script = out / "pillow_job.py";
  {
    std::ofstream(script) << kPillowJob;
  }
  // ImageMagick's default resources are too small for the picture (its
  // pixel cache fails); a policy of the run's own raises them.
  {
    std::ofstream(out / "policy.xml") << "<policymap>\n"
                                         "  <policy domain=\"resource\" name=\"memory\" value=\"4GiB\"/>\n"
                                         "  <policy domain=\"resource\" name=\"map\" value=\"4GiB\"/>\n"
                                         "  <policy domain=\"resource\" name=\"disk\" value=\"8GiB\"/>\n"
                                         "  <policy domain=\"resource\" name=\"area\" value=\"1GP\"/>\n"
                                         "</policymap>\n";
  }
  ::setenv("MAGICK_CONFIGURE_PATH", out.c_str(), 1);
  // No scheduler is asked: the job goes to the file given.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("CUPS_SERVER", (out / "no-scheduler.sock").c_str(), 1);

  const auto add = [](const char* name, std::vector<std::string> cmd) {
    benchmark::RegisterBenchmark(name, [cmd](benchmark::State& s) { Job(s, cmd); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  };
  add("job_100mp_jpeg_letter_600dpi/ours",
      {IE_BMPPRINT, photo, "--pdf", (out / "ours.pdf").string(), "--paper", "8.5,11", "--dpi", "600", "--margins",
       "0.5,0.5,0.5,0.5", "--size", "1"});
  add("job_100mp_jpeg_letter_600dpi/pillow_draft",
      {"/usr/bin/python3", script.string(), photo, (out / "pillow.pdf").string(), "draft"});
  add("job_100mp_jpeg_letter_600dpi/pillow", {"/usr/bin/python3", script.string(), photo, (out / "pillow.pdf").string()});
  const std::string magick = "/usr/bin/convert-im6.q16";
  if (fs::exists(magick))
    add("job_100mp_jpeg_letter_600dpi/imagemagick_ppm",
        {magick, photo, "-resize", "4500x6000", "-background", "white", "-gravity", "northwest", "-splice", "300x300",
         "-extent", "5100x6600", (out / "magick.ppm").string()});

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(out, ec);
  return 0;
}
