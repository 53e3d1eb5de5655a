// The program given picture files: the real dialog opens on the first with
// no main window, its OK prints them all through the Qt printer as one PDF
// job. Qt must not say a word meanwhile: desktop_test.sh runs these tests
// again under X11 and Wayland, where it would complain about effects the
// window system cannot do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QImage>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include "app/program_args.h"
#include "app/print_files.h"
#include "platform/bitmap.h"
#include "view/image_view.h"
#include "io/imageio.h"
#include "app/qt/error_box.h"
#include "app/qt/job_progress.h"
#include "app/qt/print_files_command.h"
#include "app/qt/prn_form2.h"
#include "app/qt/skins.h"
#include "app/qt/dialog_driver.h"
#include "common/bmp_min.h"
#include "common/temp_dir.h"
#include "print/qt/qt_messages.h"
#include "print/qt/qt_printer.h"
#include "view/qt/image_view_widget.h"

namespace ie {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

// Pages of a PDF file that Qt wrote: one page object each.
int PdfPages(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static const std::regex page("/Type\\s*/Page[^s]");
  return static_cast<int>(
      std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

// As the program starts: its skins, and the Qt printer, here writing to a
// file of the test's own.
class PrintFilesCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fMessages = std::make_unique<test::CollectedQtMessages>();
    SetErrorBoxHook([this](const QString&, const QString& text) {
      boxes.push_back(text.toStdString());
    });
    fPreviousPrinter = SetPrinter(MakePrinter());
    fSkins = std::make_unique<TSkinManager>((dir.Path() / "skins").string());
  }
  void TearDown() override {
    fSkins.reset();
    SetPrinter(std::move(fPreviousPrinter));
    SetErrorBoxHook(nullptr);
    std::vector<std::string> said = fMessages->Messages();
    // (Qt's offscreen platform, which these tests run on, says this of any
    // window whose layout sets its size, as the PDF file's setup does.)
    std::erase(said, "This plugin does not support propagateSizeHints()");
    EXPECT_EQ(said, std::vector<std::string>{}) << "Qt said something";
    fMessages.reset();
  }

  // The program's printer as a run starts, writing to the test's file.
  std::unique_ptr<TQtPrinter> MakePrinter() {
    auto printer = std::make_unique<TQtPrinter>();
    printer->SetOutputFile(pdf.string());
    printer->SetResolution(100);
    printer->OnFileWritten = [this](const std::string& path) { written.push_back(path); };
    return printer;
  }

  std::string Picture(const std::string& name, int w, int h) {
    return dir.Write(name, test::TinyBmp24(w, h, 40, 90, 200));
  }

  // Runs the command; `drive` gets the dialog once it has loaded its
  // controls. A dialog still open after it (or never ready) is cancelled.
  int Run(const std::vector<std::string>& files, const std::function<void(TfiePrnForm2&)>& drive) {
    int rc = 0;
    dialogs += test::DriveDialogs([&] { rc = PrintFilesCommand(files); }, drive);
    return rc;
  }

  TempDir dir;
  ScopedEnv english{"LC_ALL", "C"};
  // The settings file of each test's own.
  TempDir configDir;
  ScopedEnv config{"XDG_CONFIG_HOME", configDir.Path().string().c_str()};
  fs::path pdf = dir.Path() / "job.pdf";
  std::vector<std::string> boxes, written;
  int dialogs = 0;

 private:
  std::unique_ptr<test::CollectedQtMessages> fMessages;
  std::unique_ptr<TPrinter> fPreviousPrinter;
  std::unique_ptr<TSkinManager> fSkins;
};

TEST_F(PrintFilesCommandTest, OkPrintsEveryFileOnePageEachInOneJob) {
  const std::vector<std::string> files = {Picture("holiday.bmp", 30, 20), Picture("b.bmp", 8, 40),
                                          Picture("c.bmp", 50, 10)};
  const int rc = Run(files, [&](TfiePrnForm2& form) {
    EXPECT_EQ(form.parentWidget(), nullptr) << "no main window";
    const std::string tip = form.ImageView1Widget->toolTip().toStdString();
    EXPECT_TRUE(tip.starts_with("1 of 3: holiday.bmp\n")) << tip;
    form.Button1->click();
  });
  EXPECT_EQ(rc, kExitPrinted);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(written, std::vector<std::string>{pdf.string()});
  EXPECT_EQ(PdfPages(pdf), 3);
  EXPECT_TRUE(boxes.empty());
}

// The dialog's choices last from one run to the next: the record (margins,
// position, size mode and size), the unit switched to, the dialog's size
// and its shape lock. A damaged settings file is set aside with one line
// on standard error, and the defaults apply.
TEST_F(PrintFilesCommandTest, TheChoicesLastBetweenRunsAndADamagedFileIsSetAside) {
  const std::string photo = Picture("photo.bmp", 300, 200);
  PrintDialogState() = TPrintDialogState{};
  EXPECT_EQ(Run({photo}, [&](TfiePrnForm2& form) {
              EXPECT_EQ(form.fDialogsMeasureUnit, ieduSelectableDefInches) << "the C locale's paper is Letter";
              form.ComboBox2->setCurrentIndex(1);
              emit form.ComboBox2->activated(1);
              form.Edit1->setText(QStringLiteral("0.5"));
              form.SpeedButtons[0]->click();
              form.ComboBox1->setCurrentIndex(iesSPECIFIEDSIZE);
              emit form.ComboBox1->activated(iesSPECIFIEDSIZE);
              form.KeepShapeBox->setChecked(true);
              form.Edit5->setText(QStringLiteral("12"));
              form.resize(760, 500);
              // Printer Setup chooses the paper.
              QTimer::singleShot(0, [] {
                auto* setup = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(setup, nullptr);
                auto* paper = setup->findChild<QComboBox*>(QStringLiteral("paper"));
                ASSERT_NE(paper, nullptr);
                paper->setCurrentIndex(paper->findText(QStringLiteral("4 x 6 in")));
                setup->accept();
              });
              form.Button4->click();
              EXPECT_NE(form.QueueLabel->text().indexOf(QStringLiteral("4 x 6 in")), -1) << form.QueueLabel->text().toStdString();
              form.Button1->click();
            }),
            kExitPrinted);
  // The next run, as a new process would start.
  PrintDialogState() = TPrintDialogState{};
  SetPrinter(MakePrinter());
  const auto same = [&](TfiePrnForm2& form) {
    EXPECT_EQ(form.fDialogsMeasureUnit, ieduSelectableDefCm);
    EXPECT_EQ(form.Edit1->text(), "0.5");
    EXPECT_TRUE(form.SpeedButtons[0]->isChecked());
    EXPECT_EQ(form.ComboBox1->currentIndex(), iesSPECIFIEDSIZE);
    EXPECT_EQ(form.Edit5->text(), "12");
    EXPECT_TRUE(form.KeepShapeBox->isChecked());
    EXPECT_EQ(form.size(), QSize(760, 500));
    EXPECT_NE(form.QueueLabel->text().indexOf(QStringLiteral("4 x 6 in")), -1) << form.QueueLabel->text().toStdString();
    EXPECT_EQ(Printer().PageWidth(), 2400) << "4 inches at the dialog's 600 dpi";
  };
  EXPECT_EQ(Run({photo}, same), kExitCancelled);

  const fs::path file = configDir.Path() / "quennet-bitmaps/settings.ini";
  ASSERT_TRUE(fs::exists(file));
  const std::string kept = test::ReadFile(file);
  // Cancelled, the choices stay as they were.
  PrintDialogState() = TPrintDialogState{};
  EXPECT_EQ(Run({photo}, same), kExitCancelled);

  // Bytes no text holds; a text that is no UTF-8.
  for (const std::string& damage : {std::string("[PrintDialog]\nMarginTop=0.5\0\x01\x02", 30), std::string("\xff\xfe[\x80")}) {
    {
      std::ofstream out(file, std::ios::binary);
      out << damage;
    }
    PrintDialogState() = TPrintDialogState{};
    testing::internal::CaptureStderr();
    EXPECT_EQ(Run({photo}, [&](TfiePrnForm2& form) {
                EXPECT_EQ(form.fDialogsMeasureUnit, ieduSelectableDefInches);
                EXPECT_EQ(form.Edit1->text(), "1");
                EXPECT_EQ(form.ComboBox1->currentIndex(), iesFITTOPAGE);
                EXPECT_FALSE(form.KeepShapeBox->isChecked());
                EXPECT_EQ(form.size(), QSize(662, 354));
              }),
              kExitCancelled);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("set aside"), std::string::npos) << err;
    EXPECT_EQ(test::ReadFile(file.string() + ".damaged"), damage);
  }
  // Values out of their range read as their defaults.
  {
    std::ofstream out(file, std::ios::binary);
    out << "[PrintDialog]\nMarginTop=1e300\nPosition=12\nSizeMode=3\nGamma=nan\nUnit=furlong\nSize=5x5\n";
  }
  PrintDialogState() = TPrintDialogState{};
  EXPECT_EQ(Run({photo}, [&](TfiePrnForm2& form) {
              EXPECT_EQ(form.Edit1->text(), "1");
              EXPECT_TRUE(form.SpeedButtons[ppCenter]->isChecked());
              EXPECT_EQ(form.ComboBox1->currentIndex(), iesSPECIFIEDSIZE);
              EXPECT_EQ(form.Edit7->text(), "1");
              EXPECT_EQ(form.fDialogsMeasureUnit, ieduSelectableDefInches);
              EXPECT_EQ(form.size(), QSize(662, 354));
            }),
            kExitCancelled);
  PrintDialogState() = TPrintDialogState{};
}

