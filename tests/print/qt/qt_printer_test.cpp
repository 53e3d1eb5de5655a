// The Qt printer: its PDF fallback, its paper and setup, and a failing job
// is never left open.
#include "print/qt/qt_printer.h"
#include "print/pages/pdf_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>

#include "common/temp_dir.h"
#include "image/iesettings.h"
#include "platform/termination.h"
#include "print/cups/cups_scheduler.h"
#include "print/cups/silent_scheduler.h"
#include "print/msg_language.h"
#include "print/pages/random_dib.h"
#include "print/qt/qt_messages.h"

namespace ie {
namespace {

using test::EntriesBesides;
using test::ReadFile;
using test::ScopedCupsServer;
using test::ScopedEnv;
using test::ScopedFileSizeLimit;
using test::SilentScheduler;
using test::TDib;
using test::EntriesBesides;
using test::ReadFile;
using test::TempDir;

TEST(QtPrinterFiles, PaperFollowsTheLocale) {
  const struct {
    const char* name;
    bool letter;
  } cases[] = {
      {"en_US.UTF-8", true}, {"en_CA", true},   {"es_MX.UTF-8", true}, {"fil_PH", true},
      {"C", true},           {"POSIX", true},   {"", true},            {"en_GB.UTF-8", false},
      {"de_DE@euro", false}, {"pt_BR", false},  {"fr", false},         {"es_ES.UTF-8", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LocaleUsesLetter(c.name), c.letter) << c.name;
}

// ------------------------------------------------------- PDF fallback --

// A printer with no queue: no scheduler answers, and the documents folder
// and the locale are the test's.
class QtPrinterFallback : public ::testing::Test {
 protected:
  TempDir dir;
  ScopedCupsServer cups{"/nonexistent/cups.sock"};
  ScopedEnv home{"HOME", dir.Path().c_str()};
  ScopedEnv config{"XDG_CONFIG_HOME", (dir.Path() / "config").c_str()};
  ScopedEnv docs{"XDG_DOCUMENTS_DIR", nullptr};
  ScopedEnv all{"LC_ALL", "en_US.UTF-8"};
  std::vector<std::string> written;

  std::unique_ptr<TQtPrinter> Make() {
    auto p = std::make_unique<TQtPrinter>();
    p->OnFileWritten = [this](const std::string& path) { written.push_back(path); };
    return p;
  }

  // One page with a small picture drawn on it.
  static void DrawPage(TPrinter& printer) {
    const TDib dib(9, 7, 24, false);
    printer.Canvas().StretchDIBits(100, 200, 90, 70, 0, 0, 9, 7, dib.bits, dib.header, nullptr,
                                   DIB_RGB_COLORS, SRCCOPY);
  }
};

// Options for the queue (lp's -o) go with the job after the paper and
// the setup's choices, so that they win; one without a name or a value is
// refused.
TEST_F(QtPrinterFallback, QueueOptionsGoLastAndNeedANameAndAValue) {
  auto printer = Make();
  const std::vector<std::string> asked{"sides=two-sided-long-edge", "media-type=photographic-glossy"};
  printer->SetJobOptions(asked);
  const std::vector<std::string> options = printer->JobOptions();
  ASSERT_GE(options.size(), 3u);
  EXPECT_EQ(options.front(), "media=Letter");
  EXPECT_EQ(std::vector<std::string>(options.end() - 2, options.end()), asked);
  for (const std::string bad : {"=x", "name", "name=", ""}) {
    EXPECT_THROW(printer->SetJobOptions({bad}), EPrinter) << bad;
    EXPECT_EQ(printer->JobOptions(), options) << "a refused option changed them: " << bad;
  }
}

TEST_F(QtPrinterFallback, LetterPageAt600DpiWhenNoQueueExists) {
  auto printer = Make();
  ASSERT_TRUE(printer->QueueName().empty());
  EXPECT_EQ(printer->Printers(), std::vector<std::string>{"PDF file"});
  EXPECT_TRUE(printer->PrintsToFile());
  EXPECT_EQ(printer->GetDeviceCaps(LOGPIXELSX), 600);
  EXPECT_EQ(printer->GetDeviceCaps(LOGPIXELSY), 600);
  EXPECT_EQ(printer->PageWidth(), 5100);
  EXPECT_EQ(printer->PageHeight(), 6600);
  EXPECT_EQ(printer->GetDeviceCaps(HORZRES), 5100);
  printer->Orientation = poLandscape;
  EXPECT_EQ(printer->PageWidth(), 6600);
  EXPECT_EQ(printer->GetDeviceCaps(VERTRES), 5100);
  EXPECT_THROW(printer->SetPrinterIndex(1), EPrinter);
}

TEST_F(QtPrinterFallback, A4WhereTheLocaleSaysSo) {
  ScopedEnv german{"LC_ALL", "de_DE.UTF-8"};
  auto printer = Make();
  // A4 is 210 x 297 mm: 4960 x 7016 pixels at 600 dpi, give or take Qt's
  // rounding to points.
  EXPECT_NEAR(printer->PageWidth(), 4960, 3);
  EXPECT_NEAR(printer->PageHeight(), 7016, 3);
}

TEST_F(QtPrinterFallback, JobsGoToNewFilesNamedAfterTheTitleWithLosslessPixels) {
  auto printer = Make();
  for (int i = 0; i < 2; ++i) PrintDocument(*printer, [&] { DrawPage(*printer); });
  printer->Title = "Trip/2026";
  PrintDocument(*printer, [&] { DrawPage(*printer); });
  // The documents folder once it exists.
  std::filesystem::create_directory(dir.Path() / "Documents");
  printer->Title.clear();
  PrintDocument(*printer, [&] { DrawPage(*printer); });

  const std::vector<std::string> want = {
      (dir.Path() / "print.pdf").string(), (dir.Path() / "print (2).pdf").string(),
      (dir.Path() / "Trip_2026.pdf").string(), (dir.Path() / "Documents" / "print.pdf").string()};
  ASSERT_EQ(written, want);
  for (const std::string& path : written) {
    const std::string pdf = ReadFile(path);
    EXPECT_TRUE(pdf.starts_with("%PDF-")) << path;
    EXPECT_NE(pdf.find("/Subtype /Image"), std::string::npos) << path;
    EXPECT_EQ(pdf.find("/DCTDecode"), std::string::npos) << path << " holds a JPEG";
  }
  EXPECT_FALSE(printer->Printing());
}

TEST_F(QtPrinterFallback, NewPageAddsAPage) {
  auto printer = Make();
  PrintDocument(*printer, [&] {
    DrawPage(*printer);
    printer->NewPage();
    DrawPage(*printer);
  });
  ASSERT_EQ(written.size(), 1u);
  const std::string pdf = ReadFile(written[0]);
  EXPECT_EQ(test::PdfPageCount(pdf), 2u);
  EXPECT_THROW(printer->NewPage(), EPrinter);
}

TEST_F(QtPrinterFallback, AnErrorInTheJobLeavesNoJobAndNoFile) {
  auto printer = Make();
  EXPECT_THROW(PrintDocument(*printer, [&] {
                 DrawPage(*printer);
                 throw EPrinter("drawing failed");
               }),
               EPrinter);
  EXPECT_FALSE(printer->Printing());
  EXPECT_THROW(printer->Canvas(), EPrinter);
  EXPECT_TRUE(written.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "print.pdf"));
  // The printer prints again afterwards.
  PrintDocument(*printer, [&] { DrawPage(*printer); });
  EXPECT_EQ(written, std::vector<std::string>{(dir.Path() / "print.pdf").string()});
}

TEST_F(QtPrinterFallback, AFolderThatCannotBeWrittenFailsBeginDocCleanly) {
  ScopedEnv gone{"HOME", (dir.Path() / "gone").c_str()};
  auto printer = Make();
  try {
    printer->BeginDoc();
    FAIL() << "no error";
  } catch (const EPrinter& e) {
    EXPECT_NE(std::string(e.what()).find((dir.Path() / "gone" / "print.pdf").string()),
              std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(printer->Printing());

  printer->SetOutputFile((dir.Path() / "gone" / "out.pdf").string());
  EXPECT_THROW(printer->BeginDoc(), EPrinter);
  EXPECT_FALSE(printer->Printing());
}

TEST_F(QtPrinterFallback, ResetKeepsTheJobSettingsAndRestoresThePaper) {
  auto printer = Make();
  printer->SetPaper(4, 6);
  printer->SetResolution(300);
  EXPECT_EQ(printer->PageWidth(), 1200);
  EXPECT_EQ(printer->PageHeight(), 1800);
  printer->Copies = 3;
  printer->Orientation = poLandscape;
  printer->Title = "job";
  ResetPrinter(*printer);
  EXPECT_EQ(printer->GetDeviceCaps(LOGPIXELSX), 600);
  EXPECT_EQ(printer->PageWidth(), 6600);  // Letter, landscape
  EXPECT_EQ(printer->Copies, 3);
  EXPECT_EQ(printer->Title, "job");

  printer->BeginDoc();
  EXPECT_THROW(printer->SetPaper(5, 7), EPrinter);
  EXPECT_THROW(printer->BeginDoc(), EPrinter);
  printer->Abort();
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "job.pdf"));
}

// A page of pixels that do not compress, larger than `limit` as a PDF.
void DrawNoisyPage(TPrinter& printer) {
  const TDib dib(400, 300, 24, false);
  printer.Canvas().StretchDIBits(0, 0, 400, 300, 0, 0, 400, 300, dib.bits, dib.header, nullptr,
                                 DIB_RGB_COLORS, SRCCOPY);
}

// The end of a job that cannot be written (a full disc; here the process's
// file size limit): the file it was to replace stays as it was, nothing of
// the job is left, the error says why, naming the file the user knows (for
// standard output, the folder of the job's file), and the printer prints
// again.
TEST_F(QtPrinterFallback, AJobThatCannotBeWrittenLeavesTheOldFileAndNoJob) {
  const std::string keep = dir.Write("keep.pdf", "precious");
  std::filesystem::create_directory(dir.Path() / "tmp");
  const std::string tmp = (dir.Path() / "tmp").string();
  IEGlobalSettings().TempFolder = tmp;
  const struct {
    std::string output, named;
  } cases[] = {
      {keep, "file \"" + keep + "\""},
      {"", "file \"" + (dir.Path() / "print.pdf").string() + "\""},  // the default folder
      {"-", "the job's file in the temporary folder \"" + tmp + "\""},
  };
  for (const auto& c : cases) {
    auto printer = Make();
    printer->SetOutputFile(c.output);
    std::string error;
    try {
      ScopedFileSizeLimit limit(64 << 10);
      PrintDocument(*printer, [&] { DrawNoisyPage(*printer); });
    } catch (const EPrinter& e) {
      error = e.what();
    }
    EXPECT_EQ(error, "Cannot write " + c.named + ". File too large");
    EXPECT_FALSE(printer->Printing());
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(ReadFile(keep), "precious");
    EXPECT_EQ(EntriesBesides(dir.Path(), {"keep.pdf", "tmp"}), std::vector<std::string>{});
    EXPECT_EQ(EntriesBesides(tmp, {}), std::vector<std::string>{});
  }
  IEGlobalSettings().TempFolder.clear();

  auto printer = Make();
  printer->SetOutputFile(keep);

  PrintDocument(*printer, [&] { DrawNoisyPage(*printer); });
  EXPECT_TRUE(ReadFile(keep).starts_with("%PDF-"));
  EXPECT_EQ(written, std::vector<std::string>{keep});
}

TEST_F(QtPrinterFallback, NoPageBeyondTheSizeLimitWhateverItsSource) {
  auto printer = Make();
  printer->SetResolution(10000);  // Letter: 85000 x 110000
  try {
    printer->BeginDoc();
    FAIL() << "no error";
  } catch (const EPrinter& e) {
    EXPECT_EQ(std::string(e.what()), "The page is too large to print: 85000 x 110000 device "
                                     "pixels at 10000 dpi, at most 100000 a side and 2^32 in all");
  }
  EXPECT_FALSE(printer->Printing());
  // Within the sides, beyond the area: 90000 x 90000.
  printer->SetPaper(9, 9);
  EXPECT_THROW(printer->BeginDoc(), EPrinter);
  EXPECT_FALSE(printer->Printing());
  // Letter at 4800 dpi, 2.2 x 10^9 device pixels, is a page.
  printer->SetPaper(8.5, 11);
  printer->SetResolution(4800);
  printer->BeginDoc();
  printer->Abort();
  printer->SetResolution(10000);
  printer->SetPaper(10, 4);  // exactly the side limit, 4 x 10^9 in all
  printer->BeginDoc();
  EXPECT_EQ(printer->PageWidth(), kMaxPageSide);
  printer->Abort();
  printer->Orientation = poLandscape;
  printer->SetPaper(8, 10.01);
  EXPECT_THROW(printer->BeginDoc(), EPrinter);
  EXPECT_EQ(EntriesBesides(dir.Path(), {}), std::vector<std::string>{});
}

// A stop signal in the middle of a page ends the job between strips, and
// nothing of it is left. In a child process: the handlers stay for life.
TEST_F(QtPrinterFallback, AStopSignalEndsTheJobAndLeavesNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto job = [this] {
    const std::string keep = dir.Write("keep.pdf", "precious");
    auto printer = Make();
    printer->SetOutputFile(keep);
    CatchTerminationSignals();
    int signal = 0;
    try {
      PrintDocument(*printer, [&] {
        DrawPage(*printer);
        ::kill(::getpid(), SIGTERM);
        DrawPage(*printer);
      });
    } catch (const ETerminated& e) {
      const bool clean = !printer->Printing() && ReadFile(keep) == "precious" &&
                         EntriesBesides(dir.Path(), {"keep.pdf"}).empty() && written.empty();
      if (clean) signal = e.Signal();
    }
    // The death test's process of its own ends without unwinding, so its
    // folder goes now.
    std::error_code ec;
    std::filesystem::remove_all(dir.Path(), ec);
    // Without the handler the signal would end the process all the same,
    // at once: the mark shows that the job got this far.
    if (signal != 0) {
      std::fprintf(stderr, "job ended cleanly\n");
      EndByTerminationSignal(signal);
    }
    std::exit(1);
  };
  EXPECT_EXIT(job(), ::testing::KilledBySignal(SIGTERM), "job ended cleanly");
}

// ------------------------------------------------- a silent scheduler --

class QtPrinterSilentScheduler : public ::testing::Test {
 protected:
  void SetUp() override { SetSchedulerTimeoutMs(300); }
  void TearDown() override { SetSchedulerTimeoutMs(old); }
  int old = SchedulerTimeoutMs();
  SilentScheduler silent;
  std::string Message() const { return "The CUPS scheduler at " + silent.Path() + " does not answer"; }
};

TEST_F(QtPrinterSilentScheduler, ListingTheQueuesEndsWithAMessageNamingIt) {
  try {
    TQtPrinter printer;
    FAIL() << "no error";
  } catch (const EPrinter& e) {
    EXPECT_EQ(std::string(e.what()), Message());
  }
}

// The program's printer starts without asking, so that its window shows at
// once; the queues come from a watch, or from the first reset.
TEST_F(QtPrinterSilentScheduler, APrinterThatListsLaterAsksNothingAtFirst) {
  TQtPrinter printer(false);
  EXPECT_FALSE(silent.Asked());
  EXPECT_TRUE(printer.PrintsToFile());
  bool done = false, listed = true;
  {
    TQueueWatch watch(printer);
    watch.OnDone = [&](const TQueueFacts& facts) { done = true, listed = facts.Listed; };
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < 10'000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  EXPECT_TRUE(done);
  EXPECT_FALSE(listed);
  EXPECT_TRUE(silent.Asked());
  EXPECT_TRUE(printer.PrintsToFile());
  try {
    ResetPrinter(printer);
    FAIL() << "no error";
  } catch (const EPrinter& e) {
    EXPECT_EQ(std::string(e.what()), Message());
  }
}

// A PDF file needs no scheduler: a printer given its file before first use
// writes it at once, however long the scheduler would keep it waiting. In a
// process of its own, where Qt has not asked the scheduler before.
TEST_F(QtPrinterSilentScheduler, APdfFileIsWrittenWithoutWaitingForIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto job = [] {
    ::alarm(20);
    SetSchedulerTimeoutMs(5000);
    TempDir dir;
    const std::string file = (dir.Path() / "out.pdf").string();
    QElapsedTimer timer;
    timer.start();
    TQtPrinter printer(false);
    printer.SetOutputFile(file);
    const TDib dib(9, 7, 24, false);
    PrintDocument(printer, [&] {
      printer.Canvas().StretchDIBits(0, 0, 90, 70, 0, 0, 9, 7, dib.bits, dib.header, nullptr,
                                     DIB_RGB_COLORS, SRCCOPY);
    });
    const bool written = ReadFile(file).starts_with("%PDF-");
    std::fprintf(stderr, "[%s after %lld ms]\n", written ? "written" : "not written",
                 static_cast<long long>(timer.elapsed()));
    std::_Exit(written && timer.elapsed() < 2500 ? 0 : 1);
  };
  EXPECT_EXIT(job(), ::testing::ExitedWithCode(0), "\\[written after");
}

// A scheduler that answers the first question and then holds every
// connection: listing the queues ends within one bound for all its
// questions, with the same message as for one that never answers, and a
// stop signal ends it at once; also when the user names a default queue
// (lpoptions), which the library asks about on a connection of its own. In
// processes of their own, with a home folder of their own, so that a wait
// that never ends fails instead of holding the tests.
TEST(QtPrinterHoldingScheduler, ListingTheQueuesEndsAllTheSame) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  static constexpr int kBoundMs = 1000, kStopAfterMs = 500;
  const auto list = [](bool stop, bool namedDefault) {
    ::alarm(20);
    TempDir home;
    ScopedEnv homeEnv{"HOME", home.Path().c_str()};
    if (namedDefault) {
      std::filesystem::create_directories(home.Path() / ".cups");
      home.Write(".cups/lpoptions", "Default Photo\n");
    }
    SetSchedulerTimeoutMs(stop ? 60'000 : kBoundMs);
    test::HoldingScheduler holding;
    if (stop) {
      CatchTerminationSignals();
      std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(kStopAfterMs));
        ::kill(::getpid(), SIGTERM);
      }).detach();
    }
    QElapsedTimer timer;
    timer.start();
    std::string what;
    try {
      TQtPrinter printer;
    } catch (const ETerminated&) {
      what = "stopped";
    } catch (const EPrinter& e) {
      what = e.what();
    }
    std::fprintf(stderr, "[%s] after %lld ms, %d connections\n", what.c_str(),
                 static_cast<long long>(timer.elapsed()), holding.Connections());
    // Within the bound and the time the library takes to look at it; a
    // stop within a fraction of a second.
    const int most = stop ? kStopAfterMs + 400 : kBoundMs + 600;
    std::_Exit(holding.Connections() >= 1 && timer.elapsed() < most ? 0 : 1);
  };
  const std::string silent = "The CUPS scheduler at .*cups.sock does not answer";
  for (const bool namedDefault : {false, true}) {
    EXPECT_EXIT(list(false, namedDefault), ::testing::ExitedWithCode(0), "\\[" + silent + "\\]") << namedDefault;
    EXPECT_EXIT(list(true, namedDefault), ::testing::ExitedWithCode(0), "\\[stopped\\]") << namedDefault;
  }
}

