// The print preview dialog driven as a user would, with a raster printer
// as the global printer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <malloc.h>

#include <cstring>
#include <functional>
#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/qt/error_box.h"
#include "app/qt/prn_form2.h"
#include "app/qt/up_down.h"
#include "common/recording_printer.h"
#include "print/cups/silent_scheduler.h"
#include "image/iebitmap.h"
#include "io/imageio.h"
#include "platform/bitmap.h"
#include "platform/locale.h"
#include "print/dialog_notes.h"
#include "print/qt/qt_printer.h"
#include "print/raster_printer.h"
#include "view/image_view.h"
#include "view/qt/image_view_widget.h"

namespace ie {
namespace {

bool SameBitmap(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
    return false;
  const size_t bytes = static_cast<size_t>(a.Width()) * a.BitsPerPixel() / 8;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), bytes) != 0) return false;
  return true;
}

class PrintDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPrintPreviewDialog();
    auto raster = std::make_unique<TRasterPrinter>(8.5, 11, 50, 50);
    printer = raster.get();
    previousPrinter = SetPrinter(std::move(raster));
    SetErrorBoxHook([this](const QString&, const QString& text) {
      boxes.push_back(text.toStdString());
    });
    io = view.IO();
    LoadImage(3000, 2000, 300);
    // Each test starts as a first start of the program does.
    PrintDialogState() = TPrintDialogState{};
  }
  void TearDown() override {
    SetErrorBoxHook(nullptr);
    SetPrinter(std::move(previousPrinter));
  }

  // A picture of w x h pixels at dpi, a colour gradient so that a shift shows.
  void LoadImage(int w, int h, int dpi) {
    TIEBitmap& bmp = *view.IEBitmap();
    ASSERT_TRUE(bmp.Allocate(w, h, ie24RGB));
    for (int y = 0; y < h; ++y) {
      auto* row = static_cast<std::uint8_t*>(bmp.GetScanLine(y));
      for (int x = 0; x < w; ++x) {
        row[3 * x] = static_cast<std::uint8_t>(x * 255 / w);
        row[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / h);
        row[3 * x + 2] = 128;
      }
    }
    io->Params().SetDpiX(dpi);
    io->Params().SetDpiY(dpi);
    view.Update();
  }

  // Opens the dialog through the IO object and runs `drive` inside its modal
  // loop once it has loaded its controls; returns the dialog's result.
  bool RunDialog(const std::function<void(TfiePrnForm2&)>& drive, const std::string& taskName = "") {
    bool driven = false;
    io->OnIOPreview = [&](TObject* sender, TfiePrnForm2* form) {
      EXPECT_EQ(sender, io);
      QTimer::singleShot(0, form, [&, form] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->ComboBox1->currentIndex() >= 0; }, 5000))
            << "the dialog never activated";
        drive(*form);
        driven = true;
        // Never leave a test hanging in the modal loop.
        if (form->isVisible()) form->reject();
      });
    };
    const bool result = io->DoPrintPreviewDialog(iedtDialog, taskName, false, "");
    io->OnIOPreview = nullptr;
    EXPECT_TRUE(driven) << "no dialog was shown";
    return result;
  }

  static void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    if (text.isEmpty()) {
      QTest::keyClick(edit, Qt::Key_Delete);
    } else {
      QTest::keyClicks(edit, text);
    }
  }
  static void Choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  static QStringList EditTexts(const TfiePrnForm2& f) {
    QStringList out;
    for (QLineEdit* e : f.Edits) out << e->text();
    return out;
  }

  TImageView view;
  TImageIO* io = nullptr;
  TRasterPrinter* printer = nullptr;
  std::unique_ptr<TPrinter> previousPrinter;
  std::vector<std::string> boxes;
};

// The heap's bytes in use, all arenas.
double HeapInUseMb() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / 1e6;
}

