// The Qt printer: its canvas gives the raster canvas's pixels, its PDF
// files are named safely and never replace a file, and a failing job is
// never left open.
#include "print/qt/qt_printer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QImage>
#include <QPageSetupDialog>
#include <QPainter>
#include <QRadioButton>
#include <QTimer>

#include "common/temp_dir.h"
#include "platform/bitmap.h"
#include "platform/locale.h"
#include "print/msg_language.h"

namespace ie {
namespace {

using test::ScopedEnv;
using test::TempDir;

// ------------------------------------------------------------- canvas --

// A DIB of w x h pseudo-random pixels with a colour table of distinct
// colours, as the print path hands it to a canvas.
struct TDib {
  TBitmapInfoHeader header;
  std::vector<TRGBQuad> colors;
  std::vector<std::uint8_t> bits;

  TDib(int w, int h, int bitCount, bool topDown) {
    header.biWidth = w;
    header.biHeight = topDown ? -h : h;
    header.biBitCount = static_cast<std::uint16_t>(bitCount);
    const std::int64_t row = *DibRowBytes(w, bitCount);
    bits.resize(static_cast<std::size_t>(row * h));
    std::uint32_t x = 0x9E3779B9u ^ static_cast<std::uint32_t>(w * 131 + h * 7 + bitCount);
    for (auto& b : bits) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      b = static_cast<std::uint8_t>(x);
    }
    for (int i = 0; i < DibColorCount(bitCount); ++i)
      colors.push_back(TRGBQuad{static_cast<std::uint8_t>(i * 37 + 5),
                                static_cast<std::uint8_t>(i * 101 + 17),
                                static_cast<std::uint8_t>(255 - i * 13), 0});
  }
};

struct TStretch {
  const char* name;
  int dibW, dibH;
  std::int32_t x, y, w, h;          // destination
  std::int32_t sx, sy, sw, sh;      // source rectangle
};

// Draws the same thing on the raster canvas and on the Qt canvas (over a
// QImage), both W x H and white, and compares every pixel and the result.
void ExpectSamePixels(const TStretch& c, int bitCount, bool topDown, std::int64_t stripBytes) {
  constexpr int W = 61, H = 47;
  const TDib dib(c.dibW, c.dibH, bitCount, topDown);
  const TRGBQuad* colors = dib.colors.empty() ? nullptr : dib.colors.data();

  TBitmap raster;
  raster.SetPixelFormat(pf32bit);
  raster.SetSize(W, H);
  raster.BitmapCanvas().FillRect(TRect{0, 0, W, H});
  const int wantRows = raster.Canvas().StretchDIBits(c.x, c.y, c.w, c.h, c.sx, c.sy, c.sw, c.sh,
                                                     dib.bits, dib.header, colors, DIB_RGB_COLORS,
                                                     SRCCOPY);

  QImage page(W, H, QImage::Format_RGB32);
  page.fill(Qt::white);
  int gotRows = 0;
  {
    QPainter painter(&page);
    TQtCanvas canvas(painter, W, H, 300, 300, stripBytes);
    gotRows = canvas.StretchDIBits(c.x, c.y, c.w, c.h, c.sx, c.sy, c.sw, c.sh, dib.bits, dib.header,
                                   colors, DIB_RGB_COLORS, SRCCOPY);
  }
  const std::string what = std::string(c.name) + ", " + std::to_string(bitCount) + " bits" +
                           (topDown ? ", top-down" : "") + ", strips of " +
                           std::to_string(stripBytes) + " bytes";
  EXPECT_EQ(gotRows, wantRows) << what;
  int differ = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const std::uint8_t* p = raster.ScanLine(y) + 4 * x;
      const QRgb q = page.pixel(x, y);
      if (qRed(q) != p[2] || qGreen(q) != p[1] || qBlue(q) != p[0]) {
        if (differ++ == 0)
          ADD_FAILURE() << what << ": first difference at " << x << "," << y;
      }
    }
  EXPECT_EQ(differ, 0) << what;
}