// ------------------------------------------------------- a real queue --

// On a queue the end-to-end print test provides (a driverless printer whose
// paper is Letter, with quarter-inch margins): the printer starts on the
// queue's own paper, and a reset brings it back after another was chosen.
TEST(QueuePaper, TheQueuesOwnPaperAndAResetRestoresIt) {
  const char* queue = std::getenv("IE_TEST_QUEUE");
  if (!queue || !*queue) GTEST_SKIP() << "needs a queue in IE_TEST_QUEUE, as the CUPS print test gives";
  TQtPrinter printer;
  const std::vector<std::string> names = printer.Printers();
  const auto it = std::find(names.begin(), names.end(), queue);
  ASSERT_NE(it, names.end()) << queue;
  printer.SetPrinterIndex(static_cast<int>(it - names.begin()));
  // Letter less a quarter inch at each edge, at 600 dpi.
  EXPECT_EQ(printer.GetDeviceCaps(LOGPIXELSX), 600);
  EXPECT_EQ(printer.PageWidth(), 4800);
  EXPECT_EQ(printer.PageHeight(), 6300);
  printer.SetPaper(8.27, 11.69);  // A4
  EXPECT_GT(printer.PageHeight(), 6500);
  ResetPrinter(printer);
  EXPECT_EQ(printer.QueueName(), queue);
  EXPECT_EQ(printer.PageWidth(), 4800);
  EXPECT_EQ(printer.PageHeight(), 6300);
}

