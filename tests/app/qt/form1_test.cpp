#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "app/qt/directory_list_widget.h"
#include "app/qt/error_box.h"
#include "app/qt/file_list_widget.h"
#include "app/qt/form1.h"
#include "app/qt/picture_box.h"
#include "app/qt/prn_form2.h"
#include "app/qt/skin_selector.h"
#include "app/qt/user_settings.h"
#include "app/qt/dialog_driver.h"
#include "common/bmp_min.h"
#include "common/bmp_writer.h"
#include "common/temp_dir.h"
#include "image/iebitmap.h"
#include "io/imageio.h"
#include "platform/bitmap.h"
#include "print/raster_printer.h"
#include "view/image_proc.h"
#include "view/image_view.h"
#include "view/qt/image_view_widget.h"

namespace ie {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

// A home folder holding the default folder with a few pictures, and the
// error boxes seen through the seam.
class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<ScopedEnv>("HOME", dir.Path().c_str());
    // The window keeps its choices here, never in the user's own settings.
    config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (dir.Path() / "config").c_str());
    // Letter paper, and so inches, whatever the machine's locale.
    locale = std::make_unique<ScopedEnv>("LC_ALL", "C");
    SetErrorBoxHook([this](const QString& caption, const QString& text) {
      EXPECT_EQ(caption, "Imprimir Quennet BitMaps");
      boxes.push_back(text.toStdString());
    });
  }
  void TearDown() override { SetErrorBoxHook(nullptr); }

  fs::path MakeDefaultFolder() {
    const fs::path f = dir.Path() / "Dalvo Quennet" / "04 Imagenes";
    fs::create_directories(f / "Sub");
    Write(f / "tall.bmp", test::TinyBmp24(100, 200, 0, 0, 255));
    Write(f / "wide.BMP", test::TinyBmp24(1000, 500, 0, 255, 0));
    Write(f / "bad.bmp", "this is not a bitmap at all");
    Write(f / "empty.bmp", "");
    Write(f / "notes.txt", "x");
    return f;
  }
  static void Write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static void ClickRow(QListWidget* list, int row) {
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
  }
  static void CtrlClickRow(QListWidget* list, int row) {
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
  }
  static int Row(TFileListWidget* list, const std::string& name) {
    const auto& items = list->Model().Items();
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == name) return static_cast<int>(i);
    return -1;
  }

  TempDir dir;
  std::unique_ptr<ScopedEnv> home, config, locale;
  std::vector<std::string> boxes;
};

TEST_F(MainWindow, StartsOnTheDefaultFolder) {
  const fs::path folder = MakeDefaultFolder();
  TForm1 form;
  EXPECT_EQ(form.windowTitle(), "Print Seleccionada Imagen .Bmp");
  EXPECT_EQ(form.DirectoryListBox1->Model().Directory(), fs::canonical(folder).string());
  EXPECT_TRUE(form.FileListBox1->Model().Items().empty()) << "not read before it is shown";
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.FileListBox1->Model().Items(),
            (std::vector<std::string>{"bad.bmp", "empty.bmp", "tall.bmp", "wide.BMP"}));
  EXPECT_EQ(form.FileListBox1->Model().ItemIndex(), -1);
  EXPECT_EQ(form.Label1->text(), "");
  EXPECT_TRUE(form.Image1->Picture().isNull());
  EXPECT_TRUE(boxes.empty());
  const auto& dirs = form.DirectoryListBox1->Model().Items();
  EXPECT_EQ(dirs.back().Text, "Sub");
}

TEST_F(MainWindow, MissingDefaultFolderShowsOneBoxAndStaysOnStartFolder) {
  TForm1 form;
  // The box names the folder it looked for.
  EXPECT_EQ(boxes, (std::vector<std::string>{"File not found.\n\"" + (dir.Path() / "Dalvo Quennet/04 Imagenes/").string() +
                                              "\""}));
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.DirectoryListBox1->Model().Directory(), fs::current_path().string());
  EXPECT_EQ(form.FileListBox1->Model().Directory(), fs::current_path().string());
}

