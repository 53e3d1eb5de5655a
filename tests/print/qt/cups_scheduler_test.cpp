// The scheduler asked with bounded waits, and the hand-over of a job to lp:
// every way lp can fail is told, naming the queue.
#include "print/qt/cups_scheduler.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "common/temp_dir.h"
#include "platform/termination.h"
#include "print/printer.h"
#include "print/qt/silent_scheduler.h"

namespace ie {
namespace {

using test::ReadFile;
using test::ScopedCupsServer;
using test::ScopedEnv;
using test::SilentScheduler;
using test::TempDir;

// A shorter bound for the tests, restored afterwards.
struct ShortWaits {
  int old = SchedulerTimeoutMs();
  ShortWaits() { SetSchedulerTimeoutMs(300); }
  ~ShortWaits() { SetSchedulerTimeoutMs(old); }
};

TEST(Scheduler, NoneListeningMeansNoQueues) {
  ScopedCupsServer cups("/nonexistent/cups.sock");
  const TSchedulerAnswer answer = AskScheduler();
  EXPECT_EQ(answer.State, ssAbsent);
  EXPECT_EQ(answer.Name, "the CUPS scheduler at /nonexistent/cups.sock");
  EXPECT_FALSE(SchedulerIsThere());
}

TEST(Scheduler, OneThatNeverAnswersIsNamedAfterABoundedWait) {
  ShortWaits shortWaits;
  SilentScheduler silent;
  EXPECT_EQ(AskScheduler().State, ssSilent);
  EXPECT_TRUE(silent.Asked());
  try {
    SchedulerIsThere();
    FAIL() << "no error";
  } catch (const EPrinter& e) {
    EXPECT_EQ(std::string(e.what()), "The CUPS scheduler at " + silent.Path() + " does not answer");
  }
}

// Runs `wait` in a process of its own (the handlers are for life) with a
// stop signal 300 ms in, then `after`, which says what is wrong afterwards
// (empty: nothing). Ends with 0 when `wait` raised ETerminated within 3 s
// and nothing is wrong, printing "[stopped after N ms]"; else with 1.
template <typename F, typename G>
void StoppedWhileWaiting(F wait, G after) {
  ::alarm(60);
  CatchTerminationSignals();
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(::getpid(), SIGTERM);
  }).detach();
  const auto start = std::chrono::steady_clock::now();
  std::string what = "no error";
  try {
    wait();
  } catch (const ETerminated&) {
    what = "stopped";
  } catch (const std::exception& e) {
    what = e.what();
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start).count();
  const std::string wrong = after();
  std::fprintf(stderr, "[%s after %lld ms] %s\n", what.c_str(), static_cast<long long>(ms),
               wrong.c_str());
  std::_Exit(what == "stopped" && ms < 3000 && wrong.empty() ? 0 : 1);
}

TEST(Scheduler, AStopSignalEndsTheWaitForAnAnswer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StoppedWhileWaiting([] {
                SetSchedulerTimeoutMs(20'000);
                SilentScheduler silent;
                SchedulerIsThere();
              }, [] { return std::string(); }),
              ::testing::ExitedWithCode(0), "\\[stopped after");
}

// The questions the library asks on its own connection, as Qt's print
// support asks them, are bounded too, and a stop signal ends them.
TEST(Scheduler, QuestionsOnTheLibrarysOwnConnectionAreBoundedToo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto qtAsks = [] {
    SilentScheduler silent;
    const TBoundedQuestions bounded;
    cups_dest_t* dests = nullptr;
    cupsFreeDests(cupsGetDests(&dests), dests);
    bounded.Check();
  };
  const auto bounded = [&] {
    ::alarm(30);
    SetSchedulerTimeoutMs(500);
    const auto start = std::chrono::steady_clock::now();
    std::string what = "no error";
    try {
      qtAsks();
    } catch (const EPrinter& e) {
      what = e.what();
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "[%s] after %lld ms\n", what.c_str(), static_cast<long long>(ms));
    std::_Exit(ms < 5000 ? 0 : 1);
  };
  EXPECT_EXIT(bounded(), ::testing::ExitedWithCode(0),
              "\\[The CUPS scheduler at .*cups.sock does not answer\\]");
  EXPECT_EXIT(StoppedWhileWaiting(
                  [&] {
                    SetSchedulerTimeoutMs(20'000);
                    qtAsks();
                  },
                  [] { return std::string(); }),
              ::testing::ExitedWithCode(0), "\\[stopped after");
}

// lp stands in as a script on the PATH; the job's file comes on its input.
class Submit : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedEnv path{"PATH", (dir.Path().string() + ":" + std::getenv("PATH")).c_str()};
  ScopedCupsServer cups{"/nonexistent/cups.sock"};
  int file = -1;

  void SetUp() override {
    const std::string pdf = dir.Write("job.pdf", "%PDF-1.4 the job");
    file = ::open(pdf.c_str(), O_RDONLY | O_CLOEXEC);
    ::lseek(file, 5, SEEK_SET);  // read from the start all the same
  }
  void TearDown() override { ::close(file); }

  void Lp(const std::string& body) {
    const std::string lp = dir.Write("lp", "#!/bin/sh\n" + body + "\n");
    ::chmod(lp.c_str(), 0755);
  }
  TQueueJob Job() const { return TQueueJob{"Q", "Holiday", file, 2, {"media=Letter", "Duplex=None"}}; }
  // The message of the error SubmitJob raises; empty when it raises none.
  std::string Failure(int timeoutMs = 5000) {
    try {
      SubmitJob(Job(), timeoutMs);
      return {};
    } catch (const EPrinter& e) {
      return e.what();
    }
  }
};