// Printer Setup on a colour printer that prints on both sides, in Spanish:
// it says what it does, and what the user ticks goes with the job, which
// the end-to-end test then reads from the printer's raster.
TEST(QueueChoices, PrinterSetupsTwoSidedAndGreyReachTheJob) {
  const char* queue = std::getenv("IE_TEST_COLOUR_QUEUE");
  if (!queue || !*queue) GTEST_SKIP() << "needs a queue in IE_TEST_COLOUR_QUEUE, as the CUPS print test gives";
  InitMsgLanguages(0x0C0A);  // Spanish
  TQtPrinter printer;
  const std::vector<std::string> names = printer.Printers();
  const auto it = std::find(names.begin(), names.end(), queue);
  ASSERT_NE(it, names.end()) << queue;
  printer.SetPrinterIndex(static_cast<int>(it - names.begin()));
  const auto options = [&] { return printer.JobOptions(); };
  const auto has = [&](const std::string& o) {
    const std::vector<std::string> all = options();
    return std::find(all.begin(), all.end(), o) != all.end();
  };
  // Nothing chosen: the queue's own defaults hold.
  EXPECT_FALSE(has("sides=one-sided"));
  EXPECT_FALSE(has("print-color-mode=monochrome"));
  QString title, accept;
  bool borderlessChosen = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "no print setup dialog";
    title = dialog->windowTitle();
    if (auto* buttons = dialog->findChild<QDialogButtonBox*>()) accept = buttons->button(QDialogButtonBox::Ok)->text();
    auto* longSide = dialog->findChild<QRadioButton*>(QStringLiteral("duplexLong"));
    auto* grey = dialog->findChild<QRadioButton*>(QStringLiteral("grayscale"));
    if (longSide) longSide->click();
    if (grey) grey->click();
    // The paper is chosen in the queue's properties: 4x6, borderless.
    QTimer::singleShot(0, [&, dialog] {
      auto* properties = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (properties != nullptr && properties != dialog) {
        if (auto* paper = properties->findChild<QComboBox*>(QStringLiteral("pageSizeCombo"))) {
          const int index = paper->findText(QStringLiteral("4x6.Borderless"));
          paper->setCurrentIndex(index);
          borderlessChosen = index >= 0;
        }
        properties->accept();
      }
      QTimer::singleShot(0, dialog, [dialog] { dialog->accept(); });
    });
    if (auto* button = dialog->findChild<QPushButton*>(QStringLiteral("properties"))) button->click();
  });
  ASSERT_TRUE(printer.Setup());
  EXPECT_TRUE(borderlessChosen);
  // The whole 4 x 6 inch sheet at 600 dpi, asked for as borderless.
  EXPECT_EQ(printer.PageWidth(), 2400);
  EXPECT_EQ(printer.PageHeight(), 3600);
  EXPECT_TRUE(has("media=4x6.Borderless")) << ::testing::PrintToString(options());
  InitMsgLanguages(1033);
  EXPECT_EQ(title.toStdString(), "Preparar Impresión");
  EXPECT_EQ(accept.toStdString(), "Aceptar");
  EXPECT_TRUE(has("sides=two-sided-long-edge"));
  EXPECT_TRUE(has("print-color-mode=monochrome"));
  EXPECT_TRUE(printer.PrintsGrey());
  // Two pages with a black square each, for the printer.
  PrintDocument(printer, [&] {
    for (int page = 0; page < 2; ++page) {
      if (page > 0) printer.NewPage();
      TCanvas& c = printer.Canvas();
      c.Brush.Color = clBlack;
      c.FillRect(TRect{600, 600, 1800, 1800});
    }
  });
}