// A job of several pictures pages through the preview: each page as it will
// print, its number and its file named; the job still prints them all.
TEST_F(PrintFilesCommandTest, ThePreviewPagesThroughTheJob) {
  const std::vector<std::string> files = {Picture("wide.bmp", 60, 20), Picture("tall.bmp", 10, 50),
                                          Picture("square.bmp", 30, 30)};
  const auto preview = [](TfiePrnForm2& form, const std::string& file) {
    TImageView reference;
    reference.Loaded();
    LoadPictureFile(*reference.IO(), file);
    TBitmap expected;
    reference.IO()->PreviewPrintImage(expected, form.ImageView1().Width(), form.ImageView1().Height(), nullptr,
                                      0.5, 1, 1, 1, ievpCENTER, iehpCENTER, iesFITTOPAGE, 1, 1, 1);
    const TBitmap& shown = *form.ImageView1().Bitmap();
    if (shown.Width() != expected.Width() || shown.Height() != expected.Height()) return false;
    for (int y = 0; y < shown.Height(); ++y)
      if (std::memcmp(shown.ScanLine(y), expected.ScanLine(y), static_cast<std::size_t>(shown.Width()) * shown.BitsPerPixel() / 8) != 0)
        return false;
    return true;
  };
  const int rc = Run(files, [&](TfiePrnForm2& form) {
    form.Edit2->setText(QStringLiteral("0.5"));
    EXPECT_TRUE(form.PageLabel->isVisible());
    EXPECT_EQ(form.PageLabel->text(), "1 of 3");
    EXPECT_FALSE(form.PreviousPageButton->isEnabled());
    EXPECT_TRUE(preview(form, files[0]));
    form.NextPageButton->click();
    EXPECT_EQ(form.PageLabel->text(), "2 of 3");
    EXPECT_TRUE(form.ImageView1Widget->toolTip().startsWith(QStringLiteral("2 of 3: tall.bmp\n")));
    EXPECT_TRUE(preview(form, files[1])) << "the second page, as it will print";
    form.NextPageButton->click();
    EXPECT_EQ(form.PageLabel->text(), "3 of 3");
    EXPECT_FALSE(form.NextPageButton->isEnabled());
    EXPECT_TRUE(preview(form, files[2]));
    form.PreviousPageButton->click();
    form.PreviousPageButton->click();
    EXPECT_EQ(form.PageLabel->text(), "1 of 3");
    EXPECT_TRUE(preview(form, files[0]));
    form.NextPageButton->click();
    form.Button1->click();
  });
  EXPECT_EQ(rc, kExitPrinted);
  EXPECT_EQ(PdfPages(pdf), 3);
  EXPECT_TRUE(boxes.empty());
  // One picture has no pages to turn.
  Run({files[0]}, [&](TfiePrnForm2& form) {
    EXPECT_FALSE(form.PageLabel->isVisible());
    EXPECT_FALSE(form.NextPageButton->isVisible());
  });
}