TEST_F(MainWindow, ClickPreviewsAndErrorsKeepThePreviousPicture) {
  const fs::path folder = MakeDefaultFolder();
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* files = form.FileListBox1;

  ClickRow(files, Row(files, "tall.bmp"));
  const std::string tall = (fs::canonical(folder) / "tall.bmp").string();
  EXPECT_EQ(form.Label1->text().toStdString(), tall);
  EXPECT_EQ(form.Image1->Picture().size(), QSize(100, 200));
  EXPECT_EQ(form.Image1->PictureRect(), QRect(0, 0, 220, 441));

  ClickRow(files, Row(files, "bad.bmp"));
  EXPECT_EQ(boxes, (std::vector<std::string>{"Bitmap image is not valid."}));
  EXPECT_EQ(form.Label1->text().toStdString(), tall) << "the change step did not run";
  EXPECT_EQ(form.Image1->Picture().size(), QSize(100, 200));

  // Keyboard selection previews exactly as a click does.
  QTest::keyClick(files, Qt::Key_End);
  const std::string wide = (fs::canonical(folder) / "wide.BMP").string();
  EXPECT_EQ(form.Label1->text().toStdString(), wide);
  EXPECT_EQ(form.Image1->PictureRect(), QRect(0, 0, 493, 246));

  // An empty file gives an empty picture, no error.
  ClickRow(files, Row(files, "empty.bmp"));
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(form.Image1->Picture().isNull());

  // Another folder: its list starts with nothing chosen, and no picture of
  // the old one stays beside it.
  ClickRow(files, Row(files, "tall.bmp"));
  ASSERT_FALSE(form.Image1->Picture().isNull());
  form.DirectoryListBox1->Model().SetDirectory((fs::canonical(folder) / "Sub").string());
  EXPECT_EQ(form.Label1->text(), "");
  EXPECT_TRUE(form.Image1->Picture().isNull());
}

// Two-colour bitmaps show their own colours in the preview, whichever way
// round the palette is stored.
TEST_F(MainWindow, TwoColourBitmapsShowTheirPaletteColours) {
  const fs::path folder = MakeDefaultFolder();
  struct Case {
    const char* name;
    std::vector<TRGB> palette;
    QColor left, right;  // the picture is index 0 then index 1
  } cases[] = {
      {"redblue.bmp", {TRGB{0, 0, 255}, TRGB{255, 0, 0}}, QColor(255, 0, 0), QColor(0, 0, 255)},
      {"whiteblack.bmp", {TRGB{255, 255, 255}, TRGB{0, 0, 0}}, QColor(255, 255, 255), QColor(0, 0, 0)},
  };
  for (const auto& c : cases) {
    test::TBmpDesc desc;
    desc.width = 2;
    desc.height = 1;
    desc.bitCount = 1;
    desc.palette = c.palette;
    desc.pixels = {0, 1};
    ASSERT_TRUE(test::WriteFileBytes((folder / c.name).string(), test::WriteBmp(desc)));
  }
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  for (const auto& c : cases) {
    ClickRow(form.FileListBox1, Row(form.FileListBox1, c.name));
    const QImage& pic = form.Image1->Picture();
    ASSERT_EQ(pic.size(), QSize(2, 1)) << c.name;
    EXPECT_EQ(pic.pixelColor(0, 0), c.left) << c.name;
    EXPECT_EQ(pic.pixelColor(1, 0), c.right) << c.name;
  }
  EXPECT_TRUE(boxes.empty());
}