// Opened and cancelled again and again, the dialog leaves nothing behind
// once warmed up (it left 1.5 MB per 100 openings in Qt's pixmap cache, up
// to the cache's limit).
TEST_F(PrintDialog, OpeningItAgainAndAgainLeavesNothingBehind) {
  const auto cycles = [&](int n) {
    for (int i = 0; i < n; ++i) RunDialog([](TfiePrnForm2&) {});
    QCoreApplication::processEvents();
  };
  cycles(10);
  const double before = HeapInUseMb();
  cycles(100);
  EXPECT_LT(HeapInUseMb() - before, 0.5) << "MB more in use after 100 openings";
}

TEST_F(PrintDialog, FirstDialogOfARunAndTheSpecifiedSizeRevealingTheNaturalSize) {
  EXPECT_FALSE(RunDialog([&](TfiePrnForm2& f) {
    EXPECT_EQ(f.windowTitle(), "") << "the caption argument, empty here";
    EXPECT_EQ(f.size(), QSize(662, 354));
    EXPECT_EQ(f.GroupBox5->geometry(), QRect(346, 8, 313, 345));
    EXPECT_EQ(f.ImageView1Widget->geometry(), QRect(2, 15, 309, 328));
    EXPECT_EQ(EditTexts(f).mid(0, 4), (QStringList{"1", "1", "1", "1"}));
    EXPECT_EQ(f.Edit7->text(), "1");
    EXPECT_TRUE(f.SpeedButtons[4]->isChecked());
    EXPECT_EQ(f.ComboBox1->currentText(), "Fit to page");
    EXPECT_TRUE(f.Edit5->isHidden());
    EXPECT_FALSE(f.Edit5->isEnabled());
    EXPECT_TRUE(f.Label8->isHidden());
    EXPECT_TRUE(f.GroupBox6->isHidden()) << "inches are fixed";
    EXPECT_EQ(f.GroupBox1->title(), " Margins (inches) ");
    EXPECT_EQ(f.Button4->text(), "Print Setup...");
    EXPECT_TRUE(f.Button1->isDefault());
    // The preview shows a portrait page and says how large the print is.
    const TBitmap& page = *f.ImageView1().Bitmap();
    EXPECT_LT(page.Width(), page.Height());
    EXPECT_EQ(f.ImageView1Widget->toolTip(), "6.5 × 4.333 inches at 461.5 pixels per inch");

    Choose(f.ComboBox1, 3);
    EXPECT_FALSE(f.Edit5->isHidden());
    EXPECT_TRUE(f.UpDown6->isEnabled());
    EXPECT_EQ(f.Edit5->text(), "10");
    EXPECT_EQ(f.Edit6->text(), "6.667");
    EXPECT_EQ(f.ImageView1Widget->toolTip(), "10 × 6.667 inches at 300 pixels per inch");
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible()) << "Escape cancels";
  }));
  EXPECT_TRUE(printer->Pages().empty()) << "Cancel prints nothing";
  EXPECT_EQ(io->PrintPreviewParams().Size, psFitToPage) << "and saves nothing";
}

TEST_F(PrintDialog, OkSavesTheChoicesAndTheNextDialogStartsFromThem) {
  // OK in "Fit to page" stores no size: the next image shows its own.
  EXPECT_TRUE(RunDialog([&](TfiePrnForm2& f) { QTest::mouseClick(f.Button1, Qt::LeftButton); }));
  EXPECT_EQ(io->PrintPreviewParams().Width, -1);
  EXPECT_EQ(io->PrintPreviewParams().Height, -1);
  LoadImage(600, 450, 150);
  EXPECT_TRUE(RunDialog([&](TfiePrnForm2& f) {
    EXPECT_EQ(f.Edit5->text(), "4");
    EXPECT_EQ(f.Edit6->text(), "3");
    // Now a specified size of 5 by 3, at the bottom right.
    Choose(f.ComboBox1, 3);
    Type(f.Edit5, "5");
    Type(f.Edit6, "3");
    QTest::mouseClick(f.SpeedButtons[8], Qt::LeftButton);
    Type(f.Edit7, "1,8");
    QTest::keyClick(f.Edit7, Qt::Key_Return);  // Enter is OK
  }));
  const TIOPrintPreviewParams& r = io->PrintPreviewParams();
  EXPECT_EQ(r.Size, psSpecifiedSize);
  EXPECT_EQ(r.Width, 5);
  EXPECT_EQ(r.Height, 3);
  EXPECT_EQ(r.Position, ppBottomRight);
  EXPECT_EQ(r.Gamma, 1.8);

  // Changes cancelled: the next dialog shows the last OK's choices.
  EXPECT_FALSE(RunDialog([&](TfiePrnForm2& f) {
    EXPECT_EQ(f.ComboBox1->currentIndex(), 3);
    EXPECT_FALSE(f.Edit5->isHidden());
    EXPECT_EQ(EditTexts(f).mid(4), (QStringList{"5", "3", "1.8"}));
    EXPECT_TRUE(f.SpeedButtons[8]->isChecked());
    Choose(f.ComboBox1, 0);
    EXPECT_TRUE(f.Edit5->isHidden());
    Type(f.Edit1, "3");
    QTest::mouseClick(f.Button2, Qt::LeftButton);
  }));
  EXPECT_TRUE(RunDialog([&](TfiePrnForm2& f) {
    EXPECT_EQ(f.ComboBox1->currentIndex(), 3);
    EXPECT_EQ(f.Edit1->text(), "1");
    f.Button1->click();
  }));
}