// Printer Setup offers a PDF file beside the queues, with Qt's file
// chooser: the jobs go to that file (the very file the command line's --pdf
// writes) until a setup chooses a queue again, and resets keep it. A paper
// chosen for a queue stays through resets where the queue offers it.
TEST(QueueChoices, PrinterSetupOffersAPdfFileAndThePaperStays) {
  const char* queue = std::getenv("IE_TEST_COLOUR_QUEUE");
  if (!queue || !*queue) GTEST_SKIP() << "needs a queue in IE_TEST_COLOUR_QUEUE, as the CUPS print test gives";
  const TempDir dir;
  const std::string chosen = (dir.Path() / "chosen.pdf").string();
  TQtPrinter printer;
  ASSERT_TRUE(printer.UseQueue(queue));
  printer.Title = "holiday";
  const auto setup = [&](bool toFile) {
    QTimer::singleShot(0, [&, toFile] {
      auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr) << "no print setup dialog";
      // A failed check cancels the setup rather than leave it open.
      bool answered = false;
      const auto close = qScopeGuard([&] { answered ? dialog->accept() : dialog->reject(); });
      auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
      ASSERT_NE(printers, nullptr);
      const int file = printers->findText(QStringLiteral("PDF"), Qt::MatchContains);
      ASSERT_GE(file, 0) << "no PDF file offered";
      printers->setCurrentIndex(toFile ? file : printers->findText(QString::fromUtf8(queue)));
      if (toFile) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(chosen));
      }
      answered = true;
    });
    return printer.Setup();
  };
  ASSERT_TRUE(setup(true));
  EXPECT_TRUE(printer.PrintsToFile());
  EXPECT_EQ(printer.ChosenFile(), chosen);
  ResetPrinter(printer);
  EXPECT_EQ(printer.ChosenFile(), chosen) << "a dialog's reset forgot the file";
  const TDib dib(40, 30, 24, false);
  const auto draw = [&](TPrinter& p) {
    PrintDocument(p, [&] {
      p.Canvas().StretchDIBits(100, 100, 400, 300, 0, 0, 40, 30, dib.bits, dib.header, nullptr, DIB_RGB_COLORS,
                               SRCCOPY);
    });
  };
  draw(printer);
  // As the command line writes the same page to a file of its choosing.
  TQtPrinter command(false);
  command.SetOutputFile((dir.Path() / "command.pdf").string());
  command.SetPaper(printer.PageWidth() / 600.0, printer.PageHeight() / 600.0);
  command.Title = printer.Title;
  draw(command);
  ASSERT_TRUE(std::filesystem::exists(chosen));
  EXPECT_EQ(ReadFile(chosen), ReadFile(dir.Path() / "command.pdf"));

  // Back to the queue: its jobs go there again.
  ASSERT_TRUE(setup(false));
  EXPECT_FALSE(printer.PrintsToFile());
  EXPECT_EQ(printer.ChosenFile(), "");
  EXPECT_EQ(printer.QueueName(), queue);

  // A paper the queue offers stays through a reset; one it does not leaves
  // the queue's own.
  printer.ChoosePaper(TPaperChoice{"4x6.Borderless", 288, 432});
  ResetPrinter(printer);
  EXPECT_EQ(printer.PaperName(), "4x6.Borderless");
  EXPECT_EQ(printer.PageWidth(), 2400);
  EXPECT_EQ(printer.PageHeight(), 3600);
  printer.ChoosePaper(TPaperChoice{"Custom.100x200", 100, 200});
  ResetPrinter(printer);
  EXPECT_GT(printer.PageWidth(), 2400);
}