// A bitmap with alpha is previewed as it prints: on white paper. A 32-bit
// bitmap whose fourth bytes are all zero is opaque.
TEST_F(MainWindow, TransparentBitmapsShowOnWhitePaper) {
  const fs::path folder = MakeDefaultFolder();
  test::TBmpDesc alpha;
  alpha.width = 3;
  alpha.height = 1;
  alpha.bitCount = 32;
  // 0xAARRGGBB: opaque red, transparent black, half-transparent blue.
  alpha.pixels = {0xFFFF0000u, 0x00000000u, 0x800000FFu};
  ASSERT_TRUE(test::WriteFileBytes((folder / "alpha.bmp").string(), test::WriteBmp(alpha)));
  test::TBmpDesc noAlpha = alpha;
  noAlpha.pixels = {0x00FF0000u, 0x00000000u, 0x000000FFu};
  ASSERT_TRUE(test::WriteFileBytes((folder / "zeroalpha.bmp").string(), test::WriteBmp(noAlpha)));
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ClickRow(form.FileListBox1, Row(form.FileListBox1, "alpha.bmp"));
  const QImage shown = form.Image1->Picture();
  ASSERT_EQ(shown.size(), QSize(3, 1));
  EXPECT_EQ(shown.pixelColor(0, 0), QColor(255, 0, 0));
  EXPECT_EQ(shown.pixelColor(1, 0), QColor(255, 255, 255));
  EXPECT_EQ(shown.pixelColor(2, 0), QColor(127, 127, 255));
  ClickRow(form.FileListBox1, Row(form.FileListBox1, "zeroalpha.bmp"));
  const QImage opaque = form.Image1->Picture();
  ASSERT_EQ(opaque.size(), QSize(3, 1));
  EXPECT_EQ(opaque.pixelColor(1, 0), QColor(0, 0, 0));
  EXPECT_EQ(opaque.pixelColor(2, 0), QColor(0, 0, 255));
  EXPECT_TRUE(boxes.empty());
}

TEST(PictureBox, OtherPicturesWithAlphaShowOnWhitePaper) {
  test::TempDir dir;
  QImage logo(4, 1, QImage::Format_ARGB32);
  logo.setPixelColor(0, 0, QColor(0, 0, 0, 0));
  logo.setPixelColor(1, 0, QColor(30, 120, 220, 255));
  logo.setPixelColor(2, 0, QColor(0, 0, 0, 128));
  logo.setPixelColor(3, 0, QColor(200, 10, 10, 0));
  const std::string path = dir.File("logo.png");
  ASSERT_TRUE(logo.save(QString::fromStdString(path)));
  const QImage shown = ReadPreviewPicture(path);
  ASSERT_EQ(shown.size(), QSize(4, 1));
  EXPECT_FALSE(shown.hasAlphaChannel());
  EXPECT_EQ(shown.pixelColor(0, 0), QColor(255, 255, 255));
  EXPECT_EQ(shown.pixelColor(1, 0), QColor(30, 120, 220));
  EXPECT_NEAR(shown.pixelColor(2, 0).red(), 127, 1);
  EXPECT_EQ(shown.pixelColor(3, 0), QColor(255, 255, 255));
}

// Records the print dialogs the print command opens instead of showing them.
class DialogSpy {
 public:
  explicit DialogSpy(TForm1& form) {
    SetPrintPreviewDialogRunner([this, &form](TImageIO& io, TIEDialogType type,
                                              const TPrintDialogRequest& r) {
      TIEBitmap* img = io.IEBitmap();
      calls.push_back(std::to_string(img->Width()) + "x" + std::to_string(img->Height()) +
                      " label:" + fs::path(form.Label1->text().toStdString()).filename().string() +
                      " type:" + std::to_string(type) + " task:'" + r.TaskName + "' caption:'" +
                      r.Caption + "'" + (r.PrintAnnotations ? " annotations" : ""));
      sameIO = &io == form.ImageView1().IO();
      return false;
    });
  }
  ~DialogSpy() { RegisterPrintPreviewDialog(); }
  std::vector<std::string> calls;
  bool sameIO = false;
};

