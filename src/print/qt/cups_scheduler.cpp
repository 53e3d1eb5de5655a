#include "print/qt/cups_scheduler.h"

#include <cups/cups.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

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

struct TWait {
  Clock::time_point Deadline;
  const std::atomic<bool>* Cancel;
  bool GaveUp = false;
};

// Called by the library while it waits for data: 1 waits on, 0 gives up.
int KeepWaiting(http_t*, void* data) {
  auto& wait = *static_cast<TWait*>(data);
  if (Clock::now() < wait.Deadline && !(wait.Cancel && wait.Cancel->load()) &&
      TerminationSignal() == 0)
    return 1;
  wait.GaveUp = true;
  return 0;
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
  int stop = 0;
  const std::unique_ptr<http_t, void (*)(http_t*)> http(
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                   timeoutMs, &stop),
      httpClose);
  if (!http) return answer;  // nothing listens: no scheduler, no queues
  httpSetTimeout(http.get(), kPollSeconds, KeepWaiting, &wait);
  const bool answered = question(http.get());
  answer.State = answered && !wait.GaveUp ? ssAnswers : ssSilent;
  return answer;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::atomic<int> gTimeoutMs{5000};

// Whether a question on this thread's default connection gave up (see
// TBoundedQuestions).
thread_local bool tGaveUp = false;

// When the current wait on the default connection began, as its calls
// below tell.
thread_local Clock::time_point tLastCall, tWaitStart;

// Called by the library every kPollSeconds while a question on the default
// connection waits for data. A longer pause between calls means that data
// came (or a new question began): the bound counts from there, so that a
// long answer that keeps coming is not cut.
int KeepWaitingForDefault(http_t*, void*) {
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
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     name.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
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
  return SchedulerSentence(answer, answer.State == ssAbsent ? " cannot be reached" : " has no print queue");
}

std::string SilentSchedulerMessage(const TSchedulerAnswer& answer) {
  return SchedulerSentence(answer, " does not answer");
}

bool SchedulerIsThere() {
  const TSchedulerAnswer answer = AskScheduler();
  CheckTermination();
  if (answer.State == ssSilent) throw EPrinter(SilentSchedulerMessage(answer));
  return answer.State == ssAnswers;
}

int QueueDefaultCopies(const std::string& queue) {
  // The queue's options as the user set them (lpoptions) over its own.
  std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)> dest(
      cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), nullptr), [](cups_dest_t* d) { cupsFreeDests(1, d); });
  if (!dest) return 1;
  const char* copies = cupsGetOption("copies", dest->num_options, dest->options);
  const int n = copies != nullptr ? std::atoi(copies) : 1;
  return n >= 1 && n <= 9999 ? n : 1;
}

std::string SubmitJob(const TQueueJob& job, int timeoutMs) {
  const std::string refused = "Cannot print on \"" + job.Queue + "\": ";
  QStringList args{QStringLiteral("-d"), Q(job.Queue), QStringLiteral("-t"),
                   job.Title.empty() ? QStringLiteral("print") : Q(job.Title)};
  if (job.Copies > 0) args << QStringLiteral("-n") << QString::number(job.Copies);
  for (const std::string& o : job.Options) args << QStringLiteral("-o") << Q(o);
  // The job comes on lp's standard input, straight from the open file: a
  // name would have to pass through Qt's text, which cannot hold every name.
  QProcess lp;
  const int file = job.FileHandle;
  lp.setChildProcessModifier([file] {
    ::lseek(file, 0, SEEK_SET);
    ::dup2(file, STDIN_FILENO);
  });
  lp.start(QStringLiteral("lp"), args);
  if (!lp.waitForStarted())
    throw EPrinter(refused + "the CUPS command lp cannot be run (package cups-client): " +
                   lp.errorString().toStdString());
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!lp.waitForFinished(static_cast<int>(kPollSeconds * 1000)) &&
         lp.state() != QProcess::NotRunning) {
    if (TerminationSignal() == 0 && Clock::now() < deadline) continue;
    lp.kill();
    lp.waitForFinished();
    CheckTermination();
    throw EPrinter(refused + SchedulerName() + " did not take the job in time (" +
                   std::to_string((timeoutMs + 999) / 1000) + " s)");
  }
  if (lp.exitStatus() == QProcess::CrashExit)
    // Qt gives the number of the signal that ended a process as its exit code.
    throw EPrinter(refused + "lp was ended by signal " + std::to_string(lp.exitCode()));
  if (lp.exitCode() == 0) {
    // "request id is QUEUE-12 (1 file(s))"
    static const QRegularExpression id(QStringLiteral("request id is (\\S+)"));
    const QRegularExpressionMatch m = id.match(QString::fromLocal8Bit(lp.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toStdString() : std::string();
  }
  QString text = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
  // lp names itself first ("lp: ..." or "/usr/bin/lp: ...").
  if (const qsizetype colon = text.indexOf(QStringLiteral(": "));
      colon > 0 && text.left(colon).endsWith(QStringLiteral("lp")))
    text = text.mid(colon + 2);
  std::string why = text.isEmpty() ? "lp failed with exit code " + std::to_string(lp.exitCode())
                                   : text.toStdString();
  // lp says the same when the scheduler is gone as when the queue is.
  if (AskScheduler().State != ssAnswers) why += " (" + SchedulerName() + " is not running)";
  throw EPrinter(refused + why);
}

}  // namespace ie