// What a file manager's "Open with" runs for a photo or a screenshot.
TEST_F(PrintFilesCommandTest, APngOpensTheDialogAndOkWritesItsPage) {
  const fs::path png = dir.Path() / "screenshot.png";
  fs::copy_file(fs::path(QT_TESTCASE_SOURCEDIR) / "tests/io/pictures/rgb8.png", png);
  const int rc = Run({png.string()}, [&](TfiePrnForm2& form) { form.Button1->click(); });
  EXPECT_EQ(rc, kExitPrinted);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(written, std::vector<std::string>{pdf.string()});
  EXPECT_EQ(PdfPages(pdf), 1);
  EXPECT_TRUE(boxes.empty());
}

// A long job shows its pages, and its Cancel stops it: nothing is written,
// the dialog stays for another try, and the run ends as cancelled.
TEST_F(PrintFilesCommandTest, ALongJobShowsItsProgressAndCancelStopsIt) {
  const int showAfter = TJobProgress::ShowAfterMs;
  TJobProgress::ShowAfterMs = 0;  // every job counts as long here
  std::string label;
  const int rc = Run({Picture("a.bmp", 30, 20), Picture("b.bmp", 20, 30), Picture("c.bmp", 9, 9)},
                     [&](TfiePrnForm2& form) {
                       // Answered as soon as the job's window shows: while
                       // the job waits for its pictures or draws its first
                       // page, whichever the machine makes it.
                       QTimer answer;
                       answer.setInterval(0);
                       QObject::connect(&answer, &QTimer::timeout, [&] {
                         for (auto* p : QApplication::topLevelWidgets())
                           if (auto* progress = qobject_cast<QProgressDialog*>(p); progress && progress->isVisible()) {
                             label = progress->labelText().toStdString();
                             progress->cancel();
                             answer.stop();
                           }
                       });
                       answer.start();
                       form.Button1->click();
                       answer.stop();
                       EXPECT_TRUE(form.isVisible()) << "the dialog stays after a cancelled job";
                     });
  TJobProgress::ShowAfterMs = showAfter;
  // Its first page told, its rows too when it got that far.
  EXPECT_TRUE(label == "Print 1/3" || label.starts_with("Print 1/3: ")) << label;
  EXPECT_EQ(rc, kExitCancelled);
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_TRUE(written.empty());
  EXPECT_TRUE(boxes.empty());
  // No partial file of the job beside the pictures.
  EXPECT_EQ(test::EntriesBesides(dir.Path(), {"a.bmp", "b.bmp", "c.bmp", "skins"}), std::vector<std::string>{});
}

