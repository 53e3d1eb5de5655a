#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/bmp_min.h"
#include "common/bmp_writer.h"
#include "common/temp_dir.h"
#include "image/iebitmap.h"
#include "io/file_formats.h"
#include "io/imageio.h"
#include "platform/bitmap.h"
#include "view/image_proc.h"
#include "view/image_view.h"

namespace ie {
namespace {

TEST(ImageView, StartsFilledToItsBoundsWhileSettingsApply) {
  TImageView v;
  v.SetBounds(25, 441);
  v.Loaded();
  TIEBitmap* img = v.IEBitmap();
  EXPECT_EQ(img->Location(), ieTBitmap);
  EXPECT_EQ(img->Width(), 25);
  EXPECT_EQ(img->Height(), 441);
  EXPECT_EQ(img->PixelFormat(), ie24RGB);
  EXPECT_EQ(img->GetPixels_ie24RGB(24, 440), TColor2TRGB(clBtnFace));
  EXPECT_EQ(img->GetScanLine(0), v.Bitmap()->ScanLine(0)) << "the container wraps the view's bitmap";
  EXPECT_EQ(v.DPIX(), 300);
  EXPECT_EQ(v.DPIY(), 300);
  EXPECT_EQ(v.Zoom(), 100);
  EXPECT_FALSE(v.HasIO());
  EXPECT_FALSE(v.HasProc());
  v.SetBounds(50, 50);  // settings applied: the image stays
  EXPECT_EQ(img->Width(), 25);
}

TEST(ImageView, CompanionsAreCreatedOnceAndShareTheContainer) {
  TImageView v;
  v.SetBounds(4, 4);
  v.Loaded();
  TImageIO* io = v.IO();
  EXPECT_EQ(v.IO(), io);
  EXPECT_EQ(io->IEBitmap(), v.IEBitmap());
  EXPECT_EQ(io->AttachedImageView(), &v);
  io->IEBitmap()->SetPixels_ie24RGB(1, 1, TRGB{1, 2, 3});
  EXPECT_EQ(v.IEBitmap()->GetPixels_ie24RGB(1, 1), (TRGB{1, 2, 3}));
  TImageProc* proc = v.Proc();
  EXPECT_EQ(v.Proc(), proc);
  EXPECT_EQ(proc->WorkingImage(), v.IEBitmap());
  EXPECT_TRUE(proc->AutoUndo);
  EXPECT_EQ(proc->UndoLimit, 1);
  EXPECT_EQ(proc->UndoLocation, ieFile);
}

TEST(ImageView, UpdateLockAndResolution) {
  TImageView v;
  v.SetBounds(10, 10);
  v.Loaded();
  const auto before = v.UpdateCount();
  v.LockUpdate();
  v.SetDPI(72, 72);
  v.Update();
  v.UnLockUpdateEx();
  EXPECT_EQ(v.DPIX(), 72);
  EXPECT_EQ(v.DPIY(), 72);
  EXPECT_EQ(v.UpdateCount(), before) << "no update while locked, none from UnLockUpdateEx";
  v.SetDPI(0, 96);
  EXPECT_EQ(v.DPIX(), 72);
  EXPECT_EQ(v.DPIY(), 96);
  v.UnLockUpdate();  // at 0 it stays 0 and updates
  EXPECT_EQ(v.UpdateLock(), 0);
  EXPECT_EQ(v.UpdateCount(), before + 1);
}

TEST(ImageView, FitInTheDialogView) {
  struct Case {
    int w, h;
    double zoom;
  } cases[] = {{291, 310, 100}, {582, 310, 50}, {291, 620, 50}, {97, 31, 300}};
  for (const auto& c : cases) {
    TImageView v;
    v.SetBounds(309, 328);
    v.Loaded();
    v.BackgroundStyle = iebsSoftShadow;
    ASSERT_TRUE(v.IEBitmap()->Allocate(c.w, c.h, ie24RGB));
    v.Update();
    v.Fit();
    EXPECT_DOUBLE_EQ(v.Zoom(), c.zoom) << c.w << "x" << c.h;
  }
  TImageView empty;
  empty.Loaded();
  empty.Update();
  empty.Fit();  // nothing to fit
  EXPECT_EQ(empty.Zoom(), 100);
  empty.SetZoom(-5);
  EXPECT_EQ(empty.Zoom(), 100);
}

TEST(ImageView, AutoZoomOnUpdate) {
  TImageView v;
  v.SetBounds(309, 328);
  v.Loaded();
  v.BackgroundStyle = iebsSoftShadow;
  v.AutoShrink = true;
  ASSERT_TRUE(v.IEBitmap()->Allocate(1000, 100, ie24RGB));
  v.Update();
  EXPECT_NEAR(v.Zoom(), 29.1, 1e-9) << "wider than the area: the fit zoom";
  ASSERT_TRUE(v.IEBitmap()->Allocate(10, 10, ie24RGB));
  v.Update();
  EXPECT_EQ(v.Zoom(), 100) << "AutoShrink does not enlarge";
  v.AutoStretch = true;
  v.Update();
  EXPECT_NEAR(v.Zoom(), 2910, 1e-9);
}

TEST(ImageView, LoadPushesResolutionAndUpdates) {
  if (FileFormatCount() == 0) RegisterInternalFormats();
  test::TempDir dir;
  std::string bmp = test::TinyBmp24(3, 2, 9, 8, 7);  // 3780 pixels per metre: 96 dpi
  const std::string path = dir.Write("a.bmp", bmp);
  TImageView v;
  v.SetBounds(25, 441);
  v.Loaded();
  int changes = 0;
  v.OnImageChange = [&](TObject*) { ++changes; };
  const auto before = v.UpdateCount();
  v.IO()->LoadFromFile(path);
  EXPECT_FALSE(v.IO()->Aborting());
  EXPECT_EQ(v.DPIX(), 96);
  EXPECT_EQ(v.DPIY(), 96);
  EXPECT_EQ(v.IEBitmap()->Width(), 3);
  EXPECT_EQ(v.Bitmap()->Width(), 3) << "the load went into the view's own bitmap";
  EXPECT_GT(v.UpdateCount(), before);
  EXPECT_GE(changes, 1);

  // A refused allocation does not cut the container loose from the view's
  // bitmap: the next load still lands there and survives the view's update.
  EXPECT_FALSE(v.IEBitmap()->Allocate(4, 4, ie32f));
  v.IO()->LoadFromFile(dir.Write("b.bmp", test::TinyBmp24(5, 4, 1, 2, 3)));
  EXPECT_FALSE(v.IO()->Aborting());
  EXPECT_EQ(v.IEBitmap()->Width(), 5);
  EXPECT_EQ(v.Bitmap()->Width(), 5);
}

TEST(ImageView, ResolutionAdjustmentOfAOneBitLoadStaysInTheViewsBitmap) {
  if (FileFormatCount() == 0) RegisterInternalFormats();
  test::TempDir dir;
  test::TBmpDesc s;
  s.bitCount = 1;
  s.width = 8;
  s.height = 4;
  s.palette = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
  s.xPelsPerMeter = 11811;  // 300 x 150 dpi: twice as many rows after adjustment
  s.yPelsPerMeter = 5906;
  s.pixels.assign(32, 1);
  const std::vector<std::uint8_t> bytes = test::WriteBmp(s);
  const std::string path = dir.Write("one.bmp", std::string(bytes.begin(), bytes.end()));
  // Filtered, the 1-bit image is converted to colour first; either way the
  // result must be what the view holds and shows.
  for (const bool filtered : {false, true}) {
    TImageView v;
    v.SetBounds(25, 441);
    v.Loaded();
    v.IO()->AutoAdjustDPI = true;
    v.IO()->FilteredAdjustDPI = filtered;
    v.IO()->LoadFromFile(path);
    EXPECT_EQ(v.IEBitmap()->Height(), 8) << filtered;
    EXPECT_EQ(v.Bitmap()->Height(), 8) << filtered;
    EXPECT_EQ(v.IEBitmap()->GetScanLine(7), v.Bitmap()->ScanLine(7)) << filtered;
    EXPECT_EQ(v.IEBitmap()->PixelFormat(), filtered ? ie24RGB : ie1g);
    EXPECT_EQ(v.IEBitmap()->GetScanLine(7)[0], 255) << "white stays white";
  }
}

// A companion that outlives nothing: the view frees both before its image,
// and a subscriber still registered at the end hears that the view is going.
// Resident memory of the process in KiB.
long ResidentKiB() {
  std::ifstream f("/proc/self/status");
  for (std::string line; std::getline(f, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// A large picture's memory is given back by the load that replaces it.
TEST(ImageView, TheNextLoadGivesALargePicturesMemoryBack) {
  test::TempDir dir;
  RegisterInternalFormats();
  // A header only: the pixels the file lacks load as zeros, all of them written.
  test::TBmpDesc desc;
  desc.width = 6000;
  desc.height = 4000;
  desc.rawPixelData = {0};
  const auto bytes = test::WriteBmp(desc);
  const std::string big = dir.Write("big.bmp", std::string(bytes.begin(), bytes.end()));
  const std::string small = dir.Write("small.bmp", test::TinyBmp24(10, 10, 0, 0, 255));
  TImageView view;
  view.SetBounds(25, 441);
  view.Loaded();
  view.IO()->LoadFromFile(small);
  const long before = ResidentKiB();
  view.IO()->LoadFromFile(big);
  ASSERT_EQ(view.IEBitmap()->Width(), 6000);
  EXPECT_GT(ResidentKiB(), before + 60 * 1024) << "72 MB of pixels";
  view.IO()->LoadFromFile(small);
  ASSERT_EQ(view.IEBitmap()->Width(), 10);
  // Well below the picture's 72 MB; the allowance covers allocator and
  // sanitizer bookkeeping.
  EXPECT_LT(ResidentKiB(), before + 20 * 1024);
}

TEST(ImageView, DestructionOrder) {
  bool told = false;
  {
    TImageView v;
    v.SetBounds(8, 8);
    v.Loaded();
    v.IO();
    v.Proc()->SaveUndo(ieuImage);
    EXPECT_EQ(v.Proc()->UndoCount(), 1);
    v.RegisterBitmapChangeEvent([&](TIEViewLink* view, bool destroying) {
      EXPECT_TRUE(destroying);
      EXPECT_EQ(view->IEBitmap(), nullptr) << "the image is gone before the last notice";
      told = true;
    });
  }
  EXPECT_TRUE(told);

  // A detached companion keeps working after its view is gone.
  TImageProc proc(nullptr);
  {
    TImageView v;
    v.SetBounds(8, 8);
    v.Loaded();
    proc.SetAttachedImageView(&v);
    EXPECT_EQ(proc.WorkingImage(), v.IEBitmap());
  }
  EXPECT_EQ(proc.AttachedImageView(), nullptr);
  ASSERT_NE(proc.WorkingImage(), nullptr);
  proc.Undo();
}

TEST(ImageView, UndoThroughTheViewRestoresAndUpdates) {
  TImageView v;
  v.SetBounds(6, 6);
  v.Loaded();
  v.IEBitmap()->Fill(clWhite);
  v.Proc()->SaveUndo(ieuImage);
  v.IEBitmap()->Fill(clBlack);
  int changes = 0;
  v.OnImageChange = [&](TObject*) { ++changes; };
  v.Proc()->Undo(false);
  EXPECT_EQ(v.IEBitmap()->GetPixels_ie24RGB(2, 2), (TRGB{255, 255, 255}));
  EXPECT_EQ(v.Bitmap()->ScanLine(2)[6], 255) << "restored into the view's own bitmap";
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace ie
