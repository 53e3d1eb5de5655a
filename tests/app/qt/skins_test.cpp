// The skinning layer on the offscreen platform: the selector and its keys,
// program-wide skins for windows opened before and after a change, the
// "Standard theme", broken skin files, and the main window's blocked look.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include "app/qt/error_box.h"
#include "app/qt/form1.h"
#include "app/qt/picture_box.h"
#include "app/qt/prn_form2.h"
#include "app/qt/skin_provider.h"
#include "app/qt/skin_selector.h"
#include "app/qt/skins.h"
#include "common/temp_dir.h"
#include "image/iebitmap.h"
#include "io/imageio.h"
#include "print/raster_printer.h"
#include "view/image_view.h"

namespace ie {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;

// A well-formed skin file whose Window colour is kDarkWindow and whose Ok and Cancel colours are
// green and red, which the button-face checks rely on; OpenGridKeys also copies it under twenty
// more names.
const char kDark[] =
    "[Skin]\nFormat=1\n"
    "[Palette]\nWindow=#203040\nWindowText=#f0f0f0\nBase=#101820\nText=#e0e0e0\n"
    "Button=#304050\nButtonText=#ffffff\nHighlight=#ff8000\nHighlightedText=#000000\n"
    "[Font]\nFamily=DejaVu Serif\nSize=12\n"
    "[Buttons]\nOk=#00c000\nCancel=#c00000\n";

// Expected window colours: kNotesWindow for Notes Plastic (internal), the skin a fresh manager
// starts with, and kDarkWindow, the Window entry of kDark.
const QColor kNotesWindow(0xfb, 0xf3, 0xc4);
const QColor kDarkWindow(0x20, 0x30, 0x40);

// Entries as the selector sorts them with the folder's two skins.
enum {
  // Standard theme comes first, then the folder skins and the internal skins together in one order
  // by name, so each constant is its entry's index and kEntryCount is nine.
  kStandard,
  kBlueShadows,
  kBroken,
  kDarkEntry,
  kFluentNight,
  kJeans,
  kMaterialPaper,
  kNotesPlastic,
  kSketchPad,
  kEntryCount
};

// Compares red, green and blue only, each within tolerance, and ignores alpha; with the default 3,
// #203040 matches #233040 but not #243040.
bool CloseTo(const QColor& a, const QColor& b, int tolerance = 3) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

::testing::AssertionResult Colour(const QColor& got, const QColor& want, int tolerance = 3) {
  // Returned as an AssertionResult so that a failed EXPECT_TRUE prints both colours as #rrggbb
  // names instead of a bare false.
  if (CloseTo(got, want, tolerance)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << got.name().toStdString() << " is not "
                                       << want.name().toStdString();
}

// Each test gets a temporary HOME holding a Skins folder with one good and one broken skin file, a
// manager over that folder, and error boxes collected as text.
class Skins : public ::testing::Test {
 protected:
  void SetUp() override {
    home = std::make_unique<ScopedEnv>("HOME", dir.Path().c_str());
    // The main window keeps its settings here, not in the user's.
    config = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (dir.Path() / "config").c_str());
    // Recorded before any skin is applied, so TearDown can check that the manager gave the
    // program's look back.
    originalStyle = QApplication::style()->name();
    originalWindow = QApplication::palette().color(QPalette::Window);
    folder = dir.Path() / "Dalvo Quennet" / "04 Imagenes" / "Skins";
    fs::create_directories(folder);
    std::ofstream(folder / "Dark.asz") << kDark;
    std::ofstream(folder / "Broken.asz") << "[Skin]\nFormat=1\n[Palette]\nWindow=blue\n";
    // Error boxes become strings in boxes, so tests count and read them and no modal box stops the
    // run.
    SetErrorBoxHook([this](const QString&, const QString& text) {
      boxes.push_back(text.toStdString());
    });
    manager = std::make_unique<TSkinManager>(folder.string());
    // No real animation runs in a test unless it asks for one.
    manager->SkinChangingTime = 0;
  }
  void TearDown() override {
    // Destroyed first, so the checks below see the look left once the manager is gone; the error
    // hook is cleared only after that.
    manager.reset();
    SetErrorBoxHook(nullptr);
    // The program's look is given back whole.
    EXPECT_EQ(QApplication::style()->name(), originalStyle);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), originalWindow);
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
  }

  // Sends a press and a release of key to w, as a user's keystroke would.
  static void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(w, key, mods);
  }
  // The window colour a widget is drawn with.
  static QColor WindowOf(QWidget* w) {
    // Polishing first applies any pending style and style sheet, so the palette read reflects the
    // skin now in force.
    w->ensurePolished();
    return w->palette().color(QPalette::Window);
  }

  TempDir dir;
  std::unique_ptr<ScopedEnv> home, config;
  fs::path folder;
  QString originalStyle;
  QColor originalWindow;
  // Text of each error box raised during the test, in order.
  std::vector<std::string> boxes;
  std::unique_ptr<TSkinManager> manager;
};