TEST_F(PrintDialog, EmptyMarginPreviewsAsZeroAndIsStoredAsOne) {
  EXPECT_TRUE(RunDialog([&](TfiePrnForm2& f) {
    Type(f.Edit1, "");
    TBitmap expected;
    const TBitmap& shown = *f.ImageView1().Bitmap();
    io->PreviewPrintImage(expected, f.ImageView1().Width(), f.ImageView1().Height(), nullptr, 1, 0,
                          1, 1, ievpCENTER, iehpCENTER, iesFITTOPAGE, 10, 6.667, 1);
    EXPECT_TRUE(SameBitmap(shown, expected));
    io->PreviewPrintImage(expected, f.ImageView1().Width(), f.ImageView1().Height(), nullptr, 1, 1,
                          1, 1, ievpCENTER, iehpCENTER, iesFITTOPAGE, 10, 6.667, 1);
    EXPECT_FALSE(SameBitmap(shown, expected)) << "the margin made a difference";
    f.Button1->click();
  }));
  EXPECT_EQ(io->PrintPreviewParams().MarginTop, 1);
}

TEST_F(PrintDialog, EachUpDownStepsItsOwnEditByMouseAndByKeys) {
  LoadImage(300, 200, 300);  // quick previews
  // Every edit a different number, so that a step on another edit shows.
  const QStringList start{"1", "2", "3", "4", "5", "6", "7"};
  const QStringList up{"1.01", "2.01", "3.01", "4.01", "5.01", "6.01", "7.1"};
  const QStringList down{"0.99", "1.99", "2.99", "3.99", "4.99", "5.99", "6.9"};
  const struct {
    const char* name;
    std::function<void(TUpDown*)> press;
    bool up;
  } ways[] = {
      {"up arrow", [](TUpDown* u) { QTest::mouseClick(u->UpButton(), Qt::LeftButton); }, true},
      {"down arrow", [](TUpDown* u) { QTest::mouseClick(u->DownButton(), Qt::LeftButton); }, false},
      {"Up key", [](TUpDown* u) { QTest::keyClick(u, Qt::Key_Up); }, true},
      {"Down key", [](TUpDown* u) { QTest::keyClick(u, Qt::Key_Down); }, false},
  };
  RunDialog([&](TfiePrnForm2& f) {
    Choose(f.ComboBox1, 3);  // the width and height up-downs show
    for (int i = 0; i < 7; ++i) f.Edits[i]->setText(start[i]);
    for (int i = 0; i < 7; ++i)
      for (const auto& w : ways) {
        f.UpDowns[i]->setFocus();
        w.press(f.UpDowns[i]);
        QStringList want = start;
        want[i] = (w.up ? up : down)[i];
        EXPECT_EQ(EditTexts(f), want) << "UpDown" << i + 1 << ", " << w.name;
        f.Edits[i]->setText(start[i]);
      }
  });
}