TEST(QtCanvas, StretchGivesTheRasterCanvasPixels) {
  const TStretch cases[] = {
      {"enlarged", 7, 5, 3, 4, 23, 17, 0, 0, 7, 5},
      {"reduced", 40, 30, 2, 1, 13, 11, 0, 0, 40, 30},
      {"wider and shorter", 20, 6, 5, 2, 9, 19, 0, 0, 20, 6},
      {"one to one", 33, 21, 10, 9, 33, 21, 0, 0, 33, 21},
      {"past every edge", 30, 25, -9, -7, 80, 62, 0, 0, 30, 25},
      {"source part", 30, 25, 4, 6, 40, 30, 3, 5, 17, 11},
      {"source part one to one", 30, 25, -2, 5, 17, 11, 3, 5, 17, 11},
      {"one to one past the edges", 90, 70, -7, -9, 90, 70, 0, 0, 90, 70},
  };
  for (const TStretch& c : cases)
    for (int bits : {1, 4, 8, 24, 32})
      for (bool topDown : {false, true})
        // Strips of one row, of a few rows, and the whole picture at once.
        for (std::int64_t strip : {std::int64_t{1}, std::int64_t{61 * 4 * 5}, TQtCanvas::kStripBytes})
          ExpectSamePixels(c, bits, topDown, strip);
}