// The setup dialog answered by a user: `choose` runs on it, then OK (or
// Cancel when `ok` is false).
template <typename F>
void AnswerSetup(bool ok, F choose) {
  QTimer::singleShot(0, [=] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "no page setup dialog";
    choose(*dialog);
    ok ? dialog->accept() : dialog->reject();
  });
}

void ClickLandscape(QDialog& dialog) {
  for (QRadioButton* b : dialog.findChildren<QRadioButton*>())
    if (b->text().remove(QLatin1Char('&')) == QStringLiteral("Landscape")) b->click();
}

TEST_F(QtPrinterFallback, SetupChoicesBecomeThePrintersOnlyWithOk) {
  auto printer = Make();
  AnswerSetup(false, ClickLandscape);
  EXPECT_FALSE(printer->Setup());
  EXPECT_EQ(printer->Orientation, poPortrait);
  EXPECT_EQ(printer->PageWidth(), 5100);

  AnswerSetup(true, ClickLandscape);
  EXPECT_TRUE(printer->Setup());
  EXPECT_EQ(printer->Orientation, poLandscape);
  EXPECT_EQ(printer->PageWidth(), 6600);
  EXPECT_EQ(printer->PageHeight(), 5100);

  // The dialog opens with the printer's own settings.
  AnswerSetup(true, [](QDialog&) {});
  EXPECT_TRUE(printer->Setup());
  EXPECT_EQ(printer->Orientation, poLandscape);
}