TEST_F(MainWindow, DoubleClickLoadsThenOpensThePrintDialogThenUndoes) {
  MakeDefaultFolder();
  TForm1 form;
  DialogSpy spy(form);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* files = form.FileListBox1;
  EXPECT_FALSE(form.ImageView1().HasIO());
  // A real double-click is a click, then the double-click of its second press.
  const QRect r = files->visualItemRect(files->item(Row(files, "wide.BMP")));
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, r.center());
  QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_EQ(spy.calls,
            (std::vector<std::string>{"1000x500 label:wide.BMP type:0 task:'' caption:''"}));
  EXPECT_TRUE(spy.sameIO);
  EXPECT_TRUE(form.ImageView1().HasProc()) << "the undo ran";
  EXPECT_EQ(form.ImageView1().IEBitmap()->Width(), 1000);
  // Again: the same companions, the other picture.
  TImageIO* io = form.ImageView1().IO();
  const QRect t = files->visualItemRect(files->item(Row(files, "tall.bmp")));
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, t.center());
  QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, t.center());
  ASSERT_EQ(spy.calls.size(), 2u);
  EXPECT_EQ(spy.calls[1], "100x200 label:tall.bmp type:0 task:'' caption:''");
  EXPECT_EQ(form.ImageView1().IO(), io);
  // Enter on the one chosen file does what its double-click does.
  QTest::keyClick(files, Qt::Key_Return);
  ASSERT_EQ(spy.calls.size(), 3u);
  EXPECT_EQ(spy.calls[2], spy.calls[1]);
  EXPECT_TRUE(spy.sameIO);
  EXPECT_TRUE(boxes.empty());
}

// The first dialog offers the unit of the locale's paper, and the user may
// switch it; the choice holds for the next dialog.
TEST_F(MainWindow, TheUnitFollowsTheLocalesPaperAndThenTheUser) {
  MakeDefaultFolder();
  const std::pair<const char*, int> locales[] = {{"de_DE.UTF-8", 1}, {"en_US.UTF-8", 0}};
  for (const auto& entry : locales) {
    const char* const name = entry.first;
    const int first = entry.second;
    // The paper's locale alone: the dialog's words stay as they are. A
    // first start, with no choice kept from an earlier run.
    ScopedEnv all("LC_ALL", nullptr), words("LC_MESSAGES", "C"), paper("LC_PAPER", name);
    TempDir config;
    ScopedEnv configHome("XDG_CONFIG_HOME", config.Path().c_str());
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    std::vector<int> shown;
    form.ImageView1().IO()->OnIOPreview = [&](TObject*, TfiePrnForm2* dialog) {
      QTimer::singleShot(0, dialog, [&, dialog] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->ComboBox1->currentIndex() >= 0; }, 5000));
        EXPECT_TRUE(dialog->GroupBox6->isVisible()) << name;
        shown.push_back(dialog->ComboBox2->currentIndex());
        // As the user picks the other unit.
        dialog->ComboBox2->setCurrentIndex(1 - dialog->ComboBox2->currentIndex());
        emit dialog->ComboBox2->activated(dialog->ComboBox2->currentIndex());
        dialog->reject();
      });
    };
    auto* files = form.FileListBox1;
    const QRect r = files->visualItemRect(files->item(Row(files, "tall.bmp")));
    for (int i = 0; i < 2; ++i) {
      QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, r.center());
      QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, r.center());
    }
    EXPECT_EQ(shown, (std::vector<int>{first, 1 - first})) << name;
  }
}