// A manager given no choice starts active on Notes Plastic, and the form's selector shows that
// entry.
TEST_F(Skins, StartsWithNotesPlastic) {
  TForm1 form;
  EXPECT_EQ(manager->SkinName(), "Notes Plastic (internal)");
  EXPECT_TRUE(manager->Active());
  EXPECT_EQ(form.SkinSelector1->currentText(), "Notes Plastic (internal)");
  EXPECT_EQ(form.SkinSelector1->geometry(), QRect(5, 428, 221, 22));
  EXPECT_TRUE(Colour(WindowOf(&form), kNotesWindow));
  // ASSERT, so the itemText lookups below never index past the list.
  ASSERT_EQ(form.SkinSelector1->count(), kEntryCount);
  EXPECT_EQ(form.SkinSelector1->itemText(kStandard), "Standard theme");
  EXPECT_EQ(form.SkinSelector1->itemText(kDarkEntry), "Dark");
  EXPECT_EQ(form.SkinSelector1->itemText(kSketchPad), "SketchPad (internal)");
}

TEST_F(Skins, ChoosingASkinReachesOpenAndLaterWindows) {
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Chosen after the form is shown, so the skin has to reach a window that is already open.
  manager->Choose("Dark");
  EXPECT_EQ(manager->SkinName(), "Dark");
  EXPECT_EQ(form.SkinSelector1->currentText(), "Dark");
  EXPECT_TRUE(Colour(WindowOf(&form), kDarkWindow));
  EXPECT_TRUE(Colour(WindowOf(form.Label1), kDarkWindow));
  // The window set its own font; the skin's comes first.
  form.Label1->ensurePolished();
  EXPECT_EQ(form.Label1->font().family(), "DejaVu Serif");
  EXPECT_EQ(form.Label1->font().pointSize(), 12);

  // A dialog opened afterwards, with buttons that carry a modal result.
  QDialog dialog(&form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->setGeometry(10, 10, 200, 30);
  dialog.resize(240, 60);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_TRUE(Colour(WindowOf(&dialog), kDarkWindow));
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
  // The skin tags dialog buttons with a modalResult property naming their role.
  EXPECT_EQ(ok->property("modalResult").toString(), "ok");
  EXPECT_EQ(cancel->property("modalResult").toString(), "cancel");
  // Fusion shades a button of a colour from light to dark.
  const QColor okFace = ok->grab().toImage().pixelColor(ok->width() / 2, 3);
  const QColor cancelFace = cancel->grab().toImage().pixelColor(cancel->width() / 2, 3);
  EXPECT_GT(okFace.green() - std::max(okFace.red(), okFace.blue()), 80) << okFace.name().toStdString();
  EXPECT_GT(cancelFace.red() - std::max(cancelFace.green(), cancelFace.blue()), 80)
      << cancelFace.name().toStdString();
}

TEST_F(Skins, StandardThemeSwitchesOffAndBackOn) {
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // A skin first, so that switching off has a style to undo.
  manager->Choose("Jeans (internal)");
  ASSERT_NE(QApplication::style()->name(), originalStyle);

  // Switching off restores the original style, palette and empty style sheet, yet keeps the skin's
  // name for switching back on.
  manager->Choose("Standard theme");
  EXPECT_FALSE(manager->Active());
  EXPECT_EQ(manager->SkinName(), "Jeans (internal)") << "SkinName stays";
  EXPECT_EQ(QApplication::style()->name(), originalStyle);
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  EXPECT_EQ(WindowOf(&form), originalWindow);
  EXPECT_EQ(form.SkinSelector1->currentText(), "Standard theme");
  // The form's own font is back.
  form.Label1->ensurePolished();
  EXPECT_EQ(form.font().pointSize(), 8);
  EXPECT_EQ(form.Label1->font().pointSize(), 8);

  // Back on with the same skin.
  manager->Choose("Jeans (internal)");
  EXPECT_TRUE(manager->Active());
  EXPECT_TRUE(Colour(WindowOf(&form), QColor(0x34, 0x50, 0x6f)));
  EXPECT_EQ(form.SkinSelector1->currentText(), "Jeans (internal)");
}

TEST_F(Skins, BrokenSkinShowsTheErrorAndKeepsTheSkin) {
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  manager->Choose("Blue Shadows (internal)");
  // One step on from Blue Shadows is the broken file.
  Key(form.SkinSelector1, Qt::Key_Right);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0],
            "Skin file \"Broken.asz\" is not valid: line 4: \"blue\" is not a colour of the "
            "form #rrggbb.");
  // The failed choice leaves the skin, the selector text and the window colour as they were.
  EXPECT_EQ(manager->SkinName(), "Blue Shadows (internal)");
  EXPECT_EQ(form.SkinSelector1->currentText(), "Blue Shadows (internal)");
  EXPECT_TRUE(Colour(WindowOf(&form), QColor(0x10, 0x19, 0x2e)));
  // The next step goes past it.
  Key(form.SkinSelector1, Qt::Key_Right);
  // Although the selector's text went back to Blue Shadows, this second Right lands on Dark and
  // raises no second box.
  EXPECT_EQ(manager->SkinName(), "Dark");
  EXPECT_EQ(boxes.size(), 1u) << boxes.back();

  // A file that went away is an error too, and changes nothing.
  manager->Choose("Jeans (internal)");
  // Dark is still listed but its file is gone, so Choose throws EFOpenError and the current skin
  // stays.
  fs::remove(folder / "Dark.asz");
  EXPECT_THROW(manager->Choose("Dark"), EFOpenError);
  EXPECT_EQ(manager->SkinName(), "Jeans (internal)");
}

