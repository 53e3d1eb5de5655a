// The program's entry: the application object, the process-wide values, the
// main window and the message loop.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QSocketNotifier>

#include "app/qt/form1.h"
#include "app/qt/prn_form2.h"
#include "app/qt/qt_translations.h"
#include "app/qt/skins.h"
#include "image/iefilebuffer.h"
#include "image/iesettings.h"
#include "image/ietypes.h"
#include "io/file_formats.h"
#include "platform/sysutils.h"
#include "platform/termination.h"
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

}  // namespace

int main(int argc, char** argv) {
  if (!HaveDisplay()) {
    std::fprintf(stderr,
                 "quennet-bitmaps: no display found (DISPLAY is not set).\n"
                 "Run it on a desktop session, or under a virtual X server:\n"
                 "  xvfb-run -a %s\n",
                 argv[0]);
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Imprimir Quennet BitMaps"));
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
  printer->OnFileWritten = [](const std::string& path) {
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationName(),
                             QApplication::translate("main", "The page was saved as %1")
                                 .arg(QString::fromStdString(ie::ReadableFileName(path))));
  };
  auto queues = std::make_unique<ie::TQueueWatch>(*printer);
  ie::SetPrinter(std::move(printer));

  int rc = 0;
  {
    // One skin manager for the whole program, before any window; nothing of
    // it is stored, so every start begins with the same skin.
    ie::TSkinManager skins(ie::MapDrivePath(ie::TSkinManager::kSkinDirectory));
    ie::TForm1 form;
    form.show();
    rc = app.exec();
  }
  // The Qt printer goes while the application object is still there.
  queues.reset();
  ie::SetPrinter(nullptr);
  // Everything of ours is gone by now: end as the signal would have.
  if (const int signal = ie::TerminationSignal(); signal != 0) ie::EndByTerminationSignal(signal);
  return rc;
}