// The whole road: a double-click opens the real dialog, modal over the main
// window, on the chosen picture; OK prints one page of it.
TEST_F(MainWindow, DoubleClickOpensTheDialogAndOkPrints) {
  MakeDefaultFolder();
  auto raster = std::make_unique<TRasterPrinter>(8.5, 11, 40, 40);
  TRasterPrinter* printer = raster.get();
  auto previous = SetPrinter(std::move(raster));
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  bool checked = false;
  // Driven from inside the dialog's modal loop, once it is about to show.
  form.ImageView1().IO()->OnIOPreview = [&](TObject*, TfiePrnForm2* dialog) {
    QTimer::singleShot(0, dialog, [&, dialog] {
      EXPECT_EQ(QApplication::activeModalWidget(), dialog);
      EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal) << "the main window waits";
      EXPECT_EQ(dialog->windowTitle(), "");
      EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->ComboBox1->currentIndex() >= 0; }, 5000));
      EXPECT_EQ(dialog->ImageView1Widget->toolTip(),
                "6.5 × 3.25 inches at 153.8 pixels per inch")
          << "the 1000 x 500 picture";
      checked = true;
      dialog->Button1->click();
    });
  };
  auto* files = form.FileListBox1;
  const QRect r = files->visualItemRect(files->item(Row(files, "wide.BMP")));
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, r.center());
  QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_TRUE(checked);
  ASSERT_EQ(printer->Pages().size(), 1u);
  // Green picture, 1-inch margins at 40 dpi: the page's centre is green.
  const TBitmap& page = *printer->Pages()[0];
  const std::uint8_t* centre = page.ScanLine(page.Height() / 2) + 3 * (page.Width() / 2);
  EXPECT_EQ((std::array<int, 3>{centre[0], centre[1], centre[2]}), (std::array<int, 3>{0, 255, 0}));
  EXPECT_TRUE(boxes.empty());
  SetPrinter(std::move(previous));
}

// A failed load must not open the dialog on the picture the view held
// before, and with nothing selected nothing happens.
TEST_F(MainWindow, NoDialogOnAPictureTheUserDidNotChoose) {
  const fs::path folder = MakeDefaultFolder();
  Write(folder / "zero.bmp", test::TinyBmp24(0, 5, 0, 0, 0));
  TForm1 form;
  DialogSpy spy(form);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* files = form.FileListBox1;

  // Nothing selected yet: the double-click does nothing, before any picture.
  form.FileListBox1DblClick();
  EXPECT_TRUE(spy.calls.empty());
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(form.ImageView1().HasIO());

  const QRect w = files->visualItemRect(files->item(Row(files, "wide.BMP")));
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, w.center());
  QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, w.center());
  ASSERT_EQ(spy.calls.size(), 1u);
  for (const char* name : {"bad.bmp", "zero.bmp"}) {
    RunHandler([&] { files->Model().Click(Row(files, name)); });
    boxes.clear();
    RunHandler([&] { form.FileListBox1DblClick(); });
    EXPECT_EQ(boxes, (std::vector<std::string>{"Bitmap image is not valid."})) << name;
    EXPECT_EQ(spy.calls.size(), 1u) << name << ": no dialog on the previous picture";
    EXPECT_EQ(form.ImageView1().IEBitmap()->Width(), 1000) << name;
  }
}

TEST_F(MainWindow, HiddenViewStartsWithButtonFaceAndKeepsItOnBadFiles) {
  MakeDefaultFolder();
  TForm1 form;
  EXPECT_FALSE(form.ImageView1Widget->isVisible());
  TIEBitmap* img = form.ImageView1().IEBitmap();
  EXPECT_EQ(img->Width(), 25);
  EXPECT_EQ(img->Height(), 441);
  EXPECT_EQ(img->GetPixels_ie24RGB(0, 0), TColor2TRGB(clBtnFace));
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* files = form.FileListBox1;
  // Not a bitmap: the preview complains, the load only sets Aborting.
  const QRect r = files->visualItemRect(files->item(Row(files, "bad.bmp")));
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, r.center());
  QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, r.center());
  // The preview's box, then the print command's.
  EXPECT_EQ(boxes, (std::vector<std::string>{"Bitmap image is not valid.",
                                             "Bitmap image is not valid."}));
  EXPECT_TRUE(form.ImageView1().IO()->Aborting());
  EXPECT_EQ(img->Width(), 25);
  // A file removed after it was listed: the load's open error reaches the box.
  std::filesystem::remove(form.FileListBox1->Model().FileName());
  QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, r.center());
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[2].rfind("Cannot open file \"", 0), 0u) << boxes[2];
}