// What the printer says once a job is done (here, where its file went)
// comes after the job's progress window is gone: it never shows over the
// message, which answers at once. The window follows the pages as they
// come, the loading of each further picture included.
TEST_F(PrintFilesCommandTest, TheProgressWindowIsGoneBeforeAMessageAboutTheJob) {
  const int showAfter = TJobProgress::ShowAfterMs;
  TJobProgress::ShowAfterMs = 0;
  std::vector<std::string> labels;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (auto* p : QApplication::topLevelWidgets())
      if (auto* progress = qobject_cast<QProgressDialog*>(p); progress && progress->isVisible())
        if (labels.empty() || labels.back() != progress->labelText().toStdString())
          labels.push_back(progress->labelText().toStdString());
  });
  watch.start(0);
  int progressWindows = -1;
  bool boxAnswered = false;
  auto& printer = dynamic_cast<TQtPrinter&>(Printer());
  printer.OnFileWritten = [&](const std::string&) {
    QDialog box;  // as the program's message box, which offscreen Qt has warnings for
    QTimer::singleShot(0, [&] {
      progressWindows = 0;
      for (auto* p : QApplication::topLevelWidgets()) progressWindows += qobject_cast<QProgressDialog*>(p) != nullptr;
      boxAnswered = QApplication::activeModalWidget() == &box;
      box.accept();
    });
    box.exec();
  };
  const int rc = Run({Picture("a.bmp", 30, 20), Picture("b.bmp", 20, 30), Picture("c.bmp", 9, 9)},
                     [&](TfiePrnForm2& form) { form.Button1->click(); });
  watch.stop();
  TJobProgress::ShowAfterMs = showAfter;
  EXPECT_EQ(rc, kExitPrinted);
  EXPECT_EQ(progressWindows, 0) << "a progress window lives on while the message is up";
  EXPECT_TRUE(boxAnswered);
  for (const char* page : {"Print 1/3", "Print 2/3", "Print 3/3"})
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const std::string& l) { return l.starts_with(page); }))
        << page << " never shown: " << ::testing::PrintToString(labels);
}

