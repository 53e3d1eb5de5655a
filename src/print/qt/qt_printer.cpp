#include "print/qt/qt_printer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLibraryInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTranslator>
#include <QWidget>

#include "print/qt/pdf_files.h"
#include "print/qt/qt_canvas.h"

namespace ie {

namespace {

// Qt's print engine key for the options the print dialog's advanced tab
// collects (PPD options), as name, value, name, value, ...
constexpr auto kCupsOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The resolution the queues print at when they offer it.
constexpr int kPreferredDpi = 600;
// How long the spooler may take to accept a job.
constexpr int kSubmitTimeoutMs = 120'000;

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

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

// The CUPS name of a paper: the PPD key of a standard size, else a custom
// size in points.
QString MediaName(const QPageSize& size) {
  if (size.id() != QPageSize::Custom) return size.key();
  const QSizeF pt = size.size(QPageSize::Point);
  return QStringLiteral("Custom.%1x%2").arg(pt.width()).arg(pt.height());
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

// Removes a file this printer created; errors do not matter here.
void RemoveQuietly(const std::string& path) {
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// Whether `path` can be written, with the system's reason when not. The
// file is created (empty) when it does not exist.
std::string WriteProblem(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return SysErrorMessage(errno);
  ::close(fd);
  return {};
}

// Whether the file ends as every complete PDF file does; Qt's PDF writer
// does not report a short write.
bool EndsAsPdf(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = f ? static_cast<std::streamoff>(f.tellg()) : 0;
  if (size <= 0) return false;
  const std::streamoff n = std::min<std::streamoff>(size, 32);
  std::string tail(static_cast<std::size_t>(n), '\0');
  f.seekg(size - n);
  f.read(tail.data(), n);
  return f && tail.find("%%EOF") != std::string::npos;
}

}  // namespace

// --------------------------------------------------------------- printer --

TQtPrinter::TQtPrinter() {
  ListQueues();
  Select(0);
}

void TQtPrinter::ListQueues() {
  fQueues.clear();
  const QString def = QPrinterInfo::defaultPrinterName();
  const QStringList names = QPrinterInfo::availablePrinterNames();
  if (!def.isEmpty() && names.contains(def)) fQueues.push_back(S(def));
  for (const QString& n : names)
    if (n != def) fQueues.push_back(S(n));
}

TQtPrinter::~TQtPrinter() { Abort(); }

void TQtPrinter::Select(int index) {
  std::unique_ptr<QPrinter> p;
  if (fQueues.empty()) {
    p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setPageSize(LocalePageSize());
    p->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    p->setResolution(kPreferredDpi);
  } else {
    const QPrinterInfo info = QPrinterInfo::printerInfo(Q(fQueues[static_cast<std::size_t>(index)]));
    p = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    p->setResolution(QueueResolution(info));
    UseMinimumMargins(*p);
  }
  fPrinter = std::move(p);
  fIndex = index;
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
  const int count = static_cast<int>(Printers().size());
  if (index < 0 || index >= count) throw EPrinter("Printer index out of range");
  Select(index);
}

void TQtPrinter::ResetToDefaults() {
  CheckIdle();
  // Queues come and go while the program runs: the same queue when it is
  // still there, else the default one (or the PDF file).
  const std::string current = QueueName();
  ListQueues();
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
}

void TQtPrinter::SetPaper(double widthInches, double heightInches) {
  CheckIdle();
  if (!(widthInches > 0 && heightInches > 0)) throw EPrinter("Invalid paper size");
  fPrinter->setPageSize(QPageSize(QSizeF(widthInches, heightInches), QPageSize::Inch, QString(),
                                  QPageSize::ExactMatch));
  if (fQueues.empty())
    fPrinter->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
  else
    UseMinimumMargins(*fPrinter);
}

void TQtPrinter::SetResolution(int dpi) {
  CheckIdle();
  if (dpi <= 0) throw EPrinter("Invalid resolution");
  fPrinter->setResolution(dpi);
}

int TQtPrinter::Resolution() const { return fPrinter->resolution(); }

int TQtPrinter::PageWidth() const {
  return LayoutFor(*fPrinter, Orientation).paintRectPixels(fPrinter->resolution()).width();
}

int TQtPrinter::PageHeight() const {
  return LayoutFor(*fPrinter, Orientation).paintRectPixels(fPrinter->resolution()).height();
}

int TQtPrinter::GetDeviceCaps(int index) const {
  switch (index) {
    case HORZRES: return PageWidth();
    case VERTRES: return PageHeight();
    case LOGPIXELSX:
    case LOGPIXELSY: return fPrinter->resolution();
    default: return 0;
  }
}

bool TQtPrinter::Setup() {
  CheckIdle();
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    throw EPrinter("The printer setup needs the application's windows");
  fPrinter->setCopyCount(std::max(1, Copies));
  fPrinter->setPageOrientation(Orientation == poLandscape ? QPageLayout::Landscape
                                                          : QPageLayout::Portrait);
  QWidget* parent = QApplication::activeWindow();
  if (fQueues.empty()) {
    // No queue to choose: the paper and its orientation are all there is to
    // set up for the PDF file, whose name follows the job.
    QPageSetupDialog dialog(fPrinter.get(), parent);
    if (dialog.exec() != QDialog::Accepted) return false;
  } else {
    QPrintDialog dialog(fPrinter.get(), parent);
    // The setup chooses the queue, its paper and the copies; pages and files
    // are the program's business.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted) return false;
    Copies = std::max(1, fPrinter->copyCount());
    const auto it = std::find(fQueues.begin(), fQueues.end(), S(fPrinter->printerName()));
    if (it != fQueues.end() && static_cast<int>(it - fQueues.begin()) != fIndex) {
      fIndex = static_cast<int>(it - fQueues.begin());
      fPrinter->setResolution(QueueResolution(QPrinterInfo::printerInfo(fPrinter->printerName())));
    }
    // A resolution chosen among the queue's own options is the page's too.
    const QStringList options = fPrinter->printEngine()->property(kCupsOptionsKey).toStringList();
    for (qsizetype i = 0; i + 1 < options.size(); i += 2)
      if (options[i] == QStringLiteral("Resolution"))
        if (const int dpi = DpiOption(options[i + 1]); dpi > 0) fPrinter->setResolution(dpi);
    UseMinimumMargins(*fPrinter);
  }
  Orientation =
      fPrinter->pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
  return true;
}

void TQtPrinter::BeginDoc() {
  CheckIdle();
  const QPageLayout layout = LayoutFor(*fPrinter, Orientation);
  const int dpi = fPrinter->resolution();
  auto job = std::make_unique<QPrinter>(QPrinter::HighResolution);
  job->setOutputFormat(QPrinter::PdfFormat);
  job->setResolution(dpi);
  job->setPageLayout(layout);
  job->setDocName(Q(Title));
  job->setCreator(QCoreApplication::applicationName());

  // Where the pages go: the file asked for, a new file in the documents
  // folder, or a spool file that the queue gets at the end.
  std::unique_ptr<QTemporaryFile> spool;
  std::string path;
  // A file of this job that does not end well is removed, but never a
  // device or anything else that was there before.
  bool removable = false;
  if (!fOutputFile.empty()) {
    path = fOutputFile;
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    removable = !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
    if (const std::string why = WriteProblem(path); !why.empty())
      throw EPrinter("Cannot create file " + Quoted(path) + ". " + why);
  } else if (fQueues.empty()) {
    path = CreateUniquePdf(PdfFolder(), Title).string();
    removable = true;
  } else {
    spool = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/quennet-XXXXXX.pdf"));
    if (!spool->open())
      throw EPrinter("Cannot print on " + Quoted(QueueName()) + ": no spool file in " +
                     S(QDir::tempPath()) + ": " + S(spool->errorString()));
    path = S(spool->fileName());
    spool->close();
  }
  job->setOutputFileName(Q(path));

  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(job.get())) {
    if (removable) RemoveQuietly(path);
    throw EPrinter("Cannot write file " + Quoted(path) + ".");
  }
  // Pixels go into the file as they are: no JPEG, no smoothing.
  painter->setRenderHint(QPainter::LosslessImageRendering, true);
  painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter->setRenderHint(QPainter::Antialiasing, false);

  fCanvas = std::make_unique<TQtCanvas>(*painter, PageWidth(), PageHeight(), dpi, dpi);
  fJob = std::move(job);
  fSpool = std::move(spool);
  fPainter = std::move(painter);
  fJobFile = removable ? path : std::string();
}

void TQtPrinter::NewPage() {
  if (!Printing()) throw EPrinter("Printing not in progress");
  if (!fJob->newPage()) {
    const std::string file = S(fJob->outputFileName());
    Abort();
    throw EPrinter("Cannot start a new page in " + Quoted(file) + ".");
  }
}

TCanvas& TQtPrinter::Canvas() {
  if (!Printing()) throw EPrinter("Printing not in progress");
  return *fCanvas;
}

void TQtPrinter::Finish() {
  fCanvas.reset();
  fPainter.reset();
  fJob.reset();
  fSpool.reset();  // removes the spool file
  fJobFile.clear();
}

void TQtPrinter::Abort() noexcept {
  if (!Printing()) return;
  fCanvas.reset();
  fPainter->end();
  // A file of this job that is not complete is no use to anyone.
  RemoveQuietly(fJobFile);
  Finish();
}

void TQtPrinter::EndDoc() {
  if (!Printing()) throw EPrinter("Printing not in progress");
  fCanvas.reset();
  const bool ended = fPainter->end();
  const QString pdf = fJob->outputFileName();
  const QFileInfo written(pdf);
  const std::string file = S(pdf);
  if (!ended || !written.exists() || written.size() == 0 || !EndsAsPdf(file)) {
    RemoveQuietly(fJobFile);
    Finish();
    throw EPrinter("Cannot write file " + Quoted(file) + ". The file is incomplete (is the disk full?)");
  }
  if (!fSpool) {
    Finish();
    if (OnFileWritten) OnFileWritten(file);
    return;
  }

  // Qt's own hand-over to CUPS says nothing when the scheduler refuses the
  // job or is not running; lp does, and its copy of the file is the job's.
  const std::string queue = QueueName();
  QStringList args{QStringLiteral("-d"), Q(queue), QStringLiteral("-n"),
                   QString::number(std::max(1, Copies)), QStringLiteral("-t"),
                   Title.empty() ? QStringLiteral("print") : Q(Title), QStringLiteral("-o"),
                   QStringLiteral("media=") + MediaName(fJob->pageLayout().pageSize())};
  const QStringList options = fPrinter->printEngine()->property(kCupsOptionsKey).toStringList();
  for (qsizetype i = 0; i + 1 < options.size(); i += 2)
    args << QStringLiteral("-o") << options[i] + QLatin1Char('=') + options[i + 1];
  args << QStringLiteral("--") << pdf;
  QProcess lp;
  lp.start(QStringLiteral("lp"), args);
  std::string why;
  if (!lp.waitForStarted()) {
    why = "the CUPS command lp cannot be run (package cups-client): " + S(lp.errorString());
  } else if (!lp.waitForFinished(kSubmitTimeoutMs)) {
    lp.kill();
    lp.waitForFinished();
    why = "the scheduler did not answer";
  } else if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
    QString text = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
    // lp names itself first ("lp: ..." or "/usr/bin/lp: ...").
    if (const qsizetype colon = text.indexOf(QStringLiteral(": "));
        colon > 0 && text.left(colon).endsWith(QStringLiteral("lp")))
      text = text.mid(colon + 2);
    why = text.isEmpty() ? "lp failed with exit code " + std::to_string(lp.exitCode()) : S(text);
    // lp says the same when the scheduler is gone as when the queue is.
    if (!QPrinterInfo::availablePrinterNames().contains(Q(queue)))
      why += " (the CUPS scheduler is not running, or no longer has this queue)";
  }
  Finish();
  if (!why.empty()) throw EPrinter("Cannot print on " + Quoted(queue) + ": " + why);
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