TEST_F(MainWindow, TypeAheadAndBackspaceInAnEmptyList) {
  const fs::path folder = MakeDefaultFolder();
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* files = form.FileListBox1;
  QTest::keyClicks(files, "ta");
  EXPECT_EQ(fs::path(form.Label1->text().toStdString()).filename(), "tall.bmp");

  // Into Sub, which has no bitmaps: Backspace asks for an empty name.
  auto* dirs = form.DirectoryListBox1;
  const int sub = static_cast<int>(dirs->Model().Items().size()) - 1;
  const QRect r = dirs->visualItemRect(dirs->item(sub));
  QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_EQ(dirs->Model().Directory(), (fs::canonical(folder) / "Sub").string());
  EXPECT_TRUE(files->Model().Items().empty());
  EXPECT_EQ(form.Label1->text(), "");
  // The typed prefix "ta" is still there: the first Backspace leaves "t",
  // which matches nothing; the second empties it and raises the click.
  QTest::keyClick(files, Qt::Key_Backspace);
  EXPECT_TRUE(boxes.empty());
  QTest::keyClick(files, Qt::Key_Backspace);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Unknown picture file extension (.)"}));
}

// An even grey, the same in every channel whatever the pixel layout.
void WriteGreyPng(const fs::path& p, int level) {
  QImage img(6, 4, QImage::Format_RGB32);
  img.fill(QColor(level, level, level));
  ASSERT_TRUE(img.save(QString::fromStdString(p.string())));
}

int PageCentre(const TBitmap& page) { return page.ScanLine(page.Height() / 2)[3 * (page.Width() / 2)]; }

TEST_F(MainWindow, TheListShowsBmpOrAllPicturesAndTheChoiceIsKept) {
  const fs::path folder = dir.Path() / "Dalvo Quennet" / "04 Imagenes";
  fs::create_directories(folder);
  Write(folder / "a.BMP", test::TinyBmp24(4, 2, 0, 0, 255));
  WriteGreyPng(folder / "b.png", 90);
  Write(folder / "c.JPG", "x");
  Write(folder / "d.txt", "x");
  const std::vector<std::string> all = {"a.BMP", "b.png", "c.JPG"};
  {
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.FilterComboBox1->currentText(), "BMP pictures") << "the first start's list";
    EXPECT_EQ(form.FileListBox1->Model().Items(), std::vector<std::string>{"a.BMP"});
    ClickRow(form.FileListBox1, 0);
    ASSERT_FALSE(form.Image1->Picture().isNull());
    // As the user picks the other list with the keyboard.
    QTest::keyClick(form.FilterComboBox1, Qt::Key_Down);
    EXPECT_EQ(form.FilterComboBox1->currentText(), "All pictures");
    EXPECT_EQ(form.FileListBox1->Model().Items(), all);
    // The new list starts with nothing chosen, and nothing of the old one shows.
    EXPECT_EQ(form.Label1->text(), "");
    EXPECT_TRUE(form.Image1->Picture().isNull());
    ClickRow(form.FileListBox1, 1);
    EXPECT_EQ(form.Image1->Picture().size(), QSize(6, 4));
  }
  TForm1 again;
  EXPECT_EQ(again.FilterComboBox1->currentText(), "All pictures");
  again.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
  EXPECT_EQ(again.FileListBox1->Model().Items(), all);
  EXPECT_TRUE(boxes.empty());
}