// With no queue, the setup is the PDF file's own: its paper (the photo
// sizes too) and orientation, where the file goes, and not a word from Qt.
TEST_F(QtPrinterFallback, TheSetupOfThePdfFileOffersItsPaperQuietly) {
  const test::CollectedQtMessages messages;
  auto printer = Make();
  AnswerSetup(true, [](QDialog& dialog) {
    auto* paper = dialog.findChild<QComboBox*>(QStringLiteral("paper"));
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(paper->currentText().toStdString(), "Letter / ANSI A");
    const int photo = paper->findText(QStringLiteral("4 x 6 in"));
    ASSERT_GE(photo, 0);
    paper->setCurrentIndex(photo);
    auto* folder = dialog.findChild<QLabel*>(QStringLiteral("pdfFolder"));
    ASSERT_NE(folder, nullptr);
    EXPECT_FALSE(folder->text().isEmpty());
  });
  EXPECT_TRUE(printer->Setup());
  // (Qt's offscreen platform, which these tests run on, says this of any
  // window whose layout sets its size; the desktop test runs on others.)
  std::vector<std::string> said = messages.Messages();
  std::erase(said, "This plugin does not support propagateSizeHints()");
  EXPECT_EQ(said, std::vector<std::string>{});
  // 4 x 6 inches at 600 dpi, the whole sheet.
  EXPECT_EQ(printer->PageWidth(), 2400);
  EXPECT_EQ(printer->PageHeight(), 3600);
  EXPECT_EQ(printer->Orientation, poPortrait);
}

