#include "print/cups/cups_scheduler.h"

#include <cups/cups.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/temp_files.h"
#include "platform/termination.h"
#include "print/printer.h"

// libcups's connection of this thread to the scheduler, which its calls
// without a connection of their own (Qt's) use; it makes it when there is
// none. Private to the library but exported: there is no other way to
// bound the waits of those calls.
extern "C" http_t* _cupsConnect(void);

namespace ie {

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks at its deadline, its cancel flag and the stop
// signals.
constexpr double kPollSeconds = 0.1;

std::string SchedulerName() {
  const std::string server = cupsServer();
  // A local socket is a path; anything else a host name, with its port.
  if (!server.empty() && server.front() == '/') return "the CUPS scheduler at " + server;
  return "the CUPS scheduler at " + server + ":" + std::to_string(ippPort());
}

// What the scheduler is said to do when it fails us.
constexpr const char* kCannotBeReached = " cannot be reached";
constexpr const char* kDoesNotAnswer = " does not answer";

struct TWait {
  Clock::time_point Deadline;
  const std::atomic<bool>* Cancel;
  bool GaveUp = false;
  bool StopEnds = true;  // a stop signal ends the wait
};

// Called by the library while it waits for data: 1 waits on, 0 gives up.
int KeepWaiting(http_t*, void* data) {
  auto& wait = *static_cast<TWait*>(data);
  if (Clock::now() < wait.Deadline && !(wait.Cancel && wait.Cancel->load()) &&
      !(wait.StopEnds && TerminationSignal() != 0))
    return 1;
  wait.GaveUp = true;
  return 0;
}

using THttp = std::unique_ptr<http_t, void (*)(http_t*)>;

// A connection of its own to the scheduler the library would use, taking
// at most `connectMs`, its every wait bounded by `wait`; null when nothing
// listens.
THttp Connect(int connectMs, TWait& wait) {
  int stop = 0;
  THttp http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, connectMs, &stop),
             httpClose);
  if (http) httpSetTimeout(http.get(), kPollSeconds, KeepWaiting, &wait);
  return http;
}

// A request about queue `name` (no instance).
ipp_t* QueueRequest(ipp_op_t operation, const std::string& name) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s", name.c_str());
  ipp_t* request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  return request;
}

std::atomic<int> gTimeoutMs{5000};

// Whether a question on this thread's default connection gave up (see
// TBoundedQuestions).
thread_local bool tGaveUp = false;

// The bound of the question or hand-over (SubmitJob) running on this
// thread, if one is: the library asks some of its questions on the default
// connection (the user's default queue, for one), and they count against
// the same bound.
thread_local TWait* tQuestionWait = nullptr;

// When the current wait on the default connection began, as its calls
// below tell.
thread_local Clock::time_point tLastCall, tWaitStart;

// Called by the library every kPollSeconds while a question on the default
// connection waits for data. A longer pause between calls means that data
// came (or a new question began): the bound counts from there, so that a
// long answer that keeps coming is not cut.
int KeepWaitingForDefault(http_t* http, void*) {
  if (tQuestionWait) return KeepWaiting(http, tQuestionWait);
  const Clock::time_point now = Clock::now();
  if (now - tLastCall > std::chrono::duration<double>(3 * kPollSeconds)) tWaitStart = now;
  tLastCall = now;
  // Once a question went unanswered, the next ones are not waited for.
  if (!tGaveUp && TerminationSignal() == 0 &&
      now - tWaitStart < std::chrono::milliseconds(SchedulerTimeoutMs()))
    return 1;
  tGaveUp = true;
  return 0;
}

// This thread's default connection, with the bound set on it. The library
// makes a new one when the scheduler closed the last, so it is set again
// before each batch of questions.
void BoundDefaultConnection() {
  if (http_t* http = _cupsConnect()) httpSetTimeout(http, kPollSeconds, KeepWaitingForDefault, nullptr);
}