// Files chosen with Ctrl print as the program given them does: one dialog,
// one job, a page each in list order, whatever order they were chosen in.
TEST_F(MainWindow, SeveralChosenFilesPrintAsOneJobInListOrder) {
  const fs::path folder = dir.Path() / "Dalvo Quennet" / "04 Imagenes";
  fs::create_directories(folder);
  Write(folder / "a.bmp", test::TinyBmp24(30, 20, 40, 40, 40));
  WriteGreyPng(folder / "b.png", 120);
  Write(folder / "c.bmp", test::TinyBmp24(20, 30, 200, 200, 200));
  Write(folder / "d.bmp", test::TinyBmp24(20, 20, 250, 250, 250));
  auto raster = std::make_unique<TRasterPrinter>(8.5, 11, 40, 40);
  TRasterPrinter* printer = raster.get();
  auto previous = SetPrinter(std::move(raster));
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.FilterComboBox1->setCurrentIndex(1);
  auto* files = form.FileListBox1;
  ASSERT_EQ(files->Model().Items(), (std::vector<std::string>{"a.bmp", "b.png", "c.bmp", "d.bmp"}));

  ClickRow(files, 2);
  CtrlClickRow(files, 0);
  CtrlClickRow(files, 1);
  EXPECT_EQ(files->Model().Selected(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(files->selectedItems().size(), 3) << "the list shows the choice";
  // The preview follows the file clicked last.
  EXPECT_EQ(form.Image1->Picture().pixelColor(0, 0), QColor(120, 120, 120));

  std::string tip;
  const int dialogs = test::DriveDialogs(
      [&] {
        // A double-click on one of them: its first press and release come first.
        ClickRow(files, 1);
        const QRect r = files->visualItemRect(files->item(1));
        QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, r.center());
      },
      [&](TfiePrnForm2& dialog) {
        tip = dialog.ImageView1Widget->toolTip().toStdString();
        dialog.Button1->click();
      });
  EXPECT_EQ(dialogs, 1);
  EXPECT_TRUE(tip.starts_with("1 of 3: a.bmp\n")) << tip;
  ASSERT_EQ(printer->Pages().size(), 3u);
  const int want[] = {40, 120, 200};
  for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(PageCentre(*printer->Pages()[i]), want[i], 2) << "page " << i + 1;

  // A plain click on one of them chooses it alone.
  ClickRow(files, 2);
  EXPECT_EQ(files->Model().Selected(), std::vector<int>{2});
  EXPECT_EQ(files->selectedItems().size(), 1);

  // Ctrl+A then Enter: every file, in one dialog again.
  files->setFocus();
  QTest::keyClick(files, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(files->Model().Selected().size(), 4u);
  EXPECT_EQ(test::DriveDialogs([&] { QTest::keyClick(files, Qt::Key_Return); },
                       [&](TfiePrnForm2& dialog) { tip = dialog.ImageView1Widget->toolTip().toStdString(); }),
            1);
  EXPECT_TRUE(tip.starts_with("1 of 4: a.bmp\n")) << tip;
  EXPECT_EQ(printer->Pages().size(), 3u) << "cancelled: nothing more printed";
  EXPECT_TRUE(boxes.empty());
  SetPrinter(std::move(previous));
}

TEST_F(MainWindow, ThePartsGrowWithTheWindowAndTheFirstSizeIsTheSmallest) {
  MakeDefaultFolder();
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.size(), QSize(743, 477));
  const auto places = [&] {
    return std::vector<QRect>{form.DirectoryListBox1->geometry(), form.FilterComboBox1->geometry(),
                              form.FileListBox1->geometry(), form.Image1->geometry(),
                              form.Panel3->geometry(), form.Label1->geometry()};
  };
  const std::vector<QRect> first = places();
  // The first size keeps the first look.
  EXPECT_EQ(form.Panel2->geometry(), QRect(234, 0, 501, 449));
  EXPECT_EQ(first[3], QRect(4, 4, 493, 441));
  EXPECT_EQ(first[4], QRect(0, 448, 735, 33));
  ClickRow(form.FileListBox1, Row(form.FileListBox1, "wide.BMP"));
  EXPECT_EQ(form.Image1->PictureRect(), QRect(0, 0, 493, 246));

  form.resize(800, 600);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.size() == QSize(800, 600); }));
  const std::vector<QRect> grown = places();
  for (size_t i : {0u, 2u, 3u}) {
    EXPECT_GT(grown[i].width(), first[i].width()) << i;
    EXPECT_GT(grown[i].height(), first[i].height()) << i;
  }
  EXPECT_GT(form.Image1->PictureRect().width(), 493);
  // The path line stays at the bottom, across the window.
  EXPECT_EQ(form.height() - grown[4].y(), 477 - first[4].y());
  EXPECT_EQ(form.width() - grown[4].width(), 743 - first[4].width());
  EXPECT_EQ(form.width() - grown[5].width(), 743 - first[5].width());
  // Every part stays inside the window.
  for (QWidget* w : {static_cast<QWidget*>(form.FileListBox1), static_cast<QWidget*>(form.Image1),
                     static_cast<QWidget*>(form.SkinSelector1)}) {
    const QRect r(w->mapTo(&form, QPoint(0, 0)), w->size());
    EXPECT_TRUE(form.rect().contains(r)) << w->metaObject()->className();
  }

  // Smaller than the first size it cannot get.
  form.resize(400, 300);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form.size() == QSize(743, 477); }));
  EXPECT_EQ(places(), first);
}

