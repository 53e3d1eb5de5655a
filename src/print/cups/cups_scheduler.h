// The CUPS scheduler, asked with a bound on every wait: whether it is there
// and answers, and the hand-over of a job's file to one of its queues.
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace ie {

enum TSchedulerState { ssAnswers, ssAbsent, ssSilent };

struct TSchedulerAnswer {
  TSchedulerState State = ssAbsent;
  // The scheduler as the messages name it: "the CUPS scheduler at ...".
  std::string Name;
};

// How long the scheduler may take to answer a question: a few seconds,
// unless set otherwise (tests wait less).
int SchedulerTimeoutMs();
void SetSchedulerTimeoutMs(int ms);

// Asks the scheduler the library would use (CUPS_SERVER, client.conf, the
// local socket) for its default queue. ssAbsent when nothing listens there
// (no queues, then), ssSilent when it takes a connection but gives no
// answer within SchedulerTimeoutMs() (nor when `cancel` turns true, nor on
// a stop signal). Safe on any thread.
TSchedulerAnswer AskScheduler(const std::atomic<bool>* cancel = nullptr);

// Whether the scheduler is there (true) or not (false); EPrinter naming it
// when it does not answer.
bool SchedulerIsThere();

// The queues (and their instances, as "queue/instance"), the default first,
// as Qt's print support lists them, asked like AskScheduler; none when no
// scheduler listens. EPrinter naming it when it does not answer,
// ETerminated on a stop signal. Given up (EPrinter) when `cancel` turns true.
std::vector<std::string> ListQueueNames(const std::atomic<bool>* cancel = nullptr);

// Whether the scheduler knows `queue` ("queue/instance": the instance the
// user defined), asked like AskScheduler about it alone: listing every
// queue also looks for printers on the network. False when no scheduler
// listens; EPrinter naming it when it does not answer.
bool QueueIsThere(const std::string& queue);

// A queue as the scheduler tells it.
struct TQueueState {
  bool Known = false;    // the scheduler answered for it
  bool Stopped = false;  // it keeps its jobs until started again
  std::string Reason;    // why, as its administrator or the printer said
};

// The state of `queue` ("queue/instance" asks for the queue), asked like
// AskScheduler; unknown when no scheduler answers for it.
TQueueState QueueState(const std::string& queue, const std::atomic<bool>* cancel = nullptr);

// Why there is no queue to print on, as a sentence without its full stop:
// "The CUPS scheduler at localhost:631 cannot be reached", "... has no
// print queue", or "... does not answer". Asks the scheduler, bounded.
std::string NoQueueReason();

// The message for a scheduler that does not answer.
std::string SilentSchedulerMessage(const TSchedulerAnswer& answer);

// The copies a job for `queue` gets when it asks for none: the user's
// default for it or its instance (lpoptions), else 1 (also when the
// scheduler does not answer). Asks like AskScheduler.
int QueueDefaultCopies(const std::string& queue, const std::atomic<bool>* cancel = nullptr);

// Bounds, while the object lives, every wait of the questions that the
// library asks on this thread's own connection to the scheduler: those
// Qt's print support asks (queues, their paper, the setup dialog), which
// would otherwise wait for ever on a scheduler that takes a question and
// never answers. A wait ends after SchedulerTimeoutMs() without progress,
// or on a stop signal; the library then answers "nothing", the questions
// after it are not waited for, and Check tells why.
class TBoundedQuestions {
 public:
  TBoundedQuestions();
  ~TBoundedQuestions();
  TBoundedQuestions(const TBoundedQuestions&) = delete;
  TBoundedQuestions& operator=(const TBoundedQuestions&) = delete;

  // ETerminated after a stop signal; EPrinter naming the scheduler when a
  // question went unanswered; nothing otherwise.
  void Check() const;
};

// While the object lives, the library's questions on this thread go to no
// scheduler and end at once: for what Qt asks that is not needed (its
// printer for a PDF file asks for the default queue).
class TNoScheduler {
 public:
  TNoScheduler();
  ~TNoScheduler();
  TNoScheduler(const TNoScheduler&) = delete;
  TNoScheduler& operator=(const TNoScheduler&) = delete;
};

// What the scheduler tells of a queue for a job: its PPD, and the user's
// defaults for it or its instance (lpoptions) as name and value.
struct TQueueSetup {
  bool Known = false;  // it answered in time
  std::string Ppd;
  std::vector<std::pair<std::string, std::string>> UserDefaults;
};

// Asks like AskScheduler; unknown when no scheduler answers for the queue.
TQueueSetup QueueSetup(const std::string& queue);

// A finished job's file (PDF, or PWG raster) for a queue.
struct TQueueJob {
  std::string Queue, Title;
  // The open file, read from its start.
  int FileHandle = -1;
  int Copies = 1;  // 0: as many as the queue's default
  // "name=value" options for the queue (paper, the setup's choices).
  std::vector<std::string> Options;
  // The file's MIME type.
  std::string Format = "application/pdf";
};

// Hands the job to its queue through the scheduler the library would use,
// as lp would: the user's defaults for the queue or its instance
// (lpoptions) under the job's options, the file streamed from its start.
// Unlike Qt's own hand-over, it reports a queue that refuses the job and a
// scheduler that is not there. Waits at most `timeoutMs` (and not past a
// stop signal: ETerminated); a job that was made but did not get its file
// is withdrawn. EPrinter naming the queue and the scheduler's reason when
// the job was not taken; else the job's request id ("QUEUE-12").
std::string SubmitJob(const TQueueJob& job, int timeoutMs);

}  // namespace ie
