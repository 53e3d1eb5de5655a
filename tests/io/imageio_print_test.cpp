// The input/output object's print operations: which image and which
// resolution they print with.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/recording_printer.h"
#include "image/iebitmap.h"
#include "io/imageio.h"
#include "platform/bitmap.h"
#include "print/raster_printer.h"

namespace ie {
namespace {

// Just enough of a view: a container (or none) and a resolution.
class TPrintView : public TIEViewLink {
 public:
  // IEBitmap hands out the view's container only while fHasContainer is set. The dialog test
  // clears the flag to show a view that is attached but holds no image.
  TIEBitmap* IEBitmap() override { return fHasContainer ? &fBitmap : nullptr; }
  TBitmap* Bitmap() override { return nullptr; }
  void LockUpdate() override {}
  void UnLockUpdate() override {}
  void UnLockUpdateEx() override {}
  void Update() override {}
  void ImageChange() override {}
  // A zero is ignored and the last resolution is kept, so a push of 0 never leaves the view at 0
  // dpi.
  void SetDPIX(std::int32_t v) override { fDpiX = v ? v : fDpiX; }
  void SetDPIY(std::int32_t v) override { fDpiY = v ? v : fDpiY; }
  std::int32_t DPIX() override { return fDpiX; }
  std::int32_t DPIY() override { return fDpiY; }
  TColor Background() override { return clWhite; }
  // Every registration gets handle 1 and removal does nothing. This view never sends change
  // notices; tests set fDpiX and fDpiY directly, and the object reads them back through DPIX and
  // DPIY.
  TBitmapChangeHandle RegisterBitmapChangeEvent(TBitmapChangeEvent) override { return 1; }
  void RemoveBitmapChangeEvent(TBitmapChangeHandle) override {}