// While it lives, the questions the library asks on this thread's default
// connection count against `wait`, as those on the connection of its own.
// Made once that connection is up, so that the default one, which the
// library connects without our bound, goes to a scheduler that listens.
class TWaitOnDefault {
 public:
  explicit TWaitOnDefault(TWait& wait) : fPrevious(tQuestionWait) {
    tQuestionWait = &wait;
    BoundDefaultConnection();
  }
  ~TWaitOnDefault() { tQuestionWait = fPrevious; }
  TWaitOnDefault(const TWaitOnDefault&) = delete;
  TWaitOnDefault& operator=(const TWaitOnDefault&) = delete;

 private:
  TWait* fPrevious;
};

// The answer to a question, as the thread that asked it leaves it.
template <typename R>
struct TAsked {
  TSchedulerAnswer Answer;
  R Result{};
};

// Asks `question(http, result)` (true: answered) on a connection of its
// own, every wait of it, on that connection or the library's default one,
// within one bound of SchedulerTimeoutMs() from the start, and ended by
// `cancel` or a stop signal. ssAbsent when nothing listens, ssSilent when
// the bound ran out, else ssAnswers.
//
// The question runs on a thread of its own, which the caller leaves behind
// when the bound runs out or a stop comes: some waits of the library look
// at nothing (a second for a "100 Continue" before each request, begun
// again when a signal interrupts it), and the caller must not wait them
// out. That thread then gives up at its next look; it owns all it touches,
// so `question` takes what it needs by value.
template <typename R, typename F>
TAsked<R> Ask(const std::atomic<bool>* cancel, F question) {
  const int timeoutMs = SchedulerTimeoutMs();
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  struct TShared {
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    std::atomic<bool> LeftBehind{false};
    TAsked<R> Asked;
  };
  auto shared = std::make_shared<TShared>();
  shared->Asked.Answer.Name = SchedulerName();
  std::thread([shared, deadline, timeoutMs, question = std::move(question)]() mutable {
    TAsked<R> asked{shared->Asked.Answer, R{}};
    TWait wait{deadline, &shared->LeftBehind};
    if (const THttp http = Connect(timeoutMs, wait)) {
      const TWaitOnDefault onDefault(wait);
      const bool answered = question(http.get(), asked.Result);
      asked.Answer.State = answered && !wait.GaveUp ? ssAnswers : ssSilent;
    }  // else nothing listens: no scheduler, no queues
    const std::lock_guard<std::mutex> lock(shared->Mutex);
    shared->Asked = std::move(asked);
    shared->Finished = true;
    shared->Done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(shared->Mutex);
  while (!shared->Finished) {
    if (Clock::now() >= deadline || (cancel && cancel->load()) || TerminationSignal() != 0) {
      shared->LeftBehind = true;
      TAsked<R> silent;
      silent.Answer = TSchedulerAnswer{ssSilent, shared->Asked.Answer.Name};
      return silent;
    }
    shared->Done.wait_for(lock, std::chrono::milliseconds(10));
  }
  return std::move(shared->Asked);
}

}  // namespace

TBoundedQuestions::TBoundedQuestions() {
  tGaveUp = false;
  BoundDefaultConnection();
}

TBoundedQuestions::~TBoundedQuestions() = default;

void TBoundedQuestions::Check() const {
  CheckTermination();
  if (tGaveUp) throw EPrinter(SilentSchedulerMessage(TSchedulerAnswer{ssSilent, SchedulerName()}));
}

// A socket that cannot exist: a connection fails at once. Set before a
// batch of questions, never within one (setting it closes the connection
// the library is using).
TNoScheduler::TNoScheduler() { cupsSetServer("/nonexistent/no-scheduler.sock"); }

// Back to the scheduler the environment and client.conf name, which is what
// the process used before (it never names one itself).
TNoScheduler::~TNoScheduler() { cupsSetServer(nullptr); }

int SchedulerTimeoutMs() { return gTimeoutMs; }

void SetSchedulerTimeoutMs(int ms) { gTimeoutMs = ms; }

namespace {

void FreeDest(cups_dest_t* dest) { cupsFreeDests(1, dest); }
using TDest = std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)>;

// The queue, or its instance ("queue/instance"), with the user's defaults
// for it (lpoptions) over its own; null when the library found none.
TDest NamedDest(http_t* http, const std::string& queue) {
  const std::size_t slash = queue.find('/');
  const std::string name = queue.substr(0, slash);
  const char* instance = slash == std::string::npos ? nullptr : queue.c_str() + slash + 1;
  return TDest(cupsGetNamedDest(http, name.c_str(), instance), FreeDest);
}

// The user's default queue as lp and "lpstat -d" find it (LPDEST or
// PRINTER, else the lpoptions default, else the scheduler's), with the
// user's defaults for it; null when there is none.
TDest DefaultDest(http_t* http) { return TDest(cupsGetNamedDest(http, nullptr, nullptr), FreeDest); }

// "queue", or "queue/instance" for an instance the user defined.
std::string DestName(const cups_dest_t& dest) {
  std::string name = dest.name;
  if (dest.instance) name += std::string("/") + dest.instance;
  return name;
}

}  // namespace