TEST_F(MainWindow, SizeFolderAndListAreKeptForTheNextWindow) {
  const fs::path folder = fs::canonical(MakeDefaultFolder());
  const fs::path sub = folder / "Sub";
  {
    TForm1 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.resize(780, 560);
    // Into Sub as the user goes there.
    auto* dirs = form.DirectoryListBox1;
    const int row = static_cast<int>(dirs->Model().Items().size()) - 1;
    QTest::mouseDClick(dirs->viewport(), Qt::LeftButton, {}, dirs->visualItemRect(dirs->item(row)).center());
    ASSERT_EQ(dirs->Model().Directory(), sub.string());
    form.FilterComboBox1->setCurrentIndex(1);
  }
  {
    TForm1 form;
    EXPECT_EQ(form.size(), QSize(780, 560));
    EXPECT_EQ(form.DirectoryListBox1->Model().Directory(), sub.string());
    EXPECT_EQ(form.FileListBox1->Model().Directory(), sub.string());
    EXPECT_EQ(form.FilterComboBox1->currentIndex(), 1);
    EXPECT_EQ(form.FileListBox1->Model().Mask(), kFileListChoices[1].Mask);
    form.show();
    form.showMaximized();
  }
  {
    TForm1 form;
    EXPECT_TRUE(form.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form.normalGeometry().size(), QSize(780, 560)) << "the size it comes back to";
  }
  // A kept folder that is gone: the default one, without a word.
  fs::remove_all(sub);
  {
    TForm1 form;
    EXPECT_EQ(form.DirectoryListBox1->Model().Directory(), folder.string());
  }
  EXPECT_TRUE(boxes.empty());
  // Neither there: the box, each time; the folder the start fell back on is
  // not kept in the default's place.
  fs::remove_all(dir.Path() / "Dalvo Quennet");
  for (int i = 0; i < 2; ++i) {
    TForm1 form;
    EXPECT_EQ(form.DirectoryListBox1->Model().Directory(), fs::current_path().string());
  }
  EXPECT_EQ(boxes.size(), 2u);
}

// A size kept from a larger screen, or a damaged one, still gives a window
// that fits and is no smaller than the first size.
TEST_F(MainWindow, AKeptSizeFitsTheScreen) {
  MakeDefaultFolder();
  const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
  for (const char* kept : {"16000x12000", "100x100", "wide"}) {
    {
      TUserSettings settings;
      settings.SetText("MainWindow/Size", kept);
      ASSERT_TRUE(settings.Save());
    }
    TForm1 form;
    EXPECT_LE(form.width(), std::max(743, screen.width())) << kept;
    EXPECT_LE(form.height(), std::max(477, screen.height())) << kept;
    EXPECT_GE(form.width(), 743) << kept;
    EXPECT_GE(form.height(), 477) << kept;
  }
}

}  // namespace
}  // namespace ie
