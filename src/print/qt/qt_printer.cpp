#include "print/qt/qt_printer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIODevice>
#include <QLabel>
#include <QMarginsF>
#include <QObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/sysutils.h"
#include "platform/termination.h"
#include "print/cups/cups_scheduler.h"
#include "print/cups/queue_form.h"
#include "print/msg_language.h"
#include "print/pages/page_canvas.h"
#include "print/pages/pdf_pages.h"
#include "print/pages/ps_pages.h"
#include "print/pages/pwg_canvas.h"
#include "print/qt/pdf_files.h"

namespace ie {

namespace {

// Qt's print engine key for the options the print dialog's advanced tab
// collects (PPD options), as name, value, name, value, ...
constexpr auto kCupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The dialog words for the setup's title and its accept button.
constexpr int kWordPrintSetup = 104, kWordOk = 3, kWordCancel = 4;

// The resolution the queues print at when they offer it.
constexpr int kPreferredDpi = 600;
// How long the scheduler may take to take a job's file: the usual bound,
// and a second for every 4 MiB of the file.
int SubmitTimeoutMs(int handle) {
  struct stat st {};
  const long long mib = ::fstat(handle, &st) == 0 ? st.st_size >> 22 : 0;
  return SchedulerTimeoutMs() + static_cast<int>(std::min(mib, 3600LL)) * 1000;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }


// The queue's resolution: 600 dpi when it offers it (or says nothing), else
// the finest below, else its coarsest. Qt does not tell the queue's own
// default, and 600 dpi keeps pages exact and files of a sensible size.
int QueueResolution(const QPrinterInfo& info) {
  QList<int> list = info.supportedResolutions();
  if (list.isEmpty() || list.contains(kPreferredDpi)) return kPreferredDpi;
  std::sort(list.begin(), list.end());
  int best = 0;
  for (int r : list)
    if (r > 0 && r < kPreferredDpi) best = r;
  return best > 0 ? best : list.front();
}

// Margins as small as the device allows, so that the printable area is the
// device's, as the layout expects.
void UseMinimumMargins(QPrinter& printer) {
  const QPageLayout layout = printer.pageLayout();
  printer.setPageMargins(layout.minimumMargins(), layout.units());
}

QPageLayout LayoutFor(const QPrinter& printer, TPrinterOrientation orientation) {
  QPageLayout layout = printer.pageLayout();
  layout.setOrientation(orientation == poLandscape ? QPageLayout::Landscape
                                                    : QPageLayout::Portrait);
  return layout;
}

const QString kBorderless = QStringLiteral(".Borderless");

// The CUPS name of a paper: the PPD key of a standard size or of a
// borderless one (which Qt counts as custom), else a custom size in points.
QString MediaName(const QPageSize& size) {
  if (size.id() != QPageSize::Custom || size.key().endsWith(kBorderless)) return size.key();
  const QSizeF pt = size.size(QPageSize::Point);
  return QStringLiteral("Custom.%1x%2").arg(pt.width()).arg(pt.height());
}

// Whether `paper` is `pt` points, within a point as papers' names round.
bool SameSize(const QPageSize& paper, const QSizeF& pt) {
  const QSizeF other = paper.size(QPageSize::Point);
  return std::abs(other.width() - pt.width()) < 1 && std::abs(other.height() - pt.height()) < 1;
}

// The queue's borderless paper of the same size as `size` (CUPS names it
// after the bordered one, "4x6.Borderless"), if it has one.
std::optional<QPageSize> BorderlessOf(const QPrinterInfo& info, const QPageSize& size) {
  if (size.key().endsWith(kBorderless)) return size;
  const QSizeF pt = size.size(QPageSize::Point);
  for (const QPageSize& s : info.supportedPageSizes())
    if (s.key().endsWith(kBorderless) && SameSize(s, pt)) return s;
  return std::nullopt;
}

// While it lives, Qt's questions to the scheduler about a queue (its
// paper, resolutions and options, read from its PPD) are bounded where they
// go on the library's connection of this thread; those it asks on
// connections of the library's own cannot be bounded from here, so a stop
// signal ends the process at once meanwhile. Made only where no job has
// its file yet: nothing of a job is left.
class TQtAsksTheScheduler {
 public:
  // EPrinter when a question went unanswered.
  void Check() const { fBounded.Check(); }