TSchedulerAnswer AskScheduler(const std::atomic<bool>* cancel) {
  return Ask<bool>(cancel, [](http_t* http, bool&) {
           ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
           // Any answer will do, "no default queue" included.
           const bool answered = response != nullptr;
           ippDelete(response);
           return answered;
         })
      .Answer;
}

std::vector<std::string> ListQueueNames(const std::atomic<bool>* cancel) {
  auto [answer, names] = Ask<std::vector<std::string>>(cancel, [](http_t* http, std::vector<std::string>& names) {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    for (int i = 0; i < count; ++i) names.push_back(DestName(dests[i]));
    cupsFreeDests(count, dests);
    // The default first. The list's own mark is not it: a user's options
    // for a queue (an lpoptions "Dest" line) leave no queue marked there.
    if (const TDest user = DefaultDest(http)) {
      const std::string name = DestName(*user);
      names.erase(std::remove(names.begin(), names.end(), name), names.end());
      names.insert(names.begin(), name);
    }
    return true;
  });
  CheckTermination();
  if (answer.State == ssSilent) throw EPrinter(SilentSchedulerMessage(answer));
  return names;
}

TQueueState QueueState(const std::string& queue, const std::atomic<bool>* cancel) {
  const std::string name = queue.substr(0, queue.find('/'));
  return Ask<TQueueState>(cancel, [name](http_t* http, TQueueState& state) {
    ipp_t* request = QueueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, name);
    static const char* const kWanted[] = {"printer-state", "printer-state-message", "printer-state-reasons"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, kWanted);
    ipp_t* response = cupsDoRequest(http, request, "/");
    if (response != nullptr && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
      state.Known = true;
      if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
        state.Stopped = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
      if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
        if (const char* text = ippGetString(a, 0, nullptr)) state.Reason = text;
      // Without a message, the printer's own reasons say it.
      if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD);
          a != nullptr && state.Reason.empty() && state.Stopped)
        for (int i = 0; i < ippGetCount(a); ++i)
          if (const char* r = ippGetString(a, i, nullptr); r != nullptr && std::string(r) != "none" &&
                                                           std::string(r) != "paused")
            state.Reason += (state.Reason.empty() ? "" : ", ") + std::string(r);
    }
    const bool answered = response != nullptr;
    ippDelete(response);
    return answered;
  }).Result;
}

namespace {
// "The CUPS scheduler at X" and what it does, as a sentence's start.
std::string SchedulerSentence(const TSchedulerAnswer& answer, const char* what) {
  std::string name = answer.Name;
  if (!name.empty()) name[0] = 'T';
  return name + what;
}
}  // namespace

std::string NoQueueReason() {
  const TSchedulerAnswer answer = AskScheduler();
  if (answer.State == ssSilent) return SilentSchedulerMessage(answer);
  return SchedulerSentence(answer, answer.State == ssAbsent ? kCannotBeReached : " has no print queue");
}