// The paper chosen in a setup outlasts the resets of later dialogs, and a
// printer of a later run given it takes it; a file takes any paper, a
// standard one by its name.
TEST_F(QtPrinterFallback, TheChosenPaperOutlastsResetsAndRuns) {
  auto printer = Make();
  EXPECT_FALSE(printer->ChosenPaper());
  AnswerSetup(true, [](QDialog& dialog) {
    auto* paper = dialog.findChild<QComboBox*>(QStringLiteral("paper"));
    ASSERT_NE(paper, nullptr);
    paper->setCurrentIndex(paper->findText(QStringLiteral("4 x 6 in")));
  });
  ASSERT_TRUE(printer->Setup());
  ASSERT_TRUE(printer->ChosenPaper());
  printer->ResetToDefaults();
  EXPECT_EQ(printer->PageWidth(), 2400);
  EXPECT_EQ(printer->PageHeight(), 3600);

  // Plain values: g++ 12 at -O3 misreads strings in a table's braces.
  const struct {
    const char* Key;  // none: the paper the setup chose
    double Width, Height;  // points
    int DeviceWidth, DeviceHeight;  // at 600 dpi, as Qt rounds them
    const char* Name;  // none: not checked
  } cases[] = {
      {nullptr, 0, 0, 2400, 3600, "4 x 6 in"},
      // Qt's A5 is 420 x 595 points.
      {"A5", 419.53, 595.28, 3500, 4958, "A5"},
      {"Custom.100x200", 100, 200, 833, 1667, nullptr},
  };
  for (const auto& c : cases) {
    const TPaperChoice paper = c.Key ? TPaperChoice{c.Key, c.Width, c.Height} : *printer->ChosenPaper();
    auto next = Make();
    next->ChoosePaper(paper);
    next->ResetToDefaults();
    EXPECT_EQ(next->PageWidth(), c.DeviceWidth) << paper.Key;
    EXPECT_EQ(next->PageHeight(), c.DeviceHeight) << paper.Key;
    if (c.Name) {
      EXPECT_EQ(next->PaperName(), c.Name);
    }
  }
}

}  // namespace
}  // namespace ie