TEST(QtCanvas, RefusesWhatTheRasterCanvasRefuses) {
  TDib dib(8, 8, 24, false);
  QImage page(16, 16, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  TQtCanvas canvas(painter, 16, 16, 96, 96);
  TBitmapInfoHeader bad16 = dib.header;
  bad16.biBitCount = 16;
  const std::vector<std::uint8_t> shortBits(dib.bits.begin(), dib.bits.end() - 1);
  EXPECT_EQ(canvas.StretchDIBits(0, 0, 16, 16, 0, 0, 8, 8, dib.bits, bad16, nullptr, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(canvas.StretchDIBits(0, 0, 16, 16, 0, 0, 8, 8, shortBits, dib.header, nullptr, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(canvas.StretchDIBits(0, 0, 16, 16, 2, 0, 8, 8, dib.bits, dib.header, nullptr, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(canvas.StretchDIBits(20, 0, 16, 16, 0, 0, 8, 8, dib.bits, dib.header, nullptr, DIB_RGB_COLORS, SRCCOPY), 0);
  // The same at 1:1, which takes a shorter road.
  EXPECT_EQ(canvas.StretchDIBits(0, 0, 8, 8, 0, 0, 8, 8, shortBits, dib.header, nullptr, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(canvas.StretchDIBits(0, 0, 8, 8, 1, 0, 8, 8, dib.bits, dib.header, nullptr, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(canvas.StretchDIBits(0, 0, 8, 8, 0, 0, 8, 8, dib.bits, dib.header, nullptr, DIB_RGB_COLORS, 0), 0);
  TBitmapInfoHeader rle = dib.header;
  rle.biCompression = 1;
  EXPECT_EQ(canvas.StretchDIBits(0, 0, 8, 8, 0, 0, 8, 8, dib.bits, rle, nullptr, DIB_RGB_COLORS, SRCCOPY), 0);
  painter.end();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(page.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
}

TEST(QtCanvas, FillsAndOutlinesAsTheRasterCanvas) {
  constexpr int W = 64, H = 40;
  struct Case {
    const char* name;
    TPenStyle style;
    TBrushStyle brush;
    std::int32_t x1, y1, x2, y2;
  };
  const Case cases[] = {
      {"solid, filled", psSolid, bsSolid, 3, 4, 50, 30},
      {"dashed, clear", psDash, bsClear, 1, 2, 62, 38},
      {"dashed past the edges", psDash, bsSolid, -10, -5, 70, 33},
      {"corners swapped", psSolid, bsClear, 40, 30, 5, 6},
      {"one pixel high", psDash, bsClear, 2, 10, 60, 11},
  };
  for (const Case& c : cases) {
    TBitmap raster;
    raster.SetPixelFormat(pf32bit);
    raster.SetSize(W, H);
    raster.BitmapCanvas().FillRect(TRect{0, 0, W, H});
    QImage page(W, H, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    TQtCanvas qt(painter, W, H, 96, 96);
    for (TCanvas* canvas : {static_cast<TCanvas*>(&raster.Canvas()), static_cast<TCanvas*>(&qt)}) {
      canvas->Brush = TBrush{RGBColor(200, 30, 90), bsSolid};
      canvas->FillRect(TRect{-3, 20, 30, 60});
      canvas->Brush = TBrush{RGBColor(10, 180, 40), c.brush};
      canvas->Pen = TPen{RGBColor(20, 40, 250), pmCopy, c.style, 1};
      canvas->Rectangle(c.x1, c.y1, c.x2, c.y2);
    }
    painter.end();
    int differ = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const std::uint8_t* p = raster.ScanLine(y) + 4 * x;
        const QRgb q = page.pixel(x, y);
        differ += qRed(q) != p[2] || qGreen(q) != p[1] || qBlue(q) != p[0];
      }
    EXPECT_EQ(differ, 0) << c.name;
  }
}

// ----------------------------------------------------------- file names --

TEST(QtPrinterFiles, TitleBecomesASafeBaseName) {
  const std::string e = "\xC3\xA9";  // é, two bytes
  std::string longTitle;
  for (int i = 0; i < 150; ++i) longTitle += e;
  const struct {
    std::string title, want;
  } cases[] = {
      {"", "print"},
      {"Holiday 2026", "Holiday 2026"},
      {"../../etc/passwd", "_.._etc_passwd"},
      {"a/b\\c", "a_b_c"},
      {".hidden", "hidden"},
      {" . .. ", "print"},
      {"tab\there\x7F", "tabhere"},
      {"Fotograf\xC3\xAD" "a", "Fotograf\xC3\xAD" "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(PdfBaseName(c.title), c.want) << c.title;
  const std::string cut = PdfBaseName(longTitle);
  EXPECT_EQ(cut.size(), 200u);
  EXPECT_EQ(cut, longTitle.substr(0, 200));  // whole characters only
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(QtPrinterFiles, NewNamesNeverReplaceAFile) {
  TempDir dir;
  dir.Write("print.pdf", "mine");
  dir.Write("Report (2).pdf", "other");
  EXPECT_EQ(CreateUniquePdf(dir.Path(), ""), dir.Path() / "print (2).pdf");
  EXPECT_EQ(CreateUniquePdf(dir.Path(), ""), dir.Path() / "print (3).pdf");
  EXPECT_EQ(ReadAll(dir.File("print.pdf")), "mine");
  EXPECT_EQ(CreateUniquePdf(dir.Path(), "Report"), dir.Path() / "Report.pdf");
  EXPECT_EQ(CreateUniquePdf(dir.Path(), "Report"), dir.Path() / "Report (3).pdf");
  EXPECT_EQ(ReadAll(dir.File("Report (2).pdf")), "other");
  EXPECT_EQ(CreateUniquePdf(dir.Path(), "../x"), dir.Path() / "_x.pdf");
}

TEST(QtPrinterFiles, AFolderThatCannotBeWrittenIsNamedInTheError) {
  TempDir dir;
  const std::filesystem::path missing = dir.Path() / "gone";
  try {
    CreateUniquePdf(missing, "t");
    FAIL() << "no error";
  } catch (const EPrinter& e) {
    EXPECT_NE(std::string(e.what()).find((missing / "t.pdf").string()), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
  }
}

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
  ScopedEnv cups{"CUPS_SERVER", "/nonexistent/cups.sock"};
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
    const std::string pdf = ReadAll(path);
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
  const std::string pdf = ReadAll(written[0]);
  std::size_t pages = 0;
  for (std::size_t at = pdf.find("/Type /Page\n"); at != std::string::npos;
       at = pdf.find("/Type /Page\n", at + 1))
    ++pages;
  EXPECT_EQ(pages, 2u);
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

// The setup dialog answered by a user: `choose` runs on it, then OK (or
// Cancel when `ok` is false).
template <typename F>
void AnswerSetup(bool ok, F choose) {
  QTimer::singleShot(0, [=] {
    auto* dialog = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget());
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

// In a child process, since Qt's translations stay for the process's life.
TEST(QtTranslations, QtDialogsSpeakTheLanguageOfThePrintDialog) {
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!QFileInfo::exists(dir + QStringLiteral("/qtbase_de.qm")))
    GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto speaks = [](const char* locale, const char* word) {
    setenv("LC_ALL", locale, 1);
    InitMsgLanguages(ThreadLocaleId());
    InstallQtTranslations();
    std::exit(QCoreApplication::translate("QPrintDialog", "Print") == QString::fromUtf8(word) ? 0 : 1);
  };
  EXPECT_EXIT(speaks("de_DE.UTF-8", "Drucken"), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(speaks("es_ES.UTF-8", "Imprimir"), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(speaks("en_GB.UTF-8", "Print"), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ie
