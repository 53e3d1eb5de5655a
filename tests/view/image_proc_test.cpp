/*
 * Checks the undo and redo steps that TImageProc keeps for the TIEBitmap attached to it. The Undo
 * fixture points the shared temporary folder at a fresh directory, so files written for image
 * steps can be counted. It also attaches the image and records every OnSaveUndo event. Each test
 * paints the image with one grey level or a seeded pattern, saves steps, changes the image, and
 * checks which state Undo, UndoAt or Redo brings back. Other tests cover how UndoLimit drops the
 * oldest step and how positions and captions count from the newest step.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/temp_dir.h"
#include "image/iebitmap.h"
#include "image/iesettings.h"
#include "view/image_proc.h"

namespace ie {
namespace {

// An image whose pixels all hold one grey level, so a restored state is
// recognisable by a single value.
void Paint(TIEBitmap& img, int w, int h, std::uint8_t level) {
  // An ASSERT in a void helper returns only from the helper, so the calling test goes on after a
  // failed allocation.
  ASSERT_TRUE(img.Allocate(w, h, ie24RGB));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.SetPixels_ie24RGB(x, y, TRGB{level, level, level});
}

// Paint sets all three channels equal, so the red value of one pixel tells the level.
std::uint8_t Level(TIEBitmap& img) { return img.GetPixels_ie24RGB(0, 0).r; }

// A picture where every pixel differs, from a seed; and whether img is it.
void Pattern(TIEBitmap& img, int w, int h, int seed) {
  ASSERT_TRUE(img.Allocate(w, h, ie24RGB));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.SetPixels_ie24RGB(x, y, TRGB{static_cast<std::uint8_t>(x * 13 + seed),
                                       static_cast<std::uint8_t>(y * 29 + seed),
                                       static_cast<std::uint8_t>(x * y + seed)});
}
bool IsPattern(TIEBitmap& img, int w, int h, int seed) {
  // The size is compared first, so the pixel loop below never reads past a smaller image.
  if (img.Width() != w || img.Height() != h) return false;
  TIEBitmap want;
  Pattern(want, w, h, seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (!(img.GetPixels_ie24RGB(x, y) == want.GetPixels_ie24RGB(x, y))) return false;
  return true;
}

int FilesIn(const std::filesystem::path& dir) {
  int n = 0;
  // The test reads this count to see a step's file appear on save and go on clear.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

class Undo : public ::testing::Test {
 protected:
  void SetUp() override {
    // IEGlobalSettings is shared by every test. TearDown puts the saved folder back, so later
    // tests do not keep writing into this fixture's directory.
    oldTemp = IEGlobalSettings().TempFolder;
    IEGlobalSettings().TempFolder = temp.Path().string();
    proc.SetAttachedIEBitmap(&image);
    // The handler checks that the sender is proc and records the source, so tests can compare the
    // sequence of events, even for saves that store nothing.
    proc.OnSaveUndo = [this](TObject* s, TIEUndoSource src) {
      EXPECT_EQ(s, &proc);
      events.push_back(src);
    };
  }
  void TearDown() override { IEGlobalSettings().TempFolder = oldTemp; }

  test::TempDir temp;
  std::string oldTemp;
  TIEBitmap image;
  // With a null owner AutoUndo stays off, as the first test shows.
  TImageProc proc{nullptr};
  std::vector<TIEUndoSource> events;
};

TEST_F(Undo, NewCompanionIsEmptyAndUndoChangesNothing) {
  EXPECT_FALSE(proc.AutoUndo);  // no owner
  TObject owner;
  EXPECT_TRUE(TImageProc(&owner).AutoUndo);
  EXPECT_EQ(proc.UndoLimit, 1);
  EXPECT_EQ(proc.UndoLocation, ieFile);
  Paint(image, 4, 3, 7);
  // With nothing saved, both calls leave the painted image as it was.
  proc.Undo(false);
  proc.Redo();
  EXPECT_FALSE(proc.CanUndo());
  EXPECT_FALSE(proc.CanRedo());
  EXPECT_EQ(Level(image), 7);
  EXPECT_EQ(image.Width(), 4);
}

TEST_F(Undo, LimitKeepsTheNewestStepsInTemporaryFiles) {
  Paint(image, 4, 3, 1);
  proc.SaveUndo(ieuImage);
  Paint(image, 4, 3, 2);
  proc.SaveUndo(ieuImage);
  // At the default limit of 1, the second save replaces the first, so Undo brings back level 2,
  // not 1.
  EXPECT_EQ(proc.UndoCount(), 1);
  EXPECT_EQ(FilesIn(temp.Path()), 1) << "an image step keeps its pixels in a file";
  Paint(image, 4, 3, 9);
  proc.Undo();
  EXPECT_EQ(Level(image), 2);
  EXPECT_EQ(events, (std::vector<TIEUndoSource>{ieuImage, ieuImage}));

  proc.ClearAllUndo();
  EXPECT_EQ(FilesIn(temp.Path()), 0) << "the step's file goes with the step";

  // With the limit at 0, a save stores no step and raises no event.
  proc.UndoLimit = 0;
  events.clear();
  proc.SaveUndo(ieuImage);
  EXPECT_FALSE(proc.CanUndo());
  EXPECT_TRUE(events.empty());
}

// Over the limit the oldest step goes, and a restore brings back every pixel.
TEST_F(Undo, OverTheLimitTheOldestStepGoes) {
  proc.UndoLimit = 2;
  // Seeds 1, 2 and 3 are saved under a limit of 2, so seed 1 is dropped. Position 0 then holds
  // seed 3 and position 1 holds seed 2.
  for (int seed = 1; seed <= 3; ++seed) {
    Pattern(image, 7, 5, seed);
    proc.SaveUndo(ieuImage);
  }
  ASSERT_EQ(proc.UndoCount(), 2);
  Pattern(image, 3, 3, 99);
  proc.UndoAt(1);
  EXPECT_TRUE(IsPattern(image, 7, 5, 2)) << "the second step, not the first";
  proc.UndoAt(0);
  EXPECT_TRUE(IsPattern(image, 7, 5, 3));
}

TEST_F(Undo, UndoWithAutoRedoAndRedo) {
  Paint(image, 5, 5, 10);
  proc.SaveUndo();
  Paint(image, 5, 5, 20);
  // Undo(true) keeps the current level-20 image as a redo step before it restores level 10.
  proc.Undo(true);
  EXPECT_EQ(Level(image), 10);
  EXPECT_EQ(proc.UndoCount(), 1) << "the step stays";
  EXPECT_EQ(proc.RedoCount(), 1);
  proc.Undo(false);  // twice restores the same state twice
  EXPECT_EQ(Level(image), 10);
  proc.Redo();
  EXPECT_EQ(Level(image), 20);
  EXPECT_EQ(proc.UndoCount(), 1) << "a redo never saves an undo step";
}

TEST_F(Undo, PositionsCountFromTheNewest) {
  proc.UndoLimit = 3;
  const char* names[] = {"A", "B", "C"};
  for (int i = 0; i < 3; ++i) {
    Paint(image, 3, 3, static_cast<std::uint8_t>(100 + i));
    proc.SaveUndoCaptioned(names[i]);
  }
  EXPECT_EQ(proc.UndoCaptions(0), "C");
  EXPECT_EQ(proc.UndoCaptions(2), "A");
  // A position past the oldest step, or below 0, gives an empty caption.
  EXPECT_EQ(proc.UndoCaptions(3), "");
  EXPECT_EQ(proc.UndoCaptions(-1), "");
  proc.UndoAt(0);
  EXPECT_EQ(Level(image), 102);
  proc.UndoAt(2);
  EXPECT_EQ(Level(image), 100);
  proc.UndoAt(3);  // beyond the oldest: nothing
  EXPECT_EQ(Level(image), 100);
  proc.SetUndoCaptions(1, "b");
  proc.SetUndoCaptions(7, "x");
  EXPECT_EQ(proc.UndoCaptions(1), "b");
  // Removing B moves A up to position 1.
  proc.ClearUndoAt(1);
  EXPECT_EQ(proc.UndoCount(), 2);
  EXPECT_EQ(proc.UndoCaptions(0), "C");
  EXPECT_EQ(proc.UndoCaptions(1), "A");
  proc.ClearUndoAt(5);
  // After ClearUndo only A is left at position 0, so ClearUndo removed the newest step, C.
  proc.ClearUndo();
  EXPECT_EQ(proc.UndoCaptions(0), "A");
}

TEST_F(Undo, ThinImagesAndOtherSourcesStoreNothing) {
  Paint(image, 1, 500, 3);
  proc.SaveUndo(ieuImage);
  proc.SaveUndoCaptioned("thin", ieuImage);
  EXPECT_FALSE(proc.CanUndo());
  Paint(image, 4, 4, 3);
  proc.SaveUndo(ieuSelection);  // no selection in this program's views
  EXPECT_FALSE(proc.CanUndo());
  // Three saves here yield only two events: one ieuImage for the two image calls, and one
  // ieuSelection.
  EXPECT_EQ(events, (std::vector<TIEUndoSource>{ieuImage, ieuSelection}));
}

TEST_F(Undo, RestoreTakesSizeFormatAndAlpha) {
  Paint(image, 6, 2, 50);
  image.AlphaChannel()->SetPixels_ie8(1, 1, 77);
  proc.SaveUndo();
  // The image is reallocated at a new size and format with no alpha, so the restore has to bring
  // back all three.
  ASSERT_TRUE(image.Allocate(2, 9, ie8g));
  proc.Undo();
  EXPECT_EQ(image.Width(), 6);
  EXPECT_EQ(image.Height(), 2);
  EXPECT_EQ(image.PixelFormat(), ie24RGB);
  EXPECT_EQ(Level(image), 50);
  ASSERT_TRUE(image.HasAlphaChannel());
  EXPECT_EQ(image.GetAlpha(1, 1), 77);
}

}  // namespace
}  // namespace ie