TEST_F(Submit, TheQueueGetsTheFileWithItsOptions) {
  Lp("cat > \"" + dir.File("got") + "\"; printf '%s\\n' \"$@\" > \"" + dir.File("args") +
     "\"; echo 'request id is Q-7 (1 file(s))'");
  EXPECT_EQ(SubmitJob(Job(), 5000), "Q-7");
  EXPECT_EQ(ReadFile(dir.File("got")), "%PDF-1.4 the job");
  EXPECT_EQ(ReadFile(dir.File("args")),
            "-d\nQ\n-t\nHoliday\n-n\n2\n-o\nmedia=Letter\n-o\nDuplex=None\n");
  // No copies asked for: lp gets none, and the queue's default holds.
  TQueueJob job = Job();
  job.Copies = 0;
  EXPECT_EQ(SubmitJob(job, 5000), "Q-7");
  EXPECT_EQ(ReadFile(dir.File("args")), "-d\nQ\n-t\nHoliday\n-o\nmedia=Letter\n-o\nDuplex=None\n");
}

TEST_F(Submit, EveryFailureOfLpIsTold) {
  const struct {
    const char* lp;
    std::string want;
  } cases[] = {
      {"kill -9 $$", "Cannot print on \"Q\": lp was ended by signal 9"},
      {"echo 'lp: The printer or class does not exist.' >&2; exit 1",
       "Cannot print on \"Q\": The printer or class does not exist. (the CUPS scheduler at "
       "/nonexistent/cups.sock is not running)"},
      {"exit 4", "Cannot print on \"Q\": lp failed with exit code 4 (the CUPS scheduler at "
                 "/nonexistent/cups.sock is not running)"},
  };
  for (const auto& c : cases) {
    Lp(c.lp);
    EXPECT_EQ(Failure(), c.want) << c.lp;
  }
}

TEST_F(Submit, AnLpThatHangsIsEndedAfterTheBound) {
  Lp("exec sleep 60");
  EXPECT_EQ(Failure(300), "Cannot print on \"Q\": the CUPS scheduler at /nonexistent/cups.sock "
                          "did not take the job in time (1 s)");
}

// A stop signal while lp holds the job ends the wait, and lp with it.
TEST_F(Submit, AStopSignalEndsTheHandOver) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Lp("echo $$ > \"" + dir.File("pid") + "\"; exec sleep 60");
  const auto after = [this] {
    const std::string pid = ReadFile(dir.File("pid"));
    const bool running = !pid.empty() && ::kill(std::stoi(pid), 0) == 0;
    // This process ends without unwinding: its folder goes now.
    std::error_code ec;
    std::filesystem::remove_all(dir.Path(), ec);
    return pid.empty() ? "lp never ran" : running ? "lp is still running" : "";
  };
  EXPECT_EXIT(StoppedWhileWaiting([this] { SubmitJob(Job(), 20'000); }, after),
              ::testing::ExitedWithCode(0), "\\[stopped after");
}

TEST_F(Submit, NoLpAtAll) {
  ScopedEnv none{"PATH", dir.Path().c_str()};
  const std::string why = Failure();
  EXPECT_EQ(why.rfind("Cannot print on \"Q\": the CUPS command lp cannot be run", 0), 0u) << why;
}

}  // namespace
}  // namespace ie