  TIEBitmap fBitmap;
  bool fHasContainer = true;
  std::int32_t fDpiX = 300, fDpiY = 300;
};

// The printed box of a black image on a white page: width and height.
std::pair<int, int> InkExtent(TBitmap& page) {
  // Only the first byte of each 3-byte pixel is tested for 0. The box runs from the page's
  // top-left corner to the farthest ink, so an image placed at an offset reports offset plus size.
  int w = 0, h = 0;
  for (int y = 0; y < page.Height(); ++y)
    for (int x = 0; x < page.Width(); ++x)
      if (page.ScanLine(y)[3 * x] == 0) {
        w = std::max(w, x + 1);
        h = std::max(h, y + 1);
      }
  return {w, h};
}

// Prints at natural size on a 5 x 5 inch page at 100 dpi with no margins, top-left. A 300-pixel
// side at 150 dpi is 2 inches, which is 200 device pixels; at 300 dpi it is 100.
std::pair<int, int> PrintNatural(TImageIO& io) {
  TRasterPrinter printer(5, 5, 100, 100);
  PrintDocument(printer, [&] {
    io.PrintImage(&printer.Canvas(), 0, 0, 0, 0, ievpTOP, iehpLEFT, iesNORMAL, 0, 0, 1);
  });
  // The whole job is a single page, so only the first one is measured.
  return InkExtent(*printer.Pages()[0]);
}

TEST(ImageIOPrint, AttachedViewsResolutionDecidesTheNaturalSize) {
  TPrintView view;
  ASSERT_TRUE(view.fBitmap.Allocate(300, 300, ie24RGB));
  view.fBitmap.Fill(clBlack);
  TImageIO io;
  io.SetAttachedImageView(&view);
  view.fDpiX = 150;
  view.fDpiY = 300;
  // 300 pixels at the view's 150 x 300 dpi: 200 x 100 device pixels.
  EXPECT_EQ(PrintNatural(io), (std::pair{200, 100}));
  // Not the parameters' own resolution while a view is attached.
  io.Params().SetDpiX(600);
  // Set again so the check depends on the view still holding 150, whatever SetDpiX did.
  view.fDpiX = 150;
  EXPECT_EQ(PrintNatural(io), (std::pair{200, 100}));
  // Detached explicitly while both the view and the object are still alive.
  io.SetAttachedImageView(nullptr);
}

TEST(ImageIOPrint, WithoutAViewTheParametersResolution) {
  TImageIO io;
  ASSERT_TRUE(io.IEBitmap()->Allocate(300, 300, ie24RGB));
  io.IEBitmap()->Fill(clBlack);
  io.Params().SetDpiX(100);
  io.Params().SetDpiY(1);  // 1 or less: the printer's own
  // DpiX 100 matches the printer, so the width is 300. DpiY 1 falls back to the printer's 100, so
  // the height is also 300.
  EXPECT_EQ(PrintNatural(io), (std::pair{300, 300}));
  io.Params().SetDpiY(200);
  // 300 pixels at 200 dpi is 1.5 inches, which is 150 device pixels at 100 dpi.
  EXPECT_EQ(PrintNatural(io), (std::pair{300, 150}));
  // The printed box the dialog reports is where the ink lands.
  TRasterPrinter printer(5, 5, 100, 100);
  const TInchRect natural =
      io.PrintedBox(&printer, 0, 0, 0, 0, ievpTOP, iehpLEFT, iesNORMAL, 0, 0);
  EXPECT_EQ(DeviceRect(100, 100, natural), (TDeviceRect{0, 0, 300, 150}));
  // Fitting goes by the pixels: the square image fills the square area.
  const TInchRect fitted =
      io.PrintedBox(&printer, 1, 1, 0.5, 0.5, ievpBOTTOM, iehpRIGHT, iesFITTOPAGE, 0, 0);
  // The first two margins are 1 inch and the last two 0.5. The 500-pixel page less 100 and 50
  // leaves a 350 x 350 area starting at 100, and the square image fills it.
  EXPECT_EQ(DeviceRect(100, 100, fitted), (TDeviceRect{100, 100, 350, 350}));
  PrintDocument(printer, [&] {
    io.PrintImage(&printer.Canvas(), 1, 1, 0.5, 0.5, ievpBOTTOM, iehpRIGHT, iesFITTOPAGE, 0, 0, 1);
  });
  // 450 is the box's offset of 100 plus its 350 size, because InkExtent measures from the page
  // corner.
  EXPECT_EQ(InkExtent(*printer.Pages()[0]), (std::pair{450, 450}));
  EXPECT_EQ(io.PrintingFilterOnSubsampling, rfFastLinear);
  EXPECT_TRUE(io.ResetPrinter);
}

TEST(ImageIOPrint, AnEmptyImagePrintsNothingButPreviewsThePage) {
  TImageIO io;
  EXPECT_EQ(PrintNatural(io), (std::pair{0, 0}));
  TRasterPrinter printer(8.5, 11, 600, 600);
  TBitmap dest;
  // With no image, only the page and its frame are drawn into dest.
  io.PreviewPrintImage(dest, 309, 328, &printer, 1, 1, 1, 1, ievpCENTER, iehpCENTER, iesFITTOPAGE,
                       0, 0, 1);
  EXPECT_EQ(dest.Width(), 249);
  EXPECT_EQ(dest.ScanLine(29)[3 * 29], 0);      // the frame's corner
  EXPECT_EQ(dest.ScanLine(100)[3 * 100], 255);  // white paper inside
}

TEST(ImageIOPrintDialog, ShowsOnlyForImagesLargerThanOnePixelAfterResettingThePrinter) {
  struct TCall {
    TImageIO* io;
    TIEDialogType type;
    TPrintDialogRequest request;
    int resetsBefore;  // printer resets by the time the dialog shows
  };
  std::vector<TCall> calls;
  // The recording printer counts Resets and keeps Copies, Orientation and Title. SetPrinter
  // returns the previous printer, which is restored at the end.
  auto spy = std::make_unique<test::TRecordingPrinter>(8.5, 11, 600);
  test::TRecordingPrinter* printer = spy.get();
  auto previous = SetPrinter(std::move(spy));
  // The runner records the call and the reset count at that moment, then reports the dialog as
  // shown.
  SetPrintPreviewDialogRunner([&](TImageIO& io, TIEDialogType type, const TPrintDialogRequest& r) {
    calls.push_back({&io, type, r, printer->Resets});
    return true;
  });
  printer->Copies = 2;
  printer->Orientation = poLandscape;
  printer->Title = "kept";

  TPrintView view;
  TImageIO io;
  io.SetAttachedImageView(&view);
  const struct {
    int w, h;
    TIEDialogType type;
    bool shown;
  } cases[] = {
      {1, 1, iedtDialog, false}, {2, 1, iedtDialog, true}, {1, 2, iedtDialog, true},
      {0, 0, iedtDialog, false}, {5, 5, iedtMaxi, true},   {5, 5, static_cast<TIEDialogType>(2), false},
  };
  for (const auto& t : cases) {
    calls.clear();
    const int resets = printer->Resets;
    // A 0 x 0 allocation may fail; that case is accepted, and FreeImage on the next line empties
    // the container.
    ASSERT_TRUE(view.fBitmap.Allocate(t.w, t.h, ie24RGB) || (t.w == 0 && t.h == 0));
    if (t.w == 0) view.fBitmap.FreeImage(true);
    EXPECT_EQ(io.DoPrintPreviewDialog(t.type, "task", false, "title"), t.shown) << t.w << "x" << t.h;
    EXPECT_EQ(printer->Resets, resets + 1) << "one reset per call, shown or not";
    ASSERT_EQ(calls.size(), t.shown ? 1u : 0u);
    if (t.shown) {
      EXPECT_EQ(calls[0].io, &io);
      EXPECT_EQ(calls[0].type, t.type);
      EXPECT_EQ(calls[0].request.TaskName, "task");
      EXPECT_EQ(calls[0].request.Caption, "title");
      EXPECT_EQ(calls[0].resetsBefore, resets + 1) << "reset before the dialog shows";
    }
  }
  // Each reset dropped the job's settings and got them back.
  EXPECT_EQ(printer->Copies, 2);
  EXPECT_EQ(printer->Orientation, poLandscape);
  EXPECT_EQ(printer->Title, "kept");

  // Told not to, it leaves the printer alone.
  io.ResetPrinter = false;
  const int resets = printer->Resets;
  // The container is still 5 x 5 from the last case, so the dialog shows, but the reset count does
  // not move.
  EXPECT_TRUE(io.DoPrintPreviewDialog(iedtDialog, "", false, ""));
  EXPECT_EQ(printer->Resets, resets);
  io.ResetPrinter = true;

  // No container: no dialog.
  view.fHasContainer = false;
  TImageIO detached;
  detached.SetAttachedImageView(&view);
  calls.clear();
  // A separate object is attached to the container-less view so the first one keeps its state.
  EXPECT_FALSE(detached.DoPrintPreviewDialog(iedtDialog, "", false, ""));
  EXPECT_TRUE(calls.empty());

  // No dialog registered: nothing is shown.
  SetPrintPreviewDialogRunner(nullptr);
  view.fHasContainer = true;
  ASSERT_TRUE(view.fBitmap.Allocate(10, 10, ie24RGB));
  // With no runner set, the call returns false even for a 10 x 10 image.
  EXPECT_FALSE(io.DoPrintPreviewDialog(iedtDialog, "", false, ""));
  SetPrinter(std::move(previous));
}

TEST(ImageIOPrintDialog, TheSettingsRecordStartsWithTheDialogDefaults) {
  TImageIO io;
  const TIOPrintPreviewParams& r = io.PrintPreviewParams();
  EXPECT_EQ(r.MarginTop, 1);
  EXPECT_EQ(r.Position, ppCenter);
  EXPECT_EQ(r.Size, psFitToPage);
  EXPECT_EQ(r.Width, -1);
  EXPECT_EQ(io.MsgLanguage, msSystem);
  EXPECT_EQ(io.DialogsMeasureUnit, ieduInches);
  EXPECT_TRUE(io.ResetPrinter);
  EXPECT_FALSE(io.OnIOPreview);
  // The reference stays valid and points to the same record across calls.
  EXPECT_EQ(&io.PrintPreviewParams(), &r) << "one record for the object's life";
}

}  // namespace
}  // namespace ie