std::string SilentSchedulerMessage(const TSchedulerAnswer& answer) {
  return SchedulerSentence(answer, kDoesNotAnswer);
}

bool SchedulerIsThere() {
  const TSchedulerAnswer answer = AskScheduler();
  CheckTermination();
  if (answer.State == ssSilent) throw EPrinter(SilentSchedulerMessage(answer));
  return answer.State == ssAnswers;
}


TQueueSetup QueueSetup(const std::string& queue) {
  const std::string name = queue.substr(0, queue.find('/'));
  TQueueSetup setup = Ask<TQueueSetup>(nullptr, [name, queue](http_t* http, TQueueSetup& setup) {
    // The PPD goes through a file in memory: it has no name to leave behind.
    TFileHandle file;
    const int fd = file.Handle = ::memfd_create("ppd", MFD_CLOEXEC);
    if (fd < 0) return false;
    const std::string resource = "/printers/" + name + ".ppd";
    const bool got = cupsGetFd(http, resource.c_str(), fd) == HTTP_STATUS_OK;
    std::string ppd;
    struct stat st {};
    if (got && ::fstat(fd, &st) == 0) {
      ppd.resize(static_cast<std::size_t>(st.st_size));
      if (ReadAllAt(fd, ppd.data(), ppd.size(), 0) != 0) ppd.clear();
    }
    if (!got) return httpGetStatus(http) != HTTP_STATUS_ERROR;
    const TDest dest = NamedDest(http, queue);
    if (dest)
      for (int i = 0; i < dest->num_options; ++i)
        setup.UserDefaults.emplace_back(dest->options[i].name, dest->options[i].value);
    setup.Ppd = std::move(ppd);
    setup.Known = true;
    return true;
  }).Result;
  if (!setup.Known) setup = TQueueSetup{};
  return setup;
}

bool QueueIsThere(const std::string& queue) {
  const auto [answer, there] = Ask<bool>(nullptr, [queue](http_t* http, bool& there) {
    there = NamedDest(http, queue) != nullptr;
    return true;
  });
  CheckTermination();
  if (answer.State == ssSilent) throw EPrinter(SilentSchedulerMessage(answer));
  return there && answer.State == ssAnswers;
}

int QueueDefaultCopies(const std::string& queue, const std::atomic<bool>* cancel) {
  const int n = Ask<int>(cancel, [queue](http_t* http, int& n) {
                  if (const TDest dest = NamedDest(http, queue))
                    if (const char* copies = cupsGetOption("copies", dest->num_options, dest->options))
                      n = std::atoi(copies);
                  return true;
                }).Result;
  return n >= 1 && n <= 9999 ? n : 1;
}

namespace {

// How long a job that could not be sent whole may take to be withdrawn.
constexpr int kCancelMs = 2000;
// The job's file goes to the scheduler in pieces of this size.
constexpr std::size_t kChunk = 64 * 1024;

struct TOptions {
  int Count = 0;
  cups_option_t* List = nullptr;
  TOptions() = default;
  ~TOptions() { cupsFreeOptions(Count, List); }
  TOptions(const TOptions&) = delete;
  TOptions& operator=(const TOptions&) = delete;
  void Add(const char* name, const char* value) { Count = cupsAddOption(name, value, Count, &List); }
  bool Has(const char* name) const { return cupsGetOption(name, Count, List) != nullptr; }
};

// One hand-over: the job's failures name its queue and the reason.
class THandOver {
 public:
  THandOver(const TQueueJob& job, int timeoutMs)
      : fJob(job),
        fRefused("Cannot print on \"" + job.Queue + "\": "),
        fQueue(job.Queue.substr(0, job.Queue.find('/'))),
        fWait{Clock::now() + std::chrono::milliseconds(timeoutMs), nullptr},
        fHttp(Connect(std::min(timeoutMs, SchedulerTimeoutMs()), fWait)) {
    if (!fHttp) throw EPrinter(fRefused + SchedulerName() + kCannotBeReached);
    // The library asks for the default queue on this thread's own
    // connection within its questions about the queue: the hand-over's
    // bound holds there too.
    fOnDefault.emplace(fWait);
  }
  // The connection's waits report to fWait.
  THandOver(const THandOver&) = delete;
  THandOver& operator=(const THandOver&) = delete;