TEST_F(PrintDialog, GammaStepsFromZeroAndFromTextThatIsNoNumber) {
  RunDialog([&](TfiePrnForm2& f) {
    Type(f.Edit7, "0.05");
    f.UpDown7->DownButton()->click();
    EXPECT_EQ(f.Edit7->text(), "0");
    Type(f.Edit7, "abc");
    f.UpDown7->UpButton()->click();
    EXPECT_EQ(f.Edit7->text(), "0.1");
    Type(f.Edit7, "abc");
    f.Button1->click();
  });
  EXPECT_EQ(io->PrintPreviewParams().Gamma, 1);
}

TEST_F(PrintDialog, SelectableUnitConvertsBackAndForth) {
  io->DialogsMeasureUnit = ieduSelectableDefInches;
  RunDialog([&](TfiePrnForm2& f) {
    EXPECT_FALSE(f.GroupBox6->isHidden());
    EXPECT_EQ(f.ComboBox2->currentIndex(), 0);
    Choose(f.ComboBox1, 3);
    // Each length its own, so that one converted from another edit, or
    // not at all, shows.
    for (int i = 0; i < 4; ++i) f.Edits[i]->setText(QStringList{"1", "2", "0.5", "0.25"}[i]);
    Choose(f.ComboBox2, 1);
    EXPECT_EQ(EditTexts(f), (QStringList{"2.54", "5.08", "1.27", "0.635", "25.4", "16.93", "1"}));
    EXPECT_EQ(f.GroupBox1->title(), " Margins (cm) ");
    EXPECT_EQ(f.Label7->text(), "cm");
    // 16.93 cm is a little less than 6.667 inches.
    EXPECT_EQ(f.ImageView1Widget->toolTip(), "25.4 × 16.93 cm at 300 × 300.1 pixels per inch");
    Choose(f.ComboBox2, 0);
    EXPECT_EQ(EditTexts(f), (QStringList{"1", "2", "0.5", "0.25", "10", "6.665", "1"}));
    EXPECT_EQ(f.Label8->text(), "inches");
  });
  io->DialogsMeasureUnit = ieduInches;
}

TEST_F(PrintDialog, SpanishCaptionsUnderASpanishLocale) {
  InitMsgLanguages(LocaleIdFromName("es_ES.UTF-8"));
  RunDialog([&](TfiePrnForm2& f) {
    EXPECT_EQ(f.windowTitle(), "");
    EXPECT_EQ(f.GroupBox1->title(), " Márgenes (pulgadas) ");
    EXPECT_EQ(f.Button1->text(), "Aceptar");
    EXPECT_EQ(f.ComboBox1->currentText(), "Ajustar a la página");
    EXPECT_EQ(f.ImageView1Widget->toolTip(), "6.5 × 4.333 pulgadas (461.5 dpi)");
  });
  InitMsgLanguages(1033);
}

TEST_F(PrintDialog, PrinterSetupChangesThePreviewAtOnce) {
  printer->OnSetup = [](TRasterPrinter& p) {
    p.SetPaper(11, 8.5, TPaperArea{0, 0, 11, 8.5}, 50, 50);
    return true;
  };
  RunDialog([&](TfiePrnForm2& f) {
    const TBitmap& page = *f.ImageView1().Bitmap();
    EXPECT_LT(page.Width(), page.Height());
    QTest::mouseClick(f.Button4, Qt::LeftButton);
    EXPECT_GT(page.Width(), page.Height());
    EXPECT_EQ(f.ImageView1Widget->toolTip(), "9 × 6 inches at 333.3 pixels per inch");
  });
}

