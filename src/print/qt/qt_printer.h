// The printer of the program: the CUPS queues that Qt's print support
// lists, the system's default queue first; with no queue at all, a PDF file
// in the user's documents folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "print/printer.h"
#include "print/cups/cups_scheduler.h"

class QObject;
class QPageSize;
class QPrinter;
class QWidget;

namespace ie {

class TPdfOutput;
class TJobCanvas;

// A paper the user chose: its name as the queue or Qt knows it ("A4",
// "4x6.Borderless", "Custom.288x432") and its size in points, upright.
struct TPaperChoice {
  std::string Key;
  double Width = 0, Height = 0;
  friend bool operator==(const TPaperChoice&, const TPaperChoice&) = default;
};

// Jobs are drawn into a PDF file (see TPageCanvas), or for a queue that
// needs nothing of the scheduler's rendering, into what its printer takes:
// a driverless printer's raster (see TPwgCanvas), a PostScript printer's
// PostScript (see TPsPages, QueueForm). For a queue, that file
// is handed to CUPS (see SubmitJob), which reports a queue that refuses the
// job or a scheduler that is not running; Copies go along.
// Without a queue the file is the result, and holds the page once; it
// appears under its name only when complete. Every wait on the scheduler
// is bounded (SchedulerTimeoutMs) and ends in EPrinter naming it, and a
// stop signal (see CatchTerminationSignals) ends a job with ETerminated,
// leaving no file of it behind.
class TQtPrinter final : public TPrinter {
 public:
  // The queues Qt lists, the default one selected; none: the PDF file.
  // Without `listQueues`, the printer asks nothing until it is first used
  // (or reset); until then it counts as printing to the PDF file, and when
  // an output file is set by then, it never asks (a file needs no queue).
  // EPrinter when the scheduler does not answer.
  explicit TQtPrinter(bool listQueues = true);
  ~TQtPrinter() override;

  void BeginDoc() override;
  void EndDoc() override;
  void Abort() noexcept override;
  void NewPage() override;
  bool Printing() const override { return fCanvas != nullptr; }
  TCanvas& Canvas() override;
  int PageWidth() const override;
  int PageHeight() const override;
  int GetDeviceCaps(int index) const override;
  // Queue names, the default first (as at start or at the last reset); one
  // entry for the PDF file when there is no queue.
  std::vector<std::string> Printers() const override;
  int PrinterIndex() const override { return fIndex; }
  // EPrinter for an index out of range or during a job.
  void SetPrinterIndex(int index) override;
  // Lists the queues again (EPrinter when the scheduler does not answer)
  // and selects the same queue, else the default, on its own paper.
  void ResetToDefaults() override;
  // The same with queues listed already (ListQueueNames, default first).
  void ResetToListed(std::vector<std::string> queues);
  // A printer that has asked nothing yet is set up for the PDF file,
  // without asking, until a reset lists the queues: a dialog draws its
  // first page while its own watch asks the scheduler.
  void UseFileUntilListed();
  // Qt's print dialog (queue, paper, orientation, copies, or a PDF file of
  // the user's choosing in place of a queue), parented on the active
  // window; with no queue, the PDF file's (SetUpPdfPage).
  bool Setup() override;
  bool PrintsGrey() const override;
  TRect Sheet() const override;

  // Prints on `queue` ("queue/instance" too), as the only queue listed,
  // asking the scheduler about it alone; false, changing nothing, when the
  // scheduler does not know it. EPrinter when it does not answer, or
  // during a job.
  bool UseQueue(const std::string& queue);
  // True when the pages go to a PDF file rather than a queue.
  bool PrintsToFile() const;
  // The PDF file Printer Setup chose in place of a queue (kept through
  // resets until a setup chooses a queue again); empty when none was.
  const std::string& ChosenFile() const { return fChosenFile; }
  // The paper the user chose in a setup, or brought from an earlier run:
  // resets keep it wherever the queue (or the PDF file) offers it, instead
  // of the queue's own. None until a choice.
  const std::optional<TPaperChoice>& ChosenPaper() const { return fChosenPaper; }
  // Chooses `paper` as a setup would: now, when the printer offers it, and
  // on every later reset.
  void ChoosePaper(const TPaperChoice& paper);
  // The queue in use; empty for the PDF file.
  std::string QueueName() const;
  // Pages of the next jobs go to this file (replaced) instead of the queue
  // or the documents folder; "-": to standard output, once complete (no
  // OnFileWritten then); empty: back to the queue or the fallback.
  void SetOutputFile(const std::string& path);
  // Paper in inches and resolution for the next jobs, as a setup would
  // choose them; EPrinter for sizes that are not positive or during a job.
  void SetPaper(double widthInches, double heightInches);
  void SetResolution(int dpi);
  int Resolution() const;
  // The borderless variant of the paper in use (the whole sheet printable),
  // as the queue offers it; EPrinter when it offers none or there is no
  // queue, or during a job.
  void UseBorderless();
  // Options for the queue's next jobs, "name=value" as lp's -o takes them
  // (sides, print-color-mode, media-type, print-quality...): after the
  // paper and the setup's choices, so they win. EPrinter for one without
  // a name, an "=" or a value, or during a job.
  void SetJobOptions(std::vector<std::string> options);
  // The options a job for the queue goes out with, as they stand: the
  // paper, then what Printer Setup chose (its queue options, two-sided
  // printing and colour mode), then SetJobOptions's.
  std::vector<std::string> JobOptions() const;
  // Copies chosen (on the command line): they go with the jobs even when 1.
  // Otherwise a job of one copy asks for none, and a default the user set
  // for the queue (lpoptions) holds.
  void SetCopies(int copies);