  std::string Submit() {
    TOptions options;
    // As lp's -o: "name=value", several in one string, quotes kept together.
    for (const std::string& o : fJob.Options) options.Count = cupsParseOptions(o.c_str(), options.Count, &options.List);
    if (fJob.Copies > 0) options.Add("copies", std::to_string(fJob.Copies).c_str());
    CheckQueue();
    AddUserDefaults(options);
    const int id = cupsCreateJob(fHttp.get(), fQueue.c_str(), fJob.Title.empty() ? "print" : fJob.Title.c_str(),
                                 options.Count, options.List);
    if (id <= 0) throw Failure();
    try {
      Send(id);
    } catch (...) {
      Withdraw(id);
      throw;
    }
    return fQueue + "-" + std::to_string(id);
  }

 private:
  // Whether the scheduler answers for the queue, before the library's
  // questions about it: on a scheduler that does not answer, each of those
  // would wait again, and they say less of a queue it does not know.
  void CheckQueue() {
    ipp_t* request = QueueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, fQueue);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    ippDelete(cupsDoRequest(fHttp.get(), request, "/"));
    if (fWait.GaveUp || cupsLastError() > IPP_STATUS_OK_CONFLICTING) throw Failure();
  }

  // The user's defaults for the queue, or for its instance (lpoptions),
  // under the job's own, as lp applies them.
  void AddUserDefaults(TOptions& options) {
    const TDest dest = NamedDest(fHttp.get(), fJob.Queue);
    // Without it, the job's creation below says what is wrong.
    if (!dest) {
      if (fWait.GaveUp) throw Failure();
      return;
    }
    for (int i = 0; i < dest->num_options; ++i)
      if (!options.Has(dest->options[i].name)) options.Add(dest->options[i].name, dest->options[i].value);
  }

  // The file from its start, in pieces.
  void Send(int id) {
    http_status_t status = cupsStartDocument(fHttp.get(), fQueue.c_str(), id, nullptr, fJob.Format.c_str(), 1);
    std::vector<char> buffer(kChunk);
    for (off_t at = 0; status == HTTP_STATUS_CONTINUE;) {
      CheckTermination();
      const ssize_t n = ::pread(fJob.FileHandle, buffer.data(), buffer.size(), at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw EPrinter(fRefused + "cannot read the job's file: " + std::strerror(errno));
      if (n == 0) break;
      at += n;
      status = cupsWriteRequestData(fHttp.get(), buffer.data(), static_cast<std::size_t>(n));
    }
    if (status != HTTP_STATUS_CONTINUE || cupsFinishDocument(fHttp.get(), fQueue.c_str()) > IPP_STATUS_OK_CONFLICTING)
      throw Failure();
  }

  // Why the scheduler did not take the job: a stop signal, no answer in
  // time, or its own reason.
  EPrinter Failure() const {
    CheckTermination();
    return EPrinter(fRefused + (fWait.GaveUp ? SchedulerName() + kDoesNotAnswer : cupsLastErrorString()));
  }

  // A job that was made but did not get its file goes, on a connection of
  // its own (this one may be mid-request), bounded, after a stop signal too.
  void Withdraw(int id) const {
    TWait wait{Clock::now() + std::chrono::milliseconds(kCancelMs), nullptr};
    wait.StopEnds = false;
    if (const THttp http = Connect(kCancelMs, wait)) cupsCancelJob2(http.get(), fQueue.c_str(), id, 0);
  }

  const TQueueJob& fJob;
  const std::string fRefused, fQueue;
  TWait fWait;
  THttp fHttp;
  std::optional<TWaitOnDefault> fOnDefault;
};

}  // namespace

std::string SubmitJob(const TQueueJob& job, int timeoutMs) {
  return THandOver(job, timeoutMs).Submit();
}

}  // namespace ie
