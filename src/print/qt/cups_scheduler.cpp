#include "print/qt/cups_scheduler.h"

#include <cups/cups.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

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

// Asks `question` on a connection of its own, every wait bounded by
// SchedulerTimeoutMs() (and ended by `cancel` or a stop signal). ssAbsent
// when nothing listens, ssSilent when a wait gave up, else ssAnswers.
template <typename F>
TSchedulerAnswer Ask(const std::atomic<bool>* cancel, F question) {
  const int timeoutMs = SchedulerTimeoutMs();
  TSchedulerAnswer answer;
  answer.Name = SchedulerName();
  TWait wait{Clock::now() + std::chrono::milliseconds(timeoutMs), cancel};
  const THttp http = Connect(timeoutMs, wait);
  if (!http) return answer;  // nothing listens: no scheduler, no queues
  const bool answered = question(http.get());
  answer.State = answered && !wait.GaveUp ? ssAnswers : ssSilent;
  return answer;
}

std::atomic<int> gTimeoutMs{5000};

// Whether a question on this thread's default connection gave up (see
// TBoundedQuestions).
thread_local bool tGaveUp = false;

// The bound of the hand-over (SubmitJob) running on this thread, if one
// is: the library asks some of its questions on the default connection.
thread_local TWait* tHandOverWait = nullptr;

// When the current wait on the default connection began, as its calls
// below tell.
thread_local Clock::time_point tLastCall, tWaitStart;

// Called by the library every kPollSeconds while a question on the default
// connection waits for data. A longer pause between calls means that data
// came (or a new question began): the bound counts from there, so that a
// long answer that keeps coming is not cut.
int KeepWaitingForDefault(http_t* http, void*) {
  if (tHandOverWait) return KeepWaiting(http, tHandOverWait);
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

TSchedulerAnswer AskScheduler(const std::atomic<bool>* cancel) {
  return Ask(cancel, [](http_t* http) {
    ipp_t* response = cupsDoRequest(http, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    // Any answer will do, "no default queue" included.
    const bool answered = response != nullptr;
    ippDelete(response);
    return answered;
  });
}

std::vector<std::string> ListQueueNames() {
  std::vector<std::string> names;
  const TSchedulerAnswer answer = Ask(nullptr, [&](http_t* http) {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    for (int i = 0; i < count; ++i) {
      std::string name = dests[i].name;
      if (dests[i].instance) name += std::string("/") + dests[i].instance;
      // The default first.
      names.insert(dests[i].is_default ? names.begin() : names.end(), name);
    }
    cupsFreeDests(count, dests);
    return true;
  });
  CheckTermination();
  if (answer.State == ssSilent) throw EPrinter(SilentSchedulerMessage(answer));
  return names;
}

TQueueState QueueState(const std::string& queue) {
  TQueueState state;
  const std::string name = queue.substr(0, queue.find('/'));
  Ask(nullptr, [&](http_t* http) {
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
  });
  return state;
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

namespace {

using TDest = std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)>;

// The queue, or its instance ("queue/instance"), with the user's defaults
// for it (lpoptions) over its own; null when the library found none.
TDest NamedDest(http_t* http, const std::string& queue) {
  const std::size_t slash = queue.find('/');
  const std::string name = queue.substr(0, slash);
  const char* instance = slash == std::string::npos ? nullptr : queue.c_str() + slash + 1;
  return TDest(cupsGetNamedDest(http, name.c_str(), instance), [](cups_dest_t* d) { cupsFreeDests(1, d); });
}

}  // namespace

TQueueSetup QueueSetup(const std::string& queue) {
  TQueueSetup setup;
  const std::string name = queue.substr(0, queue.find('/'));
  Ask(nullptr, [&](http_t* http) {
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
  });
  if (!setup.Known) setup = TQueueSetup{};
  return setup;
}

bool QueueIsThere(const std::string& queue) {
  bool there = false;
  const TSchedulerAnswer answer = Ask(nullptr, [&](http_t* http) {
    there = NamedDest(http, queue) != nullptr;
    return true;
  });
  CheckTermination();
  if (answer.State == ssSilent) throw EPrinter(SilentSchedulerMessage(answer));
  return there && answer.State == ssAnswers;
}

int QueueDefaultCopies(const std::string& queue) {
  int n = 1;
  Ask(nullptr, [&](http_t* http) {
    if (const TDest dest = NamedDest(http, queue))
      if (const char* copies = cupsGetOption("copies", dest->num_options, dest->options)) n = std::atoi(copies);
    return true;
  });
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
    tHandOverWait = &fWait;
    BoundDefaultConnection();
  }
  ~THandOver() { tHandOverWait = nullptr; }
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
};

}  // namespace

std::string SubmitJob(const TQueueJob& job, int timeoutMs) {
  return THandOver(job, timeoutMs).Submit();
}

}  // namespace ie