  // Called after EndDoc with the file a job was written to.
  std::function<void(const std::string& path)> OnFileWritten;
  // Called after EndDoc with the request id the queue gave the job.
  std::function<void(const std::string& requestId)> OnJobQueued;
  // Called as the rows of a page are drawn: how many of how many; 0 of 0
  // as a further page begins.
  std::function<void(std::int64_t rows, std::int64_t total)> OnPageRows;
  // The copies the next job comes out in: those chosen, else the user's
  // default for the queue (lpoptions; asked, bounded), else 1. A PDF file
  // holds each page once.
  int CopiesSent() const;
  // The same, knowing the queue's default for a job that asks for none.
  int CopiesSent(int queueDefault) const;
  // The paper's name, as the queue or Qt calls it ("A4", "4x6.Borderless").
  std::string PaperName() const;
  // The queue's state (unknown for the PDF file, or when no scheduler
  // answers in time).
  TQueueState QueueStatus() const;
  // The page of the running job being drawn, from 1.
  int PageNumber() const { return fPageNumber; }

 private:
  void ListQueues();
  // Makes the settings for queue `index` (or the PDF file).
  void Select(int index);
  // The settings the next job prints with, made at first use.
  QPrinter& Settings() const;
  // The chosen paper on the settings, where they offer it.
  void UseChosenPaper();
  void CheckIdle() const;
  void Finish();
  // The copies a job asks for; 0: as many as the queue's default.
  int JobCopies() const;

  std::vector<std::string> fQueues;
  int fIndex = 0;
  // Printer Setup was accepted since the queue was chosen: its two-sided
  // and colour choices go with the jobs. Without it the queue's defaults
  // (and the user's lpoptions) hold.
  bool fSetupChosen = false, fCopiesChosen = false;
  bool fSetupGrey = false;  // the setup chose grey (its colour mode)
  int fPageNumber = 0;
  std::vector<std::string> fJobOptions;
  std::unique_ptr<QPrinter> fPrinter;  // see Settings()
  std::string fOutputFile;
  std::string fChosenFile;  // see ChosenFile(); fOutputFile too while set
  std::optional<TPaperChoice> fChosenPaper;
  // The running job: a PDF file, then handed to the queue.
  std::unique_ptr<TPdfOutput> fOutput;
  std::unique_ptr<TJobCanvas> fCanvas;
  std::string fFormat;  // its document format, as the scheduler names it
  std::vector<std::string> fSentOptions;  // its options for the queue
};

// What a watch learnt of the scheduler: its queues, and of the queue the
// printer is then on, its state and the copies it gives a job that asks
// for none.
struct TQueueFacts {
  bool Listed = false;  // the scheduler answered and the printer took them
  std::vector<std::string> Queues;
  std::string Queue;  // empty: the PDF file
  TQueueState State;
  int DefaultCopies = 1;
};

// Lists a printer's queues as soon as the scheduler answers, asking it on a
// thread of its own so that nothing waits for it (a window shows at once,
// however slow the scheduler). The answer is applied on the thread that
// made the watch as a reset of the printer (same queue, else the default;
// the job's copies, orientation and title kept), and only while the
// printer is idle and, unless `underModal`, no modal window is open: a
// dialog resets the printer itself, with a watch of its own.
class TQueueWatch {
 public:
  explicit TQueueWatch(TQtPrinter& printer, bool underModal = false);
  // Stops asking and leaves at once; what the thread still asks is given up.
  ~TQueueWatch();
  TQueueWatch(const TQueueWatch&) = delete;
  TQueueWatch& operator=(const TQueueWatch&) = delete;

  // Waits for the answer (bounded as every question) and applies it now,
  // when that has not happened yet; EPrinter when the scheduler did not
  // answer.
  void Finish();
  bool Done() const { return fApplied; }

  // Called on the owner's thread once the answer is applied (or was not).
  std::function<void(const TQueueFacts& facts)> OnDone;

 private:
  struct TShared;
  void Apply();

  TQtPrinter& fPrinter;
  bool fUnderModal;
  bool fApplied = false;
  std::shared_ptr<TShared> fShared;
  std::unique_ptr<QObject> fContext;
};

// The setup of the PDF file when there is no queue, on `printer`: its
// paper and the paper's orientation; false when cancelled. Qt's own page
// setup takes only a queue's printer.
bool SetUpPdfPage(QPrinter& printer, QWidget* parent);

// Whether `option` is a queue option as lp's -o takes it: "name=value",
// neither empty.
bool IsQueueOption(const std::string& option);

// True for locales whose paper is US Letter (the Americas that use it, the
// Philippines; "C" and POSIX count as US English), from a POSIX name such as
// "en_CA.UTF-8".
bool LocaleUsesLetter(const std::string& posixName);

// US Letter or A4, from LC_ALL, LC_PAPER or LANG.
QPageSize LocalePageSize();

}  // namespace ie