 private:
  const TBoundedQuestions fBounded;
  const TStopEndsAtOnce fStop;
};

// Qt's description of queue `name`, asked as above.
QPrinterInfo QueueInfo(const QString& name) {
  const TQtAsksTheScheduler asking;
  QPrinterInfo info = QPrinterInfo::printerInfo(name);
  asking.Check();
  return info;
}

// A PPD colour model that prints in grey or black only.
bool IsGreyChoice(const QString& value) {
  static const QRegularExpression grey(QStringLiteral("^(Fast)?(Gray|Grey|Grayscale|Greyscale|Black|Mono|KGray|CMYGray)"),
                                       QRegularExpression::CaseInsensitiveOption);
  return grey.match(value).hasMatch();
}

// The IPP names of Qt's two-sided modes; Auto prints along the long edge,
// as most printers do for portrait pages.
std::string SidesOf(QPrinter::DuplexMode mode) {
  switch (mode) {
    case QPrinter::DuplexNone: return "one-sided";
    case QPrinter::DuplexShortSide: return "two-sided-short-edge";
    case QPrinter::DuplexAuto:
    case QPrinter::DuplexLongSide: break;
  }
  return "two-sided-long-edge";
}

// The locale variable that decides the paper.
std::string PaperLocaleName() {
  for (const char* v : {"LC_ALL", "LC_PAPER", "LANG"}) {
    const char* s = std::getenv(v);
    if (s && *s) return s;
  }
  return {};
}

// The dots per inch of a PPD resolution choice such as "300dpi" or
// "600x1200dpi" (the first figure, since a page has one resolution here); 0
// for anything else.
int DpiOption(const QString& value) {
  static const QRegularExpression re(QStringLiteral("^(\\d{2,5})(x\\d{2,5})?dpi$"));
  const QRegularExpressionMatch m = re.match(value);
  return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// The papers the PDF file's setup offers: the usual office sizes and the
// usual photo sizes.
std::vector<QPageSize> PdfPapers() {
  std::vector<QPageSize> papers;
  for (const QPageSize::PageSizeId id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::A6, QPageSize::B5,
                                         QPageSize::Letter, QPageSize::Legal, QPageSize::Tabloid})
    papers.emplace_back(id);
  for (const int w : {4, 5, 8})
    papers.emplace_back(QSizeF(w, w + 2), QPageSize::Inch, QStringLiteral("%1 x %2 in").arg(w).arg(w + 2),
                        QPageSize::ExactMatch);
  for (const int w : {10, 13})
    papers.emplace_back(QSizeF(w * 10, (w + 5) * 10), QPageSize::Millimeter,
                        QStringLiteral("%1 x %2 cm").arg(w).arg(w + 5), QPageSize::ExactMatch);
  return papers;
}

// The settings of a PDF file, which needs no queue: the locale's paper,
// the whole sheet printable.
std::unique_ptr<QPrinter> FilePrinter() {
  // Qt asks the scheduler for its default queue even while it makes a
  // printer for a PDF file, which needs none.
  const TNoScheduler none;
  auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
  p->setOutputFormat(QPrinter::PdfFormat);
  p->setPageSize(LocalePageSize());
  p->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
  p->setResolution(kPreferredDpi);
  return p;
}

// A paper as the printer keeps the user's choice of it.
TPaperChoice PaperChoiceOf(const QPageSize& paper) {
  const QSizeF pt = paper.size(QPageSize::Point);
  return TPaperChoice{S(paper.key()), pt.width(), pt.height()};
}

}  // namespace

// --------------------------------------------------------------- printer --

TQtPrinter::TQtPrinter(bool listQueues) {
  if (!listQueues) return;
  ListQueues();
  Select(0);
}

QPrinter& TQtPrinter::Settings() const {
  // A printer that lists later makes its settings at first use: for the
  // queues it lists, or for an output file, which needs no queue and no
  // scheduler.
  if (!fPrinter) {
    auto& self = const_cast<TQtPrinter&>(*this);
    if (fOutputFile.empty())
      self.ListQueues();
    else
      self.fQueues.clear();
    self.Select(0);
  }
  return *fPrinter;
}

void TQtPrinter::ListQueues() {
  // Asked by us, not by Qt: our questions are bounded and end on a stop
  // signal at once, while each of Qt's costs a second or more before its
  // bound (TBoundedQuestions) can act. A scheduler that is not there means
  // no queues; one that does not answer leaves the printer as it was.
  fQueues = ListQueueNames();
}

TQtPrinter::~TQtPrinter() { Abort(); }

void TQtPrinter::Select(int index) {
  std::unique_ptr<QPrinter> p;
  if (fQueues.empty() || !fChosenFile.empty()) {
    p = FilePrinter();
  } else {
    // Qt asks the scheduler for the queue's paper and resolutions, and again
    // as it makes the printer.
    const TQtAsksTheScheduler asking;
    const QPrinterInfo info = QPrinterInfo::printerInfo(Q(fQueues[static_cast<std::size_t>(index)]));
    p = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    // A printer made for a queue starts on Qt's default paper, not on the
    // queue's own.
    if (const QPageSize paper = info.defaultPageSize(); paper.isValid()) p->setPageSize(paper);
    p->setResolution(QueueResolution(info));
    UseMinimumMargins(*p);
    asking.Check();
  }
  fPrinter = std::move(p);
  fIndex = index;
  fSetupChosen = fSetupGrey = false;
  UseChosenPaper();
}

void TQtPrinter::UseChosenPaper() {
  if (!fChosenPaper || !fPrinter) return;
  QPrinter& p = *fPrinter;
  const TPaperChoice& chosen = *fChosenPaper;
  const QSizeF size(chosen.Width, chosen.Height);
  if (PrintsToFile()) {
    // A file takes any paper: one its setup offers by that name, a
    // standard one by its name when it is one.
    QPageSize paper(size, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    for (const QPageSize& offered : PdfPapers())
      if (SameSize(offered, size)) paper = offered;
    p.setPageSize(paper);
    p.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    return;
  }
  // A queue only its own: the same name, else the same size with or
  // without borders as chosen; else the queue's paper stays.
  const QList<QPageSize> offered = QueueInfo(p.printerName()).supportedPageSizes();
  const bool borderless = chosen.Key.ends_with(S(kBorderless));
  const QPageSize* found = nullptr;
  for (const QPageSize& s : offered)
    if (S(s.key()) == chosen.Key) found = &s;
  for (const QPageSize& s : offered)
    if (!found && s.key().endsWith(kBorderless) == borderless && SameSize(s, size)) found = &s;
  if (!found) return;
  p.setPageSize(*found);
  UseMinimumMargins(p);
}

void TQtPrinter::ChoosePaper(const TPaperChoice& paper) {
  CheckIdle();
  fChosenPaper = paper;
  // A printer that has asked nothing yet takes it as it first asks.
  UseChosenPaper();
}

int TQtPrinter::JobCopies() const {
  // No copies asked for: the queue's default (lpoptions) holds.
  const bool ownCopies = Copies != 1 || fCopiesChosen || fSetupChosen;
  return ownCopies ? std::max(1, Copies) : 0;
}

int TQtPrinter::CopiesSent() const {
  // The queue's default is asked for only when it is what the job gets.
  const bool queueDefault = !PrintsToFile() && JobCopies() == 0;
  return CopiesSent(queueDefault ? QueueDefaultCopies(QueueName()) : 1);
}

int TQtPrinter::CopiesSent(int queueDefault) const {
  if (PrintsToFile()) return 1;
  const int copies = JobCopies();
  return copies > 0 ? copies : queueDefault;
}

bool TQtPrinter::UseQueue(const std::string& queue) {
  CheckIdle();
  if (!QueueIsThere(queue)) return false;
  fQueues = {queue};
  Select(0);
  return true;
}

void TQtPrinter::CheckIdle() const {
  if (Printing()) throw EPrinter("Printing in progress");
}

std::vector<std::string> TQtPrinter::Printers() const {
  if (fQueues.empty()) return {"PDF file"};
  return fQueues;
}

void TQtPrinter::SetPrinterIndex(int index) {
  CheckIdle();
  Settings();
  const int count = static_cast<int>(Printers().size());
  if (index < 0 || index >= count) throw EPrinter("Printer index out of range");
  Select(index);
}

void TQtPrinter::ResetToDefaults() {
  CheckIdle();
  ResetToListed(ListQueueNames());
}

void TQtPrinter::UseFileUntilListed() {
  if (fPrinter || Printing()) return;
  fQueues.clear();
  Select(0);
}

void TQtPrinter::ResetToListed(std::vector<std::string> queues) {
  CheckIdle();
  // Queues come and go while the program runs: the same queue when it is
  // still there, else the default one (or the PDF file).
  const std::string current = QueueName();
  fQueues = std::move(queues);
  const auto it = std::find(fQueues.begin(), fQueues.end(), current);
  Select(it == fQueues.end() ? 0 : static_cast<int>(it - fQueues.begin()));
  Copies = 1;
  Orientation = poPortrait;
}

bool TQtPrinter::PrintsToFile() const { return fQueues.empty() || !fOutputFile.empty(); }

std::string TQtPrinter::QueueName() const {
  return fQueues.empty() ? std::string() : fQueues[static_cast<std::size_t>(fIndex)];
}

void TQtPrinter::SetOutputFile(const std::string& path) {
  CheckIdle();
  fOutputFile = path;
  fChosenFile.clear();
}

void TQtPrinter::SetPaper(double widthInches, double heightInches) {
  CheckIdle();
  if (!(widthInches > 0 && heightInches > 0)) throw EPrinter("Invalid paper size");
  Settings().setPageSize(QPageSize(QSizeF(widthInches, heightInches), QPageSize::Inch, QString(),
                                  QPageSize::ExactMatch));
  if (PrintsToFile())
    Settings().setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
  else
    UseMinimumMargins(Settings());
}

void TQtPrinter::SetResolution(int dpi) {
  CheckIdle();
  if (dpi <= 0) throw EPrinter("Invalid resolution");
  Settings().setResolution(dpi);
}

int TQtPrinter::Resolution() const { return Settings().resolution(); }

void TQtPrinter::UseBorderless() {
  CheckIdle();
  QPrinter& p = Settings();
  const std::optional<QPageSize> paper =
      PrintsToFile() ? std::nullopt : BorderlessOf(QueueInfo(p.printerName()), p.pageLayout().pageSize());
  if (!paper)
    throw EPrinter("The queue " + (PrintsToFile() ? std::string("(none: a PDF file)") : "\"" + QueueName() + "\"") +
                   " has no borderless " + S(p.pageLayout().pageSize().name()) + " paper");
  p.setPageSize(*paper);
  UseMinimumMargins(p);
}

std::string TQtPrinter::PaperName() const { return S(Settings().pageLayout().pageSize().name()); }

TQueueState TQtPrinter::QueueStatus() const {
  if (PrintsToFile()) return TQueueState{};
  return QueueState(QueueName());
}

bool TQtPrinter::PrintsGrey() const {
  if (fSetupChosen && fSetupGrey) return true;
  return std::find(fJobOptions.begin(), fJobOptions.end(), "print-color-mode=monochrome") != fJobOptions.end();
}

void TQtPrinter::SetCopies(int copies) {
  CheckIdle();
  Copies = std::max(1, copies);
  fCopiesChosen = true;
}

void TQtPrinter::SetJobOptions(std::vector<std::string> options) {
  CheckIdle();
  for (const std::string& o : options)
    if (!IsQueueOption(o)) throw EPrinter("A queue option is name=value: \"" + o + "\"");
  fJobOptions = std::move(options);
}

std::vector<std::string> TQtPrinter::JobOptions() const {
  QPrinter& p = Settings();
  QPageSize paper = p.pageLayout().pageSize();
  // A whole-sheet layout on a paper that has a borderless variant is that
  // variant, whichever name the setup left on it.
  if (!fQueues.empty() && p.pageLayout().minimumMargins().isNull())
    if (const auto b = BorderlessOf(QueueInfo(p.printerName()), paper)) paper = *b;
  std::vector<std::string> options{"media=" + S(MediaName(paper))};
  const QStringList ppd = p.printEngine()->property(kCupsOptionsKey).toStringList();
  for (qsizetype i = 0; i + 1 < ppd.size(); i += 2) options.push_back(S(ppd[i] + QLatin1Char('=') + ppd[i + 1]));
  if (fSetupChosen) {
    options.push_back("sides=" + SidesOf(p.duplex()));
    // Grey must say so by its IPP name: a driverless queue takes the PPD's
    // ColorModel choice for the filters, and still asks the printer for colour.
    if (fSetupGrey) options.push_back("print-color-mode=monochrome");
  }
  options.insert(options.end(), fJobOptions.begin(), fJobOptions.end());
  return options;
}

int TQtPrinter::PageWidth() const {
  return LayoutFor(Settings(), Orientation).paintRectPixels(Settings().resolution()).width();
}

int TQtPrinter::PageHeight() const {
  return LayoutFor(Settings(), Orientation).paintRectPixels(Settings().resolution()).height();
}

TRect TQtPrinter::Sheet() const {
  const QPageLayout layout = LayoutFor(Settings(), Orientation);
  const int dpi = Settings().resolution();
  const QRect full = layout.fullRectPixels(dpi), paint = layout.paintRectPixels(dpi);
  return TRect{full.left() - paint.left(), full.top() - paint.top(), full.right() + 1 - paint.left(),
               full.bottom() + 1 - paint.top()};
}

int TQtPrinter::GetDeviceCaps(int index) const {
  switch (index) {
    case HORZRES: return PageWidth();
    case VERTRES: return PageHeight();
    case LOGPIXELSX:
    case LOGPIXELSY: return Settings().resolution();
    default: return 0;
  }
}

bool TQtPrinter::Setup() {
  CheckIdle();
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    throw EPrinter("The printer setup needs the application's windows");
  Settings().setPageOrientation(Orientation == poLandscape ? QPageLayout::Landscape
                                                          : QPageLayout::Portrait);
  QWidget* parent = QApplication::activeWindow();
  // Qt's print dialog asks the scheduler for its queues and their options.
  if (!fQueues.empty()) SchedulerIsThere();
  const TBoundedQuestions bounded;
  // The setup shows the copies the job will come out in: the queue's own
  // default (the user's lpoptions) unless some were chosen.
  Settings().setCopyCount(CopiesSent());
  if (fQueues.empty()) {
    // No queue to choose: the paper and its orientation are all there is to
    // set up for the PDF file, whose name follows the job.
    if (!SetUpPdfPage(Settings(), parent)) return false;
  } else {
    // A PDF file chosen before shows as Qt's file choice, with its name.
    if (!fChosenFile.empty()) Settings().setOutputFileName(Q(fChosenFile));
    QPrintDialog dialog(&Settings(), parent);
    // It sets up and prints nothing: say so, in the dialog's language, not
    // with Qt's "Print".
    dialog.setWindowTitle(Q(GetWord(kWordPrintSetup, msSystem)));
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
      if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->setText(Q(GetWord(kWordOk, msSystem)));
    // The setup chooses the queue or a PDF file, the paper and the copies;
    // pages are the program's business.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QString file =
        Settings().outputFormat() == QPrinter::PdfFormat ? Settings().outputFileName() : QString();
    if (!file.isEmpty()) {
      // The file is written as for a job without a queue, on the paper
      // chosen: the same file the command line's --pdf makes.
      const QPageLayout chosen = Settings().pageLayout();
      fChosenFile = fOutputFile = S(file);
      fPrinter = FilePrinter();
      fPrinter->setPageSize(chosen.pageSize());
      fPrinter->setPageOrientation(chosen.orientation());
      fSetupChosen = fSetupGrey = false;
      fChosenPaper = PaperChoiceOf(chosen.pageSize());
      bounded.Check();
      Orientation = chosen.orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
      return true;
    }
    Copies = std::max(1, Settings().copyCount());
    const bool leftFile = !fChosenFile.empty();
    if (leftFile) fChosenFile.clear(), fOutputFile.clear();
    const auto it = std::find(fQueues.begin(), fQueues.end(), S(Settings().printerName()));
    if (it != fQueues.end() && (leftFile || static_cast<int>(it - fQueues.begin()) != fIndex)) {
      fIndex = static_cast<int>(it - fQueues.begin());
      Settings().setResolution(QueueResolution(QPrinterInfo::printerInfo(Settings().printerName())));
    }
    // A resolution chosen among the queue's own options is the page's too.
    const QStringList options = Settings().printEngine()->property(kCupsOptionsKey).toStringList();
    for (qsizetype i = 0; i + 1 < options.size(); i += 2)
      if (options[i] == QStringLiteral("Resolution"))
        if (const int dpi = DpiOption(options[i + 1]); dpi > 0) Settings().setResolution(dpi);
    UseMinimumMargins(Settings());
    fSetupChosen = true;
    // Qt's dialog leaves its grey choice in the printer only for its own
    // print engine: read it from the dialog, or from the queue's options.
    fSetupGrey = Settings().colorMode() == QPrinter::GrayScale;
    if (const auto* grey = dialog.findChild<QRadioButton*>(QStringLiteral("grayscale")); grey && grey->isEnabled())
      fSetupGrey = fSetupGrey || grey->isChecked();
    for (qsizetype i = 0; i + 1 < options.size(); i += 2)
      if (options[i] == QStringLiteral("ColorModel") && IsGreyChoice(options[i + 1])) fSetupGrey = true;
  }
  bounded.Check();
  fChosenPaper = PaperChoiceOf(Settings().pageLayout().pageSize());
  Orientation =
      Settings().pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
  return true;
}

void TQtPrinter::BeginDoc() {
  CheckIdle();
  CheckTermination();
  const QPageLayout layout = LayoutFor(Settings(), Orientation);
  const int dpi = Settings().resolution();
  if (!PageSizeAllowed(PageWidth(), PageHeight()))
    throw EPrinter("The page is too large to print: " + std::to_string(PageWidth()) + " x " +
                   std::to_string(PageHeight()) + " device pixels at " + std::to_string(dpi) +
                   " dpi, at most " + std::to_string(kMaxPageSide) + " a side and 2^32 in all");

  // The sheet in points and where its printable area starts: the device
  // pixels count from there.
  const QRectF full = layout.fullRect(QPageLayout::Point), paint = layout.paintRect(QPageLayout::Point);
  // A driverless queue gets the raster its printer prints, made here, and
  // a PostScript printer's queue PostScript, when nothing asked of the job
  // needs the scheduler to render the pages. A turned (landscape) sheet
  // goes as PDF: both are fed upright, and only PDF pages are turned by
  // the scheduler. Asked before the job has a file: Qt's questions about
  // the queue may end the process at once on a stop signal.
  TQueueForm form;
  std::vector<std::string> options;
  if (fOutputFile.empty() && !fQueues.empty()) {
    options = JobOptions();
    form = QueueForm(QueueName(), options, JobCopies(), dpi, full.width() <= full.height());
  }
  // Where the pages go: the file asked for, a new file in the documents
  // folder, or a spool file that the queue gets at the end. Each gets its
  // name only when the job is complete.
  std::unique_ptr<TPdfOutput> output = fOutputFile == "-"    ? TPdfOutput::ToStandardOutput()
                                       : !fOutputFile.empty() ? TPdfOutput::ToFile(fOutputFile)
                                       : fQueues.empty()      ? TPdfOutput::ToNewFile(Title)
                                                              : TPdfOutput::ToSpool();
  std::unique_ptr<TJobCanvas> canvas;
  if (form.Pwg) {
    const QRect sheet = layout.fullRectPixels(dpi), area = layout.paintRectPixels(dpi);
    TPwgPageGeometry geometry;
    geometry.PaperWidth = full.width();
    geometry.PaperHeight = full.height();
    geometry.SheetWidth = sheet.width();
    geometry.SheetHeight = sheet.height();
    geometry.Left = area.left() - sheet.left();
    geometry.Top = area.top() - sheet.top();
    geometry.Width = PageWidth();
    geometry.Height = PageHeight();
    geometry.Dpi = dpi;
    canvas = std::make_unique<TPwgCanvas>(geometry, *form.Pwg, output->Folder(), output->Shown());
    fFormat = "image/pwg-raster";
  } else {
    TPageGeometry geometry;
    geometry.PaperWidth = full.width();
    geometry.PaperHeight = full.height();
    geometry.Left = paint.left();
    geometry.Top = paint.top();
    geometry.Width = PageWidth();
    geometry.Height = PageHeight();
    geometry.DpiX = geometry.DpiY = dpi;
    const std::string creator = QCoreApplication::applicationName().toStdString();
    std::unique_ptr<TPageWriter> pages;
    if (form.PostScript) {
      pages = std::make_unique<TPsPages>(geometry, form.PostScript, Title, creator, output->Folder(),
                                         output->Shown());
      fFormat = "application/postscript";
    } else {
      pages = std::make_unique<TPdfPages>(geometry, Title, creator, output->Folder(), output->Shown());
      fFormat = "application/pdf";
    }
    canvas = std::make_unique<TPageCanvas>(geometry, std::move(pages));
  }
  canvas->OnRows = [this](std::int64_t rows, std::int64_t total) {
    if (OnPageRows) OnPageRows(rows, total);
  };
  fPageNumber = 1;
  fSentOptions = std::move(options);
  fOutput = std::move(output);
  fCanvas = std::move(canvas);
}

void TQtPrinter::NewPage() {
  if (!Printing()) throw EPrinter("Printing not in progress");
  CheckTermination();
  try {
    fCanvas->NewPage();
  } catch (...) {
    Abort();
    throw;
  }
  ++fPageNumber;
  // The new page is under way before any of its rows is drawn.
  if (OnPageRows) OnPageRows(0, 0);
}

TCanvas& TQtPrinter::Canvas() {
  if (!Printing()) throw EPrinter("Printing not in progress");
  return *fCanvas;
}

void TQtPrinter::Finish() {
  fCanvas.reset();
  fOutput.reset();  // a file that did not get its name goes
}

void TQtPrinter::Abort() noexcept {
  if (!Printing()) return;
  Finish();
}

void TQtPrinter::EndDoc() {
  if (!Printing()) throw EPrinter("Printing not in progress");
  std::string file;
  try {
    QIODevice& device = fOutput->Device();
    fCanvas->Write([&](const unsigned char* data, std::size_t n) {
      // A failed write is told by CheckWrites, which names the file.
      device.write(reinterpret_cast<const char*>(data), static_cast<qint64>(n));
    });
    fOutput->CheckWrites();
    file = fOutput->Complete();
    if (!fOutputFile.empty() || fQueues.empty()) {
      Finish();
      if (OnFileWritten && file != "-") OnFileWritten(file);
      return;
    }
    SchedulerIsThere();
    const TQueueJob job{QueueName(), Title, fOutput->Handle(), JobCopies(), fSentOptions, fFormat};
    const std::string id = SubmitJob(job, SubmitTimeoutMs(fOutput->Handle()));
    Finish();
    if (OnJobQueued) OnJobQueued(id);
    return;
  } catch (...) {
    Finish();
    throw;
  }
}

struct TQueueWatch::TShared {
  std::atomic<bool> Cancel{false};
  std::mutex Mutex;
  std::condition_variable Answered;
  bool Finished = false;
  bool Silent = false;
  std::string Message;
  TQueueFacts Facts;
};

TQueueWatch::TQueueWatch(TQtPrinter& printer, bool underModal)
    : fPrinter(printer),
      fUnderModal(underModal),
      fShared(std::make_shared<TShared>()),
      fContext(std::make_unique<QObject>()) {
  // The queue the printer is on now: kept when the scheduler still has it.
  const std::string current = printer.QueueName();
  // Detached: a watch that goes (its dialog closed) never waits for the
  // scheduler; the thread owns what it touches and gives up at its next look.
  std::thread([shared = fShared, current, context = fContext.get(), this] {
    TQueueFacts facts;
    bool silent = false;
    std::string message;
    try {
      facts.Queues = ListQueueNames(&shared->Cancel);
      const auto it = std::find(facts.Queues.begin(), facts.Queues.end(), current);
      facts.Queue = it != facts.Queues.end() ? *it : facts.Queues.empty() ? std::string() : facts.Queues.front();
      if (!facts.Queue.empty()) {
        facts.State = QueueState(facts.Queue, &shared->Cancel);
        facts.DefaultCopies = QueueDefaultCopies(facts.Queue, &shared->Cancel);
      }
    } catch (const std::exception& e) {
      // A scheduler that does not answer, or a stop: the printer stays.
      silent = true;
      message = e.what();
    }
    const std::lock_guard<std::mutex> lock(shared->Mutex);
    shared->Facts = std::move(facts);
    shared->Silent = silent;
    shared->Message = std::move(message);
    shared->Finished = true;
    shared->Answered.notify_all();
    // Under the lock the watch, its context and `this` are still there: the
    // watch takes the lock as it goes. A call queued to a context that then
    // goes is dropped.
    if (!shared->Cancel) QMetaObject::invokeMethod(context, [this] { Apply(); }, Qt::QueuedConnection);
  }).detach();
}

TQueueWatch::~TQueueWatch() {
  const std::lock_guard<std::mutex> lock(fShared->Mutex);
  fShared->Cancel = true;
}

void TQueueWatch::Finish() {
  if (!fApplied) {
    std::unique_lock<std::mutex> lock(fShared->Mutex);
    fShared->Answered.wait(lock, [this] { return fShared->Finished; });
  }
  Apply();
  if (fShared->Silent) throw EPrinter(fShared->Message);
}

void TQueueWatch::Apply() {
  {
    const std::lock_guard<std::mutex> lock(fShared->Mutex);
    if (fApplied || !fShared->Finished) return;
  }
  fApplied = true;
  TQueueFacts& facts = fShared->Facts;
  if (!fShared->Silent && !fPrinter.Printing() && (fUnderModal || !QApplication::activeModalWidget())) {
    try {
      KeepJobValues(fPrinter, [&] { fPrinter.ResetToListed(facts.Queues); });
      facts.Listed = true;
    } catch (const EPrinter&) {
      // The scheduler went quiet again as Qt asked it: the next reset says so.
    }
  }
  if (OnDone) OnDone(facts);
}

// ------------------------------------------------------------- paper --

bool SetUpPdfPage(QPrinter& printer, QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle(Q(GetWord(kWordPrintSetup, msSystem)));
  auto* form = new QFormLayout;
  auto* paper = new QComboBox(&dialog);
  paper->setObjectName(QStringLiteral("paper"));
  std::vector<QPageSize> papers = PdfPapers();
  const QPageSize current = printer.pageLayout().pageSize();
  const auto same = [&](const QPageSize& p) { return p.isEquivalentTo(current); };
  if (std::none_of(papers.begin(), papers.end(), same)) papers.insert(papers.begin(), current);
  for (const QPageSize& p : papers) paper->addItem(p.name());
  paper->setCurrentIndex(static_cast<int>(std::find_if(papers.begin(), papers.end(), same) - papers.begin()));
  form->addRow(QCoreApplication::translate("QPageSetupWidget", "Page size:"), paper);
  auto* portrait = new QRadioButton(QCoreApplication::translate("QPageSetupWidget", "Portrait"), &dialog);
  auto* landscape = new QRadioButton(QCoreApplication::translate("QPageSetupWidget", "Landscape"), &dialog);
  portrait->setObjectName(QStringLiteral("portrait"));
  landscape->setObjectName(QStringLiteral("landscape"));
  (printer.pageLayout().orientation() == QPageLayout::Landscape ? landscape : portrait)->setChecked(true);
  auto* orientation = new QHBoxLayout;
  orientation->addWidget(portrait);
  orientation->addWidget(landscape);
  form->addRow(QCoreApplication::translate("QPageSetupWidget", "Orientation"), orientation);
  // Where the file goes; its name follows the job.
  try {
    auto* folder = new QLabel(QString::fromStdString(ReadableFileName(PdfFolder())), &dialog);
    folder->setObjectName(QStringLiteral("pdfFolder"));
    form->addRow(QStringLiteral("PDF"), folder);
  } catch (const EPrinter&) {
    // No home folder: the job will say so.
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(Q(GetWord(kWordOk, msSystem)));
  buttons->button(QDialogButtonBox::Cancel)->setText(Q(GetWord(kWordCancel, msSystem)));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addLayout(form);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  printer.setPageSize(papers[static_cast<std::size_t>(std::max(0, paper->currentIndex()))]);
  printer.setPageOrientation(landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
  return true;
}


bool IsQueueOption(const std::string& option) {
  const auto eq = option.find('=');
  return eq != 0 && eq != std::string::npos && eq + 1 < option.size();
}

bool LocaleUsesLetter(const std::string& posixName) {
  std::string name = posixName.substr(0, posixName.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") return true;
  const auto us = name.find('_');
  if (us == std::string::npos) return false;
  const std::string country = name.substr(us + 1);
  static const char* const kLetter[] = {"US", "CA", "MX", "CL", "CO", "VE", "PH",
                                        "PR", "CR", "GT", "PA", "DO", "SV", "NI", "BZ"};
  return std::any_of(std::begin(kLetter), std::end(kLetter),
                     [&](const char* c) { return country == c; });
}

QPageSize LocalePageSize() {
  return QPageSize(LocaleUsesLetter(PaperLocaleName()) ? QPageSize::Letter : QPageSize::A4);
}

}  // namespace ie