// On a printer with an unprintable border, a picture the printer will cut
// gets a note beside the preview, in the dialog's language.
TEST_F(PrintDialog, APictureThePrinterWillCutIsNoted) {
  auto bordered = std::make_unique<TRasterPrinter>(8.5, 11, TPaperArea{0.25, 0.25, 8, 10.5}, 50, 50);
  auto fixtures = SetPrinter(std::move(bordered));
  RunDialog([&](TfiePrnForm2& f) {
    // 10 x 6.67 inches at natural size: wider than the 8 printable ones.
    Choose(f.ComboBox1, iesNORMAL);
    for (QLineEdit* margin : {f.Edit1, f.Edit2, f.Edit3, f.Edit4}) Type(margin, "0");
    EXPECT_TRUE(f.CutNoteLabel->isVisible());
    EXPECT_EQ(f.CutNoteLabel->text().toStdString(), DialogNote(dnCut, f.fLanguage));
    Choose(f.ComboBox1, iesFITTOPAGE);
    EXPECT_FALSE(f.CutNoteLabel->isVisible());
  });
  SetPrinter(std::move(fixtures));
}

// Beside the preview: the queue, its paper, the copies and its state; a
// stopped queue with the reason its administrator gave. Needs a queue the
// end-to-end test stopped ("paper jam") in IE_TEST_STOPPED_QUEUE.
TEST_F(PrintDialog, TheQueueLineShowsAStoppedQueueAndWhy) {
  const char* queue = std::getenv("IE_TEST_STOPPED_QUEUE");
  if (!queue || !*queue) GTEST_SKIP() << "needs a stopped queue in IE_TEST_STOPPED_QUEUE, as the CUPS print test gives";
  // The copies the user set for the queue (lpoptions), as the test gives
  // them: what a job that chooses none comes out in.
  const char* userCopies = std::getenv("IE_TEST_USER_COPIES");
  const std::string unchosen = userCopies && *userCopies ? userCopies : "1";
  for (const int chosen : {0, 2}) {
    auto qtPrinter = std::make_unique<TQtPrinter>();
    const std::vector<std::string> names = qtPrinter->Printers();
    const auto it = std::find(names.begin(), names.end(), queue);
    ASSERT_NE(it, names.end()) << queue;
    qtPrinter->SetPrinterIndex(static_cast<int>(it - names.begin()));
    if (chosen > 0) qtPrinter->SetCopies(chosen);
    auto fixtures = SetPrinter(std::move(qtPrinter));
    RunDialog([&](TfiePrnForm2& f) {
      const std::string line = std::string(queue) + " · Letter · " +
                               (chosen > 0 ? std::to_string(chosen) : unchosen) + " × · stopped: paper jam";
      // The queues are asked for as the dialog shows; the line follows.
      EXPECT_TRUE(QTest::qWaitFor([&] { return f.QueueLabel->isVisible(); }, 10'000));
      EXPECT_EQ(f.QueueLabel->text().toStdString(), line);
      // Printer Setup shows the copies that will print, and taking it as it
      // is changes nothing of them.
      int shown = 0;
      QTimer::singleShot(0, [&] {
        if (auto* setup = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
          if (auto* copies = setup->findChild<QSpinBox*>(QStringLiteral("copies"))) shown = copies->value();
          setup->accept();
        }
      });
      f.Button4->click();
      EXPECT_EQ(std::to_string(shown), chosen > 0 ? std::to_string(chosen) : unchosen);
      EXPECT_EQ(f.QueueLabel->text().toStdString(), line);
    });
    SetPrinter(std::move(fixtures));
  }
}

// The dialog shows and draws its page while the scheduler has not answered;
// the queue line fills in when it does. OK waits for the answer: from a
// scheduler that never gives one, the error names it and the dialog stays.
TEST_F(PrintDialog, TheQueuesAreAskedForWhileTheDialogShows) {
  const int oldTimeout = SchedulerTimeoutMs();
  SetSchedulerTimeoutMs(1500);
  for (const bool answers : {false, true}) {
    SCOPED_TRACE(answers ? "no scheduler: the PDF file" : "a scheduler that never answers");
    std::unique_ptr<test::SilentScheduler> silent;
    std::unique_ptr<test::ScopedCupsServer> none;
    if (answers)
      none = std::make_unique<test::ScopedCupsServer>("/nonexistent/cups.sock");
    else
      silent = std::make_unique<test::SilentScheduler>();
    // As the program starts: a printer that has asked nothing yet.
    auto fixtures = SetPrinter(std::make_unique<TQtPrinter>(false));
    RunDialog([&](TfiePrnForm2& f) {
      TBitmap expected;
      io->PreviewPrintImage(expected, f.ImageView1().Width(), f.ImageView1().Height(), nullptr, 1, 1, 1, 1,
                            ievpCENTER, iehpCENTER, iesFITTOPAGE, 1, 1, 1);
      EXPECT_TRUE(SameBitmap(*f.ImageView1().Bitmap(), expected)) << "the page is drawn at once";
      if (!answers) {
        EXPECT_FALSE(f.QueueLabel->isVisible());
        QTest::mouseClick(f.Button1, Qt::LeftButton);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find("does not answer"), std::string::npos) << boxes[0];
        EXPECT_TRUE(f.isVisible());
        boxes.clear();
        return;
      }
      ASSERT_TRUE(QTest::qWaitFor([&] { return f.QueueLabel->isVisible(); }, 10'000));
      EXPECT_TRUE(f.QueueLabel->text().startsWith(QStringLiteral("PDF · Letter")) &&
                  f.QueueLabel->text().endsWith(QStringLiteral(" · 1 ×")))
          << f.QueueLabel->text().toStdString();
    });
    SetPrinter(std::move(fixtures));
  }
  SetSchedulerTimeoutMs(oldTimeout);
}

// Grown, the dialog gives the added room to the page preview, which is
// drawn again at its new size; it never gets smaller than the form, and the
// next dialog opens at the size this one closed with.
TEST_F(PrintDialog, ItGrowsThePreviewAndKeepsItsSize) {
  RunDialog([&](TfiePrnForm2& f) {
    EXPECT_EQ(f.minimumSize(), QSize(662, 354));
    f.resize(1000, 700);
    EXPECT_EQ(f.GroupBox5->geometry(), QRect(346, 8, 651, 691));
    EXPECT_EQ(f.ImageView1Widget->geometry(), QRect(2, 15, 647, 674));
    // The page drawn again, for the view's new size.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.ImageView1().Bitmap()->Height() > 500; }, 5000));
    TBitmap expected;
    io->PreviewPrintImage(expected, f.ImageView1().Width(), f.ImageView1().Height(), nullptr, 1, 1, 1, 1,
                          ievpCENTER, iehpCENTER, iesFITTOPAGE, 1, 1, 1);
    EXPECT_TRUE(SameBitmap(*f.ImageView1().Bitmap(), expected));
    // The controls keep their places.
    EXPECT_EQ(f.GroupBox1->geometry(), QRect(8, 8, 191, 136));
    EXPECT_EQ(f.Button1->geometry(), QRect(16, 320, 75, 25));
    f.resize(500, 200);
    EXPECT_EQ(f.size(), QSize(662, 354));
    f.resize(780, 560);
  });
  RunDialog([&](TfiePrnForm2& f) { EXPECT_EQ(f.size(), QSize(780, 560)); });
}

// "Keep the picture's shape": off at first, as the form has it; on, typing
// or stepping one side sets the other from the picture's proportions, and
// the choice holds for the next dialog.
TEST_F(PrintDialog, KeepingThePicturesShape) {
  RunDialog([&](TfiePrnForm2& f) {
    Choose(f.ComboBox1, iesSPECIFIEDSIZE);
    EXPECT_TRUE(f.KeepShapeBox->isVisible());
    EXPECT_FALSE(f.KeepShapeBox->isChecked());
    Type(f.Edit5, "4");
    EXPECT_EQ(f.Edit6->text(), "6.667") << "without the lock the height stays";
    f.KeepShapeBox->click();
    EXPECT_EQ(f.Edit6->text(), "2.667") << "turned on, the height follows the width";
    Type(f.Edit6, "4");
    EXPECT_EQ(f.Edit5->text(), "6");
    QTest::mouseClick(f.UpDown5->UpButton(), Qt::LeftButton);
    EXPECT_EQ(f.Edit5->text(), "6.01");
    EXPECT_EQ(f.Edit6->text(), "4.007");
    Choose(f.ComboBox1, iesFITTOPAGE);
    EXPECT_FALSE(f.KeepShapeBox->isVisible());
  });
  RunDialog([&](TfiePrnForm2& f) {
    Choose(f.ComboBox1, iesSPECIFIEDSIZE);
    EXPECT_TRUE(f.KeepShapeBox->isChecked());
  });
}

// Every number field shows "127.78" whole, in the form's own font and in
// a desktop's larger one, in English and in Spanish (the desktop test runs
// it again at twice the scale).
TEST_F(PrintDialog, NumberFieldsShowTheirWholeValue) {
  for (const TMsgLanguage language : {msEnglish, msSpanish})
    for (const int points : {0, 10}) {
      SCOPED_TRACE(points);
      RunDialog([&](TfiePrnForm2& f) {
        f.SetLanguage(language);
        if (points > 0) f.SetDialogFont(TIEFont{"Sans Serif", points});
        Choose(f.ComboBox1, iesSPECIFIEDSIZE);
        for (QLineEdit* edit : f.Edits) {
          edit->setText(QStringLiteral("127.78"));
          edit->setCursorPosition(0);
          const int start = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
          edit->setCursorPosition(6);
          const int end = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
          EXPECT_EQ(end - start, edit->fontMetrics().horizontalAdvance(QStringLiteral("127.78")))
              << edit->objectName().toStdString() << " scrolls";
          EXPECT_LE(edit->geometry().right(), edit->parentWidget()->width() - 3) << edit->objectName().toStdString();
        }
        // Nothing of a box overlaps: each field's up-down beside it.
        for (int i = 0; i < 7; ++i)
          EXPECT_EQ(f.UpDowns[i]->x(), f.Edits[i]->geometry().right() + 1) << i;
        EXPECT_LT(f.Edit2->geometry().right(), f.Edit3->x() - f.UpDown2->width());
        // The unit shows whole, beside or under its label; a box's title
        // too long for it ends in an ellipsis and shows whole as its tip.
        EXPECT_GE(f.ComboBox2->width(), f.ComboBox2->sizeHint().width());
        EXPECT_FALSE(f.Label10->geometry().intersects(f.ComboBox2->geometry()));
        EXPECT_LE(f.ComboBox2->geometry().right(), f.GroupBox6->width() - 3);
        for (QGroupBox* box : f.findChildren<QGroupBox*>()) {
          EXPECT_LE(box->fontMetrics().horizontalAdvance(box->title()) + 20, box->width())
              << box->title().toStdString();
          if (box->title().endsWith(QChar(0x2026))) {
            EXPECT_TRUE(box->toolTip().startsWith(box->title().trimmed().chopped(1))) << box->toolTip().toStdString();
          }
        }
      });
    }
}

// Under the page: its printed size and resolution; below 150 pixels per
// inch a note says the print may look soft.
TEST_F(PrintDialog, ThePrintedSizeAndALowResolutionAreShown) {
  RunDialog([&](TfiePrnForm2& f) {
    f.SetLanguage(msEnglish);
    Choose(f.ComboBox1, iesNORMAL);
    EXPECT_TRUE(f.SizeLabel->isVisible());
    EXPECT_EQ(f.SizeLabel->text().toStdString(), "10 × 6.667 inches at 300 pixels per inch");
    Choose(f.ComboBox1, iesSPECIFIEDSIZE);
    Type(f.Edit5, "6");
    Type(f.Edit6, "16");
    EXPECT_EQ(f.SizeLabel->text().toStdString(), "6 × 16 inches at 500 × 125 pixels per inch");
    EXPECT_TRUE(f.CutNoteLabel->isVisible());
    EXPECT_NE(f.CutNoteLabel->text().toStdString().find(DialogNote(dnLowResolution, msEnglish)), std::string::npos);
    Type(f.Edit6, "4");
    EXPECT_FALSE(f.CutNoteLabel->isVisible());
  });
}

TEST_F(PrintDialog, OkPrintsExactlyOnePageOfThePrintLayout) {
  EXPECT_TRUE(RunDialog([&](TfiePrnForm2& f) {
    QTest::mouseClick(f.SpeedButtons[0], Qt::LeftButton);
    Type(f.Edit2, "0.5");
    Type(f.Edit7, "2");
    QTest::mouseClick(f.Button1, Qt::LeftButton);
  }));
  ASSERT_EQ(printer->Pages().size(), 1u);
  EXPECT_FALSE(printer->Printing());
  TRasterPrinter reference(8.5, 11, 50, 50);
  PrintDocument(reference, [&] {
    io->PrintImage(&reference.Canvas(), 0.5, 1, 1, 1, ievpTOP, iehpLEFT, iesFITTOPAGE, 10, 6.667, 2);
  });
  EXPECT_TRUE(SameBitmap(*printer->Pages()[0], *reference.Pages()[0]));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PrintDialog, TheJobIsTitledWithTheTaskName) {
  // The printer still has the title of an earlier job: an empty task name
  // (the program's) replaces it too.
  for (const std::string task : {"Holiday", ""}) {
    auto recording = std::make_unique<test::TRecordingPrinter>(8.5, 11, 50);
    test::TRecordingPrinter* device = recording.get();
    device->Title = "Earlier job";
    auto raster = SetPrinter(std::move(recording));
    EXPECT_TRUE(RunDialog([&](TfiePrnForm2& f) { f.Button1->click(); }, task));
    EXPECT_EQ(device->JobTitles, (std::vector<std::string>{task}));
    SetPrinter(std::move(raster));
  }
  // The program's empty task name and a picture loaded from a file: the job
  // is named after the file.
  io->Params().FileName = "/pictures/2024/holiday.png";
  auto recording = std::make_unique<test::TRecordingPrinter>(8.5, 11, 50);
  test::TRecordingPrinter* device = recording.get();
  auto raster = SetPrinter(std::move(recording));
  EXPECT_TRUE(RunDialog([&](TfiePrnForm2& f) { f.Button1->click(); }, ""));
  EXPECT_EQ(device->JobTitles, (std::vector<std::string>{"holiday"}));
  SetPrinter(std::move(raster));
}

TEST_F(PrintDialog, APrinterErrorReachesTheErrorBoxAndLeavesNoJobOpen) {
  auto failing = std::make_unique<test::TRecordingPrinter>(8.5, 11, 50);
  failing->EndDocError = "The printer \"Office\" is out of paper";
  test::TRecordingPrinter* device = failing.get();
  auto raster = SetPrinter(std::move(failing));
  EXPECT_FALSE(RunDialog([&](TfiePrnForm2& f) {
    QTest::mouseClick(f.Button1, Qt::LeftButton);
    EXPECT_EQ(boxes, (std::vector<std::string>{"The printer \"Office\" is out of paper."}));
    EXPECT_FALSE(device->Printing());
    EXPECT_EQ(device->Aborts, 1);
    EXPECT_TRUE(f.isVisible()) << "a failed print leaves the dialog open";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass is gone";
    QTest::mouseClick(f.Button2, Qt::LeftButton);
  }));
  SetPrinter(std::move(raster));
}

TEST_F(PrintDialog, OnlyImagesLargerThanOnePixelGetADialog) {
  LoadImage(1, 1, 300);
  bool shown = false;
  io->OnIOPreview = [&](TObject*, TfiePrnForm2*) { shown = true; };
  EXPECT_FALSE(io->DoPrintPreviewDialog(iedtDialog, "", false, ""));
  EXPECT_FALSE(shown);
  LoadImage(2, 1, 300);
  EXPECT_FALSE(RunDialog([&](TfiePrnForm2& f) {
    // The preview is drawn: the page with the picture fitted, not the
    // view's empty bitmap.
    TBitmap expected;
    io->PreviewPrintImage(expected, f.ImageView1().Width(), f.ImageView1().Height(), nullptr, 1, 1,
                          1, 1, ievpCENTER, iehpCENTER, iesFITTOPAGE, 1, 1, 1);
    EXPECT_TRUE(SameBitmap(*f.ImageView1().Bitmap(), expected));
  }));
}

}  // namespace
}  // namespace ie
