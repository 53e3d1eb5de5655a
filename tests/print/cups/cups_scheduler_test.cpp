// The scheduler asked with bounded waits, and the hand-over of a job to a
// queue: what the queue gets, and every way it can fail, naming the queue.
#include "print/cups/cups_scheduler.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/temp_dir.h"
#include "platform/termination.h"
#include "print/printer.h"
#include "print/cups/silent_scheduler.h"

namespace ie {
namespace {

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

// A scheduler that takes every question and the job, as far as the hand-over
// needs: queue "Q" is there, every job is number 7. It keeps what it was
// asked; with `hangUp` it closes the connection as the job's file starts.
class TakingScheduler {
 public:
  struct TRequest {
    int Operation = 0;
    std::map<std::string, std::string> Attributes;  // values joined by ","
    std::string Document;
  };

  // With `stoppedBecause`, queue "Q" is stopped, for that reason.
  explicit TakingScheduler(bool hangUp, std::string stoppedBecause = {})
      : fHangUp(hangUp), fStoppedBecause(std::move(stoppedBecause)), fPath(fDir.File("cups.sock")),
        fServer(fPath.c_str()) {
    fSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, fPath.c_str(), sizeof addr.sun_path - 1);
    if (::bind(fSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fSocket, 16) != 0 ||
        ::pipe2(fStop, O_CLOEXEC) != 0)
      throw std::runtime_error("cannot listen on " + fPath);
    fThread = std::thread([this] { Serve(); });
  }
  ~TakingScheduler() {
    [[maybe_unused]] const ssize_t n = ::write(fStop[1], "", 1);
    fThread.join();
    for (std::thread& t : fConnections) t.join();
    for (const int fd : {fSocket, fStop[0], fStop[1]}) ::close(fd);
  }
  TakingScheduler(const TakingScheduler&) = delete;
  TakingScheduler& operator=(const TakingScheduler&) = delete;

  // The requests so far of one operation (IPP_OP_...).
  std::vector<TRequest> Asked(int operation) {
    const std::lock_guard<std::mutex> lock(fMutex);
    std::vector<TRequest> found;
    for (const TRequest& r : fRequests)
      if (r.Operation == operation) found.push_back(r);
    return found;
  }