TEST_F(Skins, ClosedSelectorKeysApplyAtOnce) {
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TSkinSelector* s = form.SkinSelector1;
  struct Step {
    Qt::Key key;
    const char* skin;  // the skin name afterwards
    bool active;
  };
  // Traced by index: from Notes Plastic (7), Left goes to 6 and Down back to 7; PageDown reaches
  // 8, the last entry, where Right stays; Home picks Standard theme (0), which switches skinning
  // off but keeps the last name; Right from 0 goes to 1, and End goes straight to 8 without
  // stopping on Broken.
  const Step steps[] = {
      {Qt::Key_Left, "Material Paper (internal)", true},
      {Qt::Key_Down, "Notes Plastic (internal)", true},
      {Qt::Key_PageDown, "SketchPad (internal)", true},
      {Qt::Key_Right, "SketchPad (internal)", true},  // the last one
      {Qt::Key_PageUp, "Notes Plastic (internal)", true},
      {Qt::Key_Up, "Material Paper (internal)", true},
      {Qt::Key_Home, "Material Paper (internal)", false},  // "Standard theme"
      {Qt::Key_Left, "Material Paper (internal)", false},  // nothing before it
      {Qt::Key_Right, "Blue Shadows (internal)", true},
      {Qt::Key_End, "SketchPad (internal)", true},
  };
  for (const Step& st : steps) {
    Key(s, st.key);
    EXPECT_EQ(manager->SkinName(), st.skin) << "after key " << st.key;
    EXPECT_EQ(manager->Active(), st.active) << "after key " << st.key;
    // While skinning is off the selector shows Standard theme, not the name it keeps.
    EXPECT_EQ(s->currentText().toStdString(), st.active ? st.skin : "Standard theme");
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(s->Grid(), nullptr) << "the closed keys never open the grid";
}

TEST_F(Skins, OpenGridKeys) {
  // Twenty more skins: more than the five rows the grid shows at once.
  for (int i = 0; i < 20; ++i) {
    // Appended, not added: g++ 12 at -O3 warns falsely on a literal + string.
    std::string name = "Z";
    name += std::to_string(100 + i);
    name += ".asz";
    // Z100 to Z119 are valid skins that sort after all nine base entries, as rows 9 to 28.
    std::ofstream(folder / name) << kDark;
  }
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TSkinSelector* s = form.SkinSelector1;
  // Alt+Down opens the grid of pictures; Grid returns null while it is closed.
  Key(s, Qt::Key_Down, Qt::AltModifier);
  QListWidget* grid = s->Grid();
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(grid->isVisible());
  EXPECT_EQ(grid->count(), kEntryCount + 20);
  // The grid opens on the row of the current skin.
  EXPECT_EQ(grid->currentRow(), kNotesPlastic);
  // 3 columns and 5 rows of pictures fit; the rest scrolls.
  const QSize cell = grid->gridSize();
  EXPECT_GE(grid->viewport()->width(), 3 * cell.width());
  EXPECT_LT(grid->viewport()->width(), 4 * cell.width());
  EXPECT_GE(grid->viewport()->height(), 5 * cell.height());
  EXPECT_LT(grid->viewport()->height(), 6 * cell.height());
  EXPECT_GT(grid->verticalScrollBar()->maximum(), 0);
  // Rows 0 to 2 share a top and row 3 starts lower, so the grid has three columns.
  EXPECT_EQ(grid->visualItemRect(grid->item(1)).top(), grid->visualItemRect(grid->item(0)).top());
  EXPECT_GT(grid->visualItemRect(grid->item(3)).top(), grid->visualItemRect(grid->item(2)).top())
      << "the fourth picture starts the second row";

  struct Move {
    Qt::Key key;
    int row;
  };
  // Traced from row 7 in three columns: Up 4, Left 3, Right 4, Down 7; PageDown moves 15 rows
  // (five rows of three), 7 to 22, then 37 stops at the last row, 28; PageUp 28 to 13; Home and
  // End give 0 and 28; Right then steps one cell at a time, ending on row 3, Dark.
  const Move moves[] = {{Qt::Key_Up, 4},       {Qt::Key_Left, 3},      {Qt::Key_Right, 4},
                        {Qt::Key_Down, 7},     {Qt::Key_PageDown, 22}, {Qt::Key_PageDown, 28},
                        {Qt::Key_PageUp, 13},  {Qt::Key_Home, 0},      {Qt::Key_End, 28},
                        {Qt::Key_Home, 0},     {Qt::Key_Right, 1},     {Qt::Key_Right, 2},
                        {Qt::Key_Right, 3}};
  for (const Move& m : moves) {
    Key(grid, m.key);
    EXPECT_EQ(grid->currentRow(), m.row) << "after key " << m.key;
  }
  EXPECT_EQ(manager->SkinName(), "Notes Plastic (internal)") << "moving applies nothing";
  // Return applies the current row, 3, which is Dark, and closes the grid.
  Key(grid, Qt::Key_Return);
  EXPECT_EQ(s->Grid(), nullptr);
  EXPECT_EQ(manager->SkinName(), "Dark");
  EXPECT_EQ(s->currentText(), "Dark");

  // Escape closes and keeps the skin; "Standard theme" cannot be chosen
  // while skinning is off.
  Key(s, Qt::Key_Down, Qt::AltModifier);
  ASSERT_NE(s->Grid(), nullptr);
  Key(s->Grid(), Qt::Key_End);
  Key(s->Grid(), Qt::Key_Escape);
  EXPECT_EQ(s->Grid(), nullptr);
  EXPECT_EQ(manager->SkinName(), "Dark");
  // With skinning off, row 0 is disabled, so the grid opens on row 1 and Home cannot move onto row
  // 0.
  manager->Choose("Standard theme");
  Key(s, Qt::Key_Down, Qt::AltModifier);
  grid = s->Grid();
  ASSERT_NE(grid, nullptr);
  EXPECT_FALSE(grid->item(0)->flags() & Qt::ItemIsEnabled);
  EXPECT_EQ(grid->currentRow(), 1);
  Key(grid, Qt::Key_Home);
  EXPECT_EQ(grid->currentRow(), 1);
  Key(grid, Qt::Key_Escape);
}

TEST_F(Skins, PreviewsShowEachSkin) {
  // Previews are drawn at the selector's thumbnail size; tolerance 0 demands the exact colour.
  const QSize size(TSkinSelector::kThumbWidth, TSkinSelector::kThumbHeight);
  // The body of the mock window is the skin's window colour.
  const QPoint body(size.width() - 3, size.height() / 2 + 2);
  EXPECT_TRUE(Colour(manager->Preview("Dark", size).toImage().pixelColor(body), kDarkWindow, 0));
  EXPECT_TRUE(Colour(
      manager->Preview("Notes Plastic (internal)", size).toImage().pixelColor(body), kNotesWindow,
      0));
  // A broken file gets the grey card.
  EXPECT_TRUE(Colour(manager->Preview("Broken", size).toImage().pixelColor(2, 2),
                     QColor(0xd0, 0xd0, 0xd0), 0));
}

TEST_F(Skins, CrossFadeOnSkinChange) {
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Nonzero only in this test, so only this test gets a fade.
  manager->SkinChangingTime = 40;
  manager->Choose("Jeans (internal)");
  auto* shot = form.findChild<QLabel*>("ieSkinCrossFade");
  ASSERT_NE(shot, nullptr) << "a picture of the old look lies over the window";
  EXPECT_EQ(shot->geometry(), form.rect());
  // The picture goes away when the fade ends; two seconds leaves ample room over the 40 set above.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.findChild<QLabel*>("ieSkinCrossFade"); }, 2000))
      << "and is gone once faded";
}

// The real print dialog, opened by the print command's road: skinned without
// code of its own, while the main window behind it is blurred and darkened.
TEST_F(Skins, PrintDialogIsSkinnedAndTheMainWindowLooksBlocked) {
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // SetPrinter returns the printer it replaces, which is put back at the end.
  auto previous = SetPrinter(std::make_unique<TRasterPrinter>(8.5, 11, 50, 50));
  TImageView view;
  TImageIO* io = view.IO();
  // The view gets a 40 by 30 24-bit image at 300 dpi before the dialog opens.
  ASSERT_TRUE(view.IEBitmap()->Allocate(40, 30, ie24RGB));
  io->Params().SetDpiX(300);
  io->Params().SetDpiY(300);
  view.Update();

  bool driven = false;
  // DoPrintPreviewDialog does not return while the dialog is open, so the checks are queued on a
  // zero-time timer that fires inside the dialog's event loop; with dialog as its context, the
  // call is dropped if the dialog is gone first.
  io->OnIOPreview = [&](TObject*, TfiePrnForm2* dialog) {
    QTimer::singleShot(0, dialog, [&, dialog] {
      driven = true;
      EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
      EXPECT_TRUE(Colour(WindowOf(dialog), kNotesWindow));
      EXPECT_EQ(dialog->Button1->property("modalResult").toString(), "ok");
      EXPECT_EQ(dialog->Button2->property("modalResult").toString(), "cancel");
      const QImage ok = dialog->Button1->grab().toImage();
      EXPECT_TRUE(Colour(ok.pixelColor(ok.width() / 2, 3), QColor(0x7c, 0xbf, 0x4a), 12));

      QWidget* overlay = form.SkinProvider1->DisabledOverlay();
      EXPECT_NE(overlay, nullptr);
      if (overlay) {
        EXPECT_TRUE(overlay->isVisible());
        EXPECT_EQ(overlay->geometry(), form.rect());
        // The empty preview area, blended toward black with weight 144.
        const QImage look = form.grab().toImage();
        const QPoint mid = form.Image1->mapTo(&form, form.Image1->rect().center());
        // Weight 144 toward black leaves 111/255 of each channel: Notes red 0xfb (251) gives
        // 251*111/255 = 109.
        const QColor want(kNotesWindow.red() * 111 / 255, kNotesWindow.green() * 111 / 255,
                          kNotesWindow.blue() * 111 / 255);
        EXPECT_TRUE(Colour(look.pixelColor(mid), want));
      }
      // Rejecting ends the dialog, so DoPrintPreviewDialog returns and driven can be checked.
      dialog->reject();
    });
  };
  io->DoPrintPreviewDialog(iedtDialog, "", false, "");
  // Cleared before the locals the handler captures by reference go out of scope.
  io->OnIOPreview = nullptr;
  EXPECT_TRUE(driven);
  // Lets the overlay's removal after the dialog closed be processed before the check.
  QApplication::processEvents();
  EXPECT_EQ(form.SkinProvider1->DisabledOverlay(), nullptr) << "alive again once it closed";
  SetPrinter(std::move(previous));
}

TEST_F(Skins, NoBlockedLookWithSkinningOff) {
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  manager->Choose("Standard theme");
  QDialog dialog(&form);
  // Application modal, so the main window counts as blocked while it is shown.
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  QApplication::processEvents();
  EXPECT_EQ(form.SkinProvider1->DisabledOverlay(), nullptr);
  dialog.hide();
  // With skinning on, the same dialog blocks visibly.
  manager->Choose("Fluent Night (internal)");
  dialog.show();
  QApplication::processEvents();
  EXPECT_NE(form.SkinProvider1->DisabledOverlay(), nullptr);
  dialog.hide();
  // The overlay goes once the dialog hides and its events are processed.
  QApplication::processEvents();
  EXPECT_EQ(form.SkinProvider1->DisabledOverlay(), nullptr);
}

TEST_F(Skins, MainWindowSnapsToScreenEdges) {
  TForm1 form;
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QRect area = form.screen()->availableGeometry();
  // Four pixels from the left edge, the window should end flush with it; qWaitFor allows the snap
  // to arrive late.
  form.move(area.left() + 4, area.top() + 100);
  EXPECT_TRUE(QTest::qWaitFor([&] { return form.frameGeometry().left() == area.left(); }, 1000))
      << "left at " << form.frameGeometry().left();
  form.move(area.left() + 40, area.top() + 100);
  // A short wait gives any snap time to happen before checking that the position held.
  QTest::qWait(20);
  EXPECT_EQ(form.frameGeometry().left(), area.left() + 40) << "farther than 5 pixels: no snap";
}

}  // namespace
}  // namespace ie
