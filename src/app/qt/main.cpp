// The program's entry: the application object, the process-wide values, the
// main window and the message loop.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSocketNotifier>

#include "app/program_args.h"
#include "app/qt/form1.h"
#include "app/qt/print_files_command.h"
#include "app/qt/prn_form2.h"
#include "app/qt/qt_translations.h"
#include "app/qt/skins.h"
#include "image/iefilebuffer.h"
#include "image/iesettings.h"
#include "image/ietypes.h"
#include "io/file_formats.h"
#include "platform/runtime_dir.h"
#include "platform/sysutils.h"
#include "platform/termination.h"
#include "print/dialog_notes.h"
#include "print/msg_language.h"
#include "print/printer.h"
#include "print/qt/pdf_files.h"
#include "print/qt/qt_printer.h"

namespace {

// Qt aborts with a terse platform-plugin message when there is no display;
// say what to do instead.
bool HaveDisplay() {
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* s = std::getenv(v);
    if (s && *s) return true;
  }
  return false;
}

std::vector<std::string> Arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

}  // namespace

int main(int argc, char** argv) {
  // --help and --version need no display.
  const ie::TProgramArgs early = ie::ParseProgramArguments(Arguments(argc, argv));
  if (early.Mode == ie::pmHelp) {
    std::fputs(ie::ProgramUsage().c_str(), stdout);
    return 0;
  }
  if (early.Mode == ie::pmVersion) {
    std::printf("quennet-bitmaps (Imprimir Quennet BitMaps) %s\n", IE_VERSION);
    return 0;
  }
  if (!HaveDisplay()) {
    std::fprintf(stderr,
                 "quennet-bitmaps: no display found (DISPLAY is not set).\n"
                 "Run it on a desktop session, or under a virtual X server:\n"
                 "  xvfb-run -a %s\n",
                 argv[0]);
    // Given files, that is a failed print.
    return early.Mode == ie::pmPrintFiles ? ie::kExitFailed : 1;
  }
  ie::PrepareRuntimeDir();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Imprimir Quennet BitMaps"));
  // Qt has taken its own options (-platform, -display, ...) off the line.
  const ie::TProgramArgs args = ie::ParseProgramArguments(Arguments(argc, argv));
  if (args.Mode == ie::pmUsageError) {
    std::fprintf(stderr, "quennet-bitmaps: %s\n%s", args.Error.c_str(), ie::ProgramUsage().c_str());
    return ie::kExitFailed;
  }
  // A stop request ends a running print between strips, then every loop;
  // the files of the print and of the images go on the way out.
  ie::CatchTerminationSignals();
  QSocketNotifier stop(ie::TerminationHandle(), QSocketNotifier::Read);
  QObject::connect(&stop, &QSocketNotifier::activated, &app, [] { QApplication::exit(1); });

  // Process-wide values come before any window.
  ie::RegisterInternalFormats();
  ie::InitMsgLanguages();
  ie::IEDefaultDpi() = ie::TIEDefaultDpi{300, 300};
  ie::RegisterPrintPreviewDialog();
  // Pixel files and print files of an earlier run that was killed or crashed.
  ie::RemoveAbandonedTempFiles(ie::IETempFolder(), "IMG");
  ie::RemoveAbandonedPrintFiles();
  // Qt's own dialogs (the printer setup) in the print dialog's language.
  ie::InstallQtTranslations();

  // The program prints on the system's queues, or to a PDF file when there
  // is none; then it says where the file went. The queues are listed when
  // the scheduler answers, never holding up the window.
  auto printer = std::make_unique<ie::TQtPrinter>(false);
  printer->OnFileWritten = [p = printer.get()](const std::string& path) {
    // Where the page went, and why not to a queue unless the user chose
    // the file.
    QString text = QApplication::translate("main", "The page was saved as %1")
                       .arg(QString::fromStdString(ie::ReadableFileName(path)));
    if (p->ChosenFile().empty())
      text += QStringLiteral("\n") + QString::fromStdString(ie::NoQueueReason()) + QStringLiteral(".");
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationName(), text);
  };
  // A job for a stopped queue waits there: the user learns it, and why.
  printer->OnJobQueued = [p = printer.get()](const std::string&) {
    const ie::TQueueState state = p->QueueStatus();
    if (!state.Stopped) return;
    std::string text = ie::DialogNote(ie::dnJobWaits, ie::msSystem);
    if (!state.Reason.empty()) text += "\n" + state.Reason;
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationName(),
                             QString::fromStdString(text));
  };
  auto queues = std::make_unique<ie::TQueueWatch>(*printer);
  ie::SetPrinter(std::move(printer));

  int rc = 0;
  {
    // One skin manager for the whole program, before any window; nothing of
    // it is stored, so every start begins with the same skin.
    ie::TSkinManager skins(ie::MapDrivePath(ie::TSkinManager::kSkinDirectory));
    if (args.Mode == ie::pmPrintFiles) {
      rc = ie::PrintFilesCommand(args.Files);
    } else {
      ie::TForm1 form;
      form.show();
      rc = app.exec();
    }
  }
  // The Qt printer goes while the application object is still there.
  queues.reset();
  ie::SetPrinter(nullptr);
  // Everything of ours is gone by now: end as the signal would have.
  if (const int signal = ie::TerminationSignal(); signal != 0) ie::EndByTerminationSignal(signal);
  return rc;
}