 private:
  // Waits for `fd` or the stop; false on the stop.
  bool Ready(int fd) const {
    pollfd p[2] = {{fd, POLLIN, 0}, {fStop[0], POLLIN, 0}};
    return ::poll(p, 2, 10'000) > 0 && p[1].revents == 0;
  }
  bool Read(int fd, std::string& to, std::size_t n) const {
    for (char c; n > 0; --n) {
      if (!Ready(fd) || ::read(fd, &c, 1) != 1) return false;
      to += c;
    }
    return true;
  }
  bool ReadLine(int fd, std::string& to) const {
    while (to.size() < 2 || to.compare(to.size() - 2, 2, "\r\n") != 0)
      if (!Read(fd, to, 1)) return false;
    return true;
  }

  // Each connection on a thread of its own: the library holds several.
  void Serve() {
    while (Ready(fSocket)) {
      const int fd = ::accept4(fSocket, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      fConnections.emplace_back([this, fd] {
        while (Answer(fd)) {
        }
        ::close(fd);
      });
    }
  }

  // One request on `fd` and its answer; false when the connection ends.
  bool Answer(int fd) {
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos)
      if (!Read(fd, head, 1)) return false;
    for (char& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (head.find("expect: 100-continue") != std::string::npos) Send(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    std::string body;
    if (head.find("transfer-encoding: chunked") != std::string::npos) {
      if (fHangUp) return false;
      for (;;) {
        std::string size;
        if (!ReadLine(fd, size)) return false;
        const std::size_t n = std::stoul(size, nullptr, 16);
        std::string crlf;
        if (!Read(fd, body, n) || !Read(fd, crlf, 2)) return false;
        if (n == 0) break;
      }
    } else if (const std::size_t at = head.find("content-length: "); at != std::string::npos) {
      if (!Read(fd, body, std::stoul(head.substr(at + 16)))) return false;
    }
    if (body.size() < 9) return false;
    TRequest request;
    const auto word = [&](std::size_t at) {
      return static_cast<unsigned char>(body[at]) << 8 | static_cast<unsigned char>(body[at + 1]);
    };
    request.Operation = word(2);
    std::size_t at = 8;
    std::string name;
    while (at < body.size()) {
      const auto tag = static_cast<unsigned char>(body[at++]);
      if (tag == IPP_TAG_END) break;
      if (tag < 0x10) continue;  // a group
      const std::size_t nameLength = word(at);
      if (nameLength > 0) name = body.substr(at + 2, nameLength);
      at += 2 + nameLength;
      std::string value = body.substr(at + 2, word(at));
      at += 2 + value.size();
      if ((tag == IPP_TAG_INTEGER || tag == IPP_TAG_ENUM) && value.size() == 4)
        value = std::to_string(word(at - 4) << 16 | word(at - 2));
      std::string& values = request.Attributes[name];
      values += (values.empty() ? "" : ",") + value;
    }
    request.Document = body.substr(std::min(at, body.size()));
    const std::string id = body.substr(4, 4);
    {
      const std::lock_guard<std::mutex> lock(fMutex);
      fRequests.push_back(request);
    }
    const bool known = request.Attributes["printer-uri"].find("/printers/") == std::string::npos ||
                       request.Attributes["printer-uri"].ends_with("/printers/Q");
    std::string answer = "\x02\x00" + std::string(known ? "\x00\x00" : "\x04\x06", 2) + id + "\x01";
    Attribute(answer, IPP_TAG_CHARSET, "attributes-charset", "utf-8");
    Attribute(answer, IPP_TAG_LANGUAGE, "attributes-natural-language", "en-us");
    if (!known) {
      Attribute(answer, IPP_TAG_TEXT, "status-message", "No queue of that name here.");
    } else if (request.Operation == IPP_OP_GET_PRINTER_ATTRIBUTES) {
      answer += static_cast<char>(IPP_TAG_PRINTER);
      Attribute(answer, IPP_TAG_NAME, "printer-name", "Q");
      Attribute(answer, IPP_TAG_URI, "printer-uri-supported", "ipp://localhost/printers/Q");
      Attribute(answer, IPP_TAG_ENUM, "printer-state",
                std::string("\0\0\0", 3) + static_cast<char>(fStoppedBecause.empty() ? IPP_PSTATE_IDLE
                                                                                    : IPP_PSTATE_STOPPED));
      if (!fStoppedBecause.empty()) Attribute(answer, IPP_TAG_TEXT, "printer-state-message", fStoppedBecause);
    } else if (request.Operation == IPP_OP_CREATE_JOB) {
      answer += static_cast<char>(IPP_TAG_JOB);
      Attribute(answer, IPP_TAG_INTEGER, "job-id", std::string("\0\0\0\x07", 4));
    }
    answer += static_cast<char>(IPP_TAG_END);
    Send(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
                 std::to_string(answer.size()) + "\r\n\r\n" + answer);
    return true;
  }
  static void Attribute(std::string& out, int tag, const std::string& name, const std::string& value) {
    out += static_cast<char>(tag);
    for (const std::string& s : {name, value}) {
      out += static_cast<char>(s.size() >> 8);
      out += static_cast<char>(s.size() & 0xff);
      out += s;
    }
  }
  static void Send(int fd, const std::string& s) {
    [[maybe_unused]] const ssize_t n = ::send(fd, s.data(), s.size(), MSG_NOSIGNAL);
  }

  const bool fHangUp;
  const std::string fStoppedBecause;
  TempDir fDir;
  std::string fPath;
  ScopedCupsServer fServer;
  int fSocket = -1;
  int fStop[2] = {-1, -1};
  std::mutex fMutex;
  std::vector<TakingScheduler::TRequest> fRequests;
  std::thread fThread;
  std::vector<std::thread> fConnections;  // only fThread changes it
};

class Submit : public ::testing::Test {
 protected:
  TempDir dir;
  int file = -1;

  void Open(const std::string& bytes) {
    file = ::open(dir.Write("job.pdf", bytes).c_str(), O_RDONLY | O_CLOEXEC);
    ::lseek(file, 5, SEEK_SET);  // read from the start all the same
  }
  void SetUp() override { Open("%PDF-1.4 the job"); }
  void TearDown() override { ::close(file); }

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
  // SubmitJob on a thread of its own, whose connection to the scheduler
  // reads the user's defaults (HOME) afresh.
  std::string SubmitOnItsOwn(const TQueueJob& job) {
    std::string id;
    std::thread([&] { id = SubmitJob(job, 5000); }).join();
    return id;
  }
};

// The job's options, its copies and the user's defaults for its queue or
// instance (lpoptions) reach the job as lp would send them; the job's own
// win.
TEST_F(Submit, TheQueueGetsTheFileWithItsOptionsOverTheUsersDefaults) {
  TakingScheduler scheduler(false);
  ScopedEnv home("HOME", dir.Path().c_str());
  std::filesystem::create_directory(dir.Path() / ".cups");
  dir.Write(".cups/lpoptions",
            "Dest Q copies=3 sides=two-sided-long-edge\nDest Q/four copies=4 media=iso_a5_148x210mm\n");
  const struct {
    std::string queue;
    int copies;
    std::vector<std::string> options;
    std::map<std::string, std::string> want;  // "": not sent
  } cases[] = {
      {"Q", 2, {"media=Letter", "print-color-mode=monochrome"},
       {{"copies", "2"}, {"media", "Letter"}, {"sides", "two-sided-long-edge"},
        {"print-color-mode", "monochrome"}, {"job-name", "Holiday"}}},
      {"Q", 0, {}, {{"copies", "3"}, {"media", ""}}},
      {"Q/four", 0, {"media=Letter"}, {{"copies", "4"}, {"media", "Letter"}}},
  };
  for (const auto& c : cases) {
    const TQueueJob job{c.queue, "Holiday", file, c.copies, c.options};
    EXPECT_EQ(SubmitOnItsOwn(job), "Q-7") << c.queue;
    const auto created = scheduler.Asked(IPP_OP_CREATE_JOB);
    const auto sent = scheduler.Asked(IPP_OP_SEND_DOCUMENT);
    ASSERT_FALSE(created.empty());
    ASSERT_FALSE(sent.empty());
    for (const auto& [name, value] : c.want) {
      const auto found = created.back().Attributes.find(name);
      EXPECT_EQ(found == created.back().Attributes.end() ? "" : found->second, value) << c.queue << " " << name;
    }
    EXPECT_EQ(sent.back().Document, "%PDF-1.4 the job") << c.queue;
    EXPECT_EQ(sent.back().Attributes.at("document-format"), "application/pdf");
  }
  EXPECT_TRUE(scheduler.Asked(IPP_OP_CANCEL_JOB).empty());
}

// A scheduler that hangs up while the file goes: an error naming the queue,
// and the job it made is withdrawn.
TEST_F(Submit, AJobThatDidNotGetItsFileIsWithdrawn) {
  ::close(file);
  Open(std::string(8 << 20, 'x'));
  TakingScheduler scheduler(true);
  const std::string why = Failure();
  EXPECT_EQ(why.rfind("Cannot print on \"Q\": ", 0), 0u) << why;
  const auto cancelled = scheduler.Asked(IPP_OP_CANCEL_JOB);
  ASSERT_EQ(cancelled.size(), 1u) << why;
  EXPECT_EQ(cancelled[0].Attributes.at("job-id"), "7");
}

TEST_F(Submit, EveryFailureNamesTheQueueAndWhy) {
  {
    ScopedCupsServer none("/nonexistent/cups.sock");
    EXPECT_EQ(Failure(), "Cannot print on \"Q\": the CUPS scheduler at /nonexistent/cups.sock cannot be reached");
  }
  {
    SilentScheduler silent;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Failure(300), "Cannot print on \"Q\": the CUPS scheduler at " + silent.Path() + " does not answer");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(silent.Asked());
  }
  // The scheduler's own reason, and no job asked for.
  TakingScheduler scheduler(false);
  TQueueJob job = Job();
  job.Queue = "Gone/instance";
  try {
    SubmitJob(job, 5000);
    ADD_FAILURE() << "no error";
  } catch (const EPrinter& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot print on \"Gone/instance\": No queue of that name here.");
  }
  EXPECT_TRUE(scheduler.Asked(IPP_OP_CREATE_JOB).empty());
}

// A queue that keeps its jobs is told as stopped, with the reason its
// administrator gave; one that prints is not.
TEST(QueueState, AStoppedQueueAndWhy) {
  for (const std::string reason : {"", "paper jam"}) {
    TakingScheduler scheduler(false, reason);
    const TQueueState state = QueueState("Q/instance");
    EXPECT_TRUE(state.Known);
    EXPECT_EQ(state.Stopped, !reason.empty()) << reason;
    EXPECT_EQ(state.Reason, reason);
    EXPECT_FALSE(QueueState("Gone").Known);
  }
}

// A stop signal while the scheduler holds the job ends the hand-over.
TEST_F(Submit, AStopSignalEndsTheHandOver) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(StoppedWhileWaiting(
                  [this] {
                    SilentScheduler silent;
                    SubmitJob(Job(), 20'000);
                  },
                  [] { return std::string(); }),
              ::testing::ExitedWithCode(0), "\\[stopped after");
}

}  // namespace
}  // namespace ie