TEST_F(PrintFilesCommandTest, CancelPrintsNothing) {
  const int rc = Run({Picture("a.bmp", 30, 20), Picture("b.bmp", 20, 30)}, [](TfiePrnForm2& form) {
    form.Button2->click();
  });
  EXPECT_EQ(rc, kExitCancelled);
  EXPECT_EQ(dialogs, 1);
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_TRUE(written.empty());
}

// A further file loads while the dialog shows: when it fails, the dialog
// closes with its name in the error box, whether OK waits for it or not; a
// first file that gives no picture keeps the dialog from opening.
TEST_F(PrintFilesCommandTest, AFileThatDoesNotLoadIsNamedAndNothingPrints) {
  const std::string bad = dir.Write("bad.png", "not a picture");
  const struct {
    std::vector<std::string> files;
    bool opens;
  } cases[] = {{{Picture("a.bmp", 30, 20), bad}, true}, {{bad, Picture("b.bmp", 30, 20)}, false}};
  for (const auto& c : cases) {
    boxes.clear();
    dialogs = 0;
    const int rc = Run(c.files, [](TfiePrnForm2& form) { form.Button1->click(); });
    EXPECT_EQ(rc, kExitFailed);
    EXPECT_LE(dialogs, c.opens ? 1 : 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(bad), std::string::npos) << boxes[0];
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

// A large JPEG: the dialog opens on a reduced decode, laid out as the whole
// picture (its printed size reckons with every pixel), and OK prints once
// the whole picture is there, a note over the preview meanwhile.
TEST_F(PrintFilesCommandTest, ALargeJpegShowsAStandInAndOkPrintsTheWholePicture) {
  QImage big(2400, 1600, QImage::Format_RGB888);
  for (int y = 0; y < big.height(); ++y)
    for (int x = 0; x < big.width(); ++x) big.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
  const std::string jpeg = dir.File("large.jpg");
  ASSERT_TRUE(big.save(QString::fromStdString(jpeg), "JPEG", 90));
  std::string standInTip, wholeTip;
  const int rc = Run({jpeg, Picture("b.bmp", 30, 20)}, [&](TfiePrnForm2& form) {
    standInTip = form.ImageView1Widget->toolTip().toStdString();
    // The note goes once every file has loaded; the whole picture is then
    // in the preview.
    QLabel* note = form.LoadingLabel;
    ASSERT_NE(note, nullptr);
    QElapsedTimer clock;
    clock.start();
    while (note->isVisible() && clock.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(note->isVisible());
    wholeTip = form.ImageView1Widget->toolTip().toStdString();
    form.Button1->click();
  });
  EXPECT_EQ(rc, kExitPrinted);
  EXPECT_EQ(dialogs, 1);
  // The printed size and its pixels per inch, as the whole picture gives them.
  EXPECT_EQ(standInTip, wholeTip);
  EXPECT_FALSE(standInTip.empty());
  EXPECT_EQ(PdfPages(pdf), 2);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace ie
